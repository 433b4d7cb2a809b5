// The main window driven as the user and the other windows drive it: its
// state after opening, the options panel, the picture list, the preview, the
// export, the saved options, the transfer button and the ways out.

#include "FifoTrap.h"
#include "FileSizeLimit.h"
#include "TestSupport.h"

#include "app/App.h"
#include "app/FichierPreference.h"
#include "app/FileTypes.h"
#include "imaging/ModulePrepPhoto.h"
#include "imaging/WorkingFolder.h"
#include "main_window/ARListBox.h"
#include "main_window/ClChampImage.h"
#include "main_window/MainWindowLinks.h"
#include "main_window/WImage.h"
#include "options/WReduction.h"
#include "sites/WGestionnaireSite.h"
#include "platform/Folders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QMap>
#include <QMimeData>
#include <QPointer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Joins with a slash of its own, so pass paths without a leading one. With an empty argument the
// result is the home folder ending in "/", which drop() uses to cut the common start off the
// listed paths.
QString home(const QString &relative)
{
    return mvtest::homeFolder() + QLatin1Char('/') + relative;
}

// The file format follows the extension, because save() gets no format: "a.png" becomes a PNG,
// "a.jpg" a JPEG. Folders on the way are created first, as save() does not make them. The picture
// is one flat colour, so tests that need detail or slow reading paint their own.
QString makePicture(const QString &relative, int w, int h)
{
    const QString path = home(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    image.save(path);
    return path;
}

// Writes a file of one byte and cuts off whatever stood there before. It serves where only the
// name or the presence of the file counts, such as a text file the list must refuse or an older
// file in the way of an export.
void touch(const QString &relative)
{
    const QString path = home(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("x");
}

// Deletes the current window, if there is one, before instance() builds the next, so the new one
// reads the preferences again. Pointers to the earlier window or its controls dangle afterwards:
// fetch them again through ctl().
WImage *freshWindow()
{
    delete WImage::existing();
    return WImage::instance();
}

// Finds a control of the current window by object name and type. A wrong name or type ends the
// whole test run with qFatal, which is why callers use the result without testing it for null.
template <typename T = QWidget>
T *ctl(const char *name)
{
    T *control = WImage::instance()->findChild<T *>(QLatin1String(name));
    if (!control)
        qFatal("no control %s", name);
    return control;
}

QCheckBox *check(const char *name) { return ctl<QCheckBox>(name); }
QComboBox *combo(const char *name) { return ctl<QComboBox>(name); }
ARListBox *list() { return ctl<ARListBox>("LBList"); }

// Measured from the window and not from the control's parent, so that controls inside the options
// panel and the panel itself can be compared on one scale.
int top(const char *name)
{
    return WImage::instance()->windowTop(ctl(name));
}

// Column 0 holds the file name that is shown and column 1 the full path. Two rows from different
// folders can therefore give the same text here; tests that must tell them apart read column 1.
QStringList listNames()
{
    QStringList names;
    for (int row = 0; row < list()->ListCount(); ++row)
        names << list()->Cell(row, 0);
    return names;
}

// Runs an action that asks for a preview and waits until the window shows
// it (the preview is prepared in a worker thread).
template <typename Action>
bool shownAfter(Action action)
{
    // The spy has to exist before the action, or a signal sent during it would be missed. wait()
    // only notices signals that come after it starts, hence the test for one already recorded;
    // after 10 seconds the result is false.
    QSignalSpy shown(WImage::instance(), &WImage::previewShown);
    action();
    return !shown.isEmpty() || shown.wait(10000);
}

// Clicks "Exporter Image" as a user does and waits until the export, which
// runs in a worker thread, has ended; false when it did not end in time.
bool exportedAfterClick(WImage *window, bool *ok = nullptr)
{
    // Queue a save answer before calling this. A cancelled save dialog sends no exportFinished, so
    // the wait would run its full 20 seconds and return false.
    QSignalSpy finished(window, &WImage::exportFinished);
    window->BtnExport_Action();
    if (finished.isEmpty() && !finished.wait(20000))
        return false;
    // Takes the signal's own argument, true for a written file. When the wait timed out the
    // caller's variable is left as it was.
    if (ok)
        *ok = finished.first().first().toBool();
    return true;
}

// Collects what the callbacks set in initTestCase were asked to do, so a test can check which way
// the window went without a transfer window opening or the program ending.
struct Links {
    int gallery = 0;
    int ftp = 0;
    PhotoBatchSource ftpPhotos; // what the FTP window was handed
    QList<int> quits;
};
// Shared by all tests and replaced by init before each one. quits is a list, not a flag, so that a
// second request to quit shows up as a second entry.
Links g_links;

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the function with the same
// name plus "_data". init runs before every test and again before every row, so a row cannot lean
// on what the one before it left behind.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test. The callbacks set here stay for the whole run, so a test
    // that sets further links has to take them back itself.
    void initTestCase()
    {
        _InitFileTypes();
        // Both callbacks ask for the window when they are called and keep no pointer. They go on
        // working when freshWindow() has replaced the window that existed at this point.
        App::instance()->setMainWindowAccessor([] { return WImage::instance(); });
        App::instance()->setMainWindowPreferences([] { return WImage::instance()->savedPreferences(); });
        MainWindowLinks &links = mainWindowLinks();
        links.showGalleryTransfer = [] { ++g_links.gallery; };
        links.showFtpTransfer = [](PhotoBatchSource photos) {
            ++g_links.ftp;
            g_links.ftpPhotos = std::move(photos);
        };
        // Only notes the exit status, so the test goes on running after the window has asked to
        // quit and can look at what was done before it.
        links.quitApplication = [](int status) { g_links.quits << status; };
    }

    // The window goes first: its deletion waits for a preview or export still running, so no
    // worker thread is reading or writing in the home folder when that is reset. The rest puts
    // back state that outlives a window.
    void init()
    {
        delete WImage::existing();
        mvtest::resetHome();
        // A failure here makes Qt Test skip the test about to run, so the tests may count on the
        // data folder being there.
        QVERIFY(platform::ensureDataFolder());
        mvtest::dialogs().reset();
        // The store is kept apart from the window and survives it. Left filled, the options stored
        // by one test would open the next test's window.
        FichierPreference::store().clear();
        g_links = Links();
        // Site type 0 is the gallery. The site type, the watermark settings and the frame colour
        // belong to the application or to a static member, so a new window alone would not bring
        // them back.
        App::instance()->PPBase_TypeSite = 0;
        App::instance()->PPLacard.reset();
        ModulePrepPhoto::PCouleurCadre = 0xFFFFFF;
    }

    // init removes windows only before a test, so the window left by the last one is deleted here.
    void cleanupTestCase() { delete WImage::existing(); }

    // init has emptied the store, so what is checked here are the window's own starting values.
    // Changing a default means changing it here too, and in optionsFromTheControls, which compares
    // them with a plain ImageOptions.
    void openStateWithoutPreferences()
    {
        WImage *window = freshWindow();
        QCOMPARE(window->windowTitle(), App::LongVersion());
        QVERIFY(list()->bAlternateRows);
        QCOMPARE(list()->ListCount(), 0);
        QVERIFY(!check("CheckBordure")->isChecked());
        QVERIFY(!check("CheckOmbre")->isChecked());
        QVERIFY(!check("CheckCadre")->isChecked());
        // isHidden() tells whether the control itself was hidden. isVisible() would also depend on
        // the window and the panels around it being on screen.
        QVERIFY(ctl("ChCadre")->isHidden());
        QVERIFY(check("CheckSansModif")->isChecked());
        QVERIFY(!check("CheckNewName")->isChecked());
        QVERIFY(!check("CheckWatermark")->isChecked());
        // The mark has no picture to go on yet. addThroughOpenDialog checks that the box becomes
        // available once a picture is loaded.
        QVERIFY(!check("CheckWatermark")->isEnabled());
        QVERIFY(ctl<QRadioButton>("RadioLargHaut")->isChecked());
        QCOMPARE(combo("ChTailCadre")->currentText(), QStringLiteral("20"));
        QCOMPARE(combo("ChTailCadre")->count(), 5);
        QCOMPARE(combo("ChCouleurCadre")->currentIndex(), 0);
        QCOMPARE(combo("ChCouleurCadre")->count(), 8);
        QCOMPARE(combo("ChTail")->currentText(), QStringLiteral("450"));
        QCOMPARE(combo("ChTail")->count(), 8);
        QCOMPARE(combo("ChRot")->currentText(), QStringLiteral("0"));
        QCOMPARE(ctl<QLineEdit>("ChNewName")->text(), QStringLiteral("Image"));
        QCOMPARE(ctl<QSlider>("SLQualite")->value(), 95);
        QVERIFY(ctl<QSlider>("SLQualite")->isEnabled());
        // This label follows the slider value: disabled at 95 here, enabled at 0 and disabled
        // again at 50 in qualityTip.
        QVERIFY(!ctl("StatQual")->isEnabled());
        QVERIFY(ctl("ChMess")->isHidden());
        for (const char *off : {"BtnTransfert", "BtnExport", "BtMoins"})
            QVERIFY2(!ctl(off)->isEnabled(), off);
        QCOMPARE(ctl<QPushButton>("BtnExport")->text(), QStringLiteral("Exporter Image"));
        QCOMPARE(ctl<QPushButton>("BtnTransfert")->text(), QStringLiteral("Transfert 0  Photo"));
        QCOMPARE(ModulePrepPhoto::PCouleurCadre, QRgb(0xFFFFFF));
        // Editable fields keep what is typed: no completion, no new rows.
        QComboBox *size = combo("ChTail");
        QVERIFY(!size->completer());
        QVERIFY(!ctl("ChNewName")->acceptDrops()); // a dropped file goes to the list
        QCOMPARE(size->insertPolicy(), QComboBox::NoInsert);
    }

    // The translation finds every kind of control by its name; message texts
    // come from the same dictionary.
    void translatedOnOpen()
    {
        // The dictionary must be filled before the window is built, since the texts are put in
        // place on opening. Entries are "key;text" parted by a carriage return: "K" plus the
        // control's name gives its caption and "KHelp" plus the name its tool tip.
        LanguageDictionary &dico = App::instance()->DicoLang;
        dico.addText(QStringLiteral(
            "KCheckCadre;Frame\rKGrpOptions;Settings\rKBtnQuit;Quit\rKHelpBtnQuit;Leave\r"
            "KStatPutImage;Drop here\rKBtMoins;minus\rKRadioHauteur;Height\r"
            "KHelpChNewName;New name\rKMsgExport;Export\rKCheckBordure;Cadre & bord\r"
            "KMsgPhotos; Photo & co"));
        freshWindow();
        // In a Qt caption a single "&" marks the next letter as a shortcut and is not drawn. The
        // window therefore doubles it: "Cadre & bord" is held as "Cadre && bord" and reads with
        // one "&" on screen.
        QCOMPARE(check("CheckBordure")->text(), QStringLiteral("Cadre && bord"));
        QCOMPARE(ctl<QPushButton>("BtnTransfert")->text(), QStringLiteral("Transfert 0  Photo && co"));
        QCOMPARE(check("CheckCadre")->text(), QStringLiteral("Frame"));
        QCOMPARE(ctl<QGroupBox>("GrpOptions")->title(), QStringLiteral("Settings"));
        QCOMPARE(ctl<QPushButton>("BtnQuit")->text(), QStringLiteral("Quit"));
        QCOMPARE(ctl("BtnQuit")->toolTip(), QStringLiteral("Leave"));
        QCOMPARE(ctl<QLabel>("StatPutImage")->text(), QStringLiteral("Drop here"));
        QCOMPARE(ctl<QToolButton>("BtMoins")->text(), QStringLiteral("minus"));
        QCOMPARE(ctl<QRadioButton>("RadioHauteur")->text(), QStringLiteral("Height"));
        QCOMPARE(ctl("ChNewName")->toolTip(), QStringLiteral("New name"));
        // Only the tool tip of this field is translated. Its text is the user's value and keeps
        // the default.
        QCOMPARE(ctl<QLineEdit>("ChNewName")->text(), QStringLiteral("Image"));
        QCOMPARE(ctl<QPushButton>("BtnExport")->text(), QStringLiteral("Export"));
        // The dictionary belongs to the application and init does not empty it. Without this line
        // the windows of the following tests would open with these texts.
        dico.clear();
    }

    // Each row writes some stored options, opens a window and looks at one control. Two options
    // are stored but not taken up on opening: the frame starts off and the resize starts on
    // whatever the file says.
    void openStateFromPreferences_data()
    {
        // A flat list read two by two. Several pairs are needed for the size modes, where one
        // stored answer has to be weighed against another.
        QTest::addColumn<QStringList>("stored"); // key, value, key, value ...
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("expected");
        QTest::newRow("frame stored on starts off")
            << QStringList{"PPWImgBtCadre", "Oui"} << "CheckCadre" << "false";
        QTest::newRow("resize stored off starts on")
            << QStringList{"PPWImgBtSansModif", "Non"} << "CheckSansModif" << "true";
        QTest::newRow("border") << QStringList{"PPWImgBtBord", "Oui"} << "CheckBordure" << "true";
        // Only "Oui" switches an option on. "Yes" is read like "Non", so the text must be kept
        // exactly when the saving side is changed.
        QTest::newRow("shadow, other text is off")
            << QStringList{"PPWImgBtOmbre", "Yes"} << "CheckOmbre" << "false";
        // The text is put back as it was typed, unit included. The number is taken out of it only
        // when the options are read, as "15 px" giving 15 in optionsFromTheControls.
        QTest::newRow("frame size as stored")
            << QStringList{"PPWImgChTailCadre", "12px"} << "ChTailCadre" << "12px";
        QTest::newRow("size") << QStringList{"PPWImgChTail", "1024"} << "ChTail" << "1024";
        QTest::newRow("colour row") << QStringList{"PPWImgChCoulCadre", "3"} << "ChCouleurCadre"
                                    << "3";
        // The pop-up has eight rows, 0 to 7. Text that is no number and a number past the end,
        // such as 12, both fall back to row 0, so the pop-up opens with a colour chosen.
        QTest::newRow("colour without number")
            << QStringList{"PPWImgChCoulCadre", "abc"} << "ChCouleurCadre" << "0";
        QTest::newRow("colour out of range")
            << QStringList{"PPWImgChCoulCadre", "12"} << "ChCouleurCadre" << "0";
        QTest::newRow("width mode") << QStringList{"PPWImgBtLargHaut", "Non", "PPWImgBtLargeur",
                                                   "Oui"}
                                    << "RadioLargeur" << "true";
        // The three buttons exclude each other, so each "Oui" read switches the one before it off.
        // With all three stored on, the height mode is what remains.
        QTest::newRow("several modes: height read last wins")
            << QStringList{"PPWImgBtLargHaut", "Oui", "PPWImgBtLargeur", "Oui",
                           "PPWImgBtHauteur", "Oui"}
            << "RadioHauteur" << "true";
    }
    void openStateFromPreferences()
    {
        QFETCH(QStringList, stored);
        QFETCH(QString, control);
        QFETCH(QString, expected);
        // The pairs go into the store before the window is made, because the window reads them
        // while opening. The bound i + 1 keeps the loop inside the list.
        for (int i = 0; i + 1 < stored.size(); i += 2)
            FichierPreference::PrefItemEcriture(stored[i], stored[i + 1]);
        freshWindow();
        QWidget *w = ctl(qPrintable(control));
        // Check boxes and radio buttons share this branch, as both are abstract buttons. The
        // colour pop-up comes before the general case because it is a combo box too, but its
        // stored value is a row number and not its text.
        if (auto *button = qobject_cast<QAbstractButton *>(w))
            QCOMPARE(button->isChecked(), expected == QLatin1String("true"));
        else if (control == QLatin1String("ChCouleurCadre"))
            QCOMPARE(combo("ChCouleurCadre")->currentIndex(), expected.toInt());
        else
            QCOMPARE(qobject_cast<QComboBox *>(w)->currentText(), expected);
    }

    // The stored colour row reaches the preparation through the pop-up's
    // change handler, so the first preview already uses it.
    void storedColourReachesPreparation()
    {
        FichierPreference::PrefItemEcriture(QStringLiteral("PPWImgChCoulCadre"),
                                            QStringLiteral("3"));
        freshWindow();
        // Row 3 is the fourth entry of the table in frameColourRows, 0xCCCCCC. init had set the
        // colour to white, so this value can only come from the window's opening.
        QCOMPARE(ModulePrepPhoto::PCouleurCadre, QRgb(0xCCCCCC));
    }

    void frameColourRows()
    {
        freshWindow();
        // The colour expected for each row of the pop-up, in row order. Moving or inserting a row
        // changes the meaning of the row numbers users have stored.
        const QList<QRgb> colours = {0xFFFFFF, 0x000000, 0x888888, 0xCCCCCC,
                                     0x444444, 0x800000, 0x004796, 0x007000};
        // Goes downwards because a new window stands on row 0. Selecting row 0 first would be no
        // change and would not run the handler; from 7 down to 0 every step is one.
        for (int row = colours.size() - 1; row >= 0; --row) {
            combo("ChCouleurCadre")->setCurrentIndex(row);
            QCOMPARE(ModulePrepPhoto::PCouleurCadre, colours[row]);
        }
        // With no current row the frame is white, as for row 0, and nothing is looked up outside
        // the colours.
        combo("ChCouleurCadre")->setCurrentIndex(-1);
        QCOMPARE(ModulePrepPhoto::PCouleurCadre, colours[0]);
    }

    // Goes once round: set the controls, write the file, open a second window and compare. The
    // frame, the resize and the rotation are set away from their defaults too, to show that they
    // do not come back.
    void saveAndRestoreOptions()
    {
        freshWindow();
        check("CheckCadre")->setChecked(true);
        check("CheckBordure")->setChecked(true);
        check("CheckOmbre")->setChecked(true);
        combo("ChTailCadre")->setEditText(QStringLiteral("25"));
        combo("ChCouleurCadre")->setCurrentIndex(5);
        check("CheckSansModif")->setChecked(false);
        combo("ChTail")->setEditText(QStringLiteral("800"));
        ctl<QRadioButton>("RadioHauteur")->setChecked(true);
        check("CheckRotation")->setChecked(true);
        // Stores the options as the controls stand and writes the preference file. The checks
        // after it look at both the store and the file on disk.
        App::instance()->MPrefEcritureDaWeb();
        QCOMPARE(FichierPreference::PrefItemLecture(QStringLiteral("PPWImgBtCadre"), {}),
                 QStringLiteral("Oui"));
        QCOMPARE(FichierPreference::PrefItemLecture(QStringLiteral("PPWImgChCoulCadre"), {}),
                 QStringLiteral("5"));
        QVERIFY(QFile::exists(FichierPreference::filePath()));

        // Puts the static colour back to white so that the red checked below must come from the
        // new window applying stored row 5, and not from the first window.
        ModulePrepPhoto::PCouleurCadre = 0xFFFFFF;
        freshWindow();
        // "Oui" was stored for the frame, as checked above, and yet the new window opens without
        // it. The resize, saved switched off, is on again in the same way.
        QVERIFY(!check("CheckCadre")->isChecked());
        QVERIFY(check("CheckSansModif")->isChecked());
        QVERIFY(check("CheckBordure")->isChecked());
        QVERIFY(check("CheckOmbre")->isChecked());
        QCOMPARE(combo("ChTailCadre")->currentText(), QStringLiteral("25"));
        QCOMPARE(combo("ChCouleurCadre")->currentIndex(), 5);
        QCOMPARE(ModulePrepPhoto::PCouleurCadre, QRgb(0x800000));
        QCOMPARE(combo("ChTail")->currentText(), QStringLiteral("800"));
        QVERIFY(ctl<QRadioButton>("RadioHauteur")->isChecked());
        QVERIFY(!check("CheckRotation")->isChecked()); // not a saved option
    }

    // What the window hands over for the preference file: every item in the
    // file's order, as its controls stand.
    void savedPreferencesFollowTheControls_data()
    {
        // The expected list holds every key with its text, so the comparison covers the order and
        // the number of items as well as their values.
        QTest::addColumn<bool>("frame");
        QTest::addColumn<int>("colour");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QStringList>("items"); // key, text, key, text ...
        QTest::newRow("frame, colour row 5, height")
            << true << 5 << "RadioHauteur"
            << QStringList{"PPWImgBtCadre", "Oui", "PPWImgBtBord", "Oui", "PPWImgBtOmbre", "Non",
                           "PPWImgChTailCadre", "25", "PPWImgChCoulCadre", "5",
                           "PPWImgBtSansModif", "Non", "PPWImgChTail", "800",
                           "PPWImgBtLargHaut", "Non", "PPWImgBtLargeur", "Non",
                           "PPWImgBtHauteur", "Oui"};
        // Having no colour row is saved as "-1" and not turned into row 0 on the way out. The
        // width mode shows that exactly one of the three mode items is "Oui".
        QTest::newRow("no frame, no colour row, width")
            << false << -1 << "RadioLargeur"
            << QStringList{"PPWImgBtCadre", "Non", "PPWImgBtBord", "Oui", "PPWImgBtOmbre", "Non",
                           "PPWImgChTailCadre", "25", "PPWImgChCoulCadre", "-1",
                           "PPWImgBtSansModif", "Non", "PPWImgChTail", "800",
                           "PPWImgBtLargHaut", "Non", "PPWImgBtLargeur", "Oui",
                           "PPWImgBtHauteur", "Non"};
    }
    void savedPreferencesFollowTheControls()
    {
        QFETCH(bool, frame);
        QFETCH(int, colour);
        QFETCH(QString, mode);
        QFETCH(QStringList, items);
        freshWindow();
        check("CheckCadre")->setChecked(frame);
        check("CheckBordure")->setChecked(true);
        combo("ChTailCadre")->setEditText(QStringLiteral("25"));
        combo("ChCouleurCadre")->setCurrentIndex(colour);
        check("CheckSansModif")->setChecked(false);
        combo("ChTail")->setEditText(QStringLiteral("800"));
        ctl<QRadioButton>(qPrintable(mode))->setChecked(true);
        QStringList saved;
        // The pairs are laid out flat, key then text, to match the expected column and to let a
        // failed comparison name the first item that differs.
        for (const auto &[key, text] : WImage::instance()->savedPreferences())
            saved << key << text;
        QCOMPARE(saved, items);
    }

    // The thumbnail sheet opened by the window's button: its preset sets the
    // window's size field while the sheet is open.
    void thumbnailPresetSetsTheSizeField()
    {
        freshWindow();
        combo("ChTail")->setEditText(QStringLiteral("450"));
        // Made after the field was set to 450, so it counts only what the sheet does. One change
        // is expected: the preset's 800, with no second one when the sheet closes.
        QSignalSpy edited(combo("ChTail"), &QComboBox::editTextChanged);
        QPointer<WReduction> shown;
        QString sizeWhileOpen;
        // The click further down returns only when the sheet has closed, so the steps to take
        // inside it are queued first. The timer fires in the sheet's own event loop, finds the
        // open sheet, uses the preset and then cancels.
        QTimer::singleShot(0, this, [&] {
            shown = WReduction::instance();
            shown->findChild<QPushButton *>(QStringLiteral("BtnDefForum"))->click();
            sizeWhileOpen = combo("ChTail")->currentText();
            shown->findChild<QPushButton *>(QStringLiteral("BtnCancel"))->click();
        });
        ctl<QPushButton>("BtnThumbOptions")->click();
        // The sheet may already be deleted when the click returns. The QPointer is then null, and
        // that counts as closed.
        QVERIFY(!shown || shown->isClosedWindow());
        QCOMPARE(sizeWhileOpen, QStringLiteral("800"));
        QCOMPARE(edited.count(), 1);
        // Cancelling the sheet does not undo the preset: the size field keeps 800, not the 450 it
        // had before.
        QCOMPARE(combo("ChTail")->currentText(), QStringLiteral("800"));
    }

    void optionsLayout_data()
    {
        QTest::addColumn<int>("siteType");
        QTest::addColumn<bool>("allOn");
        QTest::addColumn<bool>("resize");
        QTest::addColumn<QStringList>("tops"); // name=top, or name=hidden
        QTest::addColumn<int>("panelHeight");
        // The tops add up row by row. A plain row takes 28: 73, 101, 129. The resize group takes
        // 114, so the next row is at 243, then 271, 299 and 327. The panel ends 22 below the
        // slider's top: 327 + 22 = 349.
        QTest::newRow("gallery, defaults")
            << 0 << false << true
            << QStringList{"CheckCadre=73",    "CheckSansModif=101", "ChRetaillage=129",
                           "CheckHighResol=243", "CheckRotation=271", "StatQual=299",
                           "SLQualite=327",    "GRen=hidden",        "ChCadre=hidden",
                           "StatPreview=hidden", "BtnThumbOptions=hidden", "GroupBoxRot=hidden"}
            << 349;
        // Every group is open here. From 73 the rename group takes 67 (140), a row 28 (168), the
        // frame group 110 (278), a row 28 (306), the resize group 114 (420), two rows 56 (476),
        // the rotation group 38 (514), a row 28 (542), and 22 closes the panel at 564. The preview
        // label and its button share one row.
        QTest::newRow("ftp, every option on")
            << 1 << true << true
            << QStringList{"GRen=73",           "CheckCadre=140",     "ChCadre=168",
                           "CheckSansModif=278", "ChRetaillage=306",   "StatPreview=420",
                           "BtnThumbOptions=420", "CheckRotation=448", "GroupBoxRot=476",
                           "StatQual=514",      "SLQualite=542",      "CheckHighResol=hidden"}
            << 564;
        // With the resize off its group gives up its 114 pixels and the preview row moves up to
        // 129, directly under the check box. The panel ends at 213 + 22 = 235.
        QTest::newRow("ftp, resize off")
            << 1 << false << false
            << QStringList{"CheckCadre=73",   "CheckSansModif=101", "StatPreview=129",
                           "CheckRotation=157", "StatQual=185",     "SLQualite=213",
                           "ChRetaillage=hidden"}
            << 235;
        // The layout singles out type 1 as FTP. The transfer button draws the line elsewhere:
        // transferChoice shows type 3 going by FTP.
        QTest::newRow("another site type is laid out as a gallery")
            << 2 << false << true
            << QStringList{"CheckHighResol=243", "StatPreview=hidden"} << 349;
    }
    void optionsLayout()
    {
        QFETCH(int, siteType);
        QFETCH(bool, allOn);
        QFETCH(bool, resize);
        QFETCH(QStringList, tops);
        QFETCH(int, panelHeight);
        // Set before the window is built, so that it opens with the panel of this site type.
        App::instance()->PPBase_TypeSite = siteType;
        freshWindow();
        check("CheckHighResol")->setChecked(true);
        if (allOn)
            for (const char *name : {"CheckNewName", "CheckCadre", "CheckRotation"})
                check(name)->setChecked(true);
        check("CheckSansModif")->setChecked(resize);
        // Lays the panel out once more with all switches in their final state, so the places
        // measured do not depend on the order in which the boxes were set.
        WImage::instance()->MCalculPos();
        for (const QString &entry : tops) {
            const QString name = entry.section(QLatin1Char('='), 0, 0);
            const QString want = entry.section(QLatin1Char('='), 1);
            QWidget *w = ctl(qPrintable(name));
            if (want == QLatin1String("hidden")) {
                QVERIFY2(w->isHidden(), qPrintable(name));
            } else {
                QVERIFY2(!w->isHidden(), qPrintable(name));
                QCOMPARE(top(qPrintable(name)), want.toInt());
            }
        }
        QCOMPARE(ctl("GrpOptions")->height(), panelHeight);
        // The panel grows downwards only: its top is 20 whether it is 235, 349 or 564 high.
        QCOMPARE(top("GrpOptions"), 20);
        // A hidden check box keeps its value for the transfers.
        QVERIFY(check("CheckHighResol")->isChecked());
    }

    void qualityTip()
    {
        WImage *window = freshWindow();
        QSlider *slider = ctl<QSlider>("SLQualite");
        QLineEdit *tip = ctl<QLineEdit>("ChMess");
        slider->setValue(100);
        // Moving the slider has already shown the tip. It is hidden here so that the next line
        // proves that entering with the mouse shows it too.
        window->SLQualite_MouseExit();
        window->SLQualite_MouseEnter();
        QVERIFY(!tip->isHidden());
        QCOMPARE(tip->text(), QStringLiteral("100% compr.  "));
        // The width goes by the number of characters, 6 each plus 10. "100% compr.  " has 13
        // characters, so 13 x 6 + 10 = 88; "0%" has two fewer and gives 76, "95%" one fewer and
        // gives 82.
        QCOMPARE(tip->width(), 88);
        // The tip follows the handle: its left edge is at 210 for the value 100 and at 21 for 0.
        QCOMPARE(window->windowLeft(tip), 210);
        QCOMPARE(window->windowTop(tip), 347);
        window->SLQualite_MouseExit();
        QVERIFY(tip->isHidden());
        // When hidden the tip is also moved to the corner at 2,2, so its position says nothing
        // about the slider until it is shown again.
        QCOMPARE(tip->pos(), QPoint(2, 2));

        slider->setValue(0);
        QCOMPARE(tip->width(), 76);
        QCOMPARE(window->windowLeft(tip), 21);
        QVERIFY(ctl("StatQual")->isEnabled());
        slider->setValue(50);
        QVERIFY(!ctl("StatQual")->isEnabled());
        // The tip is hidden first because its width is worked out when it appears. Without this
        // the width for 50 would remain, and 95 would not be measured afresh.
        window->SLQualite_MouseExit();
        slider->setValue(95);
        QCOMPARE(tip->width(), 82);
        slider->setValue(100); // the width is not recomputed while shown
        QCOMPARE(tip->width(), 82);
        // Near the right edge the tip is pulled back inside the window.
        window->MMessage(QStringLiteral("long text"), window->content()->width() - 10, 5);
        // The tip was asked for 10 pixels from the right edge, too little for its text. It is
        // moved left until its right side meets the edge of the content.
        QCOMPARE(window->windowLeft(tip) + tip->width(), window->content()->width());
    }

    void addThroughOpenDialog()
    {
        freshWindow();
        const QString a = makePicture(QStringLiteral("pics/a.jpg"), 120, 80);
        const QString upper = makePicture(QStringLiteral("pics/A.JPG"), 10, 10);
        touch(QStringLiteral("pics/notes.txt"));
        auto &dialogs = mvtest::dialogs();
        // One answer is used up by each request, in this order: the picture, the same again, a
        // name that differs only in case, a text file, and a cancelled dialog. Only the first may
        // add a row.
        dialogs.openAnswers << QStringList{a} << QStringList{a} << QStringList{upper}
                            << QStringList{home(QStringLiteral("pics/notes.txt"))} << QStringList{};
        QVERIFY(shownAfter([] {
            for (int i = 0; i < 5; ++i)
                WImage::instance()->_MnAjoute_Action();
        }));
        QCOMPARE(listNames(), QStringList{"a.jpg"}); // twice the same, then case only differs
        QCOMPARE(list()->Cell(0, 1), a);
        QCOMPARE(list()->ListIndex(), 0);
        const auto &request = dialogs.openRequests.first();
        QCOMPARE(request.title, QStringLiteral("Ajouter une Image"));
        QCOMPARE(request.actionCaption, QStringLiteral("Ouvrir une Image"));
        QVERIFY(!request.multiple);
        QCOMPARE(request.nameFilter, FileTypes::nameFilter(TypeIMAGE::All()));
        // The selected picture is loaded and described.
        QCOMPARE(WImage::instance()->PImage.size(), QSize(120, 80));
        // The size is in thousands of bytes, rounded up: 1 byte and 1000 bytes both give 1, and
        // 1001 bytes give 2. So no file with content is shown as 0 ko.
        QCOMPARE(ctl<QLabel>("LibDisplay")->text(),
                 QStringLiteral("120x80-%1 ko\na.jpg").arg((QFileInfo(a).size() + 999) / 1000));
        // These were disabled in the new window, as openStateWithoutPreferences checks, and become
        // available with the first picture loaded.
        for (const char *on : {"BtnExport", "BtnTransfert", "BtMoins", "CheckWatermark"})
            QVERIFY2(ctl(on)->isEnabled(), on);
        QVERIFY(dialogs.messages.isEmpty());
    }

    // The content of a folder is judged by names alone and one level deep. "trip" gives its two
    // pictures and the folder called holiday.jpg; notes.txt is left out and "sub" is not entered.
    void addFolder()
    {
        freshWindow();
        makePicture(QStringLiteral("trip/b.jpg"), 30, 20);
        makePicture(QStringLiteral("trip/a.png"), 20, 30);
        touch(QStringLiteral("trip/notes.txt"));
        makePicture(QStringLiteral("trip/sub/c.jpg"), 10, 10);
        QDir().mkpath(home(QStringLiteral("trip/holiday.jpg")));
        QDir().mkpath(home(QStringLiteral("empty")));
        auto &dialogs = mvtest::dialogs();
        // Answers the four requests of this test in turn: the folder, an empty folder, a cancelled
        // dialog, and the first folder again.
        dialogs.folderAnswers << home(QStringLiteral("trip")) << home(QStringLiteral("empty"))
                              << QString() << home(QStringLiteral("trip"));
        QSignalSpy added(WImage::instance(), &WImage::rowsAdded);
        WImage::instance()->_MnOuvreDossier_Action();
        // b.jpg was made first, yet a.png heads the list: the names are sorted before they are
        // added.
        QCOMPARE(listNames(), (QStringList{"a.png", "b.jpg", "holiday.jpg"}));
        QCOMPARE(list()->ListIndex(), 2); // the last added picture
        list()->SetListIndex(1);
        WImage::instance()->_MnOuvreDossier_Action(); // empty folder
        WImage::instance()->_MnOuvreDossier_Action(); // cancelled
        QCOMPARE(list()->ListCount(), 3);
        QCOMPARE(list()->ListIndex(), 1);
        // The empty folder sends the signal although it adds nothing, while the cancelled dialog
        // sends none. Two signals for three requests is therefore right.
        QCOMPARE(added.count(), 2);
        // The same folder again, with a name that differs from a listed one
        // only in letter case and a new picture: only the new one comes in.
        makePicture(QStringLiteral("trip/A.PNG"), 20, 30);
        makePicture(QStringLiteral("trip/d.jpg"), 20, 30);
        WImage::instance()->_MnOuvreDossier_Action();
        QCOMPARE(listNames(), (QStringList{"a.png", "b.jpg", "holiday.jpg", "d.jpg"}));
        // The one new row, d.jpg, becomes current, as the last added picture did after the first
        // request.
        QCOMPARE(list()->ListIndex(), 3);
        list()->SetListIndex(1);
        QCOMPARE(dialogs.folderRequests.first().title,
                 QStringLiteral("Ajouter le contenu d'un dossier"));
        QCOMPARE(dialogs.folderRequests.first().actionCaption, QStringLiteral("Ajouter le Dossier"));
        // The folder named like a picture is listed but gives no picture.
        QVERIFY(shownAfter([] { list()->SetListIndex(2); }));
        QVERIFY(WImage::instance()->PImage.isNull());
        QVERIFY(!ctl("BtnExport")->isEnabled());
        // The two buttons part ways here: exporting needs a picture that could be read, the
        // transfer does not.
        QVERIFY(ctl("BtnTransfert")->isEnabled());
    }

    void drop()
    {
        WImage *window = freshWindow();
        // Made and dropped in the order b, A so that the order found in the list must come from
        // sorting.
        const QString b = makePicture(QStringLiteral("d/b.jpg"), 10, 10);
        const QString a = makePicture(QStringLiteral("d/A.jpg"), 10, 10);
        touch(QStringLiteral("d/notes.txt"));
        const QString notes = home(QStringLiteral("d/notes.txt"));
        window->Event_DropObject({QUrl::fromLocalFile(notes)});
        // The list was empty and nothing was added, so there is no last row to make current.
        // Further down the same drop on a filled list moves the current row to the end.
        QCOMPARE(list()->ListIndex(), -1);
        QVERIFY(shownAfter([&] {
            window->Event_DropObject(
                {QUrl::fromLocalFile(b), QUrl::fromLocalFile(a), QUrl::fromLocalFile(notes)});
        }));
        QCOMPARE(listNames(), (QStringList{"A.jpg", "b.jpg"}));
        QCOMPARE(list()->ListIndex(), 1);
        QVERIFY(!window->PImage.isNull());
        list()->SetListIndex(0);
        window->Event_DropObject({QUrl::fromLocalFile(notes)});
        QCOMPARE(list()->ListIndex(), 1); // the last row becomes current all the same
        // A dropped folder gives its pictures, in name order.
        makePicture(QStringLiteral("f/z.jpg"), 10, 10);
        makePicture(QStringLiteral("f/y.png"), 10, 10);
        window->Event_DropObject({QUrl::fromLocalFile(home(QStringLiteral("f")))});
        QCOMPARE(listNames(), (QStringList{"A.jpg", "b.jpg", "y.png", "z.jpg"}));
        QCOMPARE(list()->ListIndex(), 3);
        // Equal names from other folders come in the exchange sort's order:
        // here the later "b.jpg" first.
        window = freshWindow();
        QList<QUrl> equal;
        for (const char *name : {"g1/B.jpg", "g2/c.jpg", "g3/b.jpg", "g4/a.jpg"})
            equal << QUrl::fromLocalFile(makePicture(QLatin1String(name), 10, 10));
        // Comparing each place with all later ones and exchanging when greater gives: B c b a,
        // then a c b B after the first pass, a b B c after the others. Equal names are not
        // exchanged directly, but a smaller one passing by reverses them. Another sort would
        // change this order.
        window->Event_DropObject(equal);
        QStringList paths;
        // The names "b.jpg" and "B.jpg" would not show which folder each came from, so the paths
        // are compared, cut after the home folder and its slash.
        for (int row = 0; row < list()->ListCount(); ++row)
            paths << list()->Cell(row, 1).mid(home(QString()).size());
        QCOMPARE(paths, (QStringList{"g4/a.jpg", "g3/b.jpg", "g1/B.jpg", "g2/c.jpg"}));
    }

    // A drag from outside is taken only when it carries files of the picture
    // types (or folders), on the list as on the rest of the window, and the
    // drop adds only those files.
    void dragCarriesPictureTypes_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("text alone") << QStringList{"d/notes.txt"} << false << QStringList{};
        // A TIFF file dropped by itself is refused, while one inside a dropped folder is listed,
        // as the last row shows. Two different tests decide: the drag's own for single files and
        // the list's for folder content.
        QTest::newRow("tiff alone") << QStringList{"d/scan.tif"} << false << QStringList{};
        QTest::newRow("bmp alone") << QStringList{"d/old.bmp"} << false << QStringList{};
        // One picture is enough for the drag to be taken. The other files are then left out
        // quietly at the drop.
        QTest::newRow("jpeg among others")
            << QStringList{"d/scan.tif", "d/b.jpg", "d/notes.txt"} << true << QStringList{"b.jpg"};
        QTest::newRow("other jpeg names and png")
            << QStringList{"d/c.JPEG", "d/e.jfif", "d/f.png"} << true
            << QStringList{"c.JPEG", "e.jfif", "f.png"};
        // A folder's content goes through the list's picture test, as from the
        // folder dialog.
        QTest::newRow("folder") << QStringList{"f"} << true << QStringList{"x.tif", "y.png", "z.jpg"};
    }

    void dragCarriesPictureTypes()
    {
        QFETCH(QStringList, files);
        QFETCH(bool, accepted);
        QFETCH(QStringList, rows);
        QDir().mkpath(home(QStringLiteral("d")));
        QDir().mkpath(home(QStringLiteral("f")));
        // All are written as PNG whatever they are called. What the drag accepts depends on the
        // name, so the test needs no plugin for writing TIFF files.
        for (const char *name : {"d/b.jpg", "d/c.JPEG", "d/e.jfif", "d/f.png", "d/scan.tif",
                                 "d/old.bmp", "f/z.jpg", "f/y.png", "f/x.tif"})
            QImage(10, 10, QImage::Format_RGB32).save(home(QLatin1String(name)), "PNG");
        touch(QStringLiteral("d/notes.txt"));
        QList<QUrl> urls;
        for (const QString &f : files)
            urls << QUrl::fromLocalFile(home(f));

        // The list and the rest of the window receive drags separately, so each is tried with a
        // window and a list of its own.
        for (bool onList : {true, false}) {
            WImage *window = freshWindow();
            QWidget *target = onList ? list()->viewport() : window->content();
            QMimeData data;
            // The events below keep a pointer to this data and do not own it. It has to stay alive
            // until the last of them has been sent.
            data.setUrls(urls);
            const QPoint at = target->rect().center();
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &enter);
            QCOMPARE(enter.isAccepted(), accepted);
            // A refused drag ends here, as Qt delivers no move or drop to a widget that did not
            // accept the entry.
            if (!accepted)
                continue;
            // Checked apart from the entry because each move can be refused anew, and a drop
            // follows only where the last move was accepted.
            QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &move);
            QVERIFY(move.isAccepted());
            QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &drop);
            QVERIFY(drop.isAccepted());
            QCOMPARE(listNames(), rows);
        }
    }

    void removal()
    {
        WImage *window = freshWindow();
        for (const char *name : {"r/1.jpg", "r/2.jpg", "r/3.jpg", "r/4.jpg", "r/5.jpg"})
            window->MAjouteFichier(makePicture(QLatin1String(name), 10, 10), false);
        // Three rows are selected, but the button takes one at a time: the first of them, 2.jpg,
        // goes and 3.jpg and 4.jpg stay.
        for (int row : {1, 2, 3})
            list()->SetSelected(row, true);
        window->BtMoins_Action();
        QCOMPARE(listNames(), (QStringList{"1.jpg", "3.jpg", "4.jpg", "5.jpg"}));
        QCOMPARE(list()->SelCount(), 1);
        // The row that moved up into the gap, now 3.jpg, is the current one and the only one still
        // selected. Pressing the button again therefore goes on through the list.
        QCOMPARE(list()->ListIndex(), 1);
        list()->SetListIndex(3);
        window->BtMoins_Action(); // the last row: the new last row becomes current
        QCOMPARE(list()->ListIndex(), 2);
        QCOMPARE(list()->Cell(2, 0), QStringLiteral("4.jpg"));

        // Each press leaves a current row, so the button can be pressed until a single row
        // remains.
        while (list()->ListCount() > 1)
            window->BtMoins_Action();
        QCOMPARE(list()->ListIndex(), 0);
        // Kept to show further down that emptying the list clears the picture and the field, but
        // leaves the last description standing.
        const QString info = ctl<QLabel>("LibDisplay")->text();
        window->BtMoins_Action();
        QCOMPARE(list()->ListCount(), 0);
        QCOMPARE(list()->ListIndex(), -1);
        QVERIFY(window->PImage.isNull());
        QVERIFY(ctl<ClChampImage>("ChImage")->MRecupImage().isNull());
        QVERIFY(!ctl("BtMoins")->isEnabled());
        QVERIFY(!ctl("BtnExport")->isEnabled());
        // The transfer button stays available with an empty list once a picture has been there,
        // unlike the export and remove buttons.
        QVERIFY(ctl("BtnTransfert")->isEnabled());
        QCOMPARE(ctl<QLabel>("LibDisplay")->text(), info);
        window->BtMoins_Action(); // nothing left: nothing happens
    }

    void selectionCaptions()
    {
        WImage *window = freshWindow();
        for (const char *name : {"s/1.jpg", "s/2.jpg", "s/3.jpg"})
            window->MAjouteFichier(makePicture(QLatin1String(name), 10, 10), false);
        window->BtnSelect_Action();
        QCOMPARE(list()->SelCount(), 3);
        QCOMPARE(ctl<QPushButton>("BtnExport")->text(), QStringLiteral("Exporter Images"));
        // The spacing is part of the text: from two photos on there are two blanks before the
        // number, for none or one a single blank, and two blanks after it in both cases. The tests
        // compare it exactly.
        QCOMPARE(ctl<QPushButton>("BtnTransfert")->text(), QStringLiteral("Transfert  3  Photos"));
        window->BtnUnselect_Action();
        QCOMPARE(list()->SelCount(), 0);
        QCOMPARE(ctl<QPushButton>("BtnExport")->text(), QStringLiteral("Exporter Image"));
        QCOMPARE(ctl<QPushButton>("BtnTransfert")->text(), QStringLiteral("Transfert 0  Photo"));
        list()->SetListIndex(2);
        QCOMPARE(ctl<QPushButton>("BtnTransfert")->text(), QStringLiteral("Transfert 1  Photo"));
    }

    void sorting()
    {
        WImage *window = freshWindow();
        window->MAjouteFichier(makePicture(QStringLiteral("x/b.jpg"), 10, 10), false);
        window->MAjouteFichier(makePicture(QStringLiteral("y/a.jpg"), 10, 10), false);
        window->MAjouteFichier(makePicture(QStringLiteral("x/a.jpg"), 10, 10), false);
        // Sorts by full path, so the pictures of one folder stay together: x/a, x/b, y/a. The
        // other button sorts by file name alone and brings the two a.jpg side by side.
        window->BtnTriFiles_Action();
        QCOMPARE(list()->Cell(0, 1), home(QStringLiteral("x/a.jpg")));
        QCOMPARE(list()->Cell(1, 1), home(QStringLiteral("x/b.jpg")));
        QCOMPARE(list()->Cell(2, 1), home(QStringLiteral("y/a.jpg")));
        window->BtnTriNames_Action();
        QCOMPARE(listNames(), (QStringList{"a.jpg", "a.jpg", "b.jpg"}));
    }

    // Resize and frame, then rotation, on the full-size picture each time.
    void previewPreparation_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QSize>("result");
        // The source is 600 x 400. The larger side goes to 450, a factor of 0.75, so the height is
        // 300.
        QTest::newRow("defaults: larger side 450") << QStringList{} << QSize(450, 300);
        // 15 pixels of frame on both sides and 2 for the shadow: 600 + 30 + 2 = 632 and 400 + 30 +
        // 2 = 432. The limit of 800 is larger than that and does not stretch the photo.
        QTest::newRow("frame 15 and shadow on, never enlarged")
            << QStringList{"CheckCadre", "CheckOmbre", "ChTailCadre=15", "ChTail=800"}
            << QSize(632, 432);
        // The frame and shadow are taken off the limit first: 400 - 32 = 368 remains for the
        // photo. Its height is 368 x 400 / 600 = 245, the fraction dropped, and 245 + 32 = 277.
        QTest::newRow("frame counted in the size")
            << QStringList{"CheckCadre", "CheckOmbre", "ChTailCadre=15", "ChTail=400"}
            << QSize(400, 277);
        QTest::newRow("size without a number: no limit") << QStringList{"ChTail=abc"}
                                                         << QSize(600, 400);
        // Without the resize the photo keeps 600 x 400 and the frame of 20 is added on each side.
        // There is no shadow here, so no 2 extra pixels.
        QTest::newRow("no resize, frame still drawn")
            << QStringList{"CheckCadre", "ChTailCadre=20", "CheckSansModif=off"} << QSize(640, 440);
        // In this mode the number limits the height: 400 becomes 200, and the width follows from
        // 600 to 300.
        QTest::newRow("height mode") << QStringList{"RadioHauteur", "ChTail=200"} << QSize(300, 200);
        // The limit applies to the framed picture before it is turned: 300 - 20 = 280 wide, 280 x
        // 400 / 600 = 186 high, so 300 x 206 with the frame. The quarter turn then swaps the
        // sides.
        QTest::newRow("rotation after the frame")
            << QStringList{"CheckCadre", "ChTailCadre=10", "ChTail=300", "CheckRotation",
                           "ChRot=90"}
            << QSize(206, 300);
        // The angle in the field counts only while the check box is on.
        QTest::newRow("rotation switched off") << QStringList{"CheckRotation=off", "ChRot=90"}
                                               << QSize(450, 300);
    }
    void previewPreparation()
    {
        QFETCH(QStringList, options);
        QFETCH(QSize, result);
        WImage *window = freshWindow();
        // The picture and its options are set in one go, without returning to the event loop.
        // Previews overtaken by a later change are dropped, so the one waited for has all the
        // options of the row.
        QVERIFY(shownAfter([&] {
            window->MAjouteFichier(makePicture(QStringLiteral("p/photo.png"), 600, 400), true);
            for (const QString &option : options) {
                const QString name = option.section(QLatin1Char('='), 0, 0);
                // An option without "=" gives an empty value here, which is not "off", so naming a
                // switch alone turns it on.
                const QString value = option.section(QLatin1Char('='), 1);
                QWidget *w = ctl(qPrintable(name));
                if (auto *box = qobject_cast<QComboBox *>(w))
                    box->setEditText(value);
                else
                    qobject_cast<QAbstractButton *>(w)->setChecked(value != QLatin1String("off"));
            }
        }));
        QCOMPARE(window->PImageResult.size(), result);
        QVERIFY(ctl("BtnExport")->isEnabled());
        QCOMPARE(ctl<ClChampImage>("ChImage")->MRecupImage().size(), result);
        // The field shows the copy it would make itself of the preview.
        ClChampImage field;
        field.resize(ctl("ChImage")->size());
        field.MOuvrir(window->PImageResult);
        QCOMPARE(ctl<ClChampImage>("ChImage")->PImageMini(), field.PImageMini());
    }

    // A selection made while another photo is read wins: the older result
    // never shows.
    void latestSelectionWins()
    {
        WImage *window = freshWindow();
        const QString first = home(QStringLiteral("big/first.png"));
        QDir().mkpath(home(QStringLiteral("big")));
        // A large picture full of detail takes a while to read, so the second row is selected
        // while the first is still being worked on.
        QVERIFY(mvtest::scene(3000, 2000).save(first));
        window->MAjouteFichier(first, false);
        window->MAjouteFichier(makePicture(QStringLiteral("big/second.png"), 40, 30), false);
        QSignalSpy shown(window, &WImage::previewShown);
        list()->SetListIndex(0);
        list()->SetListIndex(1);
        QVERIFY(shown.wait(10000));
        // One signal for two selections: the overtaken preview is dropped without being announced.
        QCOMPARE(shown.count(), 1);
        QCOMPARE(window->PImage.size(), QSize(40, 30));
        QVERIFY(ctl<QLabel>("LibDisplay")->text().endsWith(QLatin1String("second.png")));
        QCOMPARE(window->PImageResult.size(), QSize(40, 30));
        // Closed while a preview is prepared: the window waits for it, and
        // nothing arrives afterwards.
        list()->SetListIndex(0);
        // The deletion returns once the worker has ended. The next line then delivers what is
        // still queued, which must not include a result for the window just deleted.
        delete window;
        QCoreApplication::sendPostedEvents();
        QVERIFY(!WImage::existing());
    }

    // An option change prepares the photo kept from the selection; selecting
    // the row again reads the file again.
    void optionChangeKeepsTheReadPhoto()
    {
        WImage *window = freshWindow();
        const QString path = makePicture(QStringLiteral("k/photo.png"), 600, 400);
        QVERIFY(shownAfter([&] { window->MAjouteFichier(path, true); }));
        // With the file gone, the next preview can only be made from the photo held in memory.
        // That it comes without a message proves that nothing was read.
        QVERIFY(QFile::remove(path));
        QVERIFY(shownAfter([] { combo("ChTail")->setEditText(QStringLiteral("300")); }));
        QCOMPARE(window->PImageResult.size(), QSize(300, 200));
        QVERIFY(mvtest::dialogs().messages.isEmpty());
        // Selecting the current row again would be no change, so the selection is taken off first.
        // The file is then read anew, and since it no longer exists the pictures are empty.
        list()->SetListIndex(-1);
        QVERIFY(shownAfter([] { list()->SetListIndex(0); }));
        QVERIFY(window->PImage.isNull());
        QVERIFY(window->PImageResult.isNull());
    }

    // An option changed: the full-size pictures of the preview shown go at
    // once, so that the next preview is not made beside them (a 100-megapixel
    // one takes 400 MB); the field keeps showing its fitted copy until the
    // next comes.
    void optionChangeLetsGoOfTheShownPreview()
    {
        WImage *window = freshWindow();
        const QString path = makePicture(QStringLiteral("o/photo.png"), 600, 400);
        QVERIFY(shownAfter([&] {
            window->MAjouteFichier(path, true);
            qobject_cast<QAbstractButton *>(ctl("CheckCadre"))->setChecked(true);
        }));
        auto *field = ctl<ClChampImage>("ChImage");
        // The small copy made to fit the field. It is what the user goes on seeing after the
        // full-size pictures have been let go.
        const QImage shown = field->PImageMini();
        QVERIFY(!window->PImageResult.isNull());
        QVERIFY(!field->MRecupImage().isNull());
        QSignalSpy next(window, &WImage::previewShown);
        combo("ChTail")->setEditText(QStringLiteral("300"));
        // Checked before the event loop runs again, so the next preview cannot have been delivered
        // yet: the emptiness comes from the option change itself.
        QVERIFY(window->PImageResult.isNull());
        QVERIFY(field->MRecupImage().isNull());
        QCOMPARE(field->PImageMini(), shown);
        QVERIFY(next.wait(10000));
        QCOMPARE(window->PImageResult.width(), 300);
        QCOMPARE(field->MRecupImage().size(), window->PImageResult.size());
        QVERIFY(ctl("BtnExport")->isEnabled());
    }

    // A listed file that cannot be decoded says so, once the window shows the
    // empty preview; a TIFF file reads.
    void undecodableFilesAreReported_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes"); // empty: a TIFF picture 64 x 48
        QTest::addColumn<bool>("readable");
        QTest::newRow("tiff") << "scan.tif" << QByteArray() << true;
        // The length is given because the bytes contain a zero, at which a plain C string would
        // end. The same goes for the cut JPEG below.
        QTest::newRow("photoshop") << "layers.psd" << QByteArray("8BPS\0\1junk", 10) << false;
        QTest::newRow("pict") << "old.pict" << QByteArray(600, 'x') << false;
        QTest::newRow("truncated jpeg") << "cut.jpg" << QByteArray("\xFF\xD8\xFF\xE0\0\x10JFIF", 10)
                                        << false;
    }
    void undecodableFilesAreReported()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, readable);
        const QString path = home(QStringLiteral("u/") + name);
        QDir().mkpath(home(QStringLiteral("u")));
        if (bytes.isEmpty()) {
            // Asked beforehand so that a system without the plugin is reported as such and not as
            // a fault in reading TIFF files.
            QVERIFY2(QImageWriter::supportedImageFormats().contains("tiff"),
                     "Qt's TIFF plugin (qt6-image-formats-plugins) is missing");
            QVERIFY(mvtest::scene(64, 48).save(path, "TIFF"));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        WImage *window = freshWindow();
        auto &dialogs = mvtest::dialogs();
        // Starts at -1, a count that cannot occur, so that a signal that never came is told apart
        // from one that came before any message.
        qsizetype messagesWhenShown = -1;
        connect(window, &WImage::previewShown, this,
                [&] { messagesWhenShown = dialogs.messages.size(); });
        QVERIFY(shownAfter([&] { window->MAjouteFichier(path, true); }));
        QCOMPARE(messagesWhenShown, 0); // not in the middle of the update
        // The message is queued as a call to the window and is not given while the preview is
        // being shown. This delivers the waiting calls at once, so the checks below see the
        // message.
        QCoreApplication::sendPostedEvents(window, QEvent::MetaCall);
        if (readable) {
            QCOMPARE(window->PImage.size(), QSize(64, 48));
            QVERIFY(ctl<QLabel>("LibDisplay")->text().endsWith(name));
            QVERIFY(dialogs.messages.isEmpty());
            return;
        }
        QCOMPARE(dialogs.messageTexts(), QStringList{"Lecture impossible de l'image : " + name});
        QVERIFY(window->PImage.isNull());
        QVERIFY(ctl<ClChampImage>("ChImage")->PImageMini().isNull());
        QVERIFY(ctl<QLabel>("LibDisplay")->text().isEmpty());
        QVERIFY(!ctl("BtnExport")->isEnabled());
        // An option change on the same row says nothing more.
        QVERIFY(shownAfter([] { check("CheckCadre")->setChecked(true); }));
        QCoreApplication::sendPostedEvents(window, QEvent::MetaCall);
        // Still the one message from the selection. An option change works on the photo already
        // tried, so it must not repeat the complaint at each click.
        QCOMPARE(dialogs.messages.size(), 1);
    }

    // A listed photo that is a pipe now (another program put it there): its
    // preview says it cannot be read, without waiting on the pipe, later
    // selections still show theirs, and the window closes at once.
    void photoBecomesAPipe()
    {
        WImage *window = freshWindow();
        const QString path = makePicture(QStringLiteral("f/changed.jpg"), 60, 40);
        // Listed but not selected, so its content has not been read when the pipe takes its place.
        window->MAjouteFichier(path, false);
        QVERIFY(shownAfter([&] {
            window->MAjouteFichier(makePicture(QStringLiteral("f/other.png"), 80, 50), true);
        }));
        QVERIFY(QFile::remove(path));
        const mvtest::FifoTrap pipe(path);
        QVERIFY(pipe.made());
        auto &dialogs = mvtest::dialogs();
        QVERIFY(shownAfter([] { list()->SetListIndex(0); }));
        QCoreApplication::sendPostedEvents(window, QEvent::MetaCall);
        QCOMPARE(dialogs.messageTexts(), QStringList{"Lecture impossible de l'image : changed.jpg"});
        QVERIFY(window->PImage.isNull());
        QVERIFY(!ctl("BtnExport")->isEnabled());
        // The reader must be free again after the failed photo: had it stayed waiting on the pipe,
        // this preview would not come and the 10 second limit would tell.
        QVERIFY(shownAfter([] { list()->SetListIndex(1); }));
        QCOMPARE(window->PImage.size(), QSize(80, 50));
        // Selects the pipe again and deletes the window straight away. Since the deletion waits
        // for the reader, a reader stuck on the pipe would hold it up here.
        list()->SetListIndex(0);
        delete window;
        QVERIFY(!WImage::existing());
        QVERIFY(!pipe.caughtWaiting());
    }

    void previewFrameColourAndOrder()
    {
        WImage *window = freshWindow();
        QVERIFY(shownAfter([&] {
            window->MAjouteFichier(makePicture(QStringLiteral("p/photo.png"), 600, 400), true);
            combo("ChTailCadre")->setEditText(QStringLiteral("10"));
            check("CheckCadre")->setChecked(true);
            combo("ChCouleurCadre")->setCurrentIndex(5); // Rouge
        }));
        QCOMPARE(ModulePrepPhoto::PCouleurCadre, QRgb(0x800000));
        // pixel() gives the opaque alpha in its upper byte, while the frame colour is noted
        // without one. The mask leaves the three colour bytes for the comparison.
        QCOMPARE(window->PImageResult.pixel(0, 0) & 0xFFFFFF, 0x800000u);
        QVERIFY(shownAfter([] {
            check("CheckRotation")->setChecked(true);
            combo("ChRot")->setCurrentIndex(1);
        }));
        // Frame 10 within 450 leaves 430 for the photo, whose height is 430 x 400 / 600 = 286.
        // With the frame that is 450 x 306, and the quarter turn of row 1 makes it 306 x 450.
        QCOMPARE(window->PImageResult.size(), QSize(306, 450));
        // Two pixels in from the corner still lies in the 10 pixel frame, which shows that the
        // frame was turned with the photo and kept its colour.
        QCOMPARE(window->PImageResult.pixel(2, 2) & 0xFFFFFF, 0x800000u);

        // No current row: typing an angle brings back the last picture's preview.
        list()->SetListIndex(-1);
        QVERIFY(window->PImageResult.isNull());
        QVERIFY(!ctl("BtnExport")->isEnabled());
        QVERIFY(shownAfter([] { combo("ChRot")->setEditText(QStringLiteral("180")); }));
        // The half turn keeps the sides as they are, 450 x 306, and the frame option is still in
        // force.
        QCOMPARE(window->PImageResult.size(), QSize(450, 306));
        QVERIFY(ctl("BtnExport")->isEnabled());
    }

    void watermarkSwitchAndNoSettings()
    {
        WImage *window = freshWindow();
        window->MAjouteFichier(makePicture(QStringLiteral("p/photo.png"), 600, 400), true);
        QVERIFY(check("CheckWatermark")->isEnabled());
        QVERIFY(shownAfter([] {
            check("CheckWatermark")->setChecked(true);
            combo("ChTail")->setEditText(QStringLiteral("300"));
        }));
        QVERIFY(!ctl("BtnOptionWatermark")->isHidden());
        // init has dropped the watermark settings. The switch alone then adds nothing, and the
        // preview comes in its normal size.
        QVERIFY(window->PimageWaterMark.isNull()); // never validated: no mark
        QCOMPARE(window->PImageResult.size(), QSize(300, 200));
        check("CheckWatermark")->setChecked(false);
        QVERIFY(ctl("BtnOptionWatermark")->isHidden());
    }

    // The mark goes on the framed picture before the rotation turns both.
    void watermarkBeforeRotation()
    {
        mvtest::useCornerMark();
        WImage *window = freshWindow();
        QImage white(600, 400, QImage::Format_RGB32);
        white.fill(Qt::white);
        QDir().mkpath(home(QStringLiteral("w")));
        white.save(home(QStringLiteral("w/white.png")));
        window->MAjouteFichier(home(QStringLiteral("w/white.png")), true);
        // The photo is white and has no frame, so every dark pixel found belongs to the mark.
        auto darkPixels = [&](const QRect &area) {
            int n = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    n += qGray(window->PImageResult.pixel(x, y)) < 128 ? 1 : 0;
            return n;
        };
        QVERIFY(shownAfter([] {
            check("CheckWatermark")->setChecked(true);
            // The photo's own width, so nothing is scaled and the mark can be looked for at exact
            // pixel positions.
            combo("ChTail")->setEditText(QStringLiteral("600"));
        }));
        QCOMPARE(window->PimageWaterMark.size(), QSize(110, 19));
        QVERIFY(darkPixels(QRect(0, 0, 110, 19)) > 0);
        // The opposite corner, worked out from the sizes: 600 - 110 = 490 and 400 - 19 = 381. It
        // must be blank now and hold the mark after the half turn.
        QCOMPARE(darkPixels(QRect(490, 381, 110, 19)), 0);

        QVERIFY(shownAfter([] {
            check("CheckRotation")->setChecked(true);
            combo("ChRot")->setEditText(QStringLiteral("180"));
        }));
        QCOMPARE(window->PImageResult.size(), QSize(600, 400));
        // Had the mark been put on after the turn, it would still be found here, at the top left.
        QCOMPARE(darkPixels(QRect(0, 0, 110, 19)), 0);
        QVERIFY(darkPixels(QRect(490, 381, 110, 19)) > 0);
        App::instance()->PPLacard.reset();
    }

    // The option windows and the site manager return once closed; the main
    // window then re-renders or lays its panel out again.
    void optionWindowsAndSiteManager()
    {
        WImage *window = freshWindow();
        window->MAjouteFichier(makePicture(QStringLiteral("p/photo.png"), 600, 400), true);
        MainWindowLinks &links = mainWindowLinks();
        // One of the callbacks below writes to this local variable, so the links have to be taken
        // back before the test returns.
        QWidget *sheetParent = nullptr;
        links.showThumbnailSheet = [&](QWidget *parent) { sheetParent = parent; };
        // Does what validating the watermark window would do: it hands new settings to the
        // application. The window has to use them once the callback returns.
        links.showWatermarkModal = [] {
            auto settings = std::make_shared<platform::Dictionary>();
            settings->setValue(QStringLiteral("Caption"), QStringLiteral("C"));
            settings->setValue(QStringLiteral("TextWidth"), 40);
            settings->setValue(QStringLiteral("TextHeight"), 13);
            settings->setValue(QStringLiteral("textsize"), 10);
            settings->setValue(QStringLiteral("FontSize"), 10);
            App::instance()->PPLacard = settings;
        };
        links.showSiteManagerModal = [] { App::instance()->PPBase_TypeSite = 1; };
        QVERIFY(shownAfter([] { check("CheckWatermark")->setChecked(true); }));
        // The switch is on but no settings exist yet, so the mark that appears after the next
        // click must come from the callback's settings.
        QVERIFY(window->PimageWaterMark.isNull());
        QVERIFY(shownAfter([] { ctl<QPushButton>("BtnOptionWatermark")->click(); }));
        // The mark is larger than its text by 10 in width and 4 in height: 40 + 10 = 50 and 13 + 4
        // = 17.
        QCOMPARE(window->PimageWaterMark.size(), QSize(50, 17));

        QVERIFY(ctl("StatPreview")->isHidden());
        QVERIFY(window->MnGestionnaire());
        // The callback changes the site type to FTP and returns. The panel must then be laid out
        // again by itself: the preview row appears and the high resolution box goes.
        window->MnGestionnaire()->trigger();
        QVERIFY(!ctl("StatPreview")->isHidden());
        QVERIFY(ctl("CheckHighResol")->isHidden());
        ctl<QPushButton>("BtnThumbOptions")->click();
        QCOMPARE(sheetParent, window);

        mvtest::dialogs().openAnswers << QStringList{};
        QVERIFY(window->MnAjoute());
        window->MnAjoute()->trigger();
        QCOMPARE(mvtest::dialogs().openRequests.size(), 1);
        // The links outlive this test. Left in place, they would answer in later tests instead of
        // the real windows, and one of them refers to a variable that is gone by then.
        links.showThumbnailSheet = nullptr;
        links.showWatermarkModal = nullptr;
        links.showSiteManagerModal = nullptr;
    }

    // From the menu the site manager is shown application-modal without
    // holding the menu's handler; the options panel follows the site chosen
    // there once it has closed.
    void siteManagerFromTheMenu()
    {
        WImage *window = freshWindow();
        App::instance()->PPBase_TypeSite = 0;
        window->MCalculPos();
        QVERIFY(!ctl("CheckHighResol")->isHidden());
        QVERIFY(window->MnGestionnaire());
        // No link is set in this test, so the real manager opens. That the trigger returns at once
        // is what lets the next lines run while it is open.
        window->MnGestionnaire()->trigger(); // returns at once
        QPointer<WGestionnaireSite> manager = WGestionnaireSite::instance();
        QVERIFY(manager->isVisible());
        QCOMPARE(manager->windowModality(), Qt::ApplicationModal);
        App::instance()->PPBase_TypeSite = 1;
        // The site type has changed, but the manager is still open. The panel waits for it to
        // close and still shows the gallery's options.
        QVERIFY(!ctl("CheckHighResol")->isHidden());
        manager->close();
        // The manager is deleted through the event loop and not inside close(), so the test keeps
        // processing events until the pointer is null.
        QTRY_VERIFY(manager.isNull());
        QVERIFY(ctl("CheckHighResol")->isHidden());
    }

    void exportPreparedPicture()
    {
        WImage *window = freshWindow();
        QVERIFY(shownAfter([&] {
            window->MAjouteFichier(makePicture(QStringLiteral("p/photo.png"), 600, 400), true);
        }));
        ctl<QLineEdit>("ChNewName")->setText(QStringLiteral("Vacances"));
        auto &dialogs = mvtest::dialogs();
        const QString target = home(QStringLiteral("out/Vacances.jpg"));
        QDir().mkpath(home(QStringLiteral("out")));
        // The three answers serve three clicks in turn: a normal file, a cancelled dialog, and a
        // place that cannot be written.
        dialogs.saveAnswers << target << QString()
                            << home(QStringLiteral("no/such/folder/x.jpg"));
        bool ok = false;
        QVERIFY(exportedAfterClick(window, &ok));
        QVERIFY(ok);
        QCOMPARE(dialogs.saveRequests.first().suggestedName, QStringLiteral("Vacances.jpg"));
        QCOMPARE(dialogs.saveRequests.first().title, QStringLiteral("Exporter l'image sous..."));
        QCOMPARE(dialogs.saveRequests.first().actionCaption, QStringLiteral("Exporter"));
        QCOMPARE(dialogs.saveRequests.first().cancelCaption, QStringLiteral("Annuler"));
        QImageReader reader(target);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        QCOMPARE(reader.size(), window->PImageResult.size());
        QVERIFY(dialogs.messages.isEmpty());

        // Made after the first export, so it covers the cancelled click and the failing one. The
        // count of 1 further down shows that cancelling sends no signal.
        QSignalSpy finished(window, &WImage::exportFinished);
        window->BtnExport_Action(); // cancelled: nothing written, nothing said
        QVERIFY(dialogs.messages.isEmpty());
        QVERIFY(ctl("BtnExport")->isEnabled());

        // Unwritable place: the button waits for the export's end, then the
        // failure is said.
        window->BtnExport_Action();
        // Nothing has returned to the event loop since the click, so the end cannot have been
        // announced. The button and the cursor must already show that the export runs.
        QVERIFY(finished.isEmpty());
        QVERIFY(!ctl("BtnExport")->isEnabled());
        QCOMPARE(window->cursor().shape(), Qt::WaitCursor);
        QVERIFY(dialogs.messages.isEmpty());
        const qsizetype asked = dialogs.saveRequests.size();
        window->BtnExport_Action(); // meanwhile: nothing asked
        // The second click must not open another save dialog while the first export is running.
        // The number of requests is compared because no answer was consumed.
        QCOMPARE(dialogs.saveRequests.size(), asked);
        QVERIFY(finished.wait(20000));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().first().toBool(), false);
        QVERIFY(ctl("BtnExport")->isEnabled());
        QCOMPARE(window->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(dialogs.messageTexts(), QStringList{"Sauvegarde plantée !"});

        // A pipe in the way is refused and stays a pipe.
        const QString pipe = home(QStringLiteral("out/pipe.jpg"));
        // A named pipe opened for writing would block until someone reads it, so the export has to
        // notice what stands there before it opens the path.
        QVERIFY(::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0);
        dialogs.reset();
        dialogs.saveAnswers << pipe;
        QVERIFY(exportedAfterClick(window));
        QCOMPARE(dialogs.messageTexts(), QStringList{"Sauvegarde plantée !"});
        // It still exists and is not a regular file, so the export did not replace it with a
        // picture.
        QVERIFY(QFileInfo::exists(pipe) && !QFileInfo(pipe).isFile());

        // Overwriting the first export on a full disk (a size limit, for root
        // too): the failure is said and the file keeps every byte.
        QFile first(target);
        QVERIFY(first.open(QIODevice::ReadOnly));
        // The bytes of the good export from the beginning of the test, to compare with the file
        // after the failed one.
        const QByteArray before = first.readAll();
        first.close();
        dialogs.reset();
        dialogs.saveAnswers << target;
        {
            // The limit is kept inside this block, so that it surrounds the export and not the
            // reading and comparing after it.
            const mvtest::FileSizeLimit full{512};
            QVERIFY(full.active());
            QVERIFY(exportedAfterClick(window));
        }
        QCOMPARE(dialogs.messageTexts(), QStringList{"Sauvegarde plantée !"});
        QVERIFY(first.open(QIODevice::ReadOnly));
        QCOMPARE(first.readAll(), before);
    }

    // The watermark and the rotation switches redraw the preview, and the
    // export prepares the photo with the options as they stand at the click,
    // whether or not the preview has caught up.
    void switchesRedrawAndExportFollows()
    {
        mvtest::useCornerMark();
        WImage *window = freshWindow();
        QImage white(600, 400, QImage::Format_RGB32);
        white.fill(Qt::white);
        QDir().mkpath(home(QStringLiteral("x")));
        white.save(home(QStringLiteral("x/white.png")));
        QVERIFY(shownAfter([&] {
            window->MAjouteFichier(home(QStringLiteral("x/white.png")), true);
            combo("ChTail")->setEditText(QStringLiteral("600"));
            // An angle is typed while the rotation box is off. Neither the preview nor the export
            // may turn the picture until the box is switched on below.
            combo("ChRot")->setEditText(QStringLiteral("90"));
        }));
        const QRect corner(0, 0, 110, 19);
        auto darkPixels = [&](const QImage &picture) {
            int n = 0;
            for (int y = corner.top(); y <= corner.bottom(); ++y)
                for (int x = corner.left(); x <= corner.right(); ++x)
                    n += qGray(picture.pixel(x, y)) < 128 ? 1 : 0;
            return n;
        };
        int exports = 0;
        // Each export goes to a file with a new number, so a picture read back cannot be left over
        // from an earlier call. An export that did not end in time gives a null image.
        auto exported = [&] {
            const QString path = home(QStringLiteral("x/out%1.jpg").arg(++exports));
            mvtest::dialogs().saveAnswers << path;
            if (!exportedAfterClick(window))
                return QImage();
            return QImage(path);
        };
        // The comparison picture without a mark: JPEG compression of plain white leaves no pixel
        // darker than 128, so dark pixels found later are the mark's.
        QVERIFY(darkPixels(exported()) == 0);

        QVERIFY(shownAfter([] { check("CheckWatermark")->setChecked(true); }));
        QVERIFY(darkPixels(window->PImageResult) > 0);
        QVERIFY(darkPixels(exported()) > 0);
        QVERIFY(shownAfter([] { check("CheckWatermark")->setChecked(false); }));
        QCOMPARE(darkPixels(window->PImageResult), 0);
        QCOMPARE(darkPixels(exported()), 0);

        QVERIFY(shownAfter([] { check("CheckRotation")->setChecked(true); }));
        // The 600 x 400 photo is turned by the 90 typed at the start. Switching the box on was
        // enough, without touching the angle again.
        QCOMPARE(window->PImageResult.size(), QSize(400, 600));
        QCOMPARE(exported().size(), QSize(400, 600));
        QVERIFY(shownAfter([] { check("CheckRotation")->setChecked(false); }));
        QCOMPARE(window->PImageResult.size(), QSize(600, 400));
        QCOMPARE(exported().size(), QSize(600, 400));

        // Exported at once after a change, before its preview is shown.
        QSignalSpy shown(window, &WImage::previewShown);
        check("CheckWatermark")->setChecked(true);
        combo("ChTail")->setEditText(QStringLiteral("300"));
        const QImage atOnce = exported();
        // The field says 300 and the photo is 600 x 400, so the export has to be 300 x 200. The
        // preview last shown was 600 x 400, so a copy of it would be found out here.
        QCOMPARE(atOnce.size(), QSize(300, 200));
        QVERIFY(darkPixels(atOnce) > 0);
        // Waiting for the export runs the event loop, so the preview may have come in the
        // meantime. Both cases are covered: already recorded, or still to come.
        QVERIFY(!shown.isEmpty() || shown.wait(10000));
        QCOMPARE(window->PImageResult.size(), QSize(300, 200));
        QVERIFY(mvtest::dialogs().messages.isEmpty());
        App::instance()->PPLacard.reset();
    }

    // The window goes while its export runs (the photo selected just before
    // the click, its preview not shown yet): the export still writes the
    // photo selected, whole, over the file there, and leaves nothing else
    // in the folder.
    void windowGoesDuringExport()
    {
        WImage *window = freshWindow();
        QVERIFY(shownAfter([&] {
            // This picture is on show when the other one is selected. An export that took the
            // picture shown, and not the one selected, would come out as 300 x 200.
            window->MAjouteFichier(makePicture(QStringLiteral("g/small.png"), 300, 200), true);
        }));
        check("CheckSansModif")->setChecked(false); // full size
        const QString big = makePicture(QStringLiteral("g/big.png"), 3000, 2000);
        const QString target = home(QStringLiteral("g/out/export.jpg"));
        QDir().mkpath(home(QStringLiteral("g/out")));
        touch(QStringLiteral("g/out/export.jpg"));
        window->MAjouteFichier(big, true);
        mvtest::dialogs().saveAnswers << target;
        window->BtnExport_Action();
        QVERIFY(!ctl("BtnExport")->isEnabled());
        // Returns only when the export has ended, so the file can be examined on the next line
        // without waiting.
        delete window;
        // Hidden files are listed as well, so a temporary file left beside the export would be
        // found.
        QCOMPARE(QDir(home(QStringLiteral("g/out"))).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"export.jpg"});
        QImageReader reader(target);
        QCOMPARE(reader.size(), QSize(3000, 2000));
        // Decodes the whole picture. The size check before it only needs the header, which would
        // also be right in a file that was cut short.
        QCOMPARE(reader.read().size(), QSize(3000, 2000));
        QVERIFY(mvtest::dialogs().messages.isEmpty());
    }

    // An export that fails as the window goes is said before the window is
    // gone: closed, the window goes once the export has ended and its
    // failure is said; deleted, it waits for the export (which is writing)
    // and says its end first.
    void exportFailureSaidAsTheWindowGoes_data()
    {
        QTest::addColumn<bool>("closed");
        QTest::newRow("closed") << true;
        QTest::newRow("deleted") << false;
    }
    void exportFailureSaidAsTheWindowGoes()
    {
        QFETCH(bool, closed);
        WImage *window = freshWindow();
        QVERIFY(shownAfter([&] {
            window->MAjouteFichier(makePicture(QStringLiteral("e/photo.png"), 600, 400), true);
        }));
        auto &dialogs = mvtest::dialogs();
        dialogs.saveAnswers << home(QStringLiteral("no/such/folder/x.jpg"));
        // Becomes null when the window is deleted, so the test can ask about the window without
        // touching freed memory.
        const QPointer<WImage> alive(window);
        bool visibleAtTheEnd = false;
        // Notes whether the window was still on screen at the moment the end was announced.
        // Afterwards it may be gone and can no longer be asked.
        connect(window, &WImage::exportFinished, this,
                [&] { visibleAtTheEnd = alive && alive->isVisible(); });
        QSignalSpy finished(window, &WImage::exportFinished);
        window->BtnExport_Action();
        if (closed) {
            // The window refuses to close while the export runs and closes by itself later. Code
            // that calls close() must not take it for granted that the window has gone.
            QVERIFY(!window->close()); // not yet
            QVERIFY(alive && alive->isVisible());
            QVERIFY(finished.wait(20000));
            QVERIFY(visibleAtTheEnd);
            // Qt keeps such deletions waiting for the event loop. Sending them by name carries
            // them out now, so the pointer can be checked on the next line.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(alive.isNull());
        } else {
            delete window;
            // No event loop has run since the click, so the signal must have been sent from within
            // the deletion, before the window was taken apart.
            QCOMPARE(finished.size(), 1);
        }
        QCOMPARE(finished.first().first().toBool(), false);
        QCOMPARE(dialogs.messageTexts(), QStringList{"Sauvegarde plantée !"});
    }

    void exportQualityFollowsSlider()
    {
        WImage *window = freshWindow();
        QImage noisy(400, 300, QImage::Format_RGB32);
        // Neighbouring pixels differ strongly, which leaves the JPEG coder much detail to keep or
        // drop. On a flat picture the two qualities could come out nearly the same size.
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x)
                noisy.setPixel(x, y, qRgb((x * 31 + y * 7) % 256, (x * y) % 256, (x ^ y) % 256));
        QDir().mkpath(home(QStringLiteral("q")));
        noisy.save(home(QStringLiteral("q/noise.png")));
        window->MAjouteFichier(home(QStringLiteral("q/noise.png")), true);
        combo("ChTail")->setEditText(QString());
        QSlider *slider = ctl<QSlider>("SLQualite");
        QList<qint64> sizes;
        for (int quality : {10, 95}) {
            slider->setValue(quality);
            const QString path = home(QStringLiteral("q/%1.jpg").arg(quality));
            mvtest::dialogs().saveAnswers << path;
            QVERIFY(exportedAfterClick(window));
            sizes << QFileInfo(path).size();
        }
        QVERIFY(sizes[0] > 0);
        QVERIFY(sizes[0] < sizes[1]);
    }

    // The options the window hands the preview and the transfers: a fresh
    // window holds the defaults (but for its new name), and every control
    // reaches its option; the batch value carries them with every row.
    void optionsFromTheControls()
    {
        const ImageOptions none;
        WImage *window = freshWindow();
        ImageOptions o = window->imageOptions();
        QCOMPARE(o.newNameText, QStringLiteral("Image"));
        // The name is the one field where a new window differs from plain default options, so it
        // is checked by itself and then cleared for the comparison.
        o.newNameText.clear();
        // Lays the options out as one list of numbers so that a single comparison covers them all.
        // The name counts only as empty or not. A new option must be added here and in the
        // expected list, at the same place.
        const auto fields = [](const ImageOptions &x) {
            return QList<int>{x.frame, x.border, x.shadow, x.frameSize, x.resize, x.size,
                              x.byMaxSide, x.byHeight, x.byWidth, x.watermark, x.rotation,
                              x.angle, x.newName, x.quality, x.highResol}
                   << int(x.newNameText.isEmpty());
        };
        QCOMPARE(fields(o), fields(none));

        for (const char *name : {"CheckCadre", "CheckBordure", "CheckOmbre", "CheckWatermark",
                                 "CheckRotation", "CheckNewName", "CheckHighResol"})
            check(name)->setChecked(true);
        check("CheckSansModif")->setChecked(false);
        ctl<QRadioButton>("RadioHauteur")->setChecked(true);
        combo("ChTailCadre")->setEditText("15 px");
        combo("ChTail")->setEditText("800");
        combo("ChRot")->setCurrentIndex(2);
        ctl<QLineEdit>("ChNewName")->setText("Vacances");
        ctl<QSlider>("SLQualite")->setValue(40);
        o = window->imageOptions();
        // In the order of the list above: a size text of "15 px" gives 15, choosing the height
        // mode clears the other two, and row 2 of the angle pop-up gives 180. The last 0 stands
        // for a name that is not empty.
        QCOMPARE(fields(o), (QList<int>{true, true, true, 15, false, 800, false, true, false, true,
                                        true, 180, true, 40, true, false}));
        QCOMPARE(o.newNameText, QStringLiteral("Vacances"));

        // These files do not exist. The batch is put together from the rows alone, without opening
        // the pictures.
        list()->AddRow(QStringLiteral("a.jpg"), QStringLiteral("/photos/a.jpg"));
        list()->AddRow(QStringLiteral("b.jpg"), QStringLiteral("/photos/b.jpg"));
        list()->SetSelected(1, true);
        const PhotoBatch batch = window->photoBatch(PhotoPreparation::Use::GalleryBatch);
        QCOMPARE(batch.rows.size(), 2);
        QCOMPARE(batch.rows[0].path, QStringLiteral("/photos/a.jpg"));
        // Rows that are not selected are handed over too, with their mark. The choice of what to
        // send is left to the receiver.
        QVERIFY(!batch.rows[0].selected && batch.rows[1].selected);
        QCOMPARE(fields(batch.options), fields(o));
        QCOMPARE(batch.preparation.resize.size, 800);
        QVERIFY(batch.preparation.frame.frame && batch.preparation.frame.size == 15);
    }

    void transferChoice_data()
    {
        QTest::addColumn<int>("siteType");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("gallery");
        QTest::addColumn<int>("ftp");
        QTest::addColumn<bool>("refused");
        // "A Changer" is the name that must be replaced before an FTP transfer. A gallery transfer
        // goes ahead with it.
        QTest::newRow("gallery ignores the guard") << 0 << "A Changer" << 1 << 0 << false;
        QTest::newRow("ftp") << 1 << "Image" << 0 << 1 << false;
        QTest::newRow("ftp refuses the guard") << 1 << "A Changer" << 0 << 0 << true;
        QTest::newRow("ftp guard ignores case") << 1 << "a changer" << 0 << 0 << true;
        // Everything but type 0 goes by FTP here, whereas the panel treats type 2 as a gallery in
        // optionsLayout.
        QTest::newRow("other types go by ftp") << 3 << "Image" << 0 << 1 << false;
    }
    void transferChoice()
    {
        QFETCH(int, siteType);
        QFETCH(QString, name);
        QFETCH(int, gallery);
        QFETCH(int, ftp);
        QFETCH(bool, refused);
        App::instance()->PPBase_TypeSite = siteType;
        WImage *window = freshWindow();
        ctl<QLineEdit>("ChNewName")->setText(name);
        window->BtnTransfert_Action();
        QCOMPARE(g_links.gallery, gallery);
        QCOMPARE(g_links.ftp, ftp);
        // The FTP window is handed this window's photos and options.
        QCOMPARE(bool(g_links.ftpPhotos), ftp == 1);
        // The window hands over a function, not a finished list. It is called here while the
        // window still exists, and its rows and size must agree with what the window says of
        // itself.
        if (ftp == 1) {
            const PhotoBatch photos = g_links.ftpPhotos(PhotoPreparation::Use::FtpBatch);
            QCOMPARE(photos.rows.size(), window->photoBatch(PhotoPreparation::Use::FtpBatch).rows.size());
            QCOMPARE(photos.options.size, window->imageOptions().size);
        }
        QCOMPARE(mvtest::dialogs().messageTexts(),
                 refused ? QStringList{"IMPOSSIBLE, il faut changer le nom de l'image !"}
                         : QStringList{});
    }

    void quitRoad()
    {
        WImage *window = freshWindow();
        auto &dialogs = mvtest::dialogs();
        // No working folder yet: nothing to empty.
        dialogs.messageAnswers << platform::MessageAnswer::Cancel;
        window->BtnQuit_Action();
        // The options are written before the question is asked, so they are on disk although the
        // answer was to stay.
        QVERIFY(QFile::exists(FichierPreference::filePath()));
        QCOMPARE(dialogs.messageTexts(),
                 QStringList{"Voulez vous vraiment quitter l'application ?"});
        QVERIFY(g_links.quits.isEmpty());

        // No transfer window has used the working folder in this run: "Oui"
        // quits and leaves what stands there as it is, files or a link,
        // without a word.
        const QString folder = platform::applicationDataFolder() + QStringLiteral("/MirvanePicts");
        const QString earlier = makePicture(QStringLiteral(".local/share/MirvanePicts/earlier.jpg"), 10, 10);
        const QString elsewhere = makePicture(QStringLiteral("elsewhere/photo.jpg"), 10, 10);
        // The folder is tried first as a real one and then as a link to another place. In both
        // cases quitting must leave the pictures alone.
        for (const bool link : {false, true}) {
            if (link) {
                QVERIFY(QDir(folder).removeRecursively());
                QVERIFY(QFile::link(QFileInfo(elsewhere).absolutePath(), folder));
            }
            dialogs.reset();
            g_links.quits.clear();
            window->BtnQuit_Action();
            QCOMPARE(g_links.quits, QList<int>{0});
            QCOMPARE(dialogs.messageTexts(),
                     QStringList{"Voulez vous vraiment quitter l'application ?"});
            // In the second round the link's target is checked. Emptying through the link would
            // have deleted pictures outside the working folder.
            QVERIFY(QFile::exists(link ? elsewhere : earlier));
            QCOMPARE(QFileInfo(folder).isSymLink(), link);
        }
        // Removes the link only, not the folder it points to. The real working folder can then be
        // made in its place for the next part.
        QVERIFY(QFile::remove(folder));
        g_links.quits.clear();

        // After a transfer (a transfer window has taken the folder): "Annuler"
        // leaves the working folder as it is (a batch may still be sending
        // from it); "Oui" empties it, then quits.
        QVERIFY(!WDaFTPRoutines::ensureWorkingFolder().isEmpty());
        makePicture(QStringLiteral(".local/share/MirvanePicts/a.jpg"), 10, 10);
        makePicture(QStringLiteral(".local/share/MirvanePicts/thumbnail/TN-a.jpg"), 10, 10);
        const QString outside = makePicture(QStringLiteral("keep/photo.jpg"), 10, 10);
        // A link inside the folder to a picture outside it. Emptying has to remove the link and
        // leave its target, which the last check of this test confirms.
        QFile::link(outside, folder + QStringLiteral("/link.jpg"));
        // Removed so that finding the file again after the cancelled quit proves that this click
        // wrote it.
        QFile::remove(FichierPreference::filePath());
        dialogs.reset();
        dialogs.messageAnswers << platform::MessageAnswer::Cancel;
        window->BtnQuit_Action();
        QVERIFY(QFile::exists(folder + QStringLiteral("/a.jpg")));
        QVERIFY(QFile::exists(folder + QStringLiteral("/thumbnail/TN-a.jpg")));
        QVERIFY(QFile::exists(FichierPreference::filePath()));
        QVERIFY(g_links.quits.isEmpty());
        QVERIFY(WImage::existing() == window);

        // The emptying runs in the folder remover's thread; the program ends
        // once it is done.
        QSignalSpy removed(&App::instance()->folderRemover(), &platform::FolderRemover::idle);
        window->BtnQuit_Action(); // answered yes
        // The answer was yes, but the program must not end while the folder is still being emptied
        // in the other thread.
        QVERIFY(g_links.quits.isEmpty());
        QVERIFY(removed.wait(30000));
        // The request to quit may follow the remover's signal only after another turn of the event
        // loop, so it is waited for.
        QTRY_COMPARE(g_links.quits, QList<int>{0});
        // The folder itself stays; only its content goes, including the thumbnail folder and
        // hidden files.
        QVERIFY(QDir(folder).exists());
        QVERIFY(QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        QVERIFY(QFile::exists(outside));
    }

    void closing()
    {
        WImage *window = freshWindow();
        // A second visible window. Closing the main window ends the program only when it is the
        // last one open.
        QWidget other;
        other.show();
        window->close();
        QVERIFY(QFile::exists(FichierPreference::filePath()));
        QVERIFY(g_links.quits.isEmpty()); // another window is still open
        // A closed window is no longer offered as the current one, although its object is deleted
        // only by the posted event sent below. A call to instance() in between would make a new
        // window.
        QVERIFY(!WImage::existing());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        other.hide();
        window = WImage::instance(); // a new window, the options read again
        QCOMPARE(list()->ListCount(), 0);
        window->close();
        QCOMPARE(g_links.quits, QList<int>{0});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(mvtest::dialogs().messages.isEmpty()); // closing asks nothing
    }

    void followsWindowSize()
    {
        WImage *window = freshWindow();
        // The places are copied before the resize, since the widgets change under the pointers.
        // Expected: the picture field grows both ways, the transfer button widens and moves down,
        // the list grows in height, and the panel keeps its top.
        const QRect image = ctl("ChImage")->geometry();
        const QRect transfer = ctl("BtnTransfert")->geometry();
        const int transferTop = window->windowTop(ctl("BtnTransfert"));
        const int listHeight = ctl("LBList")->height();
        const int panelTop = top("GrpOptions");
        window->resize(window->width() + 100, window->height() + 50);
        QCOMPARE(window->content()->size(), QSize(WImage::kWidth + 100, WImage::kHeight + 50));
        QCOMPARE(ctl("ChImage")->size(), image.size() + QSize(100, 50));
        QCOMPARE(ctl("BtnTransfert")->width(), transfer.width() + 100);
        QCOMPARE(window->windowTop(ctl("BtnTransfert")), transferTop + 50);
        QCOMPARE(ctl("LBList")->height(), listHeight + 50);
        QCOMPARE(top("GrpOptions"), panelTop);
        QCOMPARE(window->windowTop(ctl("BtnSelect")), 567 + 50);
    }

    // Every control's place and size in window coordinates, by name.
    static QMap<QString, QRect> controlPlaces(WImage *window)
    {
        // Searches all levels below the content, since many controls sit in group boxes. Nameless
        // children and those called "qt_..." are inner parts of Qt's own widgets and are left out.
        QMap<QString, QRect> places;
        for (QWidget *w : window->content()->findChildren<QWidget *>()) {
            const QString name = w->objectName();
            if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
                continue;
            places.insert(name, QRect(window->windowLeft(w), window->windowTop(w), w->width(),
                                      w->height()));
        }
        return places;
    }

    // Writes a place as "left,top widthxheight", for instance "21,347 76x20", so that a failed
    // check shows both places in one line.
    static QString placeText(const QRect &r)
    {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }

    // The tests speak of the content's size, but resize() sets the window's. The difference
    // between the two is taken from the window as it stands and added.
    static void resizeContent(WImage *window, QSize content)
    {
        const QSize frame = window->size() - window->content()->size();
        window->resize(content + frame);
    }

    void resizesGiveBackEachPlace_data()
    {
        // The sizes are applied in order, and the last one is where the result is compared with a
        // window taken there in one step.
        QTest::addColumn<QList<QSize>>("sizes");
        const QSize start(WImage::kWidth, WImage::kHeight);
        const QSize small(WImage::kMinWidth, WImage::kMinHeight);
        QTest::newRow("zoom and back") << QList<QSize>{{1400, 900}, start};
        QTest::newRow("smallest and back") << QList<QSize>{small, start};
        // A size under the minimum is held at the minimum. Growing again must start from the size
        // really reached, not from the one asked for, or the controls would be off by the
        // difference.
        QTest::newRow("below the smallest and back") << QList<QSize>{{300, 200}, start};
        QTest::newRow("one pixel steps") << QList<QSize>{{873, 619}, {874, 620}, {873, 619}, start};
        QList<QSize> cycles;
        // Repeats the same zoom 25 times, so that an error too small to matter once, such as a
        // pixel lost in rounding, adds up and shows.
        for (int i = 0; i < 25; ++i)
            cycles << QSize(1280, 1000) << start;
        QTest::newRow("twenty-five zooms") << cycles;
        QTest::newRow("wider only, then taller only")
            << QList<QSize>{{1000, 618}, {1000, 700}, {872, 700}, start};
        QTest::newRow("ends zoomed") << QList<QSize>{small, {2000, 1500}, {900, 640}, {1400, 900}};
        QTest::newRow("ends at the smallest")
            << QList<QSize>{{1400, 900}, {300, 300}, {800, 800}, small};
    }

    void resizesGiveBackEachPlace()
    {
        QFETCH(QList<QSize>, sizes);
        // The places at the final size, reached in one step from a new window.
        WImage *window = freshWindow();
        const QMap<QString, QRect> atStart = controlPlaces(window);
        // Makes sure the search found the controls. The comparisons below go through what was
        // found, and would pass without checking anything if that were empty.
        QVERIFY(atStart.size() >= 49);
        resizeContent(window, sizes.constLast());
        const QMap<QString, QRect> direct = controlPlaces(window);

        window = freshWindow();
        for (const QSize &size : sizes)
            resizeContent(window, size);
        // The expected size is raised to the minimum in each direction, for the rows that ask for
        // less.
        QCOMPARE(window->content()->size(), sizes.constLast().expandedTo(QSize(WImage::kMinWidth, WImage::kMinHeight)));
        const QMap<QString, QRect> after = controlPlaces(window);
        // A control missing after the resizes gives an empty rectangle and so fails by name, with
        // both places in the message.
        for (auto it = direct.cbegin(); it != direct.cend(); ++it)
            QVERIFY2(after.value(it.key()) == it.value(),
                     qPrintable(it.key() + QStringLiteral(" at ") + placeText(after.value(it.key()))
                                + QStringLiteral(" instead of ") + placeText(it.value())));
        resizeContent(window, QSize(WImage::kWidth, WImage::kHeight));
        // Back at the starting size every place must be the one a new window had. This holds for
        // the rows that end at another size as well.
        QCOMPARE(controlPlaces(window), atStart);
    }
};

// The class with Q_OBJECT stands in this source file and not in a header, so the generated
// meta-object code is included below it, where the class is already known.
MV_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
