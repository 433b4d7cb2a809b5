#pragma once
// Fonts, text metrics and caption placement of the text watermark. Sizes are
// pixels, so the watermark window's preview, its measurement and the drawing
// of the mark on the pictures agree whatever the screen's resolution. Every
// width and line height comes from the functions here.

#include <QFont>
#include <QString>

namespace watermark {

// The caption's font: family, size in pixels and styles. An empty family
// stands for the application's font, a size of 0 or less for kFallbackSize.
inline constexpr int kFallbackSize = 12;
QFont captionFont(const QString &family, qint32 pixelSize, bool bold = false,
                  bool italic = false, bool underline = false);

// Width of a one-line text in fractional pixels, and the font's line height
// in whole pixels, both measured on a 32-bit off-screen picture.
double textWidth(const QString &text, const QFont &font);
qint32 lineHeight(const QFont &font);

struct Measure {
    qint32 fontSize = 0;   // the size the caption was measured at
    qint32 textWidth = 0;  // the caption's width, fraction dropped
    qint32 textHeight = 0; // the line height at that size
    double halfWidth = 0;  // half the caption's fractional width
};
Measure measureCaption(const QString &caption, const QString &family, qint32 size, bool bold);

enum class Vertical { Top, Center, Bottom };
enum class Horizontal { Left, Center, Right };

struct Offsets {
    qint32 dx = 0;
    qint32 dy = 0;
};
// Offsets from the centred place that put a caption 2 pixels in from the
// chosen edges of a W x H preview.
Offsets placeCaption(const Measure &measure, qint32 size, int width, int height,
                     Vertical vertical, Horizontal horizontal);

} // namespace watermark
