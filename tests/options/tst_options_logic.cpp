// The watermark settings record, the caption measurement and placement, the
// thumbnail field checks and the colour picker's arithmetic.
#include "TestSupport.h"

#include "options/CaptionLayout.h"
#include "options/ColourChoice.h"
#include "app/ThumbnailOptions.h"
#include "options/WatermarkSettings.h"
#include "imaging/WatermarkRendering.h"

#include <QtTest>

using namespace watermark;

// addColumn and QFETCH pass values through Qt's meta-type system, so these types are registered
// here, at global scope and before the first table that uses them.
Q_DECLARE_METATYPE(watermark::Vertical)
Q_DECLARE_METATYPE(watermark::Horizontal)
Q_DECLARE_METATYPE(thumbnails::Problem)

class TestOptionsLogic : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A round trip: writeTo fills a dictionary that already holds something, the checks read it
    // key by key, and readFrom must rebuild the same settings from it.
    void settingsWriteEveryKeyInOrder()
    {
        platform::Dictionary d;
        // This key is not one of the record's own, so the key list and the count of 19 hold only
        // if writeTo drops what was there before.
        d.setValue(QStringLiteral("stale"), 5);
        Settings s;
        s.caption = QStringLiteral("abc");
        s.color = QColor(1, 2, 3);
        s.right = true;
        s.xCenter = false;
        s.textWidth = 42;
        s.writeTo(d);
        QCOMPARE(d.keys(), keysInOrder());
        QCOMPARE(d.count(), 19);
        // The spelling is part of the record: code that looks the position up by this key would no
        // longer find it if only the writer changed.
        QVERIFY(d.keys().contains(QStringLiteral("Rigth")));
        QCOMPARE(d.value(QStringLiteral("transparent")).toInt(), 1);
        // Written a second time, the record holds the same 19 keys.
        s.writeTo(d);
        QCOMPARE(d.count(), 19);
        // Readers may spell keys in any case, and read sizes as text.
        QCOMPARE(d.value(QStringLiteral("fontsize")).toInt(), 9);
        QCOMPARE(d.value(QStringLiteral("TEXTWIDTH")).toString(), QStringLiteral("42"));
        QCOMPARE(d.value(QStringLiteral("tcolor")).value<QColor>(), QColor(1, 2, 3));

        const Settings back = Settings::readFrom(d);
        QCOMPARE(back.caption, s.caption);
        QCOMPARE(back.color, s.color);
        QVERIFY(back.right && !back.xCenter && !back.left);
        QCOMPARE(back.textWidth, 42);
    }

    // The worked example of a 445 x 144 preview: a caption 100 pixels wide,
    // size 9, line height 11, descent 3; and an empty caption.
    void placement_data()
    {
        QTest::addColumn<double>("halfWidth");
        QTest::addColumn<Vertical>("vertical");
        QTest::addColumn<Horizontal>("horizontal");
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("dy");
        // A caption of half width 50 starts at int(222.5 - 50) = 172 when centred, so -170 brings
        // it to 2. The undisplaced baseline is int(72 + 4.5) = 76, and -64 lifts it to 12.
        QTest::newRow("top left") << 50.0 << Vertical::Top << Horizontal::Left << -170 << -64;
        QTest::newRow("top centre") << 50.0 << Vertical::Top << Horizontal::Center << 0 << -64;
        QTest::newRow("top right") << 50.0 << Vertical::Top << Horizontal::Right << 170 << -64;
        QTest::newRow("middle left") << 50.0 << Vertical::Center << Horizontal::Left << -170 << 0;
        QTest::newRow("middle centre") << 50.0 << Vertical::Center << Horizontal::Center << 0 << 0;
        QTest::newRow("middle right") << 50.0 << Vertical::Center << Horizontal::Right << 170 << 0;
        // The baseline moves to 76 + 63 = 139; with the descent of 3 the line ends at 142, the
        // height less 2.
        QTest::newRow("bottom left") << 50.0 << Vertical::Bottom << Horizontal::Left << -170 << 63;
        QTest::newRow("bottom centre") << 50.0 << Vertical::Bottom << Horizontal::Center << 0 << 63;
        QTest::newRow("bottom right") << 50.0 << Vertical::Bottom << Horizontal::Right << 170 << 63;
        // With no width the centred start is int(222.5) = 222, and -220 again gives 2.
        QTest::newRow("empty left") << 0.0 << Vertical::Center << Horizontal::Left << -220 << 0;
        QTest::newRow("empty right") << 0.0 << Vertical::Center << Horizontal::Right << 220 << 0;
        // The signs turn round here: the centred start is int(-77.5) = -77, already beyond the
        // left edge, so reaching 2 takes +79. For the right edge, -77 - 79 + 600 = 444, one pixel
        // from 443.
        QTest::newRow("wider than preview, left") << 300.0 << Vertical::Center << Horizontal::Left << 79 << 0;
        QTest::newRow("wider than preview, right") << 300.0 << Vertical::Center << Horizontal::Right << -79 << 0;
    }
    void placement()
    {
        QFETCH(double, halfWidth);
        QFETCH(Vertical, vertical);
        QFETCH(Horizontal, horizontal);
        QFETCH(int, dx);
        QFETCH(int, dy);
        // The measure is filled by hand, so the expected offsets do not depend on the fonts of the
        // machine.
        Measure m;
        m.halfWidth = halfWidth;
        m.textHeight = 11;
        m.descent = 3;
        const Offsets o = placeCaption(m, 9, 445, 144, vertical, horizontal);
        QCOMPARE(o.dx, dx);
        QCOMPARE(o.dy, dy);
        // Where the preview then draws it: 2 pixels in from the chosen edge,
        // give or take the truncations.
        const int x = int(445 / 2.0 - halfWidth) + o.dx;
        if (horizontal == Horizontal::Left)
            QVERIFY(qAbs(x - 2) <= 1);
        // With half width 50 the right end is 172 + 170 + 100 = 442, one short of 443, hence the
        // tolerance.
        if (horizontal == Horizontal::Right)
            QVERIFY(qAbs(x + int(2 * halfWidth) - 443) <= 1);
        // At the bottom the line ends exactly 2 pixels in, descenders included.
        if (vertical == Vertical::Bottom)
            QCOMPARE(int(144 / 2.0 + 9 / 2.0) + o.dy + m.descent, 142);
    }

    // Measures are compared with each other rather than with fixed pixel counts, because widths
    // depend on the font the system supplies.
    void measurementFollowsSizeAndBold()
    {
        const QString caption = QStringLiteral("Watermark sample");
        const Measure small = measureCaption(caption, QString(), 9, false);
        const Measure big = measureCaption(caption, QString(), 25, false);
        QCOMPARE(small.fontSize, 9);
        QVERIFY(big.textWidth > small.textWidth);
        QVERIFY(big.textHeight > small.textHeight);
        QVERIFY(small.textHeight >= 9);
        // The half width keeps its fraction: a width of 101 must give 50.5, since placement
        // truncates only after subtracting it.
        QCOMPARE(big.halfWidth * 2, double(big.textWidth));
        // Bold is measured as the mark draws it.
        const Measure bold = measureCaption(caption, QString(), 25, true);
        const QFont boldFont = WatermarkRendering::captionFont(QString(), 25, 25, true, false, false);
        QCOMPARE(bold.textWidth, WatermarkRendering::measureCaption(caption, boldFont).width());
        QVERIFY(bold.textWidth > big.textWidth);
        QCOMPARE(measureCaption(QString(), QString(), 9, false).textWidth, 0);
        // The size measured with is kept as given, also the unset size 0.
        QCOMPARE(measureCaption(caption, QString(), 0, false).fontSize, 0);
        QVERIFY(measureCaption(caption, QString(), 0, false).textWidth > 0);
    }

    // Control characters are refused in both fields, path characters in the prefix only, since a
    // folder may contain separators.
    void fieldChecks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<thumbnails::Problem>("prefix");
        QTest::addColumn<thumbnails::Problem>("folder");
        using P = thumbnails::Problem;
        QTest::newRow("empty") << "" << P::None << P::None;
        QTest::newRow("plain") << "TN-" << P::None << P::None;
        QTest::newRow("line feed") << "a\nquit" << P::ControlCharacter << P::ControlCharacter;
        QTest::newRow("carriage return") << "a\rb" << P::ControlCharacter << P::ControlCharacter;
        QTest::newRow("tab") << "a\tb" << P::ControlCharacter << P::ControlCharacter;
        // Unicode classes U+2028 as a line separator, not a control character, yet both checks
        // must report it as one.
        QTest::newRow("line separator") << QString(QChar(0x2028)) << P::ControlCharacter
                                        << P::ControlCharacter;
        QTest::newRow("slash") << "a/b" << P::PathCharacter << P::None;
        QTest::newRow("backslash") << "a\\b" << P::PathCharacter << P::None;
        // Two dots are refused even without a slash; the next row shows that a single dot passes.
        QTest::newRow("dot dot") << ".." << P::PathCharacter << P::None;
        QTest::newRow("one dot") << "a.b" << P::None << P::None;
    }
    void fieldChecks()
    {
        QFETCH(QString, text);
        QFETCH(thumbnails::Problem, prefix);
        QFETCH(thumbnails::Problem, folder);
        QCOMPARE(thumbnails::prefixProblem(text), prefix);
        QCOMPARE(thumbnails::folderProblem(text), folder);
    }

    // Each channel is a level from 0 to 15 whose hex digit is doubled: level 10 becomes AA, that
    // is 10 * 17 = 170.
    void colourCodes_data()
    {
        QTest::addColumn<int>("r");
        QTest::addColumn<int>("g");
        QTest::addColumn<int>("b");
        QTest::addColumn<QString>("code");
        QTest::newRow("black") << 0 << 0 << 0 << "#000000";
        QTest::newRow("mixed") << 1 << 10 << 15 << "#11AAFF";
        QTest::newRow("grey") << 7 << 7 << 7 << "#777777";
        QTest::newRow("white") << 15 << 15 << 15 << "#FFFFFF";
    }
    void colourCodes()
    {
        QFETCH(int, r);
        QFETCH(int, g);
        QFETCH(int, b);
        QFETCH(QString, code);
        QCOMPARE(colours::code(colours::fromLevels(r, g, b)), code);
    }
};

// The class has Q_OBJECT and lives in a .cpp file, so the code moc generates for it is included
// below, after the complete class.
MV_TEST_MAIN(TestOptionsLogic)
#include "tst_options_logic.moc"
