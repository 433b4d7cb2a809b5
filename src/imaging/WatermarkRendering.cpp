#include "imaging/WatermarkRendering.h"

#include "imaging/ModulePrepPhoto.h"
#include "platform/Text.h"

#include <QColor>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace WatermarkRendering {

namespace {

// Sides beyond this are not drawn (QImage cannot hold them anyway).
constexpr qint64 kMaxSide = 32767;

QString textOf(const platform::Dictionary &s, const char *key)
{
    return s.value(QLatin1String(key)).toString();
}

qint32 intOf(const platform::Dictionary &s, const char *key)
{
    // A missing key gives an invalid variant, which reaches toInt32 as 0.0 instead of failing;
    // captionFont leaves a size of 0 out.
    const QVariant v = s.value(QLatin1String(key));
    if (v.typeId() == QMetaType::QString)
        return platform::numberInText(v.toString());
    return platform::toInt32(v.toDouble());
}

bool boolOf(const platform::Dictionary &s, const char *key)
{
    const QVariant v = s.value(QLatin1String(key));
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString();
        return ModulePrepPhoto::MText2Bool(t, platform::textEquals(t, QStringLiteral("true")));
    }
    return v.toBool();
}

QColor colourOf(const platform::Dictionary &s, const char *key)
{
    const QVariant v = s.value(QLatin1String(key));
    if (v.typeId() == QMetaType::QColor)
        return v.value<QColor>();
    if (v.typeId() == QMetaType::QString) {
        // Both prefixes are cut before the hex parse: "&hFF8000" becomes "FF8000", so red 255,
        // green 128, blue 0. Text that is not hex parses as 0 and gives black, as a missing key
        // does further down.
        QString t = v.toString().trimmed();
        if (t.startsWith(QLatin1String("&h"), Qt::CaseInsensitive))
            t = t.mid(2);
        else if (t.startsWith(QLatin1Char('#')))
            t = t.mid(1);
        return QColor::fromRgb(QRgb(t.toUInt(nullptr, 16)));
    }
    return QColor::fromRgb(QRgb(v.toUInt()));
}

// A picture of the same kind as the marks, to measure text on.
const QImage &measuringPicture()
{
    // Built on the first call, which C++ guards when several threads arrive together; after that
    // it is only read.
    static const QImage picture = [] {
        QImage img(1, 1, QImage::Format_RGB32);
        img.fill(Qt::white);
        return img;
    }();
    return picture;
}

QFont fontOf(const Settings &s)
{
    return captionFont(s.font, s.textSize, s.fontSize, s.bold, s.underline, s.italic);
}

// The mark's rows: the caption's baseline, where its line ends below it, and
// the mark's height, which holds the whole line.
struct MarkRows {
    qint64 baseline = 0;
    qint64 lineEnd = 0;
    qint64 height = 0;
};

MarkRows markRows(const Settings &s, const QFont &font)
{
    MarkRows rows;
    const qint64 h = qint64(s.textHeight) + 4;
    rows.baseline = platform::toInt32(double(h) - (double(s.textHeight) - s.textSize));
    rows.lineEnd = rows.baseline + lineDescent(s.caption, font);
    rows.height = std::max(h, rows.lineEnd);
    return rows;
}

} // namespace

QFont captionFont(const QString &family, int textSize, int fontSize, bool bold, bool underline,
                  bool italic)
{
    QFont font;
    if (!family.isEmpty())
        font.setFamily(family);
    if (textSize > 0)
        font.setPixelSize(textSize);
    font.setBold(bold);
    font.setUnderline(underline);
    font.setItalic(italic);
    // Set last so that it wins: textSize 12 with fontSize 20 gives 20, while fontSize 0 leaves the
    // 12. QFont refuses pixel sizes of 0 or less, hence both guards.
    if (fontSize > 0)
        font.setPixelSize(fontSize);
    // The mask turns grey levels into transparency: one level per pixel.
    font.setStyleStrategy(QFont::NoSubpixelAntialias);
    return font;
}

QSize measureCaption(const QString &caption, const QFont &font)
{
    QFont f = font;
    f.setStyleStrategy(QFont::NoSubpixelAntialias);
    const QFontMetrics metrics(f, &measuringPicture());
    const QRect ink = metrics.boundingRect(caption);
    // A slanted last letter can reach past its advance, so the larger extent counts. The + 1 is
    // there because QRect::right() is the last column inside: an advance of 100 with ink up to
    // column 104 gives 105. An empty caption has width 0 but still the height of a line.
    const int width = caption.isEmpty()
                          ? 0
                          : std::max(metrics.horizontalAdvance(caption), ink.right() + 1);
    return {width, metrics.height()};
}

int lineDescent(const QString &caption, const QFont &font)
{
    QFont f = font;
    f.setStyleStrategy(QFont::NoSubpixelAntialias);
    const QFontMetrics metrics(f, &measuringPicture());
    const int ink = caption.isEmpty() ? 0 : metrics.boundingRect(caption).bottom() + 1;
    return std::max(metrics.descent(), ink);
}

Settings settingsOf(const platform::Dictionary &s)
{
    Settings v;
    v.caption = textOf(s, "Caption");
    v.colour = colourOf(s, "tcolor");
    v.font = textOf(s, "textfont");
    v.textSize = intOf(s, "textsize");
    v.fontSize = intOf(s, "fontsize");
    v.bold = boolOf(s, "bold");
    v.underline = boolOf(s, "underline");
    v.italic = boolOf(s, "italic");
    v.textWidth = intOf(s, "TextWidth");
    v.textHeight = intOf(s, "TextHeight");
    v.left = boolOf(s, "Left");
    v.xCenter = boolOf(s, "XCenter");
    v.top = boolOf(s, "Top");
    v.centerY = boolOf(s, "CenterY");
    return v;
}

std::optional<Settings> settingsOf(const platform::Dictionary *settings)
{
    if (!settings)
        return std::nullopt;
    return settingsOf(*settings);
}

QImage MakeImgWatermark(const Settings &s, std::optional<int> selectedWidth)
{
    qint64 w = qint64(s.textWidth) + 10;
    if (selectedWidth && *selectedWidth < w)
        w = qint64(*selectedWidth) - 10;
    if (qint64(s.textHeight) + 4 < 1 || w < 1)
        return {};
    const QFont font = fontOf(s);
    const MarkRows rows = markRows(s, font);
    const qint64 h = rows.height;
    if (w > kMaxSide || h > kMaxSide)
        return {};

    const QPointF start(5, double(rows.baseline));

    // The mark carries the caption in its colour; its ground is that colour
    // too, so the text's soft edges never take another colour.
    QImage mark(int(w), int(h), QImage::Format_RGB32);
    mark.fill(s.colour);
    {
        QPainter p(&mark);
        p.setFont(font);
        p.setPen(s.colour);
        p.drawText(start, s.caption);
    }
    // The mask: the same caption in black on white; black lets the mark through.
    QImage mask(int(w), int(h), QImage::Format_RGB32);
    mask.fill(Qt::white);
    {
        QPainter p(&mask);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(start, s.caption);
    }

    QImage out(int(w), int(h), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < out.height(); ++y) {
        const QRgb *m = reinterpret_cast<const QRgb *>(mark.constScanLine(y));
        const QRgb *k = reinterpret_cast<const QRgb *>(mask.constScanLine(y));
        QRgb *o = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const int alpha = 255 - qGray(k[x]);
            o[x] = qPremultiply(qRgba(qRed(m[x]), qGreen(m[x]), qBlue(m[x]), alpha));
        }
    }
    return out;
}

qint32 RetPosXWatermark(const Settings &s, const QImage &target)
{
    return RetPosXWatermark(s, target.size());
}

qint32 RetPosYWatermark(const Settings &s, const QImage &target)
{
    return RetPosYWatermark(s, target.size());
}

qint32 RetPosXWatermark(const Settings &s, QSize target)
{
    if (s.left)
        return 0;
    // The mark is the caption with 5 pixels before it and 5 after: the middle
    // place centres the whole mark, the right place ends the caption 2 pixels
    // inside the picture's edge, so no column of it is cut off.
    if (s.xCenter)
        return std::max<qint32>(
            0, platform::toInt32((double(target.width()) - (double(s.textWidth) + 10)) / 2.0));
    return platform::toInt32(double(target.width()) - s.textWidth - 5 - 2);
}

qint32 RetPosYWatermark(const Settings &s, QSize target)
{
    if (s.top)
        return 0;
    const MarkRows rows = markRows(s, fontOf(s));
    // The middle place centres the whole mark; the bottom place keeps the
    // mark inside the picture and ends the caption's line, descenders
    // included, at least 2 pixels inside its edge.
    if (s.centerY)
        return std::max<qint32>(
            0, platform::toInt32((double(target.height()) - double(rows.height)) / 2.0));
    return platform::toInt32(double(target.height())
                             - double(std::max(rows.height, rows.lineEnd + 2)));
}

QImage MakeImgWatermark(const platform::Dictionary *settings, std::optional<int> selectedWidth)
{
    if (!settings)
        return {};
    return MakeImgWatermark(settingsOf(*settings), selectedWidth);
}

QImage MakeImgWatermark(const platform::Dictionary *settings, const QImage &selected)
{
    return MakeImgWatermark(settings, selected.isNull() ? std::nullopt
                                                        : std::optional<int>(selected.width()));
}

qint32 RetPosXWatermark(const platform::Dictionary *settings, const QImage &target)
{
    return settings ? RetPosXWatermark(settingsOf(*settings), target) : 0;
}

qint32 RetPosYWatermark(const platform::Dictionary *settings, const QImage &target)
{
    return settings ? RetPosYWatermark(settingsOf(*settings), target) : 0;
}

void drawWatermark(QImage &target, const QImage &mark, int x, int y)
{
    if (target.isNull() || mark.isNull())
        return;
    // Painting changes the target in place, with the painter's default blending: where the mark's
    // alpha is 0 the target's pixel stays as it was.
    QPainter p(&target);
    p.drawImage(x, y, mark);
}

} // namespace WatermarkRendering
