// The watermark window (defaults, Valider, restoring, handlers) and the
// colour picker that colours its preview.
#include "TestSupport.h"

#include "app/App.h"
#include "imaging/WatermarkRendering.h"
#include "options/CaptionLayout.h"
#include "options/OptionWindows.h"
#include "options/PlacardButton.h"
#include "options/WPCouleur.h"
#include "options/Watermark.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>
#include <QtTest>

namespace {

// Closed windows are deleted through deferred deletion, which processEvents does not carry out
// when no event loop is running. The deletions are therefore sent explicitly, and first, so that
// the remaining events run with the old windows gone.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Searches all descendants by object name and type, so a control of the right name but another
// type is not found either. A miss ends the whole program, which lets callers use the result
// without a null check.
template <typename T>
T *child(QWidget *window, const char *name)
{
    T *found = window->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

// Gives -1 for a family the system lacks. Using the result as a popup row relies on the popup
// listing the families in the order of QFontDatabase::families().
int rowOf(const QString &family)
{
    return QFontDatabase::families().indexOf(family);
}

// The family that the system draws a requested family in.
QString usedFamily(const QString &family)
{
    // QFont::family() would return the name that was asked for; QFontInfo reports the font that
    // was matched, which is what the popup must show.
    return QFontInfo(WatermarkRendering::captionFont(family, 9, 9, false, false, false)).family();
}

// A family of this system, other than the first one and than the one shown
// for the default family.
QString someFamily()
{
    // The family must differ from the one shown at first, because selecting the row that is
    // already current emits no change signal and the window would not react.
    const QStringList families = QFontDatabase::families();
    for (const QString &f : families)
        if (f.startsWith(QLatin1String("DejaVu Sans")) && f != usedFamily("Geneva"))
            return f;
    for (const QString &f : families)
        if (f != families.first() && f != usedFamily("Geneva"))
            return f;
    // Reached when no family passes both filters, as on a system with one or two fonts: one family
    // gives index 0, two give index 1. On an empty list value() returns an empty string.
    return families.value(families.size() / 2);
}

} // namespace

// Each test starts from an empty record and a fresh window, both set up by init(). The window
// pointer is a QPointer, so it turns null once a closed window is deleted, and the helpers look
// controls up anew because reopen() replaces the window.
class TestWatermarkWindow : public QObject {
    Q_OBJECT
    QPointer<Watermark> w;

    placardButton *preview() { return child<placardButton>(w, "CvsWatermark"); }
    // Needs an existing record: before the first Valider PPLacard is null, and tests check that
    // directly instead of calling this.
    QVariant stored(const char *key) { return App::instance()->PPLacard->value(QLatin1String(key)); }
    // Settling first matters: the closed window has to be deleted before instance() is asked, so
    // that the test gets a new window built from the stored record.
    void reopen()
    {
        settle();
        w = Watermark::instance();
        w->show();
    }
    // Opens the picker as a user does, with a mouse press on the colour button, or finds the one
    // already open.
    WPCouleur *openPicker()
    {
        QPushButton *colour = child<QPushButton>(w, "BtnColor");
        QTest::mousePress(colour, Qt::LeftButton);
        // Released outside the button, the press does not count as a click, so whatever opens the
        // picker must happen on the press.
        QTest::mouseRelease(colour, Qt::LeftButton, {}, QPoint(-20, -20));
        WPCouleur *picker = nullptr;
        // A closed picker stays a child of the window until its deferred deletion runs, so closed
        // ones are skipped.
        for (WPCouleur *open : w->findChildren<WPCouleur *>())
            if (!open->isClosedWindow())
                picker = open;
        if (!picker)
            qFatal("no picker open");
        // Only a warning, as the tests can go on reading and setting the controls of a picker that
        // was not reported as exposed.
        if (!QTest::qWaitForWindowExposed(picker))
            qWarning("picker not exposed");
        return picker;
    }

private Q_SLOTS:
    void init()
    {
        // The record goes before the window opens, because the window takes its starting values
        // from it; otherwise settings from the previous test would show up as defaults.
        App::instance()->PPLacard.reset();
        reopen();
    }
    // The window may already be gone when a test closed it and settled, hence the null check.
    // Settling deletes it now, so the next init() does not meet it.
    void cleanup()
    {
        if (w)
            w->close();
        settle();
    }

    // As the main window's button opens it: modal, back once Valider closed
    // it, the settings stored and the window gone.
    void modalShowReturnsAfterValider()
    {
        // The window opened by init() is removed first, so that the one found inside the timer is
        // the one shown modally.
        w->close();
        settle();
        QPointer<Watermark> shown;
        // The modal call below blocks until the window closes, so the work is queued beforehand
        // and runs in the event loop of that call. The pointer is captured by reference so that it
        // can be examined afterwards.
        QTimer::singleShot(0, this, [&] {
            shown = Watermark::instance();
            QVERIFY(shown->isModal());
            child<QRadioButton>(shown, "RadioLeft")->setChecked(true);
            child<QPushButton>(shown, "BtnOK")->click();
        });
        options::showWatermarkModal();
        // There is no settle() here: the window must already be deleted when the modal call
        // returns, not merely closed.
        QVERIFY(!shown);
        QVERIFY(App::instance()->PPLacard);
        QVERIFY(stored("Left").toBool());
        // Choosing left has to clear the centred choice of the same group, as only one horizontal
        // position may be stored as true.
        QVERIFY(!stored("XCenter").toBool());
    }

    void firstOpeningShowsDefaults()
    {
        QCOMPARE(child<QLineEdit>(w, "TextWatermark")->text(), Watermark::defaultCaption());
        QVERIFY(Watermark::defaultCaption().contains(QLatin1String("2009")));
        placardButton *p = preview();
        QCOMPARE(p->caption, Watermark::defaultCaption());
        QCOMPARE(p->textFont, QStringLiteral("Geneva"));
        QCOMPARE(p->textSize, 9);
        QCOMPARE(p->textColor, QColor(0, 0, 0));
        QVERIFY(!p->bold && !p->italic && !p->underline);
        // Both groups start centred, and a centred caption needs no displacement.
        QCOMPARE(p->captionDX, 0);
        QCOMPARE(p->captionDY, 0);
        QCOMPARE(p->downDX, 1);
        QVERIFY(p->invertTextColor);
        QCOMPARE(child<QComboBox>(w, "PopFontSize")->currentText(), QStringLiteral("9"));
        QCOMPARE(child<QComboBox>(w, "PopFontSize")->count(), 20);
        // The row is that of the family actually used, while textFont above keeps the requested
        // name; the two differ where Geneva is not installed.
        QCOMPARE(child<QComboBox>(w, "PopTypeFont")->currentIndex(), rowOf(usedFamily("Geneva")));
        QCOMPARE(child<QComboBox>(w, "PopTypeFont")->count(), QFontDatabase::families().size());
    }

    void validerOnFirstOpeningStoresDefaults()
    {
        // A second QPointer to the first window, because w is replaced by reopen() further down.
        QPointer<Watermark> first = w;
        w->BtnOK_Action();
        QVERIFY(first->isClosedWindow());
        // This copy keeps hold of the record itself, so a later comparison can tell whether it was
        // refilled or replaced by a new one.
        auto d = App::instance()->PPLacard;
        QVERIFY(d);
        QCOMPARE(d->count(), 19);
        const auto m = watermark::measureCaption(Watermark::defaultCaption(),
                                                 QStringLiteral("Geneva"), 9, false);
        QCOMPARE(stored("Caption").toString(), Watermark::defaultCaption());
        QCOMPARE(stored("tcolor").value<QColor>(), QColor(0, 0, 0));
        QCOMPARE(stored("textfont").toString(), QStringLiteral("Geneva"));
        QCOMPARE(stored("textsize").toInt(), 9);
        // The key is passed as the failure message, since the loop would otherwise not tell which
        // setting was on.
        for (const char *off : {"bold", "underline", "italic", "Top", "Bottom", "Left", "Rigth"})
            QVERIFY2(!stored(off).toBool(), off);
        QVERIFY(stored("XCenter").toBool());
        QVERIFY(stored("CenterY").toBool());
        QCOMPARE(stored("transparent").toInt(), 1);
        QCOMPARE(stored("FontSize").toInt(), 9);
        QCOMPARE(stored("TextWidth").toInt(), m.textWidth);
        QVERIFY(m.textWidth > 0);
        QCOMPARE(stored("TextHeight").toInt(), m.textHeight);
        QCOMPARE(stored("SaufPopFont").toInt(), rowOf(usedFamily("Geneva")));
        // The sizes run from 6 to 25 in 20 rows, so the row is the size less 6: 9 - 6 = 3.
        QCOMPARE(stored("SaufPopSize").toInt(), 3);

        // A later Valider empties and refills the same record.
        reopen();
        // If the old window was deleted, first is null by now, so a new window that happens to lie
        // at the same address cannot be mistaken for it.
        QVERIFY(w != first);
        child<QLineEdit>(w, "TextWatermark")->clear();
        w->BtnOK_Action();
        QCOMPARE(App::instance()->PPLacard, d);
        QCOMPARE(d->count(), 19);
        QCOMPARE(stored("Caption").toString(), QString());
        QCOMPARE(stored("TextWidth").toInt(), 0);
    }

    // A stored family the system lacks: the popup shows the family that the
    // preview and the mark are drawn in, and the setting keeps the family
    // chosen, through Valider and a new opening.
    void missingFamilyShowsTheFamilyUsed()
    {
        if (QFontDatabase::families().contains(QStringLiteral("Geneva")))
            QSKIP("Geneva is installed here: nothing stands in for it");
        QComboBox *pop = child<QComboBox>(w, "PopTypeFont");
        const QString used = usedFamily("Geneva");
        QVERIFY(!used.isEmpty());
        QCOMPARE(pop->currentText(), used);
        QCOMPARE(preview()->textFont, QStringLiteral("Geneva"));
        QCOMPARE(QFontInfo(watermark::captionFont(preview()->textFont, preview()->textSize)).family(),
                 used);
        // Nothing was chosen in the popup, so the name it shows must not be written over the
        // stored one.
        w->BtnOK_Action();
        QCOMPARE(stored("textfont").toString(), QStringLiteral("Geneva"));
        const QImage mark = WatermarkRendering::MakeImgWatermark(App::instance()->PPLacard.get(),
                                                                  QImage(400, 300, QImage::Format_RGB32));
        QVERIFY(!mark.isNull());

        reopen();
        pop = child<QComboBox>(w, "PopTypeFont");
        QCOMPARE(pop->currentText(), used);
        QCOMPARE(preview()->textFont, QStringLiteral("Geneva"));
        w->BtnOK_Action();
        QCOMPARE(stored("textfont").toString(), QStringLiteral("Geneva"));

        // Choosing the family shown, from the popup, makes it the setting.
        reopen();
        pop = child<QComboBox>(w, "PopTypeFont");
        // Emitted by hand because activated stands for a choice by the user. The row is already
        // current, so setCurrentIndex would emit nothing, yet choosing it must still change the
        // setting.
        emit pop->activated(pop->currentIndex());
        QCOMPARE(preview()->textFont, used);
    }

    void reopeningRestoresEverything()
    {
        const QString family = someFamily();
        child<QLineEdit>(w, "TextWatermark")->setText(QStringLiteral("Hello"));
        child<QComboBox>(w, "PopTypeFont")->setCurrentIndex(rowOf(family));
        // Row 10 is size 10 + 6 = 16, the value expected after reopening.
        child<QComboBox>(w, "PopFontSize")->setCurrentIndex(10);
        child<QCheckBox>(w, "CheckBold")->setChecked(true);
        child<QCheckBox>(w, "CheckItalic")->setChecked(true);
        child<QRadioButton>(w, "RadioTop")->setChecked(true);
        child<QRadioButton>(w, "RadioRight")->setChecked(true);
        // Set directly on the preview, the place where the picker leaves its colour and from which
        // Valider stores it.
        preview()->textColor = QColor(255, 255, 255);
        w->BtnOK_Action();

        reopen();
        QCOMPARE(child<QLineEdit>(w, "TextWatermark")->text(), QStringLiteral("Hello"));
        // On opening, the stored colour is applied to the caption field as well as to the preview;
        // the picker alone does not change the field.
        QCOMPARE(child<QLineEdit>(w, "TextWatermark")->palette().color(QPalette::Text),
                 QColor(255, 255, 255));
        placardButton *p = preview();
        QCOMPARE(p->caption, QStringLiteral("Hello"));
        QCOMPARE(p->textFont, family);
        QCOMPARE(p->textSize, 16);
        QCOMPARE(p->textColor, QColor(255, 255, 255));
        QVERIFY(p->bold && p->italic && !p->underline);
        QVERIFY(child<QCheckBox>(w, "CheckBold")->isChecked());
        QVERIFY(child<QRadioButton>(w, "RadioTop")->isChecked());
        QVERIFY(!child<QRadioButton>(w, "RadioYCenter")->isChecked());
        QVERIFY(child<QRadioButton>(w, "RadioRight")->isChecked());
        QVERIFY(!child<QRadioButton>(w, "RadioXCenter")->isChecked());
        const auto m = watermark::measureCaption(QStringLiteral("Hello"), family, 16, true);
        QCOMPARE(w->SaufTextWidth, m.textWidth);
        QCOMPARE(w->SaufTextHeight, m.textHeight);
        QCOMPARE(w->SaufFontSIze, 16);
        // The expected offsets come from the same measuring and placing functions, so the check
        // holds with whatever font the system supplies.
        const auto o = watermark::placeCaption(m, 16, 445, 144, watermark::Vertical::Top,
                                               watermark::Horizontal::Right);
        QCOMPARE(p->captionDX, o.dx);
        QCOMPARE(p->captionDY, o.dy);
    }

    // The stored measure is the one the mark is drawn with: a bold caption
    // placed right is neither cut in the mark nor beyond its 5-pixel margins.
    void storedMeasureFitsTheMark()
    {
        // Wide letters in the largest size (row 19, size 25) and in bold make a width measured
        // with the wrong font stand out.
        child<QLineEdit>(w, "TextWatermark")->setText(QStringLiteral("WMWMWM"));
        child<QComboBox>(w, "PopFontSize")->setCurrentIndex(19);
        child<QCheckBox>(w, "CheckBold")->setChecked(true);
        w->BtnOK_Action();
        const QImage mark = WatermarkRendering::MakeImgWatermark(App::instance()->PPLacard.get());
        // The 10 are the two 5-pixel margins: a stored width of 100 makes a mark 110 wide.
        QCOMPARE(mark.width(), stored("TextWidth").toInt() + 10);
        QVERIFY(mark.height() >= stored("TextHeight").toInt() + 4); // taller when the line needs it
        // The starting values lie outside the picture on opposite sides, so the first inked pixel
        // sets both. If nothing was drawn, last stays at -1 and the check after the loop fails.
        int first = mark.width(), last = -1;
        for (int x = 0; x < mark.width(); ++x)
            for (int y = 0; y < mark.height(); ++y)
                if (qAlpha(mark.pixel(x, y)) > 0) {
                    first = qMin(first, x);
                    last = qMax(last, x);
                }
        QVERIFY(last > 0);
        // In a mark 110 wide the text box covers columns 5 to 104. Ink may reach from 4 to 106,
        // because glyph edges and smoothing can pass the measured width slightly.
        QVERIFY2(first >= 4 && last <= mark.width() - 4,
                 qPrintable(QStringLiteral("ink %1..%2 in %3").arg(first).arg(last).arg(mark.width())));
    }

    void annulerKeepsTheStoredRecord()
    {
        w->BtnOK_Action();
        // Keys and values are copied before the window is reopened, so the comparison at the end
        // does not read the record against itself.
        const QStringList keys = App::instance()->PPLacard->keys();
        QList<QVariant> before;
        for (const QString &k : keys)
            before << App::instance()->PPLacard->value(k);
        reopen();
        child<QLineEdit>(w, "TextWatermark")->setText(QStringLiteral("changed"));
        child<QRadioButton>(w, "RadioBottom")->setChecked(true);
        preview()->textColor = QColor(255, 0, 0);
        w->BtnCancel_Action();
        // The window is closed but not yet deleted, as nothing has settled since, so w can still
        // be asked.
        QVERIFY(w->isClosedWindow());
        for (int i = 0; i < keys.size(); ++i)
            QCOMPARE(App::instance()->PPLacard->value(keys.at(i)), before.at(i));
    }

    // At the bottom the sample shows the whole line, descenders included,
    // inside the preview's frame: as many rows of ink as the caption drawn
    // freely.
    void sampleAtTheBottomKeepsDescenders_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("bold");
        QTest::newRow("smallest") << 6 << false;
        QTest::newRow("default") << 9 << false;
        QTest::newRow("largest, bold") << 25 << true;
    }
    void sampleAtTheBottomKeepsDescenders()
    {
        QFETCH(int, size);
        QFETCH(bool, bold);
        const QString caption = QStringLiteral("Typographie pjq");
        child<QLineEdit>(w, "TextWatermark")->setText(caption);
        auto *sizes = child<QComboBox>(w, "PopFontSize");
        // A size missing from the popup gives row -1, and the textSize check below then fails.
        sizes->setCurrentIndex(sizes->findText(QString::number(size)));
        child<QCheckBox>(w, "CheckBold")->setChecked(bold);
        child<QRadioButton>(w, "RadioBottom")->setChecked(true);
        placardButton *p = preview();
        QCOMPARE(p->textSize, size);
        preview()->textColor = QColor(0, 0, 0);
        p->redraw();

        // Returns the first and last rows holding a pixel that is not pure white, or -1 for both
        // if there is none. The mask leaves out the alpha byte, and one such pixel is enough for a
        // row.
        const auto inkRows = [](const QImage &picture) {
            int first = -1, last = -1;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    if ((picture.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
                        if (first < 0)
                            first = y;
                        last = y;
                        break;
                    }
            return qMakePair(first, last);
        };
        // With the baseline at row 100 of 200 there is room above and below, so this drawing shows
        // the full height of the glyphs uncut.
        QImage free(p->width(), 200, QImage::Format_RGB32);
        free.fill(Qt::white);
        {
            QPainter painter(&free);
            painter.setFont(watermark::captionFont(p->textFont, size, bold));
            painter.setPen(Qt::black);
            painter.drawText(QPoint(10, 100), caption);
        }
        const auto freeRows = inkRows(free);
        // Ink at or below the baseline row proves that the font really draws descenders; without
        // them the comparison would show nothing.
        QVERIFY(freeRows.second >= 100);
        // Inside the frame and its bevel: rows and columns 2 to size - 3.
        const QImage face = p->GetPicture();
        const auto rows = inkRows(face.copy(2, 2, face.width() - 4, face.height() - 4));
        // Only the heights are compared, since the two captions sit at different rows. The cut-out
        // starts 2 rows down, so 2 is added to get back to rows of the face: with 144 rows, the
        // last ink must be at row 139 or lower.
        QCOMPARE(rows.second - rows.first, freeRows.second - freeRows.first);
        // Near the bottom all the same (glyphs may end above the line's end).
        QVERIFY2(face.height() - 3 - (rows.second + 2) <= 2, qPrintable(QString::number(rows.second + 2)));
    }

    void whichChangesMeasureAgain()
    {
        placardButton *p = preview();
        // Written straight to the preview, this caption is not measured yet, so the window still
        // holds the width of the old one. Any new measurement changes that width and so gives
        // itself away: italic and underline must not cause one, bold must.
        p->caption = QStringLiteral("WWWWWWWWWW");
        const int width = w->SaufTextWidth;
        child<QCheckBox>(w, "CheckItalic")->setChecked(true);
        child<QCheckBox>(w, "CheckUnderline")->setChecked(true);
        QCOMPARE(w->SaufTextWidth, width);
        QVERIFY(p->italic && p->underline);
        child<QCheckBox>(w, "CheckBold")->setChecked(true);
        QCOMPARE(w->SaufTextWidth,
                 watermark::measureCaption(p->caption, p->textFont, 9, true).textWidth);

        // Changing one position group keeps the other group's offset.
        child<QRadioButton>(w, "RadioLeft")->setChecked(true);
        const int dx = p->captionDX;
        QVERIFY(dx < 0);
        child<QRadioButton>(w, "RadioBottom")->setChecked(true);
        QCOMPARE(p->captionDX, dx);
        QVERIFY(p->captionDY > 0);
    }

    void keysAndTheColourButtonsOwnAction()
    {
        // Neither key may act as Annuler or Valider: the window stays open and no record appears.
        QTest::keyClick(w, Qt::Key_Escape);
        QTest::keyClick(w, Qt::Key_Return);
        QVERIFY(!w->isClosedWindow());
        QVERIFY(w->isVisible());
        QVERIFY(!App::instance()->PPLacard);
        // click() emits the button's signals without a mouse event, and no picker may appear; only
        // the real press used by openPicker() brings one.
        child<QPushButton>(w, "BtnColor")->click();
        QVERIFY(!w->findChild<WPCouleur *>());
    }

    void pickerStartsBlackAndFollowsTheSliders()
    {
        WPCouleur *picker = openPicker();
        QCOMPARE(picker->parentWidget(), static_cast<QWidget *>(w.data()));
        QVERIFY(picker->isVisible());
        QCOMPARE(picker->windowTitle(), QStringLiteral("Choix Couleur"));
        auto *code = child<QLineEdit>(picker, "ChCouleur");
        auto *named = child<QComboBox>(picker, "PopColor");
        QCOMPARE(named->count(), 8);
        QCOMPARE(named->currentIndex(), -1);
        QCOMPARE(code->text(), QStringLiteral("#000000"));
        // A slider level counts 17 colour steps, so 1, 10 and 15 give 17, 170 and 255.
        child<QSlider>(picker, "SLRouge")->setValue(1);
        child<QSlider>(picker, "SLVert")->setValue(10);
        child<QSlider>(picker, "SLBleu")->setValue(15);
        QCOMPARE(picker->currentColour(), QColor(17, 170, 255));
        QCOMPARE(code->text(), QStringLiteral("#11AAFF"));
        QCOMPARE(child<QWidget>(picker, "CVCouleur")->grab().toImage().pixelColor(35, 35),
                 QColor(17, 170, 255));
        // The colour button again brings the same picker, sliders as they are.
        QCOMPARE(openPicker(), picker);
        // Opening again must not reset an open picker to black.
        QCOMPARE(picker->currentColour(), QColor(17, 170, 255));
    }

    void pickerNamedColours()
    {
        WPCouleur *picker = openPicker();
        auto *code = child<QLineEdit>(picker, "ChCouleur");
        auto *named = child<QComboBox>(picker, "PopColor");
        auto *red = child<QSlider>(picker, "SLRouge");

        named->setCurrentIndex(0); // Noir in a new picker: nothing moves
        QCOMPARE(code->text(), QStringLiteral("Noir"));
        // The list returns to no selection after each choice; this is what makes it possible to
        // choose the same row twice.
        QCOMPARE(named->currentIndex(), -1);

        named->setCurrentIndex(7); // Gris
        QCOMPARE(picker->currentColour(), QColor(119, 119, 119));
        QCOMPARE(red->value(), 7);
        QCOMPARE(code->text(), QStringLiteral("Gris"));
        // Painting the swatch writes the code over the name in the field. repaint() paints at
        // once, so the next line can check it: level 7 in each channel gives #777777.
        child<QWidget>(picker, "CVCouleur")->repaint();
        QCOMPARE(code->text(), QStringLiteral("#777777"));

        named->setCurrentIndex(2); // the divider changes nothing
        QCOMPARE(picker->currentColour(), QColor(119, 119, 119));
        QCOMPARE(code->text(), QStringLiteral("#777777"));
        QCOMPARE(named->currentIndex(), -1);

        named->setCurrentIndex(1); // Blanc, twice
        QCOMPARE(picker->currentColour(), QColor(255, 255, 255));
        red->setValue(0);
        // Red was moved to 0 in between, so white again proves that the second choice of the same
        // row was acted on.
        named->setCurrentIndex(1);
        QCOMPARE(picker->currentColour(), QColor(255, 255, 255));
        QCOMPARE(code->text(), QStringLiteral("Blanc"));
    }

    // The picker colours the window that opened it, whichever window was
    // activated last (here: none).
    void pickerValiderColoursThePreviewOnly()
    {
        WPCouleur *picker = openPicker();
        QPointer<WPCouleur> guard = picker;
        child<QComboBox>(picker, "PopColor")->setCurrentIndex(3); // Rouge
        picker->BtnOK_Action();
        QVERIFY(picker->isClosedWindow());
        // The picker changes the preview alone. The caption field keeps its black until the window
        // is opened again from a stored record.
        QCOMPARE(preview()->textColor, QColor(255, 0, 0));
        QCOMPARE(child<QLineEdit>(w, "TextWatermark")->palette().color(QPalette::Text),
                 QColor(0, 0, 0));
        QVERIFY(!App::instance()->PPLacard);
        settle();
        // Closing only schedules the deletion, so the picker is checked as closed first and as
        // gone after settling.
        QVERIFY(!guard);

        // A new picker starts at black again; Annuler changes nothing.
        picker = openPicker();
        // The preview is red by now, but a new picker does not take its starting colour from it.
        QCOMPARE(picker->currentColour(), QColor(0, 0, 0));
        child<QSlider>(picker, "SLBleu")->setValue(15);
        picker->BtnCancel_Action();
        QCOMPARE(preview()->textColor, QColor(255, 0, 0));

        // The colour reaches the record only here, with the window's own Valider.
        w->BtnOK_Action();
        QCOMPARE(stored("tcolor").value<QColor>(), QColor(255, 0, 0));
    }

    // The window that opened the picker has gone, and a new watermark window
    // is open and active: Valider colours neither, it only closes the picker.
    void pickerValidatedAfterItsWindowClosed()
    {
        QPointer<WPCouleur> picker = openPicker();
        // The picker outlives the watermark window here: it was made a
        // window of its own, as after the window was deleted and reopened.
        picker->setParent(nullptr, Qt::Window);
        // Kept apart from w, which reopen() points at the new window.
        QPointer<Watermark> opener = w;
        w->BtnCancel_Action();
        reopen();
        QVERIFY(w != opener);
        w->activateWindow();
        // Activation arrives through the window system and is not immediate, so the test waits
        // until the new window really is the active one.
        QVERIFY(QTest::qWaitForWindowActive(w));
        const QColor before = preview()->textColor;
        // Red differs from the black of the new preview, so colouring the wrong window could not
        // go unnoticed.
        child<QSlider>(picker, "SLRouge")->setValue(15);
        picker->BtnOK_Action();
        QVERIFY(picker->isClosedWindow());
        QCOMPARE(preview()->textColor, before);
        settle();
        // The picker no longer has a parent to delete it, so it must arrange its own deletion when
        // it closes.
        QVERIFY(!picker);
    }
};

MV_TEST_MAIN(TestWatermarkWindow)
#include "tst_watermark_window.moc"
