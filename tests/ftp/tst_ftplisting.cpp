// Reading the client's output: which lines are listing lines, how they are
// cut into columns, and the current path for the path menu.

#include "TestSupport.h"

#include "ftp/FtpListing.h"

#include <QtTest>

// Lets the two types be stored in a QVariant, which is how Qt Test keeps the values of its
// columns. The macro has to stand outside any namespace and before the types are used in a column.
Q_DECLARE_METATYPE(FtpEntryKind)
Q_DECLARE_METATYPE(QList<QStringList>)

namespace {
// Keeps the order of the rows, so a comparison checks the sorting as well as the names.
QStringList names(const QList<FtpListEntry> &rows)
{
    QStringList out;
    for (const auto &r : rows)
        out << r.name;
    return out;
}
} // namespace

// The cases call static functions on fixed texts and need neither a client nor a server; no state
// passes from one case to the next.
class TestFtpListing : public QObject {
    Q_OBJECT
private slots:
    void listedOrNot_data();
    void listedOrNot();
    void rowCells();
    void eachLineCutAtItsOwnFields_data();
    void eachLineCutAtItsOwnFields();
    void lineEndsOfAnyKind();
    void tooFewFields();
    void sortFoldersFirst();
    void kinds_data();
    void kinds();
    void sizes_data();
    void sizes();
    void path_data();
    void path();
    void pathRows_data();
    void pathRows();
};

// A complete, well-aligned line of nine fields that is certain to be listed. The cases put it in
// front of the line they want to test.
static const char *const kFirst =
    "-rw-r--r--   1 owner    group        1234 Dec 21 13:00 first.txt";

// Says for single lines whether they become a row. The fields are alike in most of them, so that
// the type letter, the rights or the name decides.
void TestFtpListing::listedOrNot_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("listed");
    QTest::newRow("file") << "-rw-r--r--   1 owner    group          12 Dec 21 13:00 my photo.jpg" << true;
    QTest::newRow("hidden file") << "-rw-r--r--   1 owner    group          12 Dec 21 13:00 .htaccess" << true;
    // Of the type letters in these rows, "-" and "d" can be listed; links and devices cannot, even
    // when the rest of the line is in order.
    QTest::newRow("symbolic link") << "lrwxrwxrwx   1 owner    group          12 Dec 21 13:00 l -> target" << false;
    QTest::newRow("device") << "crw-rw-rw-   1 owner    group        1, 3 Dec 21 13:00 null" << false;
    QTest::newRow("set-user-id") << "-rwsr-xr-x   1 owner    group          12 Dec 21 13:00 suid" << false;
    QTest::newRow("access-list mark") << "-rw-r--r--+  1 owner    group          12 Dec 21 13:00 acl" << false;
    QTest::newRow("dash at the end") << "-rw-r--r--   1 owner    group          12 Dec 21 13:00 backup-1" << false;
    QTest::newRow("no rights at all") << "----------   1 owner    group          12 Dec 21 13:00 locked" << false;
    QTest::newRow("block total") << "total 24" << false;
    QTest::newRow("echoed command") << "ftp> ls -l" << false;
    QTest::newRow("numbered reply") << "226 Transfer complete." << false;
    // These two stand for the folder itself and its parent, so they are no content of the folder.
    QTest::newRow("dot") << "drwxr-xr-x   2 owner    group        4096 Dec 21 13:00 ." << false;
    QTest::newRow("dot dot") << "drwxr-xr-x   2 owner    group        4096 Dec 21 13:00 .." << false;
}

void TestFtpListing::listedOrNot()
{
    QFETCH(QString, line);
    QFETCH(bool, listed);
    // The first line fixes the columns; the line under test comes second.
    const auto rows = FtpListing::MAfficheListe(QString::fromLatin1(kFirst) + "\n" + line + "\n");
    // kFirst is a row in any case, which makes the count 2 or 1 and not 1 or 0.
    QCOMPARE(rows.size(), listed ? 2 : 1);
}

// Follows one line through all its columns, placed between an echoed command and a server reply,
// which must not become rows.
void TestFtpListing::rowCells()
{
    const auto rows = FtpListing::MAfficheListe(
        "ftp> ls -l\n"
        "-rw-r--r--   1 owner    group     1234567 Dec 21 13:00  my photo.JPG \n"
        "226 Transfer complete.\n");
    QCOMPARE(rows.size(), 1);
    const FtpListEntry &r = rows.first();
    // The name begins after the one blank that ends the date: the blanks
    // around it are its own.
    QCOMPARE(r.name, QStringLiteral(" my photo.JPG "));
    QCOMPARE(r.permissions, QStringLiteral("-rw-r--r--"));
    QCOMPARE(r.date, QStringLiteral("Dec 21 13:00"));
    QCOMPARE(r.size, QStringLiteral("1,234,567"));
    // For this file the key is " b" followed by the name, the name's own blanks included.
    QCOMPARE(r.sortKey, QStringLiteral(" b my photo.JPG "));
    // The blank after "JPG" belongs to the name, so the name does not end in a known suffix and
    // the file counts as a plain document.
    QCOMPARE(r.kind, FtpEntryKind::Document);
    // Blanks at both ends are made visible, since they could not be seen in a list, while the one
    // inside stays. The shown name is therefore not the real one and must not be sent to the
    // server.
    QCOMPARE(FtpListing::shownName(r.name), QStringLiteral("␣my photo.JPG␣"));
    // Each leading blank gets its own mark, and the tab becomes a question mark.
    QCOMPARE(FtpListing::shownName("  a b\t.txt"), QStringLiteral("␣␣a b?.txt"));
}

using Rows = QList<QStringList>; // name, permissions, date, size of each row, in list order

// The expected rows are in list order, folders first, and the texts around the listing must leave
// no trace.
void TestFtpListing::eachLineCutAtItsOwnFields_data()
{
    QTest::addColumn<QString>("listing");
    QTest::addColumn<Rows>("rows");
    // Recorded from vsftpd 3.0.3 (local login, user names shown) and from
    // pyftpdlib 1.5.7 through the ftp client, on the same folder: owners and
    // groups of other widths than the first line's ("photographe", ids that
    // have no name) push the later fields to the right.
    const Rows recorded = {
        {"Album 2026", "drwxr-xr-x", "Dec 26 15:44", "4,096"},
        {"IMG_0001.JPG", "-rw-r--r--", "Dec 26 15:44", "4,678,983"},
        {"index.html", "-rw-r--r--", "Mar 05  2024", "1,234"},
        {"notes de voyage.txt", "-rw-r--r--", "Dec 26 15:44", "52"},
    };
    // For the third file a year stands where the others have a time. It is the same field, and
    // both blanks before the year stay in the date text.
    QTest::newRow("vsftpd") << QString(
        "150 Here comes the directory listing.\r\n"
        "drwxr-xr-x    2 ftp      ftp          4096 Dec 26 15:44 Album 2026\r\n"
        "-rw-r--r--    1 photographe photographe  4678983 Dec 26 15:44 IMG_0001.JPG\r\n"
        "-rw-r--r--    1 ftp      ftp          1234 Mar 05  2024 index.html\r\n"
        "-rw-r--r--    1 123456789 987654321       52 Dec 26 15:44 notes de voyage.txt\r\n"
        "226 Directory send OK.\r\n") << recorded;
    QTest::newRow("pyftpdlib") << QString(
        "150 File status okay. About to open data connection.\r\n"
        "drwxr-xr-x   2 ftp      ftp          4096 Dec 26 15:44 Album 2026\r\n"
        "-rw-r--r--   1 photographe photographe  4678983 Dec 26 15:44 IMG_0001.JPG\r\n"
        "-rw-r--r--   1 ftp      ftp          1234 Mar 05  2024 index.html\r\n"
        "-rw-r--r--   1 123456789 987654321       52 Dec 26 15:44 notes de voyage.txt\r\n"
        "226 Transfer complete.\r\n") << recorded;
    // The aligned first line must not set the columns for those after it: cut at its positions,
    // the squeezed line would lose part of its name. Each date keeps its own blanks, one or two,
    // and the long size needs more than 32 bits.
    QTest::newRow("squeezed and widened lines after an aligned one")
        << QString::fromLatin1(kFirst) + "\n"
               "-rw-r--r-- 1 o g 5 Jan 2 2020 squeezed layout.txt\n"
               "-rw-r--r--   1 owner    group   123456789012 Jan  2  2020 wide.bin\n"
        << Rows{{"first.txt", "-rw-r--r--", "Dec 21 13:00", "1,234"},
                {"squeezed layout.txt", "-rw-r--r--", "Jan 2 2020", "5"},
                {"wide.bin", "-rw-r--r--", "Jan  2  2020", "123,456,789,012"}};
    // The short line has six fields where a full one has nine. It is left out alone, and the line
    // before it is still listed.
    QTest::newRow("a short line among full ones")
        << QString::fromLatin1(kFirst) + "\n-rw-r--r-- 1 owner group 12 short.txt\n"
        << Rows{{"first.txt", "-rw-r--r--", "Dec 21 13:00", "1,234"}};
}

void TestFtpListing::eachLineCutAtItsOwnFields()
{
    QFETCH(QString, listing);
    QFETCH(Rows, rows);
    Rows got;
    // Takes the four cells that are expected in the rows; sort key and kind have cases of their
    // own.
    for (const FtpListEntry &e : FtpListing::MAfficheListe(listing))
        got << QStringList{e.name, e.permissions, e.date, e.size};
    QCOMPARE(got, rows);
}

// The "x" goes directly behind the second name, so a carriage return left at the end of a name
// would make the comparison fail. With "\r" alone, a split at line feeds would see one single
// line.
void TestFtpListing::lineEndsOfAnyKind()
{
    for (const char *eol : {"\n", "\r\n", "\r"}) {
        const QString e = QString::fromLatin1(eol);
        const auto rows = FtpListing::MAfficheListe(QString::fromLatin1(kFirst) + e
                                                    + QString::fromLatin1(kFirst) + "x" + e);
        QCOMPARE(names(rows), QStringList({"first.txt", "first.txtx"}));
    }
}

void TestFtpListing::tooFewFields()
{
    // No eighth field: the lines cannot be cut, nothing is listed.
    QVERIFY(FtpListing::MAfficheListe("-rw-r--r-- 1 owner group 12 file.txt\n").isEmpty());
    QVERIFY(FtpListing::MAfficheListe("no listing at all").isEmpty());
}

// Folders come before files whatever their names. Within each group the case does not matter:
// "alpha" stands before "Beta", while a comparison by character code would put the capital first.
void TestFtpListing::sortFoldersFirst()
{
    const auto rows = FtpListing::MAfficheListe(
        "-rw-r--r--   1 owner    group          12 Dec 21 13:00 alpha.txt\n"
        "drwxr-xr-x   2 owner    group        4096 Dec 21 13:00 zeta\n"
        "-rw-r--r--   1 owner    group          12 Dec 21 13:00 Beta.txt\n"
        "drwxr-xr-x   2 owner    group        4096 Dec 21 13:00 site.html\n");
    QCOMPARE(names(rows), QStringList({"site.html", "zeta", "alpha.txt", "Beta.txt"}));
    // site.html is a folder because its rights start with "d"; the web suffix does not count then.
    QCOMPARE(rows.first().kind, FtpEntryKind::Folder);
}

void TestFtpListing::kinds_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<FtpEntryKind>("kind");
    QTest::newRow("upper-case picture") << "PHOTO.JPG" << FtpEntryKind::ImageFile;
    // The ending counts even without a dot, so a file named just "pdf" is taken as one.
    QTest::newRow("pdf without dot") << "pdf" << FtpEntryKind::PdfFile;
    QTest::newRow("php3") << "index.php3" << FtpEntryKind::WebFile;
    // The name has a web server's meaning but no web suffix, so it is a plain document.
    QTest::newRow("htaccess") << ".htaccess" << FtpEntryKind::Document;
    QTest::newRow("other") << "notes.txt" << FtpEntryKind::Document;
}

void TestFtpListing::kinds()
{
    QFETCH(QString, name);
    QFETCH(FtpEntryKind, kind);
    // The rights are those of an ordinary file, so that the name alone decides the kind.
    QCOMPARE(FtpListing::kindOf(name, QStringLiteral("-rw-r--r--")), kind);
}

void TestFtpListing::sizes_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("seven digits") << "1234567" << "1,234,567";
    QTest::newRow("three digits") << "999" << "999";
    // Larger than 4,294,967,295, the highest value of 32 bits, so the number must be held in a
    // wider type.
    QTest::newRow("beyond 32 bits") << "12345678901" << "12,345,678,901";
    // Text that is no number gives "0" instead of being passed through.
    QTest::newRow("no digits") << "abc" << "0";
    QTest::newRow("zero") << "0" << "0";
}

void TestFtpListing::sizes()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(FtpListing::formatSize(in), out);
}

// The path is expected without its leading slash, so the root is an empty text. The rows also
// settle which line counts when several could.
void TestFtpListing::path_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("path");
    QTest::newRow("current directory reply") << "257 \"/a/b/c\" is the current directory." << "a/b/c";
    QTest::newRow("client report") << "ftp> pwd\nftp> Remote directory: /dir two\n" << "dir two";
    QTest::newRow("root") << "ftp> Remote directory: /\n" << "";
    // Code 257 answers both pwd and mkdir, so the folder in it need not be the current one. The
    // client's own report therefore wins over a 257 that speaks of a created folder.
    QTest::newRow("created folder does not win over the report")
        << "257 \"/new\" directory created.\nftp> Remote directory: /photos\n" << "photos";
    QTest::newRow("a bare 257 reply as the last resort") << "257 \"/x/y\" created.\n" << "x/y";
    // An answer without a path gives the same empty text as the root, so the result alone cannot
    // tell the two apart.
    QTest::newRow("nothing") << "Not connected.\n" << "";
    // The path must begin with a slash to be taken; "C:" does not, and the result is empty.
    QTest::newRow("server without leading slash") << "257 \"C:\" is current directory." << "";
}

void TestFtpListing::path()
{
    QFETCH(QString, text);
    QFETCH(QString, path);
    QCOMPARE(FtpListing::MRegExRechChemin(text), path);
}

// The rows run from the current folder up to the root, so "a/b/c" gives c, b, a and then "/".
void TestFtpListing::pathRows_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("three folders") << "a/b/c" << QStringList{"c", "b", "a", "/"};
    // The empty parts from the double and the trailing slash are left out, so they make no blank
    // rows.
    QTest::newRow("empty components") << "a//b/" << QStringList{"b", "a", "/"};
    // At the root there is nowhere to go up to, so there is no row at all, not even "/".
    QTest::newRow("root") << "" << QStringList{};
}

void TestFtpListing::pathRows()
{
    QFETCH(QString, path);
    QFETCH(QStringList, rows);
    QCOMPARE(FtpListing::pathRows(path), rows);
}

MV_TEST_MAIN(TestFtpListing)
#include "tst_ftplisting.moc"
