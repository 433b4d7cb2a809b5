#include "imaging/ModulePrepPhoto.h"

#include "imaging/PhotoFiles.h"
#include "platform/Text.h"

#include <QColor>
#include <QPainter>
#include <QPolygonF>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <utility>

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

// A new 32-bit RGB picture, its pixels not set yet, or a null picture when
// the size is empty or cannot be allocated.
QImage newCanvas(qint64 width, qint64 height)
{
    constexpr qint64 maxSide = std::numeric_limits<int>::max();
    if (width <= 0 || height <= 0 || width > maxSide || height > maxSide)
        return {};
    return QImage(int(width), int(height), QImage::Format_RGB32);
}

// The same filled with white.
QImage whiteCanvas(qint64 width, qint64 height)
{
    QImage canvas = newCanvas(width, height);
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

void drawFrame(QPainter &p, const Layout &l, const FrameSettings &frame)
{
    const int T = l.frame, w = l.width, h = l.height;
    const int F = w + 2 * T; // framed area without the shadow
    const int O = h + 2 * T;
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

// The picture that goes inside the frame, at the layout's size.
QImage innerPicture(const QImage &source, const Layout &layout)
{
    if (source.size() == layout.picture())
        return source;
    // Averaging scale: every source pixel counts, so fine detail turns into
    // its mean instead of aliasing.
    return source.scaled(layout.picture(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Draws the part `part` of the prepared canvas (white, the picture inside
// the frame, the frame, the overlay) onto `target`, the part's top-left
// corner at `at`. Every step moves or blends pixels one by one, so any part
// comes out as it is in the whole canvas.
void drawPart(QImage &target, QPoint at, const QRect &part, const QImage &inner,
              const Layout &layout, bool framed, const FrameSettings &frame, const Overlay &overlay)
{
    QPainter p(&target);
    const QRect onTarget(at, part.size());
    if (onTarget != target.rect())
        p.setClipRect(onTarget);
    p.translate(at - part.topLeft());
    p.fillRect(part, QColor::fromRgb(kWhite));
    p.drawImage(layout.frame, layout.frame, inner);
    if (framed)
        drawFrame(p, layout, frame);
    if (!overlay.picture.isNull())
        p.drawImage(overlay.at, overlay.picture);
}

// A 32-bit RGB picture of that size, every byte zero (fresh memory taken
// from the system only where it is written), or null.
QImage zeroCanvas(QSize size)
{
    if (size.isEmpty())
        return {};
    const qsizetype bytesPerLine = qsizetype(size.width()) * 4;
    void *bits = std::calloc(size_t(bytesPerLine) * size_t(size.height()), 1);
    if (!bits)
        return {};
    return QImage(static_cast<uchar *>(bits), size.width(), size.height(), bytesPerLine,
                  QImage::Format_RGB32, [](void *data) { std::free(data); }, bits);
}

// The turn drawTurned gives a picture of size `source` on a canvas of size
// `canvas` (to find where its pixels go; drawTurned keeps its own steps).
QTransform turnOnto(QSize source, QSize canvas, qint32 degrees)
{
    QTransform t;
    t.translate(canvas.width() / 2, canvas.height() / 2);
    t.rotate(degrees / kDegreesPerRadian * (180.0 / M_PI));
    t.translate(-source.width() / 2.0, -source.height() / 2.0);
    return t;
}

// The picture turned by `degrees` (not a quarter turn) around the centre of
// the canvas, its pixels blended from their neighbours.
void drawTurned(QImage &canvas, const QImage &source, qint32 degrees)
{
    QPainter p(&canvas);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.translate(canvas.width() / 2, canvas.height() / 2);
    p.rotate(degrees / kDegreesPerRadian * (180.0 / M_PI));
    p.drawImage(QPointF(-source.width() / 2.0, -source.height() / 2.0), source);
}

// The columns of a convex polygon between two rows (both included), or an
// empty range.
std::pair<double, double> columnsBetween(const QPolygonF &polygon, double top, double bottom)
{
    double left = std::numeric_limits<double>::max();
    double right = std::numeric_limits<double>::lowest();
    const auto take = [&](double x) {
        left = std::min(left, x);
        right = std::max(right, x);
    };
    for (qsizetype i = 0; i < polygon.size(); ++i) {
        const QPointF a = polygon.at(i);
        const QPointF b = polygon.at((i + 1) % polygon.size());
        if (a.y() >= top && a.y() <= bottom)
            take(a.x());
        for (const double y : {top, bottom}) {
            if ((a.y() < y && b.y() > y) || (a.y() > y && b.y() < y))
                take(a.x() + (b.x() - a.x()) * (y - a.y()) / (b.y() - a.y()));
        }
    }
    return {left, right};
}

} // namespace

QSize Layout::canvas() const
{
    const qint64 extra = 2 * qint64(frame) + shadow;
    const qint64 w = width + extra, h = height + extra;
    constexpr qint64 maxSide = std::numeric_limits<int>::max();
    if (w <= 0 || h <= 0 || w > maxSide || h > maxSide)
        return {};
    return {int(w), int(h)};
}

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
    QImage canvas = newCanvas(layout.width + extra, layout.height + extra);
    if (canvas.isNull())
        return {};
    drawPart(canvas, QPoint(0, 0), canvas.rect(), innerPicture(source, layout), layout, framed,
             frame, Overlay());
    return canvas;
}

QImage MDessineTourne(const QImage &source, const Layout &layout, bool noFrame,
                      const FrameSettings &frame, const Overlay &overlay, qint32 degrees)
{
    if (source.isNull())
        return {};
    const bool framed = !noFrame && frame.frame;
    const QSize size = layout.canvas();
    const bool keepsShape = degrees == 0 || degrees == 180;
    const int quarter = (((degrees % 360) + 360) % 360) / 90;
    // A quarter turn onto a canvas of the turned shape; the other quarter
    // turns (360, -180...) centre the picture on a canvas of the other shape.
    const bool exactTurn = degrees % 90 == 0 && keepsShape == (quarter % 2 == 0);
    if (degrees % 90 == 0 && !(exactTurn && quarter != 0)) {
        QImage canvas = MDessineCadre(source, layout, noFrame, frame);
        if (!overlay.picture.isNull() && !canvas.isNull())
            QPainter(&canvas).drawImage(overlay.at, overlay.picture);
        // Not turned; or centred, as mRotate centres it, on a canvas of the
        // other shape.
        return exactTurn ? canvas : mRotate(canvas, degrees);
    }
    const QImage inner = innerPicture(source, layout);
    if (inner.isNull() || size.isEmpty())
        return {};

    if (exactTurn) {
        // Drawn band by band, each band turned (pixels moved, never
        // resampled) straight into its place on the turned canvas.
        const QTransform turn = QImage::trueMatrix(QTransform().rotate(quarter * 90),
                                                   size.width(), size.height());
        QImage turned(turn.mapRect(QRect(QPoint(0, 0), size)).size(), QImage::Format_RGB32);
        if (turned.isNull())
            return {};
        constexpr int kBandRows = 256;
        QImage band;
        QPainter into(&turned);
        into.setCompositionMode(QPainter::CompositionMode_Source);
        for (int top = 0; top < size.height(); top += kBandRows) {
            const QRect part(0, top, size.width(), std::min(kBandRows, size.height() - top));
            if (band.size() != part.size())
                band = QImage(part.size(), QImage::Format_RGB32);
            if (band.isNull())
                return {};
            drawPart(band, QPoint(0, 0), part, inner, layout, framed, frame, overlay);
            into.drawImage(turn.mapRect(part).topLeft(),
                           band.transformed(QTransform().rotate(quarter * 90)));
        }
        return turned;
    }

    // Any other angle samples the unturned canvas: it is drawn only where
    // the turned canvas shows it (the rest is never read and never takes
    // memory), and the turned canvas is written only where the picture
    // lands, then made white around it.
    const QSize turnedSize = keepsShape ? size : size.transposed();
    QImage unturned(size, QImage::Format_RGB32);
    QImage turned = zeroCanvas(turnedSize);
    if (unturned.isNull() || turned.isNull())
        return {};
    {
        // The turned canvas's corners, taken back onto the unturned one.
        const QPolygonF shown = QPolygonF(QRectF(QPointF(0, 0), turnedSize))
                                * turnOnto(size, turnedSize, degrees).inverted();
        // Each pixel turned blends the 2 x 2 pixels around the point it
        // comes from.
        constexpr int kMargin = 4;
        constexpr int kBandRows = 16;
        for (int top = 0; top < size.height(); top += kBandRows) {
            const int rows = std::min(kBandRows, size.height() - top);
            const auto [left, right] = columnsBetween(shown, top - kMargin, top + rows + kMargin);
            if (left > right)
                continue;
            const int from = std::clamp(int(std::floor(left)) - kMargin, 0, size.width());
            const int to = std::clamp(int(std::ceil(right)) + kMargin + 1, 0, size.width());
            if (from >= to)
                continue;
            const QRect part(from, top, to - from, rows);
            drawPart(unturned, part.topLeft(), part, inner, layout, framed, frame, overlay);
        }
    }
    drawTurned(turned, unturned, degrees);
    unturned = QImage();
    // What the picture does not cover was never written.
    for (int y = 0; y < turned.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(turned.scanLine(y));
        for (int x = 0; x < turned.width(); ++x)
            if (qAlpha(line[x]) == 0)
                line[x] = 0xFFFFFFFF;
    }
    return turned;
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

QImage MLitFichier(const QString &path, qint32 size, bool byMaxSide, bool byHeight, bool byWidth,
                   bool noFrame, const FrameSettings &frame, Layout *layout, QString *error)
{
    // The file is read once; the layout follows the size its header gives.
    *layout = Layout();
    QByteArray bytes;
    if (!PhotoFiles::readPhotoBytes(path, bytes, error))
        return {};
    std::optional<Layout> laidOut;
    QImage source = PhotoFiles::decodePhotoScaled(
        bytes, path,
        [&](QSize stored) {
            laidOut = MCalculCadre(stored, size, byMaxSide, byHeight, byWidth, noFrame, frame);
            return laidOut->picture();
        },
        error);
    bytes = QByteArray(); // the file's bytes go before the drawing
    // No size before decoding: the layout of the picture decoded.
    *layout = laidOut ? *laidOut
                      : MCalculCadre(source.size(), size, byMaxSide, byHeight, byWidth, noFrame,
                                     frame);
    return source;
}

QImage MTraitFichier(const QString &path, qint32 size, bool byMaxSide, bool byHeight,
                     bool byWidth, bool noFrame, const FrameSettings &frame, QString *error)
{
    Layout layout;
    const QImage source =
        MLitFichier(path, size, byMaxSide, byHeight, byWidth, noFrame, frame, &layout, error);
    return MDessineCadre(source, layout, noFrame, frame);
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

    if (degrees % 90 == 0)
        QPainter(&canvas).drawImage(cx - turned.width() / 2, cy - turned.height() / 2, turned);
    else
        drawTurned(canvas, source, degrees);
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
