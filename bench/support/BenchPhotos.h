#pragma once
// What the benchmarks share: the photos they generate and the watermark they
// draw.

#include "imaging/WatermarkRendering.h"
#include "platform/Dictionary.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QSize>
#include <QString>

namespace bench {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// Gradients, fine stripes, rings and grain: detail at every scale, so the
// coder and the resize both have real work. Any size; 6000 x 4000 unless
// told.
inline QImage makePhoto(int seed, int width = kWidth, int height = kHeight)
{
    QImage img(width, height, QImage::Format_RGB32);
    quint32 noise = 2463534242u + quint32(seed) * 7919u;
    for (int y = 0; y < height; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < width; ++x) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            const int grain = int(noise & 15) - 8;
            const int dx = x - width / 2, dy = y - height / 2;
            const int rings = ((dx * dx + dy * dy) >> (10 + seed % 3)) & 63;
            const int stripes = ((x + seed * 37) / 3 + y / 5) % 7 * 6;
            const int r = int(qint64(x) * 200 / width) + rings / 2 + grain + 20;
            const int g = int(qint64(y) * 180 / height) + stripes + grain + 20;
            const int b = ((x ^ y) >> 4 & 63) + rings + grain + 60;
            line[x] = qRgb(qBound(0, r, 255), qBound(0, g, 255), qBound(0, b, 255));
        }
    }
    return img;
}

// The watermark: a bold 48-pixel white caption at the bottom right, measured
// as the watermark window measures it.
inline platform::Dictionary watermarkSettings()
{
    const QString caption = QStringLiteral("© Mirvane 2026");
    const QFont font = WatermarkRendering::captionFont(QStringLiteral("DejaVu Sans"), 48, 48, true,
                                                       false, false);
    const QSize measured = WatermarkRendering::measureCaption(caption, font);
    platform::Dictionary s;
    s.setValue("Caption", caption);
    s.setValue("tcolor", QColor(255, 255, 255));
    s.setValue("textfont", QStringLiteral("DejaVu Sans"));
    s.setValue("textsize", 48);
    s.setValue("FontSize", 48);
    s.setValue("bold", true);
    s.setValue("underline", false);
    s.setValue("italic", false);
    s.setValue("TextWidth", measured.width());
    s.setValue("TextHeight", measured.height());
    s.setValue("Left", false);
    s.setValue("XCenter", false);
    s.setValue("Top", false);
    s.setValue("CenterY", false);
    return s;
}

} // namespace bench
