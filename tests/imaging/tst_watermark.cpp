/*
 * Checks how a text watermark is built, placed and drawn, against sizes and pixels that follow
 * from its settings. A test fills a dictionary through settings(), changes the keys it is about
 * and passes it to MakeImgWatermark for the mark and to the two RetPos functions for its corner;
 * drawWatermark then puts the mark on a target. The mark's size comes from the stored TextWidth
 * and TextHeight, not from the caption, so tests that look for cut text first measure the caption
 * with the same font values. Painted pixels are found by alpha in a mark and by difference from
 * white in a picture.
 */
#include "TestSupport.h"

#include "imaging/WatermarkRendering.h"
#include "platform/Dictionary.h"

#include <QColor>
#include <QPainter>
#include <QtTest>

#include <optional>

using namespace WatermarkRendering;

// Lets QVariant and the test data table carry the optional width; it has to stand at global scope,
// before the first use as a column.
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

// The expected rows, such as the baseline at 16, depend on the metrics of this family; another
// font may shift them.
const QString kFamily = QStringLiteral("DejaVu Sans");

// What the watermark window stores after a Valider.
platform::Dictionary settings(const QString &caption = QStringLiteral("H"), int textWidth = 100,
                              int textHeight = 15, int textSize = 12)
{
    // The defaults give a mark of 110 x 19: 100 + 10 by 15 + 4. With the four placement flags
    // false, it goes to the bottom right.
    platform::Dictionary s;
    s.setValue("Caption", caption);
    s.setValue("tcolor", QColor(Qt::red));
    s.setValue("textfont", kFamily);
    s.setValue("textsize", textSize);
    s.setValue("FontSize", textSize);
    s.setValue("bold", false);
    s.setValue("underline", false);
    s.setValue("italic", false);
    s.setValue("TextWidth", textWidth);
    s.setValue("TextHeight", textHeight);
    s.setValue("Left", false);
    s.setValue("XCenter", false);
    s.setValue("Top", false);
    s.setValue("CenterY", false);
    // Stored too, never read.
    s.setValue("transparent", true);
    s.setValue("Bottom", true);
    s.setValue("Rigth", true);
    return s;
}

// The columns and rows that carry text (mostly opaque pixels).
QRect ink(const QImage &mark, int threshold = 128)
{
    // Starts as a null rectangle, which the union ignores, so the result is the bounding box of
    // the pixels found and stays null when there are none. Its right() and bottom() are the last
    // column and row themselves.
    QRect r;
    for (int y = 0; y < mark.height(); ++y)
        for (int x = 0; x < mark.width(); ++x)
            if (qAlpha(mark.pixel(x, y)) >= threshold)
                r |= QRect(x, y, 1, 1);
    return r;
}

// The rows that differ from the white ground.
QPair<int, int> inkRows(const QImage &picture)
{
    // Both stay at -1 for a blank picture.
    int first = -1, last = -1;
    for (int y = 0; y < picture.height(); ++y) {
        // Reads four bytes per pixel, so the picture must be in a 32-bit format. The alpha byte is
        // masked off below, as only the colour tells ink from ground.
        const QRgb *line = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            if ((line[x] & 0xFFFFFF) != 0xFFFFFF) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
    }
    return {first, last};
}

} // namespace

class TestWatermark : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void noSettingsNoMark()
    {
        QVERIFY(MakeImgWatermark(nullptr, 3000).isNull());
        QVERIFY(MakeImgWatermark(nullptr).isNull());
        const QImage target(600, 400, QImage::Format_RGB32);
        QCOMPARE(RetPosXWatermark(nullptr, target), 0);
        QCOMPARE(RetPosYWatermark(nullptr, target), 0);
    }

    void markSize_data()
    {
        QTest::addColumn<std::optional<int>>("selectedWidth");
        QTest::addColumn<int>("textWidth");
        QTest::addColumn<QSize>("expected"); // empty: no mark
        // The margins add 10 to the width. Only a mark wider than the selected picture is limited,
        // to that picture's width less 10: 110 exceeds 80 and becomes 70, but at 110 it still fits
        // and stays whole. A width of 0, from 10 - 10 or -10 + 10, gives no mark.
        QTest::newRow("wide picture") << std::optional<int>(3000) << 100 << QSize(110, 19);
        QTest::newRow("no selected picture: no limit") << std::optional<int>() << 100 << QSize(110, 19);
        QTest::newRow("narrow picture") << std::optional<int>(80) << 100 << QSize(70, 19);
        QTest::newRow("picture as wide as the mark") << std::optional<int>(110) << 100 << QSize(110, 19);
        QTest::newRow("picture 10 wide: nothing left") << std::optional<int>(10) << 100 << QSize();
        QTest::newRow("empty caption") << std::optional<int>(3000) << 0 << QSize(10, 19);
        QTest::newRow("negative width") << std::optional<int>() << -10 << QSize();
    }
    void markSize()
    {
        QFETCH(std::optional<int>, selectedWidth);
        QFETCH(int, textWidth);
        QFETCH(QSize, expected);
        const platform::Dictionary s = settings(QStringLiteral("H"), textWidth);
        const QImage mark = MakeImgWatermark(&s, selectedWidth);
        // Returns before the size comparison because a null image has size 0 x 0, while QSize() is
        // -1 x -1: the two would not compare equal.
        if (expected.isEmpty()) {
            QVERIFY(mark.isNull());
            return;
        }
        QCOMPARE(mark.size(), expected);
        QVERIFY(mark.hasAlphaChannel());
    }

    void selectedPictureOverload()
    {
        const platform::Dictionary s = settings();
        QCOMPARE(MakeImgWatermark(&s, QImage(80, 50, QImage::Format_RGB32)).width(), 70);
        // A null picture means no limit; taken as a picture 0 wide, it would leave no room for a
        // mark.
        QCOMPARE(MakeImgWatermark(&s, QImage()).width(), 110);
    }

    void emptyCaptionIsTransparent()
    {
        const platform::Dictionary s = settings(QString(), 0);
        const QImage mark = MakeImgWatermark(&s);
        QCOMPARE(mark.size(), QSize(10, 19));
        // Threshold 1 counts the faintest pixel, so the mark has to be wholly transparent.
        QVERIFY(ink(mark, 1).isNull());
    }

    // The text starts 5 pixels in; "H" sits on the baseline at y = 16, so its
    // lowest row is 15. FontSize is the size drawn; the baseline stays.
    void textPlace_data()
    {
        QTest::addColumn<int>("fontSize");
        QTest::newRow("same size") << 12;
        QTest::newRow("FontSize 14 over textsize 12") << 14;
    }
    void textPlace()
    {
        QFETCH(int, fontSize);
        platform::Dictionary s = settings();
        // Replaces the FontSize entry written by settings(), while textsize stays at 12.
        s.setValue("fontsize", fontSize); // keys ignore case
        const QRect r = ink(MakeImgWatermark(&s));
        QVERIFY(!r.isNull());
        // The text origin is at 5; up to 2 more columns are allowed for the blank space to the
        // left of the glyph.
        QVERIFY2(r.left() >= 5 && r.left() <= 7, qPrintable(QString::number(r.left())));
        QCOMPARE(r.bottom(), 15);
        // The drawn size shows in the glyph's height.
        const int capHeight = r.height();
        QVERIFY2(fontSize == 12 ? capHeight <= 10 : capHeight >= 10, qPrintable(QString::number(capHeight)));
    }

    // A narrow selected picture cuts the text, it does not shrink it.
    void widthLimitCutsText()
    {
        const platform::Dictionary s = settings(QString(40, QLatin1Char('H')), 400);
        const QImage wide = MakeImgWatermark(&s);
        const QImage cut = MakeImgWatermark(&s, 80);
        QCOMPARE(cut.width(), 70);
        // The uncut mark is 410 wide. Its first 70 columns must match pixel for pixel, which
        // shrunken or shifted text would not.
        QCOMPARE(cut.copy(0, 0, 70, cut.height()), wide.copy(0, 0, 70, wide.height()));
    }

    void position_data()
    {
        QTest::addColumn<QString>("place"); // horizontal L, C, R then vertical T, C, B
        QTest::addColumn<QPoint>("corner");
        QTest::newRow("left top") << "LT" << QPoint(0, 0);
        // The mark is 110 x 19 (the caption's 100 x 15 with its margins): the
        // middle centres the whole mark, the right ends the caption 2 pixels
        // inside the edge, the bottom the line (baseline 16, descent 3).
        QTest::newRow("left middle") << "LC" << QPoint(0, 190);
        QTest::newRow("left bottom") << "LB" << QPoint(0, 379);
        QTest::newRow("middle top") << "CT" << QPoint(245, 0);
        QTest::newRow("middle middle") << "CC" << QPoint(245, 190);
        // The left edge is at 493, so the caption runs from 498 to 598. The mark itself would end
        // at 603, but what passes the edge is its transparent margin. Downwards, 379 + 16 + 3 =
        // 398.
        QTest::newRow("right bottom") << "RB" << QPoint(493, 379);
        QTest::newRow("right middle") << "RC" << QPoint(493, 190);
        QTest::newRow("left wins over middle") << "XT" << QPoint(0, 0);
        QTest::newRow("top wins over middle") << "RY" << QPoint(493, 0);
    }
    void position()
    {
        QFETCH(QString, place);
        QFETCH(QPoint, corner);
        platform::Dictionary s = settings();
        const QChar hx = place[0], vy = place[1];
        // X and Y stand for both flags at once, to show which one wins. R and B set neither: right
        // and bottom are what remains when both are false.
        s.setValue("Left", hx == 'L' || hx == 'X');
        s.setValue("XCenter", hx == 'C' || hx == 'X');
        s.setValue("Top", vy == 'T' || vy == 'Y');
        s.setValue("CenterY", vy == 'C' || vy == 'Y');
        // The target is not filled, since the position depends on its size alone.
        const QImage target(600, 400, QImage::Format_RGB32);
        QCOMPARE(QPoint(RetPosXWatermark(&s, target), RetPosYWatermark(&s, target)), corner);
    }

    // At the bottom edge the whole line shows, descenders included: as many
    // rows of ink as the caption drawn freely, the last one 2 pixels inside.
    void bottomPlaceKeepsDescenders_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("textSize");
        QTest::addColumn<int>("fontSize");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::newRow("smallest size") << "Typographie" << 6 << 6 << false << false;
        QTest::newRow("size 12") << "pg" << 12 << 12 << false << false;
        QTest::newRow("size 20, bold") << "jpgqy" << 20 << 20 << true << false;
        QTest::newRow("largest size, italic") << "gypj" << 25 << 25 << false << true;
        QTest::newRow("FontSize over textsize") << "pg" << 12 << 18 << false << false;
    }
    void bottomPlaceKeepsDescenders()
    {
        QFETCH(QString, caption);
        QFETCH(int, textSize);
        QFETCH(int, fontSize);
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        const QFont font = captionFont(kFamily, textSize, fontSize, bold, false, italic);
        const QSize measured = measureCaption(caption, font);
        platform::Dictionary s = settings(caption, measured.width(), measured.height(), textSize);
        s.setValue("FontSize", fontSize);
        s.setValue("bold", bold);
        s.setValue("italic", italic);
        s.setValue("tcolor", QColor(Qt::black));

        // A reference with room to spare: the baseline at 100 in 200 rows leaves the caption uncut
        // above and below.
        QImage free(measured.width() + 20, 200, QImage::Format_RGB32);
        free.fill(Qt::white);
        {
            // The painter lives in its own block so that it has finished before inkRows reads the
            // image.
            QPainter p(&free);
            p.setFont(font);
            p.setPen(Qt::black);
            p.drawText(QPointF(5, 100), caption);
        }
        const auto [freeTop, freeBottom] = inkRows(free);
        // The baseline is at y = 100, so ink in row 100 or lower belongs to descenders; without
        // them the test would prove nothing.
        QVERIFY(freeBottom >= 100); // the caption has descenders

        // The mark holds the whole line...
        const QImage mark = MakeImgWatermark(&s);
        QImage canvas(mark.width(), mark.height() + 20, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        drawWatermark(canvas, mark, 0, 0);
        const auto [markTop, markBottom] = inkRows(canvas);
        // The spans are compared, not the rows, because the two baselines lie at different
        // heights.
        QCOMPARE(markBottom - markTop, freeBottom - freeTop);
        QVERIFY(markBottom < mark.height());

        // ... and the picture the whole mark.
        QImage target(400, 120, QImage::Format_RGB32);
        target.fill(Qt::white);
        const int y = RetPosYWatermark(&s, target);
        drawWatermark(target, mark, RetPosXWatermark(&s, target), y);
        const auto [top, bottom] = inkRows(target);
        QCOMPARE(bottom - top, freeBottom - freeTop);
        // The target has rows 0 to 119, so the last ink may be in row 117, leaving 118 and 119
        // blank.
        QVERIFY2(bottom <= target.height() - 3, qPrintable(QString::number(bottom)));
        QCOMPARE(y + mark.height() <= target.height(), true);
    }

    // Settings written as texts and numbers read like typed values.
    void valueForms()
    {
        platform::Dictionary typed = settings();
        typed.setValue("Left", true);
        platform::Dictionary texts = settings();
        texts.setValue("tcolor", QStringLiteral("&hFF0000"));
        texts.setValue("TextWidth", QStringLiteral("100"));
        texts.setValue("Left", QStringLiteral("Oui"));
        texts.setValue("Top", QStringLiteral("Non"));
        platform::Dictionary numbers = settings();
        numbers.setValue("tcolor", 0xFF0000u);
        numbers.setValue("Left", 1);
        const QImage target(600, 400, QImage::Format_RGB32);
        const QImage mark = MakeImgWatermark(&typed);
        QCOMPARE(MakeImgWatermark(&texts), mark);
        QCOMPARE(MakeImgWatermark(&numbers), mark);
        QCOMPARE(RetPosXWatermark(&texts, target), 0);
        // The text Non has to be read as false: if a non-empty text counted as true, the mark
        // would be at the top, y = 0.
        QCOMPARE(RetPosYWatermark(&texts, target), 379);
        QCOMPARE(RetPosXWatermark(&numbers, target), 0);
    }

    // Only the text is painted, in its colour; the rest of the target stays.
    void drawnThroughMask()
    {
        const platform::Dictionary s = settings(QStringLiteral("HHHH"), 120, 48, 40);
        const QImage mark = MakeImgWatermark(&s);
        QImage target(300, 100, QImage::Format_RGB32);
        // Blue shares no channel with the red text, so even weakly covered pixels tend to show as
        // changed.
        target.fill(Qt::blue);
        const QImage before = target;
        drawWatermark(target, mark, 30, 20);
        int changed = 0, red = 0;
        for (int y = 0; y < target.height(); ++y)
            for (int x = 0; x < target.width(); ++x) {
                if (target.pixel(x, y) == before.pixel(x, y))
                    continue;
                ++changed;
                QVERIFY(QRect(30, 20, mark.width(), mark.height()).contains(x, y));
                // The mark's pixel is found by taking off the corner (30, 20). A changed pixel
                // needs some alpha there, and full alpha must give pure red, with no blue left.
                const int a = qAlpha(mark.pixel(x - 30, y - 20));
                QVERIFY(a > 0);
                if (a == 255) {
                    QCOMPARE(target.pixel(x, y) & 0xFFFFFF, 0xFF0000u);
                    ++red;
                }
            }
        QVERIFY(red > 20);
        // The mark is 130 x 52, or 6760 pixels; painting its whole box would exceed the limit of
        // 3380.
        QVERIFY(changed < mark.width() * mark.height() / 2);
    }

    // Measured as drawn, bold included, a caption is never cut at the right.
    void measuredCaptionFits_data()
    {
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::newRow("regular") << false << false;
        QTest::newRow("bold") << true << false;
        QTest::newRow("italic") << false << true;
        QTest::newRow("bold italic") << true << true;
    }
    void measuredCaptionFits()
    {
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        const QString caption = QStringLiteral("Mirvane WWW ffff");
        const QFont font = captionFont(kFamily, 24, 24, bold, false, italic);
        // The size is in pixels, not points, so the measured widths do not depend on the screen's
        // resolution.
        QCOMPARE(font.pixelSize(), 24);
        const QSize measured = measureCaption(caption, font);
        platform::Dictionary s = settings(caption, measured.width(), measured.height(), 24);
        s.setValue("bold", bold);
        s.setValue("italic", italic);
        const QImage mark = MakeImgWatermark(&s);
        const QRect r = ink(mark, 1);
        QVERIFY(!r.isNull());
        // Ink ends before the mark's last 5 columns: the text fits.
        QVERIFY2(r.right() < mark.width() - 5 + 1,
                 qPrintable(QStringLiteral("ink to %1, mark %2").arg(r.right()).arg(mark.width())));
        if (bold) {
            // Italic is the same on both sides, so the difference in width comes from the weight
            // alone and shows that bold was measured.
            const QSize regular = measureCaption(caption, captionFont(kFamily, 24, 24, false, false, italic));
            QVERIFY(measured.width() > regular.width());
        }
    }
};

// The moc include below has to follow the class, whose Q_OBJECT code it supplies.
MV_TEST_MAIN(TestWatermark)
#include "tst_watermark.moc"
