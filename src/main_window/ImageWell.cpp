/*
 * Shows one picture, unscaled and centred inside a sunken frame, and turns left-button presses and
 * releases into signals; setImage() stores the picture and schedules the repaint that draws it.
 */
#include "main_window/ImageWell.h"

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

void ImageWell::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    if (m_image.isNull())
        return;
    QPainter painter(this);
    const QRect area = contentsRect();
    // A picture larger than the area gets a negative offset, so its middle shows: 100 pixels wide
    // in 60 starts 20 pixels left of the area.
    const QPoint origin(area.left() + (area.width() - m_image.width()) / 2,
                        area.top() + (area.height() - m_image.height()) / 2);
    // Without the clip an oversized picture would paint over the frame.
    painter.setClipRect(area);
    painter.drawImage(origin, m_image);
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
