#include "imaging/ModulePrepPhoto.h"

#include "imaging/PhotoFiles.h"
#include "platform/Text.h"

#include <QColor>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <limits>
#include <optional>

namespace ModulePrepPhoto {

namespace {

constexpr QRgb kWhite = 0xFFFFFF;
constexpr QRgb kBorderOuter = 0xBBBBBB;
constexpr QRgb kBorderInner = 0xEEEEEE;
constexpr QRgb kShadowNear = 0xD8D8D8;
constexpr QRgb kShadowFar = 0xE9E9E9;
// Degrees to radians as the rotation has always computed it.
constexpr double kDegreesPerRadian = 57.2958;

// Int(a * b / c): the product in 64 bits, the quotient as a double.
qint32 scaledSide(qint64 a, qint64 b, qint64 c)
{
    if (c == 0)
        return 0;
    return platform::toInt32(double(a * b) / double(c));
}

// A new 32-bit RGB picture filled with white, or a null picture when the
// size is empty or cannot be allocated.
QImage whiteCanvas(qint64 width, qint64 height)
{
    constexpr qint64 maxSide = std::numeric_limits<int>::max();
    if (width <= 0 || height <= 0 || width > maxSide || height > maxSide)
        return {};
    QImage canvas(int(width), int(height), QImage::Format_RGB32);
    if (!canvas.isNull())
        canvas.fill(QColor::fromRgb(kWhite));
    return canvas;
}

// One-pixel outline: the outermost row and column on each side of the rectangle.
void outline(QPainter &p, int x, int y, int width, int height, const QColor &colour)
{
    if (width <= 0 || height <= 0)
        return;
    p.fillRect(QRect(x, y, width, 1), colour);
    p.fillRect(QRect(x, y + height - 1, width, 1), colour);
    p.fillRect(QRect(x, y, 1, height), colour);
    p.fillRect(QRect(x + width - 1, y, 1, height), colour);
}

// A line of one pixel between two points on the same row or column, both ends included.
void line(QPainter &p, int x1, int y1, int x2, int y2, const QColor &colour)
{
    p.fillRect(QRect(QPoint(std::min(x1, x2), std::min(y1, y2)),
                     QPoint(std::max(x1, x2), std::max(y1, y2))),
               colour);
}

void drawFrame(QImage &canvas, const Layout &l, const FrameSettings &frame)
{
    const int T = l.frame, w = l.width, h = l.height;
    const int F = w + 2 * T; // framed area without the shadow
    const int O = h + 2 * T;
    QPainter p(&canvas);
    if (T > 0) {
        const QColor band = QColor::fromRgb(frame.colour);
        p.fillRect(QRect(0, 0, F, T), band);
        p.fillRect(QRect(0, 0, T, O), band);
        p.fillRect(QRect(0, T + h, F, T), band);
        p.fillRect(QRect(T + w, 0, T, O), band);
    }
    if (frame.border) {
        outline(p, 0, 0, F, O, QColor::fromRgb(kBorderOuter));
        outline(p, T - 1, T - 1, w + 2, h + 2, QColor::fromRgb(kBorderInner));
    }
    if (frame.shadow) {
        const QColor near = QColor::fromRgb(kShadowNear);
        const QColor far = QColor::fromRgb(kShadowFar);
        line(p, F, 1, F, O, near);
        line(p, 1, O, F, O, near);
        line(p, F + 1, 3, F + 1, O + 1, far);
        line(p, 3, O + 1, F + 1, O + 1, far);
    }
}

} // namespace

Layout MCalculCadre(QSize source, qint32 size, bool byMaxSide, bool byHeight, bool byWidth,
                    bool noFrame, const FrameSettings &frame)
{
    const qint64 W = source.width();
    const qint64 H = source.height();
    qint64 limit = size < 8 ? 9999 : size;

    Layout l;
    if (frame.frame && !noFrame) {
        // A negative width counts as no band at all.
        l.frame = std::max<qint32>(frame.size, 0);
        limit -= 2 * qint64(l.frame);
        l.shadow = frame.shadow ? 2 : 0;
    }
    limit -= l.shadow;

    qint64 w = W;
    qint64 h = H;
    if (byMaxSide) {
        if (limit < W)
            w = limit;
        h = scaledSide(w, H, W);
        if (limit < h) {
            h = limit;
            w = scaledSide(limit, W, H);
        }
    } else if (byHeight) {
        if (limit < H) {
            h = limit;
            w = scaledSide(limit, W, H);
        }
    } else if (byWidth) {
        if (limit < W) {
            w = limit;
            h = scaledSide(limit, H, W);
        }
    }
    // A size that leaves no room inside the frame still gives a picture.
    l.width = w <= 0 ? 4 : qint32(w);
    l.height = h <= 0 ? 4 : qint32(h);
    return l;
}

QImage MDessineCadre(const QImage &source, const Layout &layout, bool noFrame,
                     const FrameSettings &frame)
{
    if (source.isNull())
        return {};
    const qint64 extra = 2 * qint64(layout.frame) + layout.shadow;
    const bool framed = !noFrame && frame.frame;
    if (extra == 0 && !framed && source.size() == layout.picture()
        && source.format() == QImage::Format_RGB32) {
        // Drawn on white at its own size, an opaque picture stays itself:
        // share it rather than make another full-size copy.
        return source;
    }
    QImage canvas = whiteCanvas(layout.width + extra, layout.height + extra);
    if (canvas.isNull())
        return {};

    {
        QPainter p(&canvas);
        if (source.size() == layout.picture()) {
            p.drawImage(layout.frame, layout.frame, source);
        } else {
            // Averaging scale: every source pixel counts, so fine detail turns
            // into its mean instead of aliasing.
            p.drawImage(layout.frame, layout.frame,
                        source.scaled(layout.picture(), Qt::IgnoreAspectRatio,
                                      Qt::SmoothTransformation));
        }
    }
    if (framed)
        drawFrame(canvas, layout, frame);
    return canvas;
}

QImage MTraitImage(const QImage &source, qint32 size, bool byMaxSide, bool byHeight,
                   bool byWidth, bool noFrame, const FrameSettings &frame)
{
    if (source.isNull())
        return {};
    return MDessineCadre(source,
                         MCalculCadre(source.size(), size, byMaxSide, byHeight, byWidth, noFrame,
                                      frame),
                         noFrame, frame);
}

QImage MTraitFichier(const QString &path, qint32 size, bool byMaxSide, bool byHeight,
                     bool byWidth, bool noFrame, const FrameSettings &frame, QString *error)
{
    // The file is read once; the layout follows the size its header gives.
    QByteArray bytes;
    if (!PhotoFiles::readPhotoBytes(path, bytes, error))
        return {};
    std::optional<Layout> layout;
    const QImage source = PhotoFiles::decodePhotoScaled(
        bytes, path,
        [&](QSize stored) {
            layout = MCalculCadre(stored, size, byMaxSide, byHeight, byWidth, noFrame, frame);
            return layout->picture();
        },
        error);
    bytes = QByteArray(); // the file's bytes go before the drawing
    if (!layout) // no size before decoding
        return MTraitImage(source, size, byMaxSide, byHeight, byWidth, noFrame, frame);
    return MDessineCadre(source, *layout, noFrame, frame);
}

QImage mRotate(const QImage &source, qint32 degrees)
{
    if (source.isNull())
        return {};
    const int W = source.width();
    const int H = source.height();
    const bool keepsShape = degrees == 0 || degrees == 180;
    const QSize size = keepsShape ? QSize(W, H) : QSize(H, W);
    // Quarter turns are exact: pixels are moved, never resampled.
    QImage turned;
    if (degrees % 90 == 0) {
        turned = source.transformed(QTransform().rotate(degrees % 360));
        // An opaque turned picture that fills the canvas is the canvas: no
        // second full-size copy.
        if (turned.size() == size && turned.format() == QImage::Format_RGB32)
            return turned;
    }
    QImage canvas = whiteCanvas(size.width(), size.height());
    if (canvas.isNull())
        return {};
    // The turned picture is centred on this point of the canvas.
    const int cx = canvas.width() / 2;
    const int cy = canvas.height() / 2;

    QPainter p(&canvas);
    if (degrees % 90 == 0) {
        p.drawImage(cx - turned.width() / 2, cy - turned.height() / 2, turned);
    } else {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.translate(cx, cy);
        p.rotate(degrees / kDegreesPerRadian * (180.0 / M_PI));
        p.drawImage(QPointF(-W / 2.0, -H / 2.0), source);
    }
    return canvas;
}

bool MText2Bool(const QString &text, bool defaultValue)
{
    if (platform::textEquals(text, QStringLiteral("Oui")))
        return true;
    if (platform::textEquals(text, QStringLiteral("Non")))
        return false;
    return defaultValue;
}

} // namespace ModulePrepPhoto
