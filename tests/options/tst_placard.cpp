// The placard button: its two looks pixel by pixel, and its pointer tracking.
#include "TestSupport.h"

#include "options/PlacardButton.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {
// Checks a button widget by sending it mouse events and reading back the picture it has drawn. A
// fresh 445 x 144 button is built before each test or data row and destroyed afterwards, so no
// test sees another's settings. Some tests change fields, call redraw() and compare single pixels
// or the bounding box of the ink; others press, move and release the mouse and watch the look, the
// value and the Action signal. The expected coordinates are exact, so another button size needs
// them worked out again.
const QRgb kWhite = qRgb(255, 255, 255);
const QRgb kBlack = qRgb(0, 0, 0);
const QRgb kGrey = qRgb(170, 170, 170);
const QRgb kPressedFace = qRgb(136, 136, 136);
const QRgb kPressedUpper = qRgb(85, 85, 85);

// & binds tighter than |, so the alpha byte is cleared and then set to 255. Colours thus compare
// equal to the qRgb() constants whatever alpha the picture holds.
QRgb at(const QImage &image, int x, int y)
{
    return image.pixel(x, y) & 0xFFFFFF | 0xFF000000;
}

// Bounding box of the pixels that differ from the face inside the frame.
QRect inkBox(const QImage &image, QRgb face)
{
    // Starts null: uniting it with the first pixel gives just that pixel, and a face without ink
    // returns it still empty.
    QRect box;
    // The margins keep the frame and bevel out of the box: at 445 x 144 the scan covers x from 2
    // to 441 and y from 2 to 140.
    for (int y = 2; y < image.height() - 3; ++y)
        for (int x = 2; x < image.width() - 3; ++x)
            if (at(image, x, y) != face)
                box |= QRect(x, y, 1, 1);
    return box;
}
} // namespace

class TestPlacard : public QObject {
    Q_OBJECT
    std::unique_ptr<placardButton> b;

    void press(QPoint p) { QTest::mousePress(b.get(), Qt::LeftButton, {}, p); }
    void move(QPoint p) { QTest::mouseMove(b.get(), p); }
    void release(QPoint p) { QTest::mouseRelease(b.get(), Qt::LeftButton, {}, p); }

private Q_SLOTS:
    void init()
    {
        b = std::make_unique<placardButton>();
        b->setObjectName(QStringLiteral("CvsWatermark"));
        b->resize(445, 144);
        b->show();
        QVERIFY(QTest::qWaitForWindowExposed(b.get()));
        b->Event_Open();
    }
    void cleanup() { b.reset(); }

    void raisedLookFrameAndBevel()
    {
        b->redraw();
        const QImage img = b->GetPicture();
        QCOMPARE(img.size(), QSize(445, 144));
        QCOMPARE(at(img, 100, 50), kWhite);            // face
        // The frame runs from 0,0 to 443,142, one pixel short of the widget on the right and at
        // the bottom. The grey lower lines lie on those two edges but begin at index 2, so the
        // first two pixels of each stay black.
        QCOMPARE(at(img, 0, 0), kBlack);               // frame corner
        QCOMPARE(at(img, 443, 0), kBlack);             // right edge, above the bevel
        QCOMPARE(at(img, 443, 1), kBlack);
        QCOMPARE(at(img, 0, 142), kBlack);             // bottom edge, left of the bevel
        QCOMPARE(at(img, 1, 142), kBlack);
        QCOMPARE(at(img, 443, 2), kGrey);              // lower lines
        QCOMPARE(at(img, 443, 142), kGrey);
        QCOMPARE(at(img, 2, 142), kGrey);
        QCOMPARE(at(img, 1, 1), kWhite);               // upper lines, white when raised
        QCOMPARE(at(img, 444, 50), kWhite);            // last column and row stay white
        QCOMPARE(at(img, 200, 143), kWhite);
        QCOMPARE(at(img, 444, 143), kWhite);
        QVERIFY(!b->picDown());
    }

    void pressedLookColoursAndShift()
    {
        // Large bold letters leave broad areas of ink, so some pixel should reach the full text
        // colour even where glyph edges are smoothed.
        b->caption = QStringLiteral("MMMM");
        b->textSize = 25;
        b->bold = true;
        b->redraw();
        const QImage up = b->GetPicture();
        const QRect upInk = inkBox(up, kWhite);
        QVERIFY(!upInk.isEmpty());

        b->drawWhenDown();
        const QImage down = b->GetPicture();
        QCOMPARE(at(down, 5, 5), kPressedFace);
        QCOMPARE(at(down, 1, 1), kPressedUpper);
        QCOMPARE(at(down, 442, 1), kPressedUpper);
        QCOMPARE(at(down, 1, 141), kPressedUpper);
        QCOMPARE(at(down, 443, 1), kBlack);
        QCOMPARE(at(down, 443, 142), kGrey);
        QCOMPARE(at(down, 444, 143), kWhite);
        // Black caption shows white when pressed, shifted one pixel right and down.
        QCOMPARE(inkBox(down, kPressedFace), upInk.translated(1, 1));
        bool white = false;
        for (int y = upInk.top() + 1; y <= upInk.bottom() + 1 && !white; ++y)
            for (int x = upInk.left() + 1; x <= upInk.right() + 1 && !white; ++x)
                white = at(down, x, y) == kWhite;
        QVERIFY(white);
        QVERIFY(b->picDown());
    }

    void captionOffsetsAndIcon()
    {
        b->caption = QStringLiteral("I");
        b->textSize = 20;
        b->redraw();
        const QRect centred = inkBox(b->GetPicture(), kWhite);
        b->captionDX = -30;
        b->captionDY = 10;
        b->redraw();
        QCOMPARE(inkBox(b->GetPicture(), kWhite), centred.translated(-30, 10));

        b->caption.clear();
        QImage icon(10, 10, QImage::Format_RGB32);
        icon.fill(Qt::red);
        b->setIcon(icon);
        b->redraw();
        // The icon is centred by whole-number division: (445 - 10) / 2 = 217 and (144 - 10) / 2 =
        // 67.
        QCOMPARE(inkBox(b->GetPicture(), kWhite), QRect(217, 67, 10, 10));
        b->setIcon(QImage());
        b->redraw();
        QVERIFY(inkBox(b->GetPicture(), kWhite).isEmpty());
    }

    void assignmentsAndPushDrawNothing()
    {
        b->redraw();
        const QImage before = b->GetPicture();
        QSignalSpy action(b.get(), &placardButton::Action);
        b->caption = QStringLiteral("Texte");
        b->textColor = QColor(255, 0, 0);
        b->setSticky(true);
        b->push();
        QCOMPARE(action.count(), 1);
        QCOMPARE(b->GetPicture(), before);
        QVERIFY(!b->value);
        // The field already holds this text, so a setter that returned early on an unchanged
        // caption would leave the old picture and fail the next check.
        b->setCaption(QStringLiteral("Texte"));
        QVERIFY(b->GetPicture() != before);
    }

    void clickOnPushButton()
    {
        QSignalSpy action(b.get(), &placardButton::Action);
        press({100, 50});
        QVERIFY(b->picDown());
        QCOMPARE(at(b->GetPicture(), 5, 5), kPressedFace);
        release({100, 50});
        QVERIFY(!b->picDown());
        QVERIFY(!b->value);
        QCOMPARE(action.count(), 1);
    }

    void stickyButtonToggles()
    {
        b->setSticky(true);
        QSignalSpy action(b.get(), &placardButton::Action);
        press({10, 10});
        release({10, 10});
        QVERIFY(b->value);
        QVERIFY(b->picDown());
        // Pressed again while on: stays pressed until the pointer moves.
        press({10, 10});
        QVERIFY(b->picDown());
        move({12, 12});
        // The first move switches to the look of the state that the release will set, here off.
        QVERIFY(!b->picDown());
        release({12, 12});
        QVERIFY(!b->value);
        QVERIFY(!b->picDown());
        QCOMPARE(action.count(), 2);
    }

    // The look follows the pointer out and back in, but Action depends on where the mouse button
    // is let go: outside, nothing is raised although the press began inside.
    void dragOutAndBack()
    {
        QSignalSpy action(b.get(), &placardButton::Action);
        press({100, 50});
        move({-5, 50});
        QVERIFY(!b->picDown());
        move({100, 50});
        QVERIFY(b->picDown());
        move({500, 50});
        QVERIFY(!b->picDown());
        release({500, 50});
        QVERIFY(!b->picDown());
        QVERIFY(!b->value);
        QCOMPARE(action.count(), 0);
    }

    void releaseAtTheEdges_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<int>("actions");
        // The upper bounds are inclusive: 445 is one past the last pixel column, 444, and still
        // counts as inside, while 446 and -1 do not.
        QTest::newRow("x = W") << QPoint(445, 50) << 1;
        QTest::newRow("y = H") << QPoint(100, 144) << 1;
        QTest::newRow("origin") << QPoint(0, 0) << 1;
        QTest::newRow("x = -1") << QPoint(-1, 50) << 0;
        QTest::newRow("y = -1") << QPoint(100, -1) << 0;
        QTest::newRow("x = W + 1") << QPoint(446, 50) << 0;
    }
    void releaseAtTheEdges()
    {
        QFETCH(QPoint, at);
        QFETCH(int, actions);
        QSignalSpy action(b.get(), &placardButton::Action);
        press({100, 50});
        release(at);
        QCOMPARE(action.count(), actions);
    }

    // setValue() and toggle() change the value and the look together but stay silent, whereas
    // push() and a completed click raise Action.
    void valueOperationsRaiseNothing()
    {
        QSignalSpy action(b.get(), &placardButton::Action);
        b->setValue(true);
        QVERIFY(b->picDown());
        b->toggle();
        QVERIFY(!b->value);
        QVERIFY(!b->picDown());
        b->toggle();
        QVERIFY(b->value);
        QVERIFY(b->picDown());
        QCOMPARE(action.count(), 0);
        // Each channel is taken from 255: 0 gives 255, 17 gives 238 and 255 gives 0.
        QCOMPARE(placardButton::invertColor(QColor(0, 17, 255)), QColor(255, 238, 0));
    }
};

MV_TEST_MAIN(TestPlacard)
#include "tst_placard.moc"
