/*
 * Checks how a photo is scaled, framed, marked and turned, comparing the images returned with
 * sizes and pixels worked out in the tests themselves. A data function supplies rows; the test of
 * the same name fetches them, fills the shared frame settings and calls MCalculCadre for the
 * geometry or MTraitImage for the finished image. The sources are flat, numbered or noisy, so that
 * a wrong colour, a displaced pixel or a rounding difference shows. One test takes MDessineCadre,
 * a painted mark and mRotate in sequence as the reference for MDessineTourne, so a change to
 * either path must be matched in the other.
 */
#include "TestSupport.h"

#include "imaging/ModulePrepPhoto.h"

#include <QPainter>
#include <QtTest>

using namespace ModulePrepPhoto;

namespace {

// No alpha byte: an RGB32 pixel of this colour reads back as 0xFF3366CC and equals the constant
// only once rgbAt has masked it.
constexpr QRgb kPicture = 0x3366CC;

QImage filled(int w, int h, QRgb colour = kPicture)
{
    QImage img(w, h, QImage::Format_RGB32);
    // QColor::fromRgb ignores the alpha byte and gives an opaque colour, so constants written as
    // plain 0xRRGGBB fill solidly.
    img.fill(QColor::fromRgb(colour));
    return img;
}

// A picture whose every pixel differs from its neighbours, to follow pixels
// through a rotation.
QImage numbered(int w, int h)
{
    // Red holds x and green holds y, so up to 256 x 256 a colour names its own position: (60, 40)
    // gives red 60, green 40 and blue (420 + 520) & 0xFF = 172.
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x & 0xFF, y & 0xFF, (x * 7 + y * 13) & 0xFF));
    return img;
}

QRgb rgbAt(const QImage &img, int x, int y)
{
    return img.pixel(x, y) & 0xFFFFFF;
}

// Noise: any pixel moved, dropped or resampled otherwise shows.
QImage noise(int w, int h, QImage::Format format, quint32 seed)
{
    QImage img(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // Unsigned 32-bit arithmetic wraps around, so a given seed yields the same picture in
            // every run and a failure can be repeated.
            seed = seed * 1664525u + 1013904223u;
            // Seed bits 8 to 31 become the colour; bits 6 and 7 become the top alpha bits above
            // six set ones. Alpha is therefore 0x3F, 0x7F, 0xBF or 0xFF, and no pixel is fully
            // transparent, which would blank its colour in a premultiplied format.
            line[x] = seed >> 8 | (seed & 0xC0u) << 24 | 0x3Fu << 24;
        }
    }
    // Converted only at the end: the loop writes four bytes per pixel, which would overrun the
    // scan lines of an 8-bit grey image.
    return img.convertToFormat(format);
}

// The first pixel where two pictures differ, or an empty text.
QString firstDifference(const QImage &a, const QImage &b)
{
    // Compared first, so that the loops below read both pictures within their bounds.
    if (a.size() != b.size() || a.format() != b.format())
        return QStringLiteral("%1x%2 format %3 against %4x%5 format %6")
            .arg(a.width()).arg(a.height()).arg(a.format())
            .arg(b.width()).arg(b.height()).arg(b.format());
    // Whole values are compared, alpha included and without tolerance.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return QStringLiteral("pixel %1,%2: %3 against %4")
                    .arg(x).arg(y).arg(a.pixel(x, y), 8, 16).arg(b.pixel(x, y), 8, 16);
    return {};
}

} // namespace

// Qt Test runs the private slots as tests and takes a slot ending in _data as the row source of
// its namesake. The brace lists that fill the settings below give, in order: frame on, border,
// shadow, frame width, colour.
class TestPrepPhoto : public QObject {
    Q_OBJECT
    // The frame settings of the case at hand.
    FrameSettings frame;

private Q_SLOTS:
    // Qt Test calls init() before each test function and again for each data row, so settings
    // cannot leak from one case into the next. A test that passes frame.colour back into a brace
    // list thus keeps the default colour unless it has set another.
    void init() { frame = {}; }

    // The expected sizes follow one calculation. With a frame, the limit first loses twice the
    // frame width, and 2 more for a shadow; the chosen side takes what remains, the other is
    // scaled with truncation, and frame and shadow are added back. First row: 800 - 30 - 2 = 768,
    // 768 * 2000 / 3000 = 512, canvas 768 + 32 by 512 + 32.
    void sizes_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("mode"); // M longer side, H height, W width, - none, letters combine
        QTest::addColumn<bool>("framed");
        QTest::addColumn<bool>("shadow");
        QTest::addColumn<int>("frameSize");
        QTest::addColumn<bool>("noFrame");
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("canvas");

        const QSize wide(3000, 2000);
        QTest::newRow("longer side, frame and shadow")
            << wide << 800 << "M" << true << true << 15 << false << QSize(768, 512) << QSize(800, 544);
        QTest::newRow("longer side, no frame") << wide << 600 << "M" << false << false << 15 << false
                                               << QSize(600, 400) << QSize(600, 400);
        QTest::newRow("tall source, longer side") << QSize(2000, 3000) << 600 << "M" << false << false
                                                  << 15 << false << QSize(400, 600) << QSize(400, 600);
        QTest::newRow("height") << wide << 768 << "H" << false << false << 15 << false
                                << QSize(1152, 768) << QSize(1152, 768);
        // 1000 * 2000 / 3000 is 666.67, so rounding to the nearest pixel would give 667 and fail.
        QTest::newRow("width, truncated height") << wide << 1000 << "W" << false << false << 15
                                                 << false << QSize(1000, 666) << QSize(1000, 666);
        // There is room for 768, but the source is only 600 wide and keeps its size; the frame
        // then goes around it: 600 + 32 by 400 + 32.
        QTest::newRow("never enlarged") << QSize(600, 400) << 800 << "M" << true << true << 15 << false
                                        << QSize(600, 400) << QSize(632, 432);
        QTest::newRow("never enlarged by height") << QSize(600, 400) << 800 << "H" << false << false
                                                  << 15 << false << QSize(600, 400) << QSize(600, 400);
        QTest::newRow("side equal to size kept") << QSize(600, 400) << 600 << "M" << false << false
                                                 << 15 << false << QSize(600, 400) << QSize(600, 400);
        QTest::newRow("size 0 means no limit") << wide << 0 << "M" << false << false << 15 << false
                                               << wide << wide;
        QTest::newRow("size 5 means no limit") << wide << 5 << "W" << false << false << 15 << false
                                               << wide << wide;
        QTest::newRow("size -3 means no limit") << wide << -3 << "H" << false << false << 15 << false
                                                << wide << wide;
        // With the size 5 row this brackets the point where a size starts to count: 5 is ignored,
        // 8 limits. The height is 8 * 200 / 300, truncated to 5.
        QTest::newRow("size 8 is a limit") << QSize(300, 200) << 8 << "M" << false << false << 15
                                           << false << QSize(8, 5) << QSize(8, 5);
        QTest::newRow("no resize keeps size, frame added")
            << QSize(300, 200) << 100 << "-" << true << false << 10 << false << QSize(300, 200)
            << QSize(320, 220);
        // For this wide source H alone would give 900 x 600, so the row shows that M is considered
        // before H.
        QTest::newRow("all flags: longer side wins") << wide << 600 << "MHW" << false << false << 15
                                                     << false << QSize(600, 400) << QSize(600, 400);
        QTest::newRow("height before width") << wide << 600 << "HW" << false << false << 15 << false
                                             << QSize(900, 600) << QSize(900, 600);
        QTest::newRow("noFrame ignores the frame") << wide << 800 << "M" << true << true << 15 << true
                                                   << QSize(800, 533) << QSize(800, 533);
        // The shadow still costs its 2 pixels: 100 - 2 = 98 and 98 * 200 / 300 = 65, then 2 are
        // added back to both sides.
        QTest::newRow("frame width 0 with shadow") << QSize(300, 200) << 100 << "M" << true << true
                                                   << 0 << false << QSize(98, 65) << QSize(100, 67);
        QTest::newRow("shadow without frame adds nothing")
            << QSize(300, 200) << 100 << "M" << false << true << 15 << false << QSize(100, 66)
            << QSize(100, 66);
        // 20 - 30 - 2 is negative, so both sides take the minimum of 4, and the canvas becomes 4 +
        // 32 = 36, larger than the size asked for.
        QTest::newRow("no room inside the frame") << wide << 20 << "M" << true << true << 15 << false
                                                  << QSize(4, 4) << QSize(36, 36);
        QTest::newRow("negative frame width counts as 0") << QSize(300, 200) << 100 << "M" << true
                                                          << false << -5 << false << QSize(100, 66)
                                                          << QSize(100, 66);
        // 100 * 1 / 5000 truncates to 0, and an image with a side of 0 is null; the minimum of 4
        // prevents that at the cost of the proportions.
        QTest::newRow("side rounding to 0 becomes 4") << QSize(1, 5000) << 100 << "M" << false << false
                                                      << 15 << false << QSize(4, 100) << QSize(4, 100);
    }
    void sizes()
    {
        QFETCH(QSize, source);
        QFETCH(int, size);
        QFETCH(QString, mode);
        QFETCH(bool, framed);
        QFETCH(bool, shadow);
        QFETCH(int, frameSize);
        QFETCH(bool, noFrame);
        QFETCH(QSize, picture);
        QFETCH(QSize, canvas);

        // The border is on in all the rows, so the expected sizes also show that its outlines take
        // no room of their own.
        frame = {framed, true, shadow, frameSize, frame.colour};
        const bool m = mode.contains('M'), h = mode.contains('H'), w = mode.contains('W');
        const Layout layout = MCalculCadre(source, size, m, h, w, noFrame, frame);
        QCOMPARE(layout.picture(), picture);

        const QImage src = filled(source.width(), source.height());
        const QImage out = MTraitImage(src, size, m, h, w, noFrame, frame);
        QCOMPARE(out.size(), canvas);
        QCOMPARE(out.format(), QImage::Format_RGB32);
        // The picture itself sits at (T, T).
        QCOMPARE(rgbAt(out, layout.frame + picture.width() / 2, layout.frame + picture.height() / 2),
                 kPicture);
        QCOMPARE(src.size(), source); // the source is left alone
    }

    void nullSource()
    {
        QVERIFY(MTraitImage(QImage(), 800, true, false, false, false, frame).isNull());
        QVERIFY(mRotate(QImage(), 90).isNull());
    }

    // Source 300 x 200, size 200 by the longer side, frame 10 with border and
    // shadow: w = 178, h = 118, F = 198, O = 138, canvas 200 x 140.
    void frameBorderShadow_data()
    {
        QTest::addColumn<QRgb>("colour");
        QTest::newRow("white") << QRgb(0xFFFFFF);
        QTest::newRow("black") << QRgb(0x000000);
        QTest::newRow("red") << QRgb(0xFF0000);
        QTest::newRow("any colour") << QRgb(0x123456);
        QTest::newRow("alpha byte ignored") << QRgb(0x00ABCDEF);
    }
    void frameBorderShadow()
    {
        QFETCH(QRgb, colour);
        frame.colour = colour;
        // The test colours have a zero alpha byte, which reads as transparent in ARGB; the band
        // must still come out in full colour.
        const QRgb band = colour & 0xFFFFFF;

        struct Case { bool border, shadow; };
        for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
            frame = {true, c.border, c.shadow, 10, frame.colour};
            const QImage out = MTraitImage(filled(300, 200), 200, true, false, false, false, frame);
            const int T = 10, E = c.shadow ? 2 : 0;
            // Without the shadow w is 180, h 120, F 200 and O 140. The canvas is 200 x 140 either
            // way: the shadow takes its room from the picture.
            const int w = 200 - 2 * T - E;
            const int h = w * 200 / 300;
            const int F = w + 2 * T, O = h + 2 * T;
            QCOMPARE(out.size(), QSize(F + E, O + E));

            // Every pixel of the framed area: band, outlines, picture.
            for (int y = 0; y < O; ++y) {
                for (int x = 0; x < F; ++x) {
                    const bool inPicture = x >= T && x < T + w && y >= T && y < T + h;
                    const bool outer = x == 0 || y == 0 || x == F - 1 || y == O - 1;
                    // A ring one pixel wide, lying in the band. With w = 178 the picture covers
                    // columns 10 to 187, so the ring stands at columns 9 and 188.
                    const bool inner = !inPicture && x >= T - 1 && x <= T + w && y >= T - 1
                                       && y <= T + h;
                    QRgb expected = inPicture ? kPicture : band;
                    if (c.border && outer)
                        expected = 0xBBBBBB;
                    else if (c.border && inner)
                        expected = 0xEEEEEE;
                    if (rgbAt(out, x, y) != expected)
                        QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is %3, expected %4 (border %5)")
                                             .arg(x).arg(y).arg(rgbAt(out, x, y), 6, 16)
                                             .arg(expected, 6, 16).arg(c.border)));
                }
            }
            if (!c.shadow)
                continue;
            // The shadow columns and rows, offset towards the bottom right:
            // the nearer lines first, the farther ones drawn over them.
            const auto shadowAt = [&](int x, int y) -> QRgb {
                // Tested before the nearer lines because the farther ones win where they cross:
                // with F = 198 and O = 138, (199, 138) and (198, 139) are 0xE9E9E9, while (198,
                // 138) stays 0xD8D8D8.
                if ((x == F + 1 && y >= 3) || (y == O + 1 && x >= 3))
                    return 0xE9E9E9;
                if ((x == F && y >= 1) || (y == O && x >= 1))
                    return 0xD8D8D8;
                // The offsets leave white gaps at the two ends of the shadow, here (198, 0) and
                // (199, 0) to (199, 2) on the right.
                return 0xFFFFFF;
            };
            for (int y = 0; y < O + 2; ++y)
                for (int x = F; x < F + 2; ++x)
                    QCOMPARE(rgbAt(out, x, y), shadowAt(x, y));
            for (int x = 0; x < F + 2; ++x)
                for (int y = O; y < O + 2; ++y)
                    QCOMPARE(rgbAt(out, x, y), shadowAt(x, y));
        }
    }

    // Frame width 0: no bands; the outer outline lies on the picture's own
    // edge and the inner one falls outside the canvas.
    void zeroWidthFrameWithBorder()
    {
        frame = {true, true, false, 0, frame.colour};
        const QImage out = MTraitImage(filled(40, 30), 0, false, false, false, false, frame);
        QCOMPARE(out.size(), QSize(40, 30));
        QCOMPARE(rgbAt(out, 0, 0), 0xBBBBBBu);
        QCOMPARE(rgbAt(out, 39, 29), 0xBBBBBBu);
        QCOMPARE(rgbAt(out, 20, 0), 0xBBBBBBu);
        // One pixel in from the corner the picture's colour is back, so the outline is a single
        // pixel thick.
        QCOMPARE(rgbAt(out, 1, 1), kPicture);
        QCOMPARE(rgbAt(out, 38, 28), kPicture);
    }

    // The frame flag off: border and shadow flags change nothing.
    void flagsWithoutFrame()
    {
        frame = {false, true, true, 15, frame.colour};
        const QImage out = MTraitImage(filled(40, 30), 0, false, false, false, false, frame);
        // Size, format and pixels are compared together, so an added shadow line or a single
        // outline pixel would fail.
        QCOMPARE(out, filled(40, 30));
    }

    // No room inside the frame: still a valid picture, the frame's size at least.
    void noRoomStillDrawsFrame()
    {
        frame.colour = 0xFF0000;
        frame = {true, true, true, 15, frame.colour};
        const QImage out = MTraitImage(filled(3000, 2000), 20, true, false, false, false, frame);
        QCOMPARE(out.size(), QSize(36, 36));
        // The 4 x 4 picture covers 15 to 18 in both directions. (5, 5) therefore lies in the band,
        // between the outlines at 0 and 14, and (16, 16) in the picture.
        QCOMPARE(rgbAt(out, 5, 5), 0xFF0000u);
        QCOMPARE(rgbAt(out, 16, 16), kPicture);
    }

    // A picture with transparent parts lies on white.
    void transparentSourceOnWhite()
    {
        QImage src(50, 40, QImage::Format_ARGB32);
        // Qt::transparent is black with alpha 0: copied into RGB32 without a white ground, it
        // would show as black.
        src.fill(Qt::transparent);
        const QImage out = MTraitImage(src, 0, false, false, false, false, frame);
        QCOMPARE(out.format(), QImage::Format_RGB32);
        QCOMPARE(rgbAt(out, 25, 20), 0xFFFFFFu);
    }

    // A 6-fold reduction of a fine regular pattern (whose period divides the
    // reduction) must average it into one even grey of the pattern's mean,
    // not pick some of its lines: sampling shows as bands or a wrong grey.
    void downscaleAverages_data()
    {
        QTest::addColumn<int>("period");
        QTest::addColumn<bool>("checker");
        QTest::newRow("1-pixel stripes") << 2 << false;
        QTest::newRow("checkerboard") << 2 << true;
        QTest::newRow("1 dark line in 3") << 3 << false;
    }
    void downscaleAverages()
    {
        QFETCH(int, period);
        QFETCH(bool, checker);
        QImage src(1200, 1200, QImage::Format_RGB32);
        for (int y = 0; y < src.height(); ++y)
            for (int x = 0; x < src.width(); ++x) {
                // As 2 and 3 both divide 6, a 6 x 6 block holds the same share of dark pixels
                // wherever it starts: 18 of 36 for period 2, 12 of 36 for period 3.
                const int phase = checker ? (x + y) % period : x % period;
                src.setPixel(x, y, phase == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
            }
        const QImage out = MTraitImage(src, 200, true, false, false, false, frame);
        QCOMPARE(out.size(), QSize(200, 200));
        // Truncated: 255 * 1 / 2 = 127 for period 2, 255 * 2 / 3 = 170 for period 3.
        const int mean = 255 * (period - 1) / period;
        int lo = 255, hi = 0;
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x) {
                const int g = qGray(out.pixel(x, y));
                lo = std::min(lo, g);
                hi = std::max(hi, g);
            }
        // The spread alone would not do: taking one pixel in 6 meets the same phase of the pattern
        // each time and gives an even 0 or 255, with no spread at all. The comparison with the
        // mean catches that case.
        QVERIFY2(hi - lo <= 6, qPrintable(QStringLiteral("grey from %1 to %2").arg(lo).arg(hi)));
        QVERIFY2(std::abs((lo + hi) / 2 - mean) <= 6,
                 qPrintable(QStringLiteral("grey %1, expected about %2").arg(lo).arg(mean)));
    }

    // Quarter turns move every pixel exactly; other angles keep the turned
    // picture centred on a white canvas whose sides are swapped.
    void rotation_data()
    {
        QTest::addColumn<int>("degrees");
        QTest::addColumn<QSize>("canvas");
        // The sides differ by an even number, so centring shifts the picture by a whole 10 pixels.
        // Note that 0 keeps the canvas while 360 swaps it: the angle is not reduced to a single
        // turn before that choice.
        const QSize same(61, 41), swapped(41, 61);
        QTest::newRow("0") << 0 << same;
        QTest::newRow("90") << 90 << swapped;
        QTest::newRow("180") << 180 << same;
        QTest::newRow("270") << 270 << swapped;
        QTest::newRow("-90") << -90 << swapped;
        QTest::newRow("360") << 360 << swapped;
        QTest::newRow("45") << 45 << swapped;
    }
    void rotation()
    {
        QFETCH(int, degrees);
        QFETCH(QSize, canvas);
        const QImage src = numbered(61, 41);
        const int W = src.width(), H = src.height();
        const QImage out = mRotate(src, degrees);
        QCOMPARE(out.size(), canvas);
        QCOMPARE(out.format(), QImage::Format_RGB32);

        // The remainder keeps the sign in C++: -90 % 360 is -90, and adding 360 turns it into 270,
        // so negative angles share the cases below.
        const int turn = ((degrees % 360) + 360) % 360;
        // Of the rows, only 360 comes in here; 0 has an unchanged canvas and is checked as a
        // quarter turn.
        if (degrees % 360 == 0 && canvas != src.size()) {
            // Not turned, centred on the swapped canvas and cut off.
            const int dx = (canvas.width() - W) / 2, dy = (canvas.height() - H) / 2;
            for (int y = 0; y < canvas.height(); ++y)
                for (int x = 0; x < canvas.width(); ++x) {
                    const bool inside = y - dy >= 0 && y - dy < H;
                    QCOMPARE(rgbAt(out, x, y), inside ? rgbAt(src, x - dx, y - dy) : 0xFFFFFFu);
                }
        } else if (turn % 90 == 0) {
            for (int y = 0; y < canvas.height(); ++y)
                for (int x = 0; x < canvas.width(); ++x) {
                    QPoint from;
                    // Maps a target pixel back to its source. The target's (0, 0) comes from (0,
                    // 40), the bottom left, at 90 degrees, and from (60, 0), the top right, at
                    // 270.
                    switch (turn) {
                    case 0: from = {x, y}; break;
                    case 90: from = {y, H - 1 - x}; break; // clockwise
                    case 180: from = {W - 1 - x, H - 1 - y}; break;
                    default: from = {W - 1 - y, x}; break;
                    }
                    QCOMPARE(rgbAt(out, x, y), rgbAt(src, from.x(), from.y()));
                }
        } else {
            // Corners are outside the turned picture: white, never garbage.
            for (const QPoint p : {QPoint(0, 0), QPoint(canvas.width() - 1, 0),
                                   QPoint(0, canvas.height() - 1),
                                   QPoint(canvas.width() - 1, canvas.height() - 1)})
                QCOMPARE(rgbAt(out, p.x(), p.y()), 0xFFFFFFu);
        }
    }

    void rotationTurnsClockwise()
    {
        QImage src(60, 40, QImage::Format_RGB32);
        src.fill(Qt::white);
        // The temporary painter is destroyed at the end of the statement, so painting has finished
        // before mRotate reads the image.
        QPainter(&src).fillRect(25, 0, 10, 10, Qt::red); // middle of the top edge
        const QImage out = mRotate(src, 45);
        // Turned clockwise, the mark moves from above the centre to its upper right.
        qint64 sumX = 0, sumY = 0, count = 0;
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x)
                if (qRed(out.pixel(x, y)) > 200 && qGreen(out.pixel(x, y)) < 60) {
                    sumX += x;
                    sumY += y;
                    ++count;
                }
        // Also keeps the divisions below from dividing by zero. The mark has 100 pixels, and the
        // colour limits drop those blended at its edge.
        QVERIFY(count > 50);
        // The mark's centre starts 15 pixels above the middle. A 45 degree turn puts it about 10.6
        // right of and 10.6 above the centre (20, 30) of the 40 x 60 canvas, near (31, 19), inside
        // the limits x > 25 and y < 25. Turned the other way it would land near x = 9.
        QVERIFY(sumX / count > out.width() / 2 + 5);
        QVERIFY(sumY / count < out.height() / 2 - 5);
    }

    // Framed, marked and turned in one go, the picture is the one made step
    // by step (canvas, mark drawn on it, turn): canvases of several bands,
    // landscape and portrait, a picture scaled into the frame, sources with
    // transparency or in grey, a mark across the canvas' edge.
    void turnedInOneGo_data()
    {
        QTest::addColumn<int>("degrees");
        QTest::addColumn<QSize>("source");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("framed");
        QTest::addColumn<QPoint>("markAt");
        struct Shape {
            const char *name;
            QSize source;
            QImage::Format format;
            int size;
            bool framed;
            QPoint markAt;
        };
        // The mark is 180 x 60. At (600, 480) on the 745 x 563 canvas it runs over the right edge,
        // and at x = -20 over the left one. (-1, -1) means no mark.
        const Shape shapes[] = {
            {"framed landscape", {713, 531}, QImage::Format_RGB32, 0, true, {600, 480}},
            {"portrait, no frame", {389, 701}, QImage::Format_RGB32, 0, false, {-20, 300}},
            {"scaled into the frame", {1500, 1000}, QImage::Format_RGB32, 640, true, {10, 10}},
            {"transparent source", {530, 290}, QImage::Format_ARGB32, 0, true, {200, 250}},
            {"grey source", {300, 530}, QImage::Format_Grayscale8, 0, true, {-1, -1}},
        };
        // Negative angles and those of a full turn or more are included, since they must take the
        // same route through both paths. The angle is part of the row name, which keeps the 75
        // names distinct.
        for (const int degrees : {90, 180, 270, -90, -270, 450, 0, 360, -180, 7, -7, 45, 135, 200, 359})
            for (const Shape &shape : shapes)
                QTest::addRow("%d, %s", degrees, shape.name)
                    << degrees << shape.source << int(shape.format) << shape.size << shape.framed
                    << shape.markAt;
    }
    void turnedInOneGo()
    {
        QFETCH(int, degrees);
        QFETCH(QSize, source);
        QFETCH(int, format);
        QFETCH(int, size);
        QFETCH(bool, framed);
        QFETCH(QPoint, markAt);
        frame = {framed, true, true, 15, 0x336699};
        const QImage picture =
            noise(source.width(), source.height(), QImage::Format(format), quint32(degrees + format));
        Overlay overlay;
        // Only two negative coordinates mean no mark; (-20, 300) is a mark that begins left of the
        // canvas.
        if (markAt.x() >= 0 || markAt.y() >= 0)
            overlay = {noise(180, 60, QImage::Format_ARGB32_Premultiplied, 7), markAt};
        // The longer side is limited only where a size is given: 640 leaves 640 - 32 = 608 by 405
        // for the picture.
        const Layout layout = MCalculCadre(picture.size(), size, size > 0, false, false, false, frame);

        // The order matters: the mark lies over the frame, and its position counts on the canvas
        // before the turn, so turning first would put it elsewhere.
        QImage stepByStep = MDessineCadre(picture, layout, false, frame);
        if (!overlay.picture.isNull())
            QPainter(&stepByStep).drawImage(overlay.at, overlay.picture);
        stepByStep = mRotate(stepByStep, degrees);

        const QImage once = MDessineTourne(picture, layout, false, frame, overlay, degrees);
        // Equality is exact even at angles such as 7, where pixels are blended, so both paths must
        // resample and round alike.
        const QString difference = firstDifference(once, stepByStep);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    // For Oui and Non the default is the opposite of the expected value, so returning the default
    // would fail. Yes is not a known word: it yields the default, false.
    void text2Bool_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("defaultValue");
        QTest::addColumn<bool>("expected");
        QTest::newRow("Oui") << "Oui" << false << true;
        QTest::newRow("Non") << "Non" << true << false;
        QTest::newRow("empty gives default") << "" << true << true;
        QTest::newRow("Yes gives default") << "Yes" << false << false;
        QTest::newRow("case ignored") << "oui" << false << true;
    }
    void text2Bool()
    {
        QFETCH(QString, text);
        QFETCH(bool, defaultValue);
        QFETCH(bool, expected);
        QCOMPARE(MText2Bool(text, defaultValue), expected);
    }
};

// The include that follows brings in the code moc generates for the Q_OBJECT class; it must come
// after the class because the class is declared in this source file, not in a header.
MV_TEST_MAIN(TestPrepPhoto)
#include "tst_prepphoto.moc"
