#include "options/CaptionLayout.h"

#include "platform/Text.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>

namespace watermark {

namespace {

// The measuring surface: a 32-bit picture; its size limits nothing.
const QImage &measuringSurface()
{
    static const QImage surface(2000, 100, QImage::Format_RGB32);
    return surface;
}

} // namespace

QFont captionFont(const QString &family, qint32 pixelSize, bool bold, bool italic, bool underline)
{
    QFont font(family.isEmpty() ? QGuiApplication::font().family() : family);
    font.setPixelSize(pixelSize > 0 ? pixelSize : kFallbackSize);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    return font;
}

double textWidth(const QString &text, const QFont &font)
{
    return QFontMetricsF(font, &measuringSurface()).horizontalAdvance(text);
}

qint32 lineHeight(const QFont &font)
{
    return QFontMetrics(font, &measuringSurface()).height();
}

Measure measureCaption(const QString &caption, const QString &family, qint32 size, bool bold)
{
    const QFont font = captionFont(family, size, bold);
    Measure m;
    m.fontSize = size;
    m.halfWidth = textWidth(caption, font) / 2;
    m.textWidth = platform::toInt32(m.halfWidth * 2);
    m.textHeight = lineHeight(font);
    return m;
}

Offsets placeCaption(const Measure &m, qint32 size, int width, int height, Vertical vertical,
                     Horizontal horizontal)
{
    const double w = width, h = height, s = size;
    const double lead = double(m.textHeight - size) / 2;
    const double u = m.halfWidth;
    Offsets o;
    switch (vertical) {
    case Vertical::Top: o.dy = platform::toInt32(-h / 2 + s / 2 + lead + 2); break;
    case Vertical::Center: o.dy = 0; break;
    case Vertical::Bottom: o.dy = platform::toInt32(h / 2 - s / 2 - lead - 2); break;
    }
    switch (horizontal) {
    case Horizontal::Left: o.dx = platform::toInt32(u - w / 2 + 2); break;
    case Horizontal::Center: o.dx = 0; break;
    case Horizontal::Right: o.dx = platform::toInt32(w / 2 - u - 2); break;
    }
    return o;
}

} // namespace watermark
