/*
 * Takes the caption's font and metrics from the watermark renderer and turns them into whole-pixel
 * offsets from the centred place. placeCaption works on what measureCaption returned, so both need
 * the same size.
 */
#include "options/CaptionLayout.h"

#include "imaging/WatermarkRendering.h"
#include "platform/Text.h"

namespace watermark {

QFont captionFont(const QString &family, qint32 pixelSize, bool bold, bool italic, bool underline)
{
    // The renderer takes underline before italic, the reverse of this function's order; swapped
    // bools would still compile.
    return WatermarkRendering::captionFont(family, pixelSize, pixelSize, bold, underline, italic);
}

qint32 captionWidth(const QString &caption, const QFont &font)
{
    return WatermarkRendering::measureCaption(caption, font).width();
}

Measure measureCaption(const QString &caption, const QString &family, qint32 size, bool bold)
{
    const QFont font = captionFont(family, size, bold);
    const QSize measured = WatermarkRendering::measureCaption(caption, font);
    Measure m;
    m.descent = WatermarkRendering::lineDescent(caption, font);
    m.fontSize = size;
    m.textWidth = measured.width();
    // Kept as a double so an odd width keeps its half pixel: 81 gives 40.5.
    m.halfWidth = measured.width() / 2.0;
    m.textHeight = measured.height();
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
    // The preview's baseline is trunc(H/2 + size/2) + dy; the line ends
    // `descent` rows below it.
    case Vertical::Bottom:
        // Subtracts the baseline truncated as the preview does: height 100, size 20, descent 5
        // give 98 - 5 - 60 = 33, so the baseline is 93 and the line ends at 98.
        o.dy = height - 2 - m.descent - platform::toInt32(h / 2 + s / 2);
        break;
    }
    switch (horizontal) {
    // Width 200 and half width 40 give -58, moving the centred left edge from 60 to 2.
    case Horizontal::Left: o.dx = platform::toInt32(u - w / 2 + 2); break;
    case Horizontal::Center: o.dx = 0; break;
    case Horizontal::Right: o.dx = platform::toInt32(w / 2 - u - 2); break;
    }
    return o;
}

} // namespace watermark
