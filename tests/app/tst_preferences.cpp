/*
 * Checks how preferences are parsed, looked up, changed and saved, first on PreferenceStore
 * objects built from plain text, then through App and a real file. In the file tests writePrefFile
 * puts bytes on disk, Event_Open loads them into App's fields, MPrefEcritureDaWeb saves, and
 * readPrefFile fetches the result. The App instance, the static store and the dialog recorder
 * outlive a test, so init resets what one test could pass to the next. App's own fields are not
 * cleared there: a test calls Event_Open before it relies on them.
 */
#include "FileSizeLimit.h"
#include "TestSupport.h"

#include "app/App.h"
#include "app/FichierPreference.h"
#include "platform/Files.h"
#include "platform/Folders.h"

#include <QFile>
#include <QtTest>

namespace {

// A failed QVERIFY returns from this helper only; the calling test is marked as failed but runs
// on.
void writePrefFile(const QByteArray &content)
{
    // QFile::open creates a file but no missing folder, so this comes first.
    QVERIFY(platform::ensureDataFolder());
    QFile f(FichierPreference::filePath());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

QByteArray readPrefFile()
{
    QByteArray content;
    platform::readWholeFile(FichierPreference::filePath(), content);
    return content;
}

// Stands in for the main window: its preference items, as it hands them over.
App::PreferenceItems mainWindowItems()
{
    // The order matters: firstSaveWritesEveryKeyInOrder expects these lines in the file in the
    // same sequence.
    return {{"PPWImgBtCadre", "Oui"},    {"PPWImgBtBord", "Non"},      {"PPWImgBtOmbre", "Oui"},
            {"PPWImgChTailCadre", "20"}, {"PPWImgChCoulCadre", "2"},   {"PPWImgBtSansModif", "Oui"},
            {"PPWImgChTail", "450"},     {"PPWImgBtLargHaut", "Oui"},  {"PPWImgBtLargeur", "Non"},
            {"PPWImgBtHauteur", "Non"}};
}

} // namespace

class TestPreferences : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before every test function and again before every data row.
    void init()
    {
        mvtest::resetHome();
        mvtest::dialogs().reset();
        // Entries left in the shared store would be found by the next test's lookups and end up in
        // its saved file.
        FichierPreference::store().clear();
        // Takes back the function set by firstSaveWritesEveryKeyInOrder, which App would otherwise
        // keep for later tests.
        App::instance()->setMainWindowPreferences(nullptr);
    }

    void linesAreRead_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("values");
        QTest::newRow("plain") << "[-PPRedTail-] 128" << QStringList{"PPRedTail"} << QStringList{"128"};
        // An empty value still makes an entry, so keys and values stay paired by index.
        QTest::newRow("empty value") << "[-PPRedPrefix-] " << QStringList{"PPRedPrefix"} << QStringList{""};
        // The key starts at the third character whatever the first two are: "xx" is skipped just
        // as "[-" is.
        QTest::newRow("first two not examined") << "xxPPRedTail-] 200" << QStringList{"PPRedTail"} << QStringList{"200"};
        // The first separator splits the line; a later one belongs to the value.
        QTest::newRow("separator in value") << "[-A-] b-] c" << QStringList{"A"} << QStringList{"b-] c"};
        QTest::newRow("empty key") << "[--] x" << QStringList{""} << QStringList{"x"};
        // Without "-]" the line adds nothing to either list.
        QTest::newRow("no separator") << "[-A] b" << QStringList{} << QStringList{};
        // The separator sits inside the two skipped characters, so the key comes out empty and the
        // value is still "v".
        QTest::newRow("separator at start") << "-] v" << QStringList{""} << QStringList{"v"};
    }
    void linesAreRead()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, keys);
        QFETCH(QStringList, values);
        PreferenceStore store;
        store.addFileText(line + "\n");
        QCOMPARE(store.PrefClef, keys);
        QCOMPARE(store.PrefValeur, values);
    }

    void lineEndsOfEveryKindAreAccepted()
    {
        PreferenceStore store;
        // A lone CR, a CRLF and a lone LF each end one line, and the last line needs no end at
        // all.
        store.addFileText("[-A-] 1\r[-B-] 2\r\n[-C-] 3\n[-D-] 4");
        QCOMPARE(store.PrefClef, QStringList({"A", "B", "C", "D"}));
        QCOMPARE(store.PrefValeur, QStringList({"1", "2", "3", "4"}));
    }

    void lookupAndUpdateInPlace()
    {
        PreferenceStore store;
        // Keys match in any case: reading "K" gives the first match, 1, while writing "K" sets
        // both "K" and "k" to 3. The entry with the empty key is read but left out of fileText,
        // and a new key goes to the end.
        store.addFileText("[-K-] 1\n[-k-] 2\n[-other-] x\n[--] lost\n");
        QCOMPARE(store.itemRead("K", "d"), QString("1"));
        QCOMPARE(store.itemRead("missing", "d"), QString("d"));
        store.itemWrite("K", "3");
        store.itemWrite("New", "n");
        QCOMPARE(store.fileText(), QString("[-K-] 3\n[-k-] 3\n[-other-] x\n[-New-] n\n"));
    }

    // CR, LF and CRLF each become one marker in the stored value, and a marker is read back as CR.
    // An LF therefore does not come back as LF.
    void lineBreaksAreEscaped()
    {
        PreferenceStore store;
        store.itemWrite("A", "one\rtwo");
        store.itemWrite("B", "one\ntwo\r\nthree");
        QCOMPARE(store.PrefValeur, QStringList({"one<SautDeLigne />two", "one<SautDeLigne />two<SautDeLigne />three"}));
        QCOMPARE(store.itemRead("A", ""), QString("one\rtwo"));
        store.addFileText("[-C-] by<SautDeLigne />hand\n");
        QCOMPARE(store.itemRead("c", ""), QString("by\rhand"));
        QVERIFY(!store.fileText().contains('\r'));
        // Three entries give three line ends, so no value has split its line.
        QCOMPARE(store.fileText().count('\n'), 3);
    }

    void textForms()
    {
        QCOMPARE(FichierPreference::MBool2Text(true), QString("Oui"));
        QCOMPARE(FichierPreference::MBool2Text(false), QString("Non"));
        QCOMPARE(FichierPreference::MInteger2Text(-1), QString("-1"));
    }

    void firstSaveWritesEveryKeyInOrder()
    {
        // An unknown key survives the save and keeps its place; the missing keys are added after
        // it. The whole text is compared, so a PPRefLang line, which this save does not add, would
        // fail the test too.
        writePrefFile("[-Unknown-] kept\n");
        App *app = App::instance();
        app->Event_Open();
        app->setMainWindowPreferences(&mainWindowItems);
        app->MPrefEcritureDaWeb();
        QCOMPARE(QString::fromUtf8(readPrefFile()),
                 QString("[-Unknown-] kept\n"
                         "[-PPRedPrefix-] TN-\n"
                         "[-PPRedTail-] 128\n"
                         "[-PPRedDossier-] thumbnail\n"
                         "[-PPRedBtRadio-] 1\n"
                         "[-PPWImgBtCadre-] Oui\n"
                         "[-PPWImgBtBord-] Non\n"
                         "[-PPWImgBtOmbre-] Oui\n"
                         "[-PPWImgChTailCadre-] 20\n"
                         "[-PPWImgChCoulCadre-] 2\n"
                         "[-PPWImgBtSansModif-] Oui\n"
                         "[-PPWImgChTail-] 450\n"
                         "[-PPWImgBtLargHaut-] Oui\n"
                         "[-PPWImgBtLargeur-] Non\n"
                         "[-PPWImgBtHauteur-] Non\n"));
        QVERIFY(!(QFile::permissions(FichierPreference::filePath()) & QFileDevice::ReadOther));
    }

    void thumbnailDefaults_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("expected"); // prefix, size, folder, mode, language
        // A null array means no file is written at all, which differs from an empty file.
        QTest::newRow("no file") << QByteArray() << QStringList{"TN-", "128", "thumbnail", "1", "French"};
        QTest::newRow("stored") << QByteArray("[-PPRedPrefix-] p\n[-PPRedTail-] 64\n[-PPRedDossier-] t\n[-PPRedBtRadio-] 3\n[-PPRefLang-] English\n")
                                << QStringList{"p", "64", "t", "3", "English"};
        // A key that is present with an empty value is kept as empty; only an absent key takes its
        // default.
        QTest::newRow("empty prefix stays empty") << QByteArray("[-PPRedPrefix-] \n[-PPRedTail-] 64\n[-PPRedDossier-] \n[-PPRedBtRadio-] 2\n")
                                                  << QStringList{"", "64", "", "2", "French"};
        QTest::newRow("missing size takes its own default") << QByteArray("[-PPRedPrefix-] p\n[-PPRedDossier-] t\n[-PPRedBtRadio-] 3\n")
                                                            << QStringList{"p", "128", "t", "3", "French"};
        // NIL as prefix discards the other thumbnail values too: the stored 64 gives way to 128.
        // The language row shows that lower case "nil" also yields the default.
        QTest::newRow("NIL prefix gives all defaults") << QByteArray("[-PPRedPrefix-] NIL\n[-PPRedTail-] 64\n[-PPRefLang-] nil\n")
                                                       << QStringList{"TN-", "128", "thumbnail", "1", "French"};
        // Only the refused prefix falls back to "TN-"; size, folder and mode keep their stored
        // values.
        QTest::newRow("prefix leading out of the folder") << QByteArray("[-PPRedPrefix-] ../../x\n[-PPRedTail-] 64\n[-PPRedDossier-] t\n[-PPRedBtRadio-] 2\n")
                                                          << QStringList{"TN-", "64", "t", "2", "French"};
        QTest::newRow("prefix with a slash") << QByteArray("[-PPRedPrefix-] a/b\n[-PPRedDossier-] t\n")
                                             << QStringList{"TN-", "128", "t", "1", "French"};
        // The marker decodes to a line break, which makes the folder name unacceptable, while the
        // prefix "p" stays.
        QTest::newRow("folder with a line break") << QByteArray("[-PPRedPrefix-] p\n[-PPRedDossier-] a<SautDeLigne />cd /\n")
                                                  << QStringList{"p", "128", "thumbnail", "1", "French"};
        QTest::newRow("keys in any case") << QByteArray("[-ppredprefix-] q\n[-PPREDTAIL-] 32\n[-ppredDossier-] d\n[-ppredbtradio-] 2\n")
                                          << QStringList{"q", "32", "d", "2", "French"};
    }
    void thumbnailDefaults()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, expected);
        // isNull, not isEmpty: it tells the "no file" row from a row with content.
        if (!file.isNull())
            writePrefFile(file);
        App *app = App::instance();
        app->Event_Open();
        // The outer parentheses keep the macro from splitting its argument at the commas of the
        // list.
        QCOMPARE((QStringList{app->PPRedPrefix, app->PPRedTail, app->PPRedDossier, app->PPRedBtRadio, app->PPrefLang}),
                 expected);
    }

    void readOnlyFileIsStillRead()
    {
        writePrefFile("[-PPRedPrefix-] ro\n");
        // Without the write permission, loading must not depend on opening the file for writing.
        QFile::setPermissions(FichierPreference::filePath(), QFileDevice::ReadOwner);
        App::instance()->Event_Open();
        QCOMPARE(App::instance()->PPRedPrefix, QString("ro"));
    }

    // The writer tells its caller that nothing was written; the program
    // stays silent about it.
    void noDataFolderWritesNothingSilently()
    {
        App *app = App::instance();
        app->Event_Open();
        // Drops anything shown while opening, so the final check covers the save alone.
        mvtest::dialogs().reset();
        QString error;
        QCOMPARE(FichierPreference::PrefEcriture(&error), FichierPreference::WriteResult::NoDataFolder);
        app->MPrefEcritureDaWeb();
        QVERIFY(!QFile::exists(FichierPreference::filePath()));
        QVERIFY(mvtest::dialogs().messages.isEmpty());
    }

    void failedWriteIsReported()
    {
        writePrefFile("[-PPRedPrefix-] old\n");
        App *app = App::instance();
        app->Event_Open();
        app->PPRedPrefix = "new";
        // A folder where the file should be makes every write fail.
        QFile::remove(FichierPreference::filePath());
        // mkpath creates the folder under the file's own name and one inside it, so it is not
        // empty either.
        QVERIFY(QDir().mkpath(FichierPreference::filePath() + "/blocker"));
        mvtest::dialogs().reset();
        app->MPrefEcritureDaWeb();
        QCOMPARE(mvtest::dialogs().messages.size(), 1);
        QVERIFY(mvtest::dialogs().messages.first().text.startsWith("Les préférences n'ont pas pu être enregistrées"));
        QVERIFY(QFileInfo(FichierPreference::filePath()).isDir());
    }

    // Quitting on a full disk (a size limit, for root too): the failure is
    // said and the old preference file keeps every byte.
    void fullDiskKeepsTheOldFile()
    {
        writePrefFile("[-PPRedPrefix-] old\n");
        App *app = App::instance();
        app->Event_Open();
        // A first save completes the file, so the bytes compared later are those of a real save.
        app->MPrefEcritureDaWeb();
        const QByteArray old = readPrefFile();
        QVERIFY(old.contains("old"));
        app->PPRedPrefix = "new";
        mvtest::dialogs().reset();
        {
            // The block confines the limit to this one save; the reads and checks after it run
            // without it. If the limit were not active, the save would succeed and the test would
            // show nothing about a full disk.
            const mvtest::FileSizeLimit full{0};
            QVERIFY(full.active());
            app->MPrefEcritureDaWeb();
        }
        QCOMPARE(readPrefFile(), old);
        QCOMPARE(mvtest::dialogs().messages.size(), 1);
        QVERIFY(mvtest::dialogs().messages.first().text.startsWith(
            "Les préférences n'ont pas pu être enregistrées"));
    }

    void corruptFileGivesDefaults()
    {
        // The length is given because the third byte is NUL, where a plain C string would end: 3 +
        // 7 + 2 + 2 + 3 = 17 bytes.
        writePrefFile(QByteArray("\xff\xfe\x00garbage\x01\x02-]\n\n\n", 17));
        App *app = App::instance();
        app->Event_Open();
        QCOMPARE(app->PPRedTail, QString("128"));
        QCOMPARE(app->PPrefLang, QString("French"));
    }
};

// The class is declared in a source file, so its moc output is included after it; Qt Test finds
// the private slots through that meta-object.
MV_TEST_MAIN(TestPreferences)
#include "tst_preferences.moc"
