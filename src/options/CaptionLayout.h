#pragma once
// Measurement and placement of the watermark caption in the watermark
// window. Sizes are pixels, and the font and the metrics are the watermark
// rendering's own (imaging/WatermarkRendering.h), so the window's preview,
// the stored measure and the mark drawn on the pictures agree.

#include <QFont>
#include <QString>

namespace watermark {

// The caption's font as the mark draws it; an empty family or a size of 0
// or less stands for the application's font and size.
QFont captionFont(const QString &family, qint32 pixelSize, bool bold = false,
                  bool italic = false, bool underline = false);
// The caption's width in pixels as the mark needs it (covering every drawn
// column).
qint32 captionWidth(const QString &caption, const QFont &font);

struct Measure {
    qint32 fontSize = 0;   // the size the caption was measured at
    qint32 textWidth = 0;  // the caption's width in pixels
    qint32 textHeight = 0; // the line height at that size
    qint32 descent = 0;    // the rows the line takes below its baseline
    double halfWidth = 0;  // half the caption's width
};
// Measured in the family and size, with bold when it is on.
Measure measureCaption(const QString &caption, const QString &family, qint32 size, bool bold);

enum class Vertical { Top, Center, Bottom };
enum class Horizontal { Left, Center, Right };

struct Offsets {
    qint32 dx = 0;
    qint32 dy = 0;
};
// Offsets from the centred place that put a caption 2 pixels in from the
// chosen edges of a W x H preview; at the bottom that holds for the whole
// line, descenders included.
Offsets placeCaption(const Measure &measure, qint32 size, int width, int height,
                     Vertical vertical, Horizontal horizontal);

} // namespace watermark
