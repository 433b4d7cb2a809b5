/*
 * Checks how a tree of folders and sites survives the trip to the account file and back, and what
 * a failed save leaves on disk. The tree becomes a flat list of records, then text with one line
 * per record, and parsing rebuilds it by giving each site to the last folder line above it. The
 * later tests also take in the older folders that hold one file per site, first directly and then
 * through SiteStore. Each test starts from a fresh home folder, so none relies on files left by
 * another.
 */
#include "FileSizeLimit.h"
#include "TestSupport.h"

#include "platform/Files.h"
#include "platform/Folders.h"
#include "sites/AccountFile.h"
#include "sites/OldSiteFiles.h"
#include "sites/SiteStore.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace FichierCompte;

namespace {

// The arguments follow the field order of a record line:
// name;host;user;password;folder;comment;type. The folder argument is the directory on the server,
// not the list folder that holds the site. List folders are built with this helper too.
SiteAccount site(const QString &name, const QString &host = {}, const QString &user = {},
                 const QString &password = {}, const QString &folder = {},
                 const QString &comment = {}, qint32 type = 0)
{
    return {name, host, user, password, folder, comment, type};
}

QByteArray fileContent(const QString &path)
{
    QByteArray bytes;
    platform::readWholeFile(path, bytes);
    return bytes;
}

// A QVERIFY that fails here leaves this helper only, not the test that called it. The parent
// folders are made first because opening a QFile for writing creates none.
void writeText(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The line of a record with its password field taken out.
QString withoutPassword(const QString &line)
{
    // The password is field 4, counted from 0. Splitting on each semicolon works because one
    // inside a field is written as a tag. A text with fewer than five fields comes back unchanged.
    QStringList fields = line.split(QLatin1Char(';'));
    if (fields.size() > 4)
        fields[4] = QStringLiteral("*");
    return fields.join(QLatin1Char(';'));
}

} // namespace

// Test data columns travel through Qt's metatype system, so the list type has to be declared
// before parsing_data() uses it.
Q_DECLARE_METATYPE(QList<AccountFolder>)

class TestAccountFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        mvtest::resetHome();
        mvtest::dialogs().reset();
    }

    void writeThenReadGivesTheSameTree()
    {
        const QList<AccountFolder> tree = {
            {site("Mes Sites"),
             {site("Galerie", "photos.example.org", "moi", " mot de passe ", "", "ma galerie", 0),
              site("Serveur", "ftp.example.org", "ftpuser", QString::fromUtf8("pässwörd"), "/www/img",
                   "", 1)}},
            {site("Vide"), {}},
            {site("Dernier", "", "", "", "", "un dossier commenté"), {site("Seul")}},
        };
        QVERIFY(platform::ensureDataFolder());
        QCOMPARE(write(path(), records(tree)), WriteResult::Written);

        const QByteArray bytes = fileContent(path());
        QVERIFY(!bytes.contains("mot de passe"));
        // A clear password would follow its user name directly, and this one starts with p; a
        // scrambled one starts with its marker instead.
        QVERIFY(!bytes.contains("ftpuser;p"));
        QCOMPARE(bytes.count('\n'), 6);
        QVERIFY(bytes.endsWith('\n'));
        QCOMPARE(QFile::permissions(path()) & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());

        QList<AccountFolder> back;
        QCOMPARE(read(path(), back), ReadStatus::Read);
        QCOMPARE(back, tree);
    }

    // Formatting trims the blanks around each text field but the password, where they may be part
    // of the secret. An empty password takes 88 characters: a marker of 12 and 19 groups of 4.
    void recordLineLayout()
    {
        QByteArray content;
        QVERIFY(format({{true, site("Mes Sites")},
                        {false, site("  Site  ", " hote ", " user ", " pw ", " dir ", " comm ", 1)}},
                       content));
        const QStringList lines = QString::fromUtf8(content).split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(2), QString());
        QCOMPARE(withoutPassword(lines.at(0)), QStringLiteral("True;Mes Sites;;;*;;;0"));
        QCOMPARE(withoutPassword(lines.at(1)), QStringLiteral("False;Site;hote;user;*;dir;comm;1"));
        // The empty password of a folder is scrambled too; a password keeps its blanks.
        QCOMPARE(lines.at(0).split(';').at(4).size(), 88);
        QCOMPARE(PassCodage::MDecodePassword(lines.at(1).split(';').at(4)), QStringLiteral(" pw "));
    }

    // Scrambling gives a new text each time, so two formats of the same records differ as bytes
    // yet parse to equal trees. Comparing files can therefore not tell whether a site changed.
    void writingTwiceChangesOnlyThePasswordFields()
    {
        const QList<AccountRecord> recs = {{true, site("D")}, {false, site("S", "h", "u", "pw")}};
        QByteArray a, b;
        QVERIFY(format(recs, a));
        QVERIFY(format(recs, b));
        QVERIFY(a != b);
        QCOMPARE(withoutPassword(QString::fromUtf8(a).split('\n').at(1)),
                 withoutPassword(QString::fromUtf8(b).split('\n').at(1)));
        QCOMPARE(parse(a), parse(b));
    }

    // A raw semicolon or line break inside a field would split the record on reading, so both are
    // written as tags. A CRLF pair counts as one break and returns as a plain LF, so a comment may
    // come back with other line ends than it had.
    void escapesKeepRecordsWhole()
    {
        const QList<AccountFolder> tree = {
            {site("a;b"), {site("x", "h", "u;v", "p;w", "d", "ligne 1\nligne 2;fin\r\nsuite", 1)}}};
        QByteArray content;
        QVERIFY(format(records(tree), content));
        QCOMPARE(content.count('\n'), 2);
        QVERIFY(content.contains("a<PointVirgule />b"));
        QVERIFY(content.contains("ligne 1<SautDeLigne />ligne 2<PointVirgule />fin<SautDeLigne />suite"));
        const QList<AccountFolder> back = parse(content);
        QCOMPARE(back.size(), 1);
        QCOMPARE(back.at(0).folder.name, QStringLiteral("a;b"));
        QCOMPARE(back.at(0).sites.at(0).Identifiant, QStringLiteral("u;v"));
        QCOMPARE(back.at(0).sites.at(0).Mdp, QStringLiteral("p;w"));
        QCOMPARE(back.at(0).sites.at(0).Commentaire, QStringLiteral("ligne 1\nligne 2;fin\nsuite"));
        QCOMPARE(back.at(0).sites.at(0).TypeSite, 1);
        // A field without them is left exactly as it is.
        QCOMPARE(escapeField(QStringLiteral("<b> & é")), QStringLiteral("<b> & é"));
    }

    // Each row pairs raw file text with the tree it must give. Fields missing at the end of a line
    // become empty, and a missing or unreadable type becomes 0.
    void parsing_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QList<AccountFolder>>("expected");
        QTest::newRow("empty file") << QByteArray() << QList<AccountFolder>{};
        QTest::newRow("short folder line") << QByteArray("True;Dossier\n")
                                           << QList<AccountFolder>{{site("Dossier"), {}}};
        QTest::newRow("sites follow their folder")
            << QByteArray("True;A;;;;;;0\nFalse;s1;h1\nFalse;s2;h2\nTrue;B\nTrue;C\nFalse;s3\n")
            << QList<AccountFolder>{{site("A"), {site("s1", "h1"), site("s2", "h2")}},
                                    {site("B"), {}},
                                    {site("C"), {site("s3")}}};
        QTest::newRow("site before any folder")
            << QByteArray("False;orphan;h\nTrue;A\nFalse;s\n")
            << QList<AccountFolder>{{site("Mes Sites"), {site("orphan", "h")}},
                                    {site("A"), {site("s")}}};
        // The two CRs after A are two line ends with an empty line between them, while the CR LF
        // after s1 is one.
        QTest::newRow("empty lines skipped, CR and CRLF line ends")
            << QByteArray("\nTrue;A\r\rFalse;s1\r\nFalse;s2\n\n")
            << QList<AccountFolder>{{site("A"), {site("s1"), site("s2")}}};
        QTest::newRow("kind ignores case, anything else is a site")
            << QByteArray("TRUE;A\nfalse;s1\nyes;s2\n")
            << QList<AccountFolder>{{site("A"), {site("s1"), site("s2")}}};
        QTest::newRow("types")
            << QByteArray("True;A\nFalse;ftp;;;;;;1\nFalse;empty;;;;;;\nFalse;junk;;;;;;x\n")
            << QList<AccountFolder>{
                   {site("A"), {site("ftp", {}, {}, {}, {}, {}, 1), site("empty"), site("junk")}}};
        QTest::newRow("nothing trimmed on reading")
            << QByteArray("True; A ;;;;;;0\nFalse; s ; h ; u ; p ; d ; c ;1\n")
            << QList<AccountFolder>{{site(" A "), {site(" s ", " h ", " u ", " p ", " d ", " c ", 1)}}};
    }
    void parsing()
    {
        QFETCH(QByteArray, content);
        QFETCH(QList<AccountFolder>, expected);
        QCOMPARE(parse(content), expected);
    }

    void damagedFileLosesNothing()
    {
        // Invalid UTF-8, a password field that is not a whole scrambled text,
        // and a line of blanks: every line still gives its node.
        const QByteArray content("True;D\xff\xfe\nFalse;s;h;u;-EncodDarnu-12G;;;0\n   \n");
        const QList<AccountFolder> back = parse(content);
        QCOMPARE(back.size(), 1);
        // The line of blanks counts as the second site, with an empty name, since only truly empty
        // lines are skipped.
        QCOMPARE(back.at(0).sites.size(), 2);
        QCOMPARE(back.at(0).sites.at(0).name, QStringLiteral("s"));
        QCOMPARE(back.at(0).sites.at(1).name, QString());
    }

    void readingMissingOrUnreadable()
    {
        // The stale entry shows that read() empties the list it is given even when there is no
        // file.
        QList<AccountFolder> folders = {{site("stale"), {}}};
        QCOMPARE(read(path(), folders), ReadStatus::NoFile);
        QVERIFY(folders.isEmpty());
        QVERIFY(QDir().mkpath(path())); // a folder where the file should be
        QCOMPARE(read(path(), folders), ReadStatus::Unreadable);
    }

    // Each refused write must leave the old bytes as they were, so the records have to be checked
    // before the file is replaced.
    void failedWritesKeepTheOldFile()
    {
        QVERIFY(platform::ensureDataFolder());
        writeText(path(), "True;Ancien\n");
        const QByteArray old = fileContent(path());

        // An empty list is not written as an empty file, which would wipe the saved sites.
        QCOMPARE(write(path(), {}), WriteResult::NothingToWrite);
        QCOMPARE(fileContent(path()), old);

        Refused refused;
        // One bad password stops the whole save, the good folder record before it included. The
        // refusal carries the site name and the reason, so the user can be told which site to
        // change.
        const QList<AccountRecord> bad = {{true, site("D")},
                                          {false, site("Pologne", {}, {}, QString::fromUtf8("Łódź"))}};
        QCOMPARE(write(path(), bad, &refused), WriteResult::PasswordRefused);
        QCOMPARE(refused.siteName, QStringLiteral("Pologne"));
        QCOMPARE(refused.why, PassCodage::Refusal::NotMacRoman);
        QCOMPARE(fileContent(path()), old);

        const QList<AccountRecord> tooLong = {{false, site("Long", {}, {}, QString(1000, 'x'))}};
        QCOMPARE(write(path(), tooLong, &refused), WriteResult::PasswordRefused);
        QCOMPARE(refused.why, PassCodage::Refusal::TooLong);
        QCOMPARE(fileContent(path()), old);
    }

    // A full disk (a size limit, for root too): the save fails and every
    // site of the old file is still there, whether nothing fits or the file
    // is cut short.
    void fullDiskKeepsTheOldFile_data()
    {
        QTest::addColumn<int>("limit");
        QTest::newRow("nothing fits") << 0;
        // The first line alone is longer, with 17 characters and then a scrambled password of 88,
        // so 20 bytes stop the write inside the first record.
        QTest::newRow("cut") << 20;
    }
    void fullDiskKeepsTheOldFile()
    {
        QFETCH(int, limit);
        QVERIFY(platform::ensureDataFolder());
        const QList<AccountRecord> before = {{true, site("Mes Sites")},
                                             {false, site("Galerie", "g.example", "moi", "secret")}};
        QCOMPARE(write(path(), before), WriteResult::Written);
        const QByteArray old = fileContent(path());
        const QList<AccountRecord> after = before + QList<AccountRecord>{
            {false, site("Serveur", "s.example", "moi", "autre", "photos", {}, 1)}};
        // Starts as the value a good save would give, so the check below cannot pass unless
        // write() ran and failed.
        WriteResult result = WriteResult::Written;
        {
            const mvtest::FileSizeLimit full{rlim_t(limit)};
            QVERIFY(full.active());
            result = write(path(), after);
        }
        QCOMPARE(result, WriteResult::WriteFailed);
        QCOMPARE(fileContent(path()), old);
    }

    void writingCreatesNoFolder()
    {
        QVERIFY(!QDir(platform::dataFolder()).exists());
        QCOMPARE(write(path(), {{true, site("D")}}), WriteResult::WriteFailed);
        QVERIFY(!QDir(platform::dataFolder()).exists());
    }

    // The two folders use different layouts: user, host, password for a gallery, and user, host,
    // directory, password for a server. Further lines are ignored. The file name gives the site
    // name, and the caller gives the type.
    void oldFilesOfBothTypes()
    {
        const QString cnt = OldSiteFiles::folderPath(OldSiteFiles::kGalleryFolder);
        const QString ftp = OldSiteFiles::folderPath(OldSiteFiles::kFtpFolder);
        const QString scrambled = PassCodage::MEncodePassword(QStringLiteral("secret"));
        writeText(cnt + "/Galerie", "moi\ngalerie.example.org\n" + scrambled.toLatin1() + "\n");
        writeText(cnt + "/.DS_Store", "x");
        writeText(cnt + "/court", "seulement\r");
        writeText(ftp + "/Serveur", "ftpuser\rftp.example.org\r/www\rclair\rextra\r");
        QVERIFY(QDir().mkpath(ftp + "/sous-dossier"));

        const QList<OldSiteFiles::OldSite> gallery = OldSiteFiles::read(cnt, 0);
        // The hidden file is passed over, which leaves two of the three. Their order ignores case:
        // by character code Galerie would come before court.
        QCOMPARE(gallery.size(), 2);
        QCOMPARE(gallery.at(0).account, site("court", "", "seulement"));
        QCOMPARE(gallery.at(1).account, site("Galerie", "galerie.example.org", "moi", "secret"));
        const QList<OldSiteFiles::OldSite> servers = OldSiteFiles::read(ftp, 1);
        QCOMPARE(servers.size(), 1);
        QCOMPARE(servers.at(0).account,
                 site("Serveur", "ftp.example.org", "ftpuser", "clair", "/www", "", 1));
        QVERIFY(OldSiteFiles::read(mvtest::homeFolder() + "/absent", 0).isEmpty());
    }

    // An old file may hold the last copy of a site, so it may go only once the account file is
    // written. The order is load, read the old sites, note each one as imported, then save.
    void oldFilesGoOnlyAfterAGoodSave()
    {
        const QString cnt = OldSiteFiles::folderPath(OldSiteFiles::kGalleryFolder);
        const QString ftp = OldSiteFiles::folderPath(OldSiteFiles::kFtpFolder);
        writeText(cnt + "/Galerie", "moi\nhote\npw\n");
        writeText(cnt + "/.DS_Store", "x");
        writeText(ftp + "/Serveur", "u\nh\n/d\npw\n");

        SiteStore store;
        QList<AccountFolder> folders;
        QCOMPARE(store.load(folders), SiteStore::LoadStatus::NoFile);
        QVERIFY(QDir(platform::dataFolder()).exists());
        QFile::Permissions groupOrOther = QFileDevice::ReadGroup | QFileDevice::ExeGroup
                                          | QFileDevice::ReadOther | QFileDevice::ExeOther;
        QCOMPARE(QFile::permissions(platform::dataFolder()) & groupOrOther, QFileDevice::Permissions());

        for (const auto &old : store.oldSites(OldSiteFiles::kGalleryFolder, 0))
            store.noteImported(old.filePath);
        for (const auto &old : store.oldSites(OldSiteFiles::kFtpFolder, 1))
            store.noteImported(old.filePath);
        QCOMPARE(store.importedFiles().size(), 2);
        // A file that arrives after the import is not ours to remove.
        writeText(ftp + "/Nouveau", "u\nh\n");

        // Nothing written: nothing removed.
        QCOMPARE(store.save({}), WriteResult::NothingToWrite);
        const QList<AccountRecord> refused = {{true, site("D")}, {false, site("S", {}, {}, QString(1000, 'x'))}};
        QCOMPARE(store.save(refused), WriteResult::PasswordRefused);
        QVERIFY(QFile::exists(cnt + "/Galerie"));
        QVERIFY(QFile::exists(ftp + "/Serveur"));

        // A good save removes the noted files and clears the list, so a later save has nothing to
        // remove. The server folder stays because Nouveau, never noted, is still in it.
        QCOMPARE(store.save({{true, site("Mes Sites")}, {false, site("Galerie")}, {false, site("Serveur")}}),
                 WriteResult::Written);
        QVERIFY(!QDir(cnt).exists()); // emptied of its hidden item too, then removed
        QVERIFY(!QFile::exists(ftp + "/Serveur"));
        QVERIFY(QFile::exists(ftp + "/Nouveau"));
        QVERIFY(store.importedFiles().isEmpty());
    }

    void loadWithoutDataFolder()
    {
        // A file where the data folder should be: it cannot be made.
        writeText(platform::dataFolder(), "not a folder");
        SiteStore store;
        QList<AccountFolder> folders;
        QCOMPARE(store.load(folders), SiteStore::LoadStatus::NoDataFolder);
    }
};

MV_TEST_MAIN(TestAccountFile)
#include "tst_accountfile.moc"
