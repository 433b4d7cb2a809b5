/*
 * Draws a push button by hand into an off-screen image that paintEvent copies to the screen. The
 * state kept between clicks is value, while m_picDown tells which face was drawn last; the two
 * differ while the mouse is held. Mouse events draw faces through drawWhenDown and drawWhenUp, and
 * only a release inside the button settles value and emits Action.
 */
#include "options/PlacardButton.h"

#include "options/CaptionLayout.h"
#include "platform/Text.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
const QColor kWhite(255, 255, 255);
const QColor kGreyLine(170, 170, 170);
const QColor kPressedFace(136, 136, 136);
const QColor kPressedUpper(85, 85, 85);
} // namespace

placardButton::placardButton(QWidget *parent)
    : QWidget(parent)
{
    // Qt then skips erasing the background, which works because drawIt fills an image of the
    // widget's full size.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void placardButton::Event_Open()
{
    // These defaults are set before Open is emitted so that its handlers can replace them; the
    // redraw afterwards shows what they chose.
    downDX = 1;
    downDY = 1;
    invertTextColor = true;
    emit Open();
    redraw();
}

void placardButton::setIcon(const QImage &icon)
{
    m_theIcon = icon;
    m_hasIcon = !icon.isNull();
    // No face is drawn here: the paint this schedules redraws it with the new icon.
    update();
}

void placardButton::drawWhenDown()
{
    m_picDown = true;
    drawIt(kPressedFace, kPressedUpper, kGreyLine,
           invertTextColor ? invertColor(textColor) : textColorDown, downDX, downDY);
}

void placardButton::drawWhenUp()
{
    m_picDown = false;
    drawIt(kWhite, kWhite, kGreyLine, textColor, 0, 0);
}

void placardButton::toggle()
{
    if (value) {
        drawWhenUp();
        value = false;
    } else {
        drawWhenDown();
        value = true;
    }
}

void placardButton::setValue(bool on)
{
    // Sets the state and its face without emitting Action.
    value = on;
    if (on)
        drawWhenDown();
    else
        drawWhenUp();
}

void placardButton::redraw()
{
    if (value)
        drawWhenDown();
    else
        drawWhenUp();
}

void placardButton::setSticky(bool sticky)
{
    isSticky = sticky;
}

void placardButton::drawIt(const QColor &face, const QColor &upper, const QColor &lower,
                           const QColor &captionColour, qint32 dx, qint32 dy)
{
    const int w = width(), h = height();
    QImage picture(w, h, QImage::Format_RGB32);
    picture.fill(kWhite);
    {
        QPainter p(&picture);
        // The last column and row stay white, outside the outline.
        p.fillRect(0, 0, w - 1, h - 1, face);
        if (m_hasIcon) {
            const int x = platform::toInt32(w / 2.0 - m_theIcon.width() / 2.0 + dx + iconDX);
            const int y = platform::toInt32(h / 2.0 - m_theIcon.height() / 2.0 + dy + iconDY);
            p.drawImage(x, y, m_theIcon);
        }
        const QFont font = watermark::captionFont(textFont, textSize, bold, italic, underline);
        p.setFont(font);
        p.setPen(captionColour);
        const double s = watermark::captionWidth(caption, font);
        // With w 80, a caption 30 wide and no captionDX, x is 40 - 15 = 25, or 26 when dx is 1.
        const int x = dx + platform::toInt32(w / 2.0 - s / 2) + captionDX;
        // drawText takes y as the baseline, so half the text size is added to the middle: h 22 and
        // size 12 give 11 + 6 = 17.
        const int y = dy + platform::toInt32(h / 2.0 + textSize / 2.0) + captionDY;
        p.drawText(QPoint(x, y), caption);
        // Outline of (0, 0, w - 1, h - 1): its right edge in column w - 2 and
        // its bottom edge in row h - 2.
        p.setPen(QColor(0, 0, 0));
        p.drawRect(0, 0, w - 2, h - 2);
        p.setPen(upper);
        p.drawLine(1, 1, w - 3, 1);
        p.drawLine(1, 1, 1, h - 3);
        // These two lines lie on the outline's right and bottom edges, so they must be drawn after
        // it to show.
        p.setPen(lower);
        p.drawLine(w - 2, 2, w - 2, h - 2);
        p.drawLine(2, h - 2, w - 2, h - 2);
    }
    m_picture = picture;
    // repaint() runs paintEvent at once, and m_copying makes it keep this face; otherwise it would
    // redraw from value and lose a pressed look whose value is still false. During a paint
    // m_inPaint skips this step, which would re-enter paintEvent.
    if (isVisible() && !m_inPaint) {
        m_copying = true;
        repaint();
        m_copying = false;
    }
}

void placardButton::push()
{
    emit Action();
}

void placardButton::setCaption(const QString &text)
{
    caption = text;
    redraw();
}

QColor placardButton::invertColor(const QColor &c)
{
    return QColor(255 - c.red(), 255 - c.green(), 255 - c.blue());
}

void placardButton::paintEvent(QPaintEvent *)
{
    // A paint asked for by the system shows the look of value; a paint that
    // copies a face just drawn shows that face as it is.
    if (!m_copying) {
        m_inPaint = true;
        redraw();
        m_inPaint = false;
    }
    QPainter(this).drawImage(0, 0, m_picture);
}

bool placardButton::isInside(const QPointF &pos) const
{
    return pos.x() >= 0 && pos.x() <= width() && pos.y() >= 0 && pos.y() <= height();
}

void placardButton::mousePressEvent(QMouseEvent *event)
{
    // Only the face changes here; value waits for the release, so dragging out can cancel the
    // click.
    drawWhenDown();
    event->accept();
}

void placardButton::mouseMoveEvent(QMouseEvent *event)
{
    // Inside, the face shows the opposite of value; outside, it returns to value's own look.
    // Testing m_picDown avoids redrawing a face already shown.
    if (isInside(event->position())) {
        if (value && m_picDown)
            drawWhenUp();
        else if (!value && !m_picDown)
            drawWhenDown();
    } else {
        if (value && !m_picDown)
            drawWhenDown();
        else if (!value && m_picDown)
            drawWhenUp();
    }
}

void placardButton::mouseReleaseEvent(QMouseEvent *event)
{
    if (!isInside(event->position()))
        return;
    // A sticky button flips value at each click, while a non-sticky one always ends up with value
    // false.
    if (!isSticky || value) {
        drawWhenUp();
        value = false;
    } else {
        drawWhenDown();
        value = true;
    }
    // Emitted last, so handlers read the new value.
    emit Action();
}
