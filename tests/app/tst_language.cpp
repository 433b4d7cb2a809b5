/*
 * Checks the interface language from dictionary file to screen: parsing, loading, translating
 * windows and menus, Qt's own texts, and the choice made in the preferences window. A typical test
 * writes a Base64 dictionary, loads it through App, applies it, and compares widgets or the
 * messages recorded by the test dialogs. The dictionary and the preference store belong to the
 * running process, not to a test, so init() empties both before each test and each data row. Menu
 * definitions are shared as well but are not reset there, so the test that changes them puts them
 * back itself.
 */
#include "TestSupport.h"

#include "app/App.h"
#include "app/FichierPreference.h"
#include "app/MenuImage.h"
#include "app/Wpreference.h"
#include "platform/Folders.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>
#include <QtTest>

namespace {

// Encodes the text to Base64, the form in which dictionary files are stored, so callers pass plain
// "key;text" entries separated by CR. The file is flushed and closed when f goes out of scope, so
// it is complete before the caller loads it. A failed QVERIFY marks the test as failed but returns
// only from this helper.
void writeLanguageFile(const QString &language, const QByteArray &text)
{
    QVERIFY(platform::ensureDataFolder());
    QFile f(platform::dataFolder() + "/MirvaneMac_" + language + ".lng");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text.toBase64());
}

// The object name is what ties a widget to the dictionary: one named "Push" is translated by the
// entry "KPush". The parent owns the widget, so callers never delete it.
template <typename T>
T *add(QWidget *parent, const char *name)
{
    auto *w = new T(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

// Looks up by object name, not by caption, so it still works after a translation. The menu must
// exist, because the first result is dereferenced at once.
QAction *item(QMenuBar *bar, const char *menu, const char *name)
{
    return bar->findChild<QMenu *>(QLatin1String(menu))->findChild<QAction *>(QLatin1String(name));
}

} // namespace

class TestLanguage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        mvtest::resetHome();
        mvtest::dialogs().reset();
        // Dictionary and store live in memory, so resetting the home folder alone would let
        // entries of an earlier test answer a later lookup.
        App::instance()->DicoLang.clear();
        FichierPreference::store().clear();
    }

    void dictionaryLines_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected"); // "<absent>" when the key is missing
        QTest::newRow("plain") << QByteArray("KBtnSortir;Quitter\rKMsgReboot;Restart") << "KMsgReboot" << "Restart";
        // The text ends at the second semicolon, so "more" is dropped.
        QTest::newRow("second semicolon cuts") << QByteArray("KA;text;more") << "KA" << "text";
        // A key without semicolon is present with an empty text, which differs from a missing key:
        // the lookup must not give the default.
        QTest::newRow("no semicolon: empty text") << QByteArray("KGrpLang") << "KGrpLang" << "";
        // The blank is not trimmed, so the stored key is " KA" and a lookup of "KA" finds nothing.
        QTest::newRow("blank belongs to key") << QByteArray(" KA;x") << "KA" << "<absent>";
        // Keys match without regard to case, so "ka" overwrites the entry of "KA" instead of
        // adding a second one.
        QTest::newRow("later line wins") << QByteArray("KA;one\rka;two") << "KA" << "two";
        QTest::newRow("case ignored") << QByteArray("kbtnok;Valider") << "KBtnOK" << "Valider";
        // Lines are cut at CR, which leaves the LF at the start of the next line; it must not
        // become part of the key, or "KB" would not be found.
        QTest::newRow("CR LF file: second key found") << QByteArray("KA;a\r\nKB;b\r\n") << "KB" << "b";
        // Without a CR all of it is one line: the key is "KA", the text runs over the LF to the
        // second semicolon, giving "a\nKB", and "b" is lost.
        QTest::newRow("LF alone is no line end") << QByteArray("KA;a\nKB;b") << "KA" << "a\nKB";
        QTest::newRow("utf-8") << QByteArray("KA;Été") << "KA" << "Été";
    }
    void dictionaryLines()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        LanguageDictionary d;
        d.addFileContent(text.toBase64());
        QCOMPARE(d.value(key, "<absent>"), expected);
    }

    void loadingReportsMissingFile_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("no such language") << "Klingon";
        QTest::newRow("path outside the folder") << "../French";
        QTest::newRow("slash") << "a/b";
    }
    void loadingReportsMissingFile()
    {
        QFETCH(QString, language);
        // A valid French dictionary exists, so the rows fail because of the name asked for and not
        // because the folder is empty. It also shows that no other dictionary is loaded instead:
        // the lookup below gives the default "fr", not "Quit?".
        writeLanguageFile("French", "KMsgQuit;Quit?");
        App *app = App::instance();
        app->LoadDictionnary(language);
        QCOMPARE(mvtest::dialogs().messageTexts(), QStringList{"Erreur Lecture Dictionnaire"});
        QCOMPARE(app->Dico("KMsgQuit", "fr"), QString("fr"));
    }

    void shippedFileStandsInUntilInstalled()
    {
        App *app = App::instance();
        // init() left no dictionary in the data folder, so this load can only succeed from the
        // shipped file, and it must do so without a message.
        app->LoadDictionnary("French");
        QVERIFY(mvtest::dialogs().messages.isEmpty());
        QVERIFY(app->DicoLang.contains("KMsgQuit"));

        LanguageFiles::installShipped(); // no data folder yet: nothing happens
        QVERIFY(!QFile::exists(LanguageFiles::dataFilePath("French")));
        QVERIFY(platform::ensureDataFolder());
        LanguageFiles::installShipped();
        QVERIFY(QFile::exists(LanguageFiles::dataFilePath("French")));

        // A file of the user's own is never replaced.
        writeLanguageFile("French", "KMsgQuit;Mine");
        LanguageFiles::installShipped();
        // The first load left the shipped texts in memory; they are removed so that the answer
        // below comes from the second load alone.
        app->DicoLang.clear();
        app->LoadDictionnary("French");
        QCOMPARE(app->Dico("KMsgQuit", "fr"), QString("Mine"));
    }

    void garbageFileDoesNotCrash()
    {
        QVERIFY(platform::ensureDataFolder());
        QFile f(platform::dataFolder() + "/MirvaneMac_French.lng");
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The length is explicit because the data starts with a NUL, which would otherwise end the
        // string and give an empty file. The 18 bytes are 17 written characters and the literal's
        // closing NUL.
        f.write(QByteArray("\x00\xff!!not base64\r\n\x01", 18));
        // f stays in scope during the load, so it has to be closed here for the bytes to be on
        // disk.
        f.close();
        App::instance()->LoadDictionnary("French");
        QCOMPARE(App::instance()->Dico("KMsgQuit", "fr"), QString("fr"));
    }

    void quitQuestionUsesFrenchDefaults()
    {
        // Answers are used up in order, one for each question: Cancel makes the first call return
        // false, Action makes the second return true.
        mvtest::dialogs().messageAnswers << platform::MessageAnswer::Cancel << platform::MessageAnswer::Action;
        QVERIFY(!App::instance()->MsgQuitAppli());
        QVERIFY(App::instance()->MsgQuitAppli());
        const auto &m = mvtest::dialogs().messages.first();
        QCOMPARE(m.text, QString("Voulez vous vraiment quitter l'application ?"));
        QCOMPARE(m.actionCaption, QString("Oui"));
        QCOMPARE(m.cancelCaption, QString("Annuler"));
        QCOMPARE(m.icon, platform::MessageIcon::Caution);
    }

    // The caption comes from "K" plus the object name and the tool tip from "KHelp" plus the
    // object name. Which property receives the caption depends on the widget: text, title or rows.
    void windowIsTranslatedByControlKind()
    {
        // CR ends a dictionary line, so "KList" holds only "x", and "y" becomes a key of its own.
        // "KEmpty" has no semicolon and therefore an empty text, and "Kpush2" differs in case from
        // the widget name "Push2".
        writeLanguageFile("French",
                          "KLab;L\rKGrp;G\rKPush;P\rKHelpPush;PH\rKField;F\rKHelpField;FH\rKList;x\ry"
                          "\rKCheck;C\rKPop;Un\rKBevel;B\rKRadio;R\rKSlide;S\rKEmpty\rKpush2;P2");
        App *app = App::instance();
        app->LoadDictionnary("French");

        QWidget window;
        add<QLabel>(&window, "Lab")->setText("label");
        add<QGroupBox>(&window, "Grp")->setTitle("group");
        auto *push = add<QPushButton>(&window, "Push");
        push->setText("push");
        push->setToolTip("tip");
        auto *push2 = add<QPushButton>(&window, "Push2");
        push2->setText("kept?");
        // "Push2" has a caption entry but no "KHelpPush2", so the two must be handled separately:
        // new caption, old tool tip.
        push2->setToolTip("kept tip");
        auto *field = add<QLineEdit>(&window, "Field");
        // The content of an edit field is the user's, so the "KField" entry must not replace it;
        // only the tool tip is translated.
        field->setText("content");
        auto *list = add<QListWidget>(&window, "List");
        // The property tells which rows belong to the original window. Only these are exchanged
        // for the translation; "added later" is not among them and stays.
        list->setProperty("initialValue", "a");
        list->addItems({"a", "added later"});
        add<QCheckBox>(&window, "Check")->setText("check");
        auto *pop = add<QComboBox>(&window, "Pop");
        // Two original rows are replaced by the single translated row "Un" and "Three" stays
        // behind it, so 3 - 2 + 1 = 2 rows remain.
        pop->setProperty("initialValue", "One\nTwo");
        pop->addItems({"One", "Two", "Three"});
        pop->setCurrentIndex(2);
        add<QToolButton>(&window, "Bevel")->setText("bevel");
        add<QRadioButton>(&window, "Radio")->setText("radio");
        add<QSlider>(&window, "Slide");
        // An entry with empty text blanks the label, while "Untouched", which has no entry at all,
        // keeps its text.
        add<QLabel>(&window, "Empty")->setText("not empty");
        add<QLabel>(&window, "Untouched")->setText("french");

        app->ChangeLangage(&window);

        QCOMPARE(window.findChild<QLabel *>("Lab")->text(), QString("L"));
        QCOMPARE(window.findChild<QGroupBox *>("Grp")->title(), QString("G"));
        QCOMPARE(push->text(), QString("P"));
        QCOMPARE(push->toolTip(), QString("PH"));
        QCOMPARE(push2->text(), QString("P2"));
        QCOMPARE(push2->toolTip(), QString("kept tip"));
        QCOMPARE(field->text(), QString("content"));
        QCOMPARE(field->toolTip(), QString("FH"));
        QCOMPARE(list->item(0)->text(), QString("x"));
        QCOMPARE(list->count(), 2);
        QCOMPARE(window.findChild<QCheckBox *>("Check")->text(), QString("C"));
        QCOMPARE(pop->count(), 2);
        QCOMPARE(pop->itemText(0), QString("Un"));
        QCOMPARE(pop->itemText(1), QString("Three"));
        QCOMPARE(window.findChild<QToolButton *>("Bevel")->text(), QString("B"));
        QCOMPARE(window.findChild<QRadioButton *>("Radio")->text(), QString("R"));
        QCOMPARE(window.findChild<QLabel *>("Empty")->text(), QString(""));
        QCOMPARE(window.findChild<QLabel *>("Untouched")->text(), QString("french"));
    }

    // An "&" of a translated caption shows as itself and makes no shortcut;
    // a caption without translation keeps its text as it was set.
    void ampersandInCaptionShows()
    {
        writeLanguageFile("French", "KGrp;Cadre & bord\rKPush;A & B\rKCheck;Cadre & bord\rKBevel;&Tri"
                                    "\rKRadio;Haut && bas\rKLab;L & M");
        App *app = App::instance();
        app->LoadDictionnary("French");

        QWidget window;
        auto *group = add<QGroupBox>(&window, "Grp");
        auto *push = add<QPushButton>(&window, "Push");
        auto *check = add<QCheckBox>(&window, "Check");
        auto *bevel = add<QToolButton>(&window, "Bevel");
        auto *radio = add<QRadioButton>(&window, "Radio");
        auto *label = add<QLabel>(&window, "Lab");
        // A label without a buddy shows "&" as it is, so its translation must not be doubled as
        // those of buttons and group boxes are.
        label->setTextFormat(Qt::PlainText);
        auto *kept = add<QPushButton>(&window, "Kept");
        // This caption is already escaped. Doubling it again would put two ampersands on the
        // screen.
        kept->setText("Un && deux");
        app->ChangeLangage(&window);

        QCOMPARE(group->title(), QString("Cadre && bord"));
        QCOMPARE(push->text(), QString("A && B"));
        QCOMPARE(check->text(), QString("Cadre && bord"));
        QCOMPARE(bevel->text(), QString("&&Tri"));
        // Each ampersand of the translation is doubled on its own, so the two in "Haut && bas"
        // become four and show as two.
        QCOMPARE(radio->text(), QString("Haut &&&& bas"));
        QCOMPARE(label->text(), QString("L & M"));
        QCOMPARE(kept->text(), QString("Un && deux"));
        // Qt derives a shortcut from a single "&" in a button's text, so an empty shortcut proves
        // the escaping. The group box is left out because it is no QAbstractButton.
        for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{push, check, bevel, radio})
            QVERIFY2(b->shortcut().isEmpty(), qPrintable(b->objectName()));
        QCOMPARE(App::buttonCaption("Cadre & bord"), QString("Cadre && bord"));
    }

    // Qt adds an application display name that was set to every window title
    // ("Title — Name"); none is set, so a title is the window's own. The
    // display name then follows the application name.
    void noDisplayNameAddedToTitles()
    {
        const QString name = QCoreApplication::applicationName();
        QCOMPARE(name, QString("MirvaneMac"));
        // A name that was set explicitly would hide this change, so seeing "Probe" as display name
        // proves that none was set.
        QCoreApplication::setApplicationName("Probe");
        const QString shown = QGuiApplication::applicationDisplayName();
        // Restored before the comparisons, since a failing QCOMPARE returns at once and would
        // leave "Probe" in place for later tests.
        QCoreApplication::setApplicationName(name);
        QCOMPARE(shown, QString("Probe"));
        QCOMPARE(QGuiApplication::applicationDisplayName(), name);
    }

    // Qt's own texts follow the interface language where Qt has a translation
    // for it, and stay English otherwise.
    void qtTextsInTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("lookIn");
        QTest::addColumn<QString>("cancel");
        QTest::newRow("French") << "French" << "Voir dans :" << "Annuler";
        QTest::newRow("own name, other case") << "deutsch" << "Suchen in:" << "Abbrechen";
        QTest::newRow("English") << "English" << "Look in:" << "Cancel";
        QTest::newRow("no Qt translation") << "Esperanto" << "Look in:" << "Cancel";
        QTest::newRow("no such language") << "Klingon" << "Look in:" << "Cancel";
    }
    void qtTextsInTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, lookIn);
        QFETCH(QString, cancel);
        // Without this check, missing translation files would look like a fault in the language
        // choice.
        QVERIFY2(QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_fr.qm"),
                 "Qt's translations are missing (scripts/install-deps.sh installs them)");
        // The language goes in through the stored preference, so the test covers the whole start:
        // Event_Open() reads it and loads Qt's translation to match.
        FichierPreference::PrefItemEcriture("PPRefLang", language);
        App *app = App::instance();
        app->Event_Open();
        QFileDialog dialog;
        // A native dialog takes its labels from the system, not from Qt's translations.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        QCOMPARE(dialog.labelText(QFileDialog::LookIn), lookIn);
        QCOMPARE(dialog.labelText(QFileDialog::Reject), cancel);
        // A translation applies to the whole application, so English is set again for the tests
        // that follow; the last comparison confirms that the source text is back.
        FichierPreference::PrefItemEcriture("PPRefLang", "English");
        app->LoadQtTranslation("English");
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QString("Look in:"));
    }

    // The character after the first "&" becomes the Ctrl shortcut and that "&" leaves the text:
    // "Fin&X" gives "FinX" and Ctrl+X. With nothing after it the shortcut is removed, and without
    // any "&" the existing Ctrl+Q stays. In "A&&B" the following character is itself "&", hence
    // Ctrl+&.
    void menuAmpersandRule_data()
    {
        QTest::addColumn<QString>("translation");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shortcut");
        QTest::newRow("no ampersand keeps shortcut") << "Sortir" << "Sortir" << "Ctrl+Q";
        QTest::newRow("leading ampersand") << "&Quitter" << "Quitter" << "Ctrl+Q";
        QTest::newRow("other letter") << "Fin&X" << "FinX" << "Ctrl+X";
        QTest::newRow("trailing ampersand drops shortcut") << "Quitter&" << "Quitter" << "";
        QTest::newRow("double ampersand") << "A&&B" << "A&B" << "Ctrl+&";
    }
    void menuAmpersandRule()
    {
        QFETCH(QString, translation);
        QFETCH(QString, text);
        QFETCH(QString, shortcut);
        MenuDef *file = MenuImage::instance().menu("MnFile");
        // Copied by value, because translating changes the shared definition that later menu bars
        // are built from.
        MenuItemDef saved = file->items.last();
        const QString savedTitle = file->title;
        writeLanguageFile("French", ("KMnQuit;" + translation + "\rKMnFile;Fi&chier").toUtf8());
        App *app = App::instance();
        app->LoadDictionnary("French");
        QWidget window;
        QMenuBar *bar = MenuImage::instance().createMenuBar(&window, nullptr);
        // The bar was created before the translation, so the change has to reach actions that
        // already exist.
        app->ChangeMenuItemLang("MnFile");
        QAction *quit = item(bar, "MnFile", "MnQuit");
        // Qt writes a visible ampersand as "&&", so pairs are folded to compare what the user
        // reads.
        QCOMPARE(quit->text().replace("&&", "&"), text);
        QCOMPARE(quit->shortcut().toString(), shortcut);
        // The shortcut rule is for items only: a menu title keeps its ampersand.
        QCOMPARE(bar->findChild<QMenu *>("MnFile")->title().replace("&&", "&"), QString("Fi&chier"));
        // Other tests build their bars from the same definition; menuBarHoldsThreeMenus() expects
        // the title "Fichier".
        file->items.last() = saved;
        file->title = savedTitle;
    }

    void menuBarHoldsThreeMenus()
    {
        QWidget window;
        MenuHandlers handlers;
        int chosen = 0;
        // Registered as "MNNewVersion" while the item is called "MnNewVersion": handlers are
        // matched without regard to case.
        handlers.add("MNNewVersion", [&] { ++chosen; });
        QMenuBar *bar = MenuImage::instance().createMenuBar(&window, &handlers);
        const auto menus = bar->findChildren<QMenu *>();
        QStringList titles;
        QList<int> sizes;
        for (QMenu *m : menus) {
            titles << m->title();
            // Separators are actions too and count towards the sizes.
            sizes << int(m->actions().size());
        }
        QCOMPARE(titles, QStringList({"Fichier", "Edition", "Aide"}));
        QCOMPARE(sizes, QList<int>({10, 5, 1}));
        QCOMPARE(item(bar, "MnFile", "MnAjoute")->shortcut().toString(), QString("Ctrl+O"));
        QVERIFY(item(bar, "MnFile", "UntitledSeparator1")->isSeparator());
        item(bar, "MnFile", "MnNewVersion")->trigger();
        item(bar, "MnEdit", "MnCut")->trigger(); // no handler: nothing happens
        QCOMPARE(chosen, 1);
    }

    void languageWindowListsAndChooses_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("selected");
        // Prefix and extension of a file name are matched in any case, and "french" selects the
        // row "French".
        QTest::newRow("current preselected") << QStringList{"MirvaneMac_English.lng", "MIRVANEMAC_French.LNG"} << "french"
                                             << QStringList{"English", "French"} << 1;
        QTest::newRow("current not listed") << QStringList{"MirvaneMac_English.lng", "mirvanemac_Deutsch.lng"} << "French"
                                            << QStringList{"English", "Deutsch"} << 0;
        // Only "MirvaneMac_.lng" fits prefix and extension; its language name is empty, which
        // gives one row with empty text.
        QTest::newRow("others passed over") << QStringList{"MirvaneMac_.lng", "MirvaneMac_X.lngx", "Other_X.lng", "MIrvaneMac.Pref", "FichierCompte"}
                                            << "French" << QStringList{""} << 0;
        QTest::newRow("none") << QStringList{} << "French" << QStringList{} << -1;
    }
    void languageWindowListsAndChooses()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, current);
        QFETCH(QStringList, rows);
        QFETCH(int, selected);
        QVERIFY(platform::ensureDataFolder());
        // The files stay empty: the list is made from their names and their content is not needed.
        for (const QString &f : files) {
            QFile file(platform::dataFolder() + "/" + f);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        App *app = App::instance();
        // Has to be set before the window is created, because the preselected row depends on it.
        app->PPrefLang = current;
        Wpreference *w = Wpreference::instance();
        auto *pop = w->findChild<QComboBox *>("PopLang");
        QStringList shown;
        for (int i = 0; i < pop->count(); ++i)
            shown << pop->itemText(i);
        // Both lists are sorted so that the comparison does not depend on the order in which the
        // folder is read. The selection is therefore checked by its text, not by its index.
        shown.sort();
        QStringList sortedRows = rows;
        sortedRows.sort();
        QCOMPARE(shown, sortedRows);
        if (selected >= 0)
            QCOMPARE(pop->currentText(), rows.at(selected));
        else
            QCOMPARE(pop->currentIndex(), -1);

        // Leaving at once never switches the language when it is listed.
        const bool listed = rows.contains(current, Qt::CaseInsensitive);
        QPointer<Wpreference> guard(w);
        w->findChild<QPushButton *>("BtnSortir")->click();
        // QPointer turns null once the window is deleted; the macro keeps the event loop running
        // until then, so a deferred deletion is seen as well.
        QTRY_VERIFY(guard.isNull());
        // Nothing may be stored when the current language is listed or the list is empty; "none"
        // is the default given back for a key never written. Otherwise leaving takes over the
        // preselected row: with "French" current and only English and Deutsch listed, "English" is
        // stored and a restart is asked for.
        if (listed || rows.isEmpty()) {
            QCOMPARE(app->PPrefLang, current);
            QVERIFY(mvtest::dialogs().messages.isEmpty());
            QCOMPARE(FichierPreference::PrefItemLecture("PPRefLang", "none"), QString("none"));
        } else {
            QCOMPARE(app->PPrefLang, rows.at(selected));
            QCOMPARE(FichierPreference::PrefItemLecture("PPRefLang", "none"), rows.at(selected));
            QCOMPARE(mvtest::dialogs().messageTexts(), QStringList{"Vous devez Redémarrer le logiciel"});
        }
    }
};

// A class with Q_OBJECT in a source file needs moc's output included after it, hence the include
// below.
MV_TEST_MAIN(TestLanguage)
#include "tst_language.moc"
