/*
 * Paints one picture centred in a sunken frame and turns left-button presses and releases into
 * signals. The setters store their value and ask for a repaint; paintEvent() works out size and
 * place anew each time.
 */
#include "platform/ImageWell.h"

#include <QMouseEvent>
#include <QPainter>

ImageWell::ImageWell(QWidget *parent)
    : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
}

void ImageWell::setImage(const QImage &image)
{
    m_image = image;
    update();
}

void ImageWell::setFitToArea(bool fit)
{
    m_fit = fit;
    update();
}

void ImageWell::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (m_image.isNull())
        return;
    QPainter painter(this);
    const QRect area = contentsRect();
    QSize shown = m_image.size();
    if (m_fit && (shown.width() > area.width() || shown.height() > area.height())) {
        // A 400x200 picture in a 100x100 area becomes 100x50. A picture that already fits is never
        // enlarged.
        shown.scale(area.size(), Qt::KeepAspectRatio);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    }
    // That 100x50 picture starts 25 below the top. An unscaled picture larger than the area gets a
    // negative offset, so the clip below cuts both sides.
    const QRect target(QPoint(area.left() + (area.width() - shown.width()) / 2,
                              area.top() + (area.height() - shown.height()) / 2),
                       shown);
    painter.setClipRect(area);
    painter.drawImage(target, m_image);
}

void ImageWell::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        const QPoint p = event->position().toPoint();
        emit pressed(p.x(), p.y());
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

void ImageWell::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        const QPoint p = event->position().toPoint();
        emit released(p.x(), p.y());
        event->accept();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}
