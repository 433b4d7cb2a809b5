#pragma once
// The text watermark: a small picture holding one line of text whose
// transparency lets only the text through, and its place on a picture.
//
// The settings are the watermark window's dictionary (App::PPLacard), read by
// key without regard to case:
//   Caption (text), tcolor (QColor, or 0xRRGGBB as a number or "&hRRGGBB" /
//   "#RRGGBB" text), textfont (font family), textsize and FontSize (text
//   sizes in pixels; FontSize is the one drawn), bold, underline, italic,
//   Left, XCenter, Top, CenterY (bool, or "Oui"/"Non"), TextWidth and
//   TextHeight (the caption's measured width and line height in pixels).
// A null settings pointer means the window was never validated: no mark.
//
// The forms that take a Settings value read nothing shared and may run in
// any thread at the same time; the dictionary is read once, on the thread
// that owns it, into that value.

#include "platform/Dictionary.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace WatermarkRendering {

// The keys of the settings dictionary that the rendering reads, as a value.
struct Settings {
    QString caption;
    QColor colour = Qt::black;
    QString font;        // family; empty: the default font
    qint32 textSize = 0; // the size set first, and a term of the baseline
    qint32 fontSize = 0; // the size the caption is drawn with
    bool bold = false;
    bool underline = false;
    bool italic = false;
    qint32 textWidth = 0;  // the caption's measured width in pixels
    qint32 textHeight = 0; // the height of a line in pixels
    bool left = false;     // neither left nor xCenter: the right edge
    bool xCenter = false;
    bool top = false;      // neither top nor centerY: the bottom edge
    bool centerY = false;

    bool operator==(const Settings &) const = default;
};

// The dictionary read into a value; none when there is no dictionary.
std::optional<Settings> settingsOf(const platform::Dictionary *settings);
Settings settingsOf(const platform::Dictionary &settings);

QImage MakeImgWatermark(const Settings &settings,
                        std::optional<int> selectedWidth = std::nullopt);
qint32 RetPosXWatermark(const Settings &settings, const QImage &target);
qint32 RetPosYWatermark(const Settings &settings, const QImage &target);
// The same on a picture of that size (one not drawn yet).
qint32 RetPosXWatermark(const Settings &settings, QSize target);
qint32 RetPosYWatermark(const Settings &settings, QSize target);

// The same from the dictionary itself (read on its own thread).
// The mark for the current settings, or a null picture when there are no
// settings or the mark would be less than a pixel wide or high. The mark is
// TextWidth + 10 by TextHeight + 4 pixels, narrowed to the selected picture's
// width - 10 when that picture is narrower; no selected width, no limit.
// The caption starts 5 pixels from the left, its baseline textsize + 4 below
// the top; the mark grows downwards when the caption's line (its descent)
// would end below it. The result is premultiplied ARGB: opaque on the text
// only.
QImage MakeImgWatermark(const platform::Dictionary *settings,
                        std::optional<int> selectedWidth = std::nullopt);
// The same with the selected picture itself; a null picture sets no limit.
QImage MakeImgWatermark(const platform::Dictionary *settings, const QImage &selected);

// The x and y of the mark's top-left corner on `target`: left, middle or
// right edge (the caption ends 2 pixels inside), top, middle or bottom edge
// (the mark inside the picture, the caption's line ending at least 2 pixels
// inside). 0 without settings.
qint32 RetPosXWatermark(const platform::Dictionary *settings, const QImage &target);
qint32 RetPosYWatermark(const platform::Dictionary *settings, const QImage &target);

// Draws the mark on `target` with its top-left corner at (x, y), at its own
// size; only the text shows.
void drawWatermark(QImage &target, const QImage &mark, int x, int y);

// The caption's font: the family, the size textsize, the styles, then the
// size FontSize, sizes in pixels (a size of 0 or less is left out).
QFont captionFont(const QString &family, int textSize, int fontSize, bool bold, bool underline,
                  bool italic);
// The caption measured as the mark draws it (same font, styles included, on
// the same kind of picture): width in pixels covering every drawn column,
// and the height of a line. The watermark window stores these as TextWidth
// and TextHeight, so a bold or italic caption is never cut.
QSize measureCaption(const QString &caption, const QFont &font);
// The rows below the baseline that the caption's line takes: the font's
// descent, or more when the caption's glyphs reach lower.
int lineDescent(const QString &caption, const QFont &font);

} // namespace WatermarkRendering
