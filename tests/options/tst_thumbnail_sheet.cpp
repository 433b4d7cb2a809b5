// The thumbnail options sheet: opening from App, the presets, Valider and
// Annuler, the "Aucun !" rows and the refused prefixes and folders.
#include "TestSupport.h"

#include "app/App.h"
#include "app/FichierPreference.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "options/OptionWindows.h"
#include "options/WReduction.h"

#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

template <typename T>
T *child(QWidget *window, const char *name)
{
    T *found = window->findChild<T *>(QLatin1String(name));
    // Callers use the result unchecked, so a missing or renamed control ends the run here, with
    // its name, and not later on a null pointer.
    if (!found)
        qFatal("no control %s", name);
    return found;
}

// Chooses a row of a combo box as its list does when the user clicks it:
// the row becomes current (an editable field shows the row's text again,
// even for the current row), then the choice is announced.
void chooseInList(QComboBox *combo, int row)
{
    combo->setCurrentIndex(row);
    combo->setEditText(combo->itemText(row));
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user,
    // so it is sent by hand.
    emit combo->activated(row);
}

} // namespace

class TestThumbnailSheet : public QObject {
    Q_OBJECT
    std::unique_ptr<QWidget> mainWindow;
    QComboBox *mainSize = nullptr;
    // Turns null when Qt deletes the sheet, which lets cleanup() tell a deleted sheet from one
    // that still has to be closed.
    QPointer<WReduction> sheet;

    QComboBox *prefix() { return child<QComboBox>(sheet, "ChPrefRed"); }
    QComboBox *size() { return child<QComboBox>(sheet, "ChTailRed"); }
    QComboBox *folder() { return child<QComboBox>(sheet, "ChDossierRed"); }
    void open()
    {
        // A closed sheet may still be waiting for its deferred deletion; delivering that first
        // keeps the old sheet out of the way of instance().
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        sheet = WReduction::instance(nullptr, sizeSetter());
        sheet->show();
    }
    void setApp(const char *prefix, const char *tail, const char *folder, const char *radio)
    {
        App *app = App::instance();
        app->PPRedPrefix = QString::fromUtf8(prefix);
        app->PPRedTail = QString::fromUtf8(tail);
        app->PPRedDossier = QString::fromUtf8(folder);
        app->PPRedBtRadio = QString::fromUtf8(radio);
    }
    // How the main window hands its size field to the sheet's presets.
    WReduction::SizeSetter sizeSetter()
    {
        return [this](const QString &size) { mainSize->setCurrentText(size); };
    }
    QStringList appValues()
    {
        App *app = App::instance();
        return {app->PPRedPrefix, app->PPRedTail, app->PPRedDossier, app->PPRedBtRadio};
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A stand-in for the main window: the sheet's parent, with a size
        // field that the presets set and whose text the preferences store.
        mainWindow = std::make_unique<QWidget>();
        mainSize = new QComboBox(mainWindow.get());
        mainSize->setEditable(true);
        mainWindow->show();
        QVERIFY(platform::ensureDataFolder());
        App::instance()->setMainWindowAccessor([this] { return mainWindow.get(); });
        // App calls this when it saves, so the file gets the text the size field holds at that
        // moment, not the text at registration.
        App::instance()->setMainWindowPreferences([this] {
            return App::PreferenceItems{{QStringLiteral("PPWImgChTail"), mainSize->currentText()}};
        });
    }
    void cleanupTestCase()
    {
        // Both functions reach the window through this object, so App has to let go of them before
        // the window is destroyed.
        App::instance()->setMainWindowAccessor(nullptr);
        App::instance()->setMainWindowPreferences(nullptr);
        mainWindow.reset();
    }
    void init()
    {
        mvtest::dialogs().reset();
        mainSize->setEditText(QStringLiteral("450"));
        setApp("TN-", "128", "thumbnail", "1");
        open();
    }
    void cleanup()
    {
        // The modal test closes the sheet from init() and its own one as well, so there may be
        // nothing left to close.
        if (sheet)
            sheet->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void opensWithTheAppOptions_data()
    {
        QTest::addColumn<QString>("radio");
        QTest::addColumn<QString>("on");
        QTest::newRow("larger side") << "1" << "RadioThumbLargHaut";
        QTest::newRow("height") << "2" << "RadioThumbHauteur";
        QTest::newRow("width") << "3" << "RadioThumbLargeur";
        // A value other than 1 and 2 falls to the width button, the same one as 3.
        QTest::newRow("other value") << "7" << "RadioThumbLargeur";
    }
    void opensWithTheAppOptions()
    {
        QFETCH(QString, radio);
        QFETCH(QString, on);
        // init() has already opened a sheet with other options; it is closed so that open() builds
        // one from the values set below.
        sheet->close();
        setApp("", "333", "Mes mini", "");
        App::instance()->PPRedBtRadio = radio;
        open();
        // open() passes a null parent, so this one comes from the accessor given to App in
        // initTestCase().
        QCOMPARE(sheet->parentWidget(), mainWindow.get());
        QCOMPARE(prefix()->currentText(), QString());
        QCOMPARE(size()->currentText(), QStringLiteral("333"));
        QCOMPARE(folder()->currentText(), QStringLiteral("Mes mini"));
        QVERIFY(child<QRadioButton>(sheet, on.toLatin1().constData())->isChecked());
    }

    void forumPresetThenValider()
    {
        QSignalSpy edited(mainSize, &QComboBox::editTextChanged);
        QPointer<WReduction> first = sheet;
        child<QPushButton>(sheet, "BtnDefForum")->click();
        QCOMPARE(mainSize->currentText(), QStringLiteral("800"));
        QCOMPARE(edited.count(), 1);
        QCOMPARE(prefix()->currentText(), QStringLiteral("Rd-"));
        QCOMPARE(size()->currentText(), QStringLiteral("250"));
        QCOMPARE(folder()->currentText(), QString());
        QCOMPARE(appValues(), QStringList({"TN-", "128", "thumbnail", "1"}));
        child<QPushButton>(sheet, "BtnOK")->click();
        // The closed sheet can still be asked here because its deletion is deferred; the open()
        // further down delivers that deletion, and this pointer turns null.
        QVERIFY(first->isClosedWindow());
        QCOMPARE(appValues(), QStringList({"Rd-", "250", "", "1"}));
        QVERIFY(mvtest::dialogs().messages.isEmpty());
        QByteArray file;
        QVERIFY(platform::readWholeFile(FichierPreference::filePath(), file));
        // Splitting at either character copes with any line ending; a CR LF pair merely adds empty
        // entries, which contains() ignores.
        const QStringList lines = QString::fromUtf8(file).split(QRegularExpression(QStringLiteral("[\r\n]")));
        for (const char *line : {"[-PPRedPrefix-] Rd-", "[-PPRedTail-] 250", "[-PPRedDossier-] ",
                                 "[-PPRedBtRadio-] 1", "[-PPWImgChTail-] 800"})
            QVERIFY2(lines.contains(QString::fromUtf8(line)), line);
        // A new opening shows what was stored.
        open();
        QVERIFY(sheet != first);
        QCOMPARE(prefix()->currentText(), QStringLiteral("Rd-"));
        QCOMPARE(size()->currentText(), QStringLiteral("250"));
    }

    // As the main window's button opens it: a modal sheet of the main window,
    // whose preset sets the size field while it is open.
    void modalSheetFromTheMainWindow()
    {
        sheet->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QPointer<WReduction> shown;
        QString sizeWhileOpen;
        // showThumbnailSheet() returns only once the sheet is closed, so the clicks are queued
        // beforehand and run while it is open.
        QTimer::singleShot(0, this, [&] {
            shown = WReduction::instance();
            QVERIFY(shown->isModal());
            QCOMPARE(shown->parentWidget(), mainWindow.get());
            child<QPushButton>(shown, "BtnDefForum")->click();
            sizeWhileOpen = mainSize->currentText();
            // This click closes the sheet and so lets the call below return.
            child<QPushButton>(shown, "BtnCancel")->click();
        });
        options::showThumbnailSheet(mainWindow.get(), sizeSetter());
        QVERIFY(!shown);
        QCOMPARE(sizeWhileOpen, QStringLiteral("800"));
        QCOMPARE(mainSize->currentText(), QStringLiteral("800"));
        QCOMPARE(appValues(), QStringList({"TN-", "128", "thumbnail", "1"}));
    }

    void piwigoPresetThenAnnuler()
    {
        setApp("Rd-", "80", "", "2");
        sheet->close();
        open();
        child<QPushButton>(sheet, "BtnDefPiwi")->click();
        QCOMPARE(prefix()->currentText(), QStringLiteral("TN-"));
        QCOMPARE(size()->currentText(), QStringLiteral("128"));
        QCOMPARE(folder()->currentText(), QStringLiteral("thumbnail"));
        // The preset leaves the radio choice alone: the 2 loaded from App is still the one shown.
        QVERIFY(child<QRadioButton>(sheet, "RadioThumbHauteur")->isChecked());
        child<QPushButton>(sheet, "BtnCancel")->click();
        QVERIFY(sheet->isClosedWindow());
        QCOMPARE(appValues(), QStringList({"Rd-", "80", "", "2"}));
        // Annuler drops the sheet's fields, but the size that the preset has already given to the
        // main window stays.
        QCOMPARE(mainSize->currentText(), QStringLiteral("1024"));
    }

    void diaporamaPresetAndTypedValues()
    {
        child<QRadioButton>(sheet, "RadioThumbHauteur")->setChecked(true);
        child<QPushButton>(sheet, "BtnDefDiapo")->click();
        QCOMPARE(mainSize->currentText(), QStringLiteral("1024"));
        QCOMPARE(prefix()->currentText(), QString());
        QCOMPARE(folder()->currentText(), QStringLiteral("Mini"));
        size()->setEditText(QStringLiteral("175"));
        sheet->BtnOK_Action();
        QCOMPARE(appValues(), QStringList({"", "175", "Mini", "2"}));
    }

    // Presets and a chosen "Aucun !" row always show their row, even when it
    // is the current row and the user has typed over it.
    void rowsWinOverTypedText()
    {
        child<QPushButton>(sheet, "BtnDefForum")->click();
        // setEditText() changes the text but not the current row. The second click therefore picks
        // rows that are already current, where setting the index alone would leave the typed text
        // standing.
        folder()->setEditText(QStringLiteral("typed"));
        prefix()->setEditText(QStringLiteral("typed"));
        child<QPushButton>(sheet, "BtnDefForum")->click();
        QCOMPARE(folder()->currentText(), QString());
        QCOMPARE(prefix()->currentText(), QStringLiteral("Rd-"));

        folder()->setEditText(QStringLiteral("typed"));
        chooseInList(folder(), 0);
        QCOMPARE(folder()->currentIndex(), 0);
        // The chosen row 0 shows as empty text, and it is this empty text that Valider stores.
        QCOMPARE(folder()->currentText(), QString());
        chooseInList(prefix(), 0);
        QCOMPARE(prefix()->currentText(), QString());
        sheet->BtnOK_Action();
        QCOMPARE(App::instance()->PPRedDossier, QString());
        QCOMPARE(App::instance()->PPRedPrefix, QString());
    }

    void refusedFields_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("folder");
        QTest::newRow("prefix with a slash") << "../x/" << "thumbnail";
        QTest::newRow("prefix with a backslash") << "a\\b" << "thumbnail";
        QTest::newRow("prefix with dots") << "..TN" << "thumbnail";
        QTest::newRow("prefix with a line feed") << "TN\nquit" << "thumbnail";
        // The folder check accepts separators, so its rows use line breaks only. Each row spoils
        // just one field, which is why a single message is expected.
        QTest::newRow("folder with a line feed") << "TN-" << "mini\nquit";
        QTest::newRow("folder with a carriage return") << "TN-" << "mini\rdelete x";
    }
    void refusedFields()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, folder);
        // The fetched strings hide the methods of the same name, so the combo boxes are reached
        // through this->.
        this->prefix()->setEditText(prefix);
        this->folder()->setEditText(folder);
        // An editable field may alter control characters on the way in. There would then be
        // nothing to refuse, so the row is skipped and not failed.
        if (this->folder()->currentText() != folder || this->prefix()->currentText() != prefix)
            QSKIP("the field does not take this text");
        mainSize->setEditText(QStringLiteral("600"));
        sheet->BtnOK_Action();
        QCOMPARE(mvtest::dialogs().messages.size(), 1);
        // A refusal leaves the sheet open and stores none of the four options, not even those that
        // were valid.
        QVERIFY(!sheet->isClosedWindow());
        QCOMPARE(appValues(), QStringList({"TN-", "128", "thumbnail", "1"}));
    }
};

MV_TEST_MAIN(TestThumbnailSheet)
#include "tst_thumbnail_sheet.moc"
