// The session script: the login lines, the translation of each queued
// record into client lines, and the refusal of texts that could change what
// a line does.

#include "TestSupport.h"

#include "ftp/FtpArguments.h"
#include "ftp/ShellFTPClasse.h"

#include <QtTest>

namespace {
const QString Q = QStringLiteral("\"");

// The arguments are in another order than the constructor's, which takes the local file before the
// remote name.
CommandeFTPClasse rec(const QString &kind, const QString &name, const QString &newName = {},
                      const QString &file = {})
{
    return CommandeFTPClasse(kind, file, name, false, newName);
}

// The two lines of an upload: sent under its partial name, then renamed.
QStringList put(const QString &name)
{
    // The final name appears on the server only with the rename, once the upload has ended. For
    // a.jpg the lines are put "a.jpg" "a.jpg.mirvane-part" and rename "a.jpg.mirvane-part"
    // "a.jpg".
    const QString partial = name + QStringLiteral(".mirvane-part");
    return {"put \"" + name + "\" \"" + partial + "\"", "rename \"" + partial + "\" \"" + name + "\""};
}

// The lines between the fixed head and the closing "ls -l", "pwd", "bye".
QStringList body(ShellFTPClasse &shell)
{
    // Building the script empties the shell's queue, so a second call without new records gives an
    // empty body.
    QStringList s = shell.mConstruireScript();
    // indexOf() gives -1 when the line is missing, which makes head 0. The marker text then fails
    // the comparison with a readable message, where mid() would have returned unrelated lines.
    const int head = int(s.indexOf(QStringLiteral("glob off"))) + 1;
    if (head < 1 || s.size() < head + 3)
        return {QStringLiteral("<short script>")};
    // With an empty queue the script has 10 lines and head is 7, so 10 - 7 - 3 leaves none. A
    // session folder would put its cd line first in this part.
    return s.mid(head, s.size() - head - 3);
}
} // namespace

// The tests fill the public fields of a ShellFTPClasse and read the script it builds as a list of
// lines, so they need neither a client nor a server. The two tests that call
// mTraiterCommandesFTP() give it values with which no session may start. The replies are checked
// on prepared client output.
class TestFtpCommands : public QObject {
    Q_OBJECT
private slots:
    void scriptWithEmptyQueue();
    void folderLine_data();
    void folderLine();
    void translation_data();
    void translation();
    void localFolderLines();
    void specialServerTransferTypes();
    void unsafeTextsAreRefused_data();
    void unsafeTextsAreRefused();
    void unsafeConnectionValuesStopTheSession();
    void emptyHostRunsNothing();
    void quotingAsTheClientReadsIt();
    void repliesOfEachLine_data();
    void repliesOfEachLine();
    void traitRepertoire_data();
    void traitRepertoire();
    void parentFolder_data();
    void parentFolder();
};

void TestFtpCommands::scriptWithEmptyQueue()
{
    ShellFTPClasse shell;
    shell.PAdresseFTP = QStringLiteral("ftp.local");
    shell.PUserFTP = QStringLiteral("bob");
    shell.PPasswordFTP = QStringLiteral("pw");
    // Later tests count on these positions: the program's own line is 0, open is 1, user is 2, the
    // four settings are 3 to 6, and the queue's lines start at 7. The last three lines close the
    // session.
    QCOMPARE(shell.mConstruireScript(),
             QStringList({"ftp -a -n -e", "open ftp.local", "user bob pw", "progress on",
                          "verbose on", "epsv off", "glob off", "ls -l", "pwd", "bye"}));
    // An empty password is sent to the server as it stands (the client
    // would ask for it on its terminal); a password with blanks is one
    // quoted argument.
    shell.PPasswordFTP.clear();
    // An empty password replaces the single user line by three lines, which moves what follows.
    // Tests that use fixed positions therefore set a password.
    QCOMPARE(shell.mConstruireScript().mid(1, 4),
             QStringList({"open ftp.local", "quote USER bob", "quote PASS", "binary"}));
    shell.PPasswordFTP = QStringLiteral("a b");
    QCOMPARE(shell.mConstruireScript().at(2), QStringLiteral("user bob \"a b\""));
}

void TestFtpCommands::folderLine_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("line");
    // A lone slash still gives a cd line, unlike an empty folder, which adds no line to the
    // script.
    QTest::newRow("root as slash") << "/" << "cd \"/\"";
    QTest::newRow("plain") << "a/b" << "cd \"/a/b\"";
    QTest::newRow("slashes at both ends") << "/a/b/" << "cd \"/a/b\"";
    QTest::newRow("blank inside") << "my photos" << "cd \"/my photos\"";
}

void TestFtpCommands::folderLine()
{
    QFETCH(QString, folder);
    QFETCH(QString, line);
    ShellFTPClasse shell;
    shell.PAdresseFTP = QStringLiteral("h");
    shell.PPasswordFTP = QStringLiteral("pw");
    shell.PDossierActuelFTP = folder;
    const QStringList s = shell.mConstruireScript();
    // The ten fixed lines and one for the folder. The folder's line comes right after "glob off",
    // at position 7.
    QCOMPARE(s.size(), 11);
    QCOMPARE(s.at(7), line);
}

void TestFtpCommands::translation_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("delete") << "" << "DELETE" << "a b.jpg" << "" << QStringList{"delete \"a b.jpg\""};
    QTest::newRow("rmdir") << "" << "RMDIR" << "old" << "" << QStringList{"rmdir \"old\""};
    QTest::newRow("mkdir any case") << "" << "MKDIR" << "new" << "" << QStringList{"mkdir \"new\""};
    QTest::newRow("rename") << "" << "rename" << "a" << "b c" << QStringList{"rename \"a\" \"b c\""};
    // The mode comes before the name and without quotes. It is the record's newName, and one that
    // is not octal is refused in a later test.
    QTest::newRow("chmod mode unquoted")
        << "" << "chmod" << "a b" << "755" << QStringList{"site chmod 755 \"a b\""};
    QTest::newRow("OuvDossier in folder") << "d" << "OuvDossier" << "A/B" << ""
                                          << QStringList{"cd \"/d/A/B\""};
    // An empty name goes back to the session folder, with its outer slashes trimmed: "/d/" gives
    // "/d".
    QTest::newRow("OuvDossier back") << "/d/" << "OuvDossier" << "" << "" << QStringList{"cd \"/d\""};
    QTest::newRow("OuvDossier at root") << "" << "OuvDossier" << "" << "" << QStringList{"cd \"/\""};
    // Unlike OuvDossier, cd puts slash, folder, slash and name together without trimming. An empty
    // folder thus gives "//x", and an empty name in "d" gives "/d/".
    QTest::newRow("cd at root") << "" << "cd" << "x" << "" << QStringList{"cd \"//x\""};
    QTest::newRow("cd back") << "d" << "cd" << "" << "" << QStringList{"cd \"/d/\""};
    // A kind that is not known still yields a line, so the record leaves a trace in the script.
    QTest::newRow("unknown kind") << "" << "FOO" << "x" << ""
                                  << QStringList{"MESSAGE - Commande inconnue"};
    // A quote inside a name closes the quoted part, follows as \" and opens a new part. The name
    // ends in a quote, so the last part opened is empty, which explains the two quotes at the end.
    QTest::newRow("quote in a name")
        << "" << "DELETE" << "say \"hi\"" << "" << QStringList{"delete \"say \"\\\"\"hi\"\\\"\"\""};
}

void TestFtpCommands::translation()
{
    QFETCH(QString, folder);
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(QString, newName);
    QFETCH(QStringList, lines);
    ShellFTPClasse shell;
    shell.PAdresseFTP = QStringLiteral("h");
    shell.PDossierActuelFTP = folder;
    shell.PPasswordFTP = QStringLiteral("pw");
    shell.PCommandeAPasser << rec(kind, name, newName);
    QStringList s = shell.mConstruireScript();
    // Cuts off the seven head lines, or eight when the folder has its own cd line, and then the
    // three closing lines.
    s = s.mid(folder.isEmpty() ? 7 : 8);
    s.resize(s.size() - 3);
    QCOMPARE(s, lines);
    QVERIFY(shell.PCommandeAPasser.isEmpty());
}

void TestFtpCommands::localFolderLines()
{
    ShellFTPClasse shell;
    shell.PAdresseFTP = QStringLiteral("h");
    const QString desk = QStringLiteral("/home/u/Bureau");
    // The local folder is named only when it changes: a.jpg sets it, b.jpg and c.txt share it, and
    // d.jpg needs a new lcd line. A download gives its whole local path as well.
    shell.PCommandeAPasser << rec("PUT", "a.jpg", {}, desk + "/a.jpg")
                           << rec("Put", "b.jpg", {}, desk + "/b.jpg")
                           << rec("GET", "c.txt", {}, desk + "/c.txt")
                           << rec("put", "d.jpg", {}, "/tmp/w p/d.jpg");
    QCOMPARE(body(shell), QStringList({"lcd \"" + desk + "\""}) + put("a.jpg") + put("b.jpg")
                              + QStringList({"get \"c.txt\" \"" + desk + "/c.txt\"", "lcd \"/tmp/w p\""})
                              + put("d.jpg"));
    // The next session names its local folder again.
    shell.PCommandeAPasser << rec("GET", "c.txt", {}, desk + "/c.txt");
    QCOMPARE(body(shell), QStringList({"lcd \"" + desk + "\"", "get \"c.txt\" \"" + desk + "/c.txt\""}));
}

void TestFtpCommands::specialServerTransferTypes()
{
    ShellFTPClasse shell;
    auto queue = [&] {
        for (const char *n : {"index.HTML", "style.css", "photo.jpg", "css"})
            shell.PCommandeAPasser << rec("PUT", n, {}, QStringLiteral("/w/") + n);
    };
    // The upper-case spelling checks that the host is compared without regard to case.
    shell.PAdresseFTP = ShellFTPClasse::specialServer().toUpper();
    queue();
    // The transfer type is written only when it changes, so style.css needs no lines after
    // index.HTML. The photo switches to binary and the last file switches back. A file called just
    // "css", without a dot, is treated like a style sheet.
    QCOMPARE(body(shell), QStringList({"lcd \"/w\"", "ascii", "site XLATE=WEB"}) + put("index.HTML")
                              + put("style.css") + QStringList({"binary"}) + put("photo.jpg")
                              + QStringList({"ascii", "site XLATE=WEB"}) + put("css"));
    shell.PAdresseFTP = QStringLiteral("other.host");
    queue();
    QCOMPARE(body(shell), QStringList({"lcd \"/w\""}) + put("index.HTML") + put("style.css")
                              + put("photo.jpg") + put("css"));
}

void TestFtpCommands::unsafeTextsAreRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QString>("file");
    // Written as it stands, this name would end the delete line early and make "bye" a command of
    // its own.
    QTest::newRow("line feed in a name") << "DELETE" << "a\nbye" << "" << "";
    QTest::newRow("carriage return in a new name") << "rename" << "a" << "b\rdelete x" << "";
    QTest::newRow("tab in a folder") << "mkdir" << "a\tb" << "" << "";
    QTest::newRow("mode that is not octal") << "chmod" << "a" << "755 x" << "";
    QTest::newRow("download into another folder") << "GET" << "../x" << "" << "/desk/../x";
    QTest::newRow("download named dot dot") << "GET" << ".." << "" << "/desk/..";
    // The client takes a local name that starts with a bar as a command to pipe into, and a single
    // "-" as its own standard input or output, so neither can be used as a file name.
    QTest::newRow("download to a command") << "GET" << "|sh" << "" << "/desk/|sh";
    QTest::newRow("upload from the terminal") << "PUT" << "-" << "" << "/w/-";
    QTest::newRow("control character in the local folder") << "PUT" << "a" << "" << "/w\x01/a";
    // The remote name is plain here; the control character is only in the local file's name, which
    // the put line also carries.
    QTest::newRow("control character in the uploaded file's own name")
        << "PUT" << "a.jpg" << "" << "/w/a\x1b.jpg";
    QTest::newRow("line feed in the download's local name") << "GET" << "a" << "" << "/desk/a\nbye";
}

void TestFtpCommands::unsafeTextsAreRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(QString, newName);
    QFETCH(QString, file);
    ShellFTPClasse shell;
    shell.PAdresseFTP = QStringLiteral("h");
    // The second record is harmless and must still be sent: a refused record drops out alone.
    shell.PCommandeAPasser << rec(kind, name, newName, file) << rec("DELETE", "ok");
    QSignalSpy refused(&shell, &ShellFTPClasse::recordsRefused);
    // The refused transfers must not leave their lcd line behind either.
    QCOMPARE(body(shell), QStringList({"delete \"ok\""}));
    QCOMPARE(shell.refusedTexts().size(), 1);
    // The refusal is text to be shown, so the character that caused it must not be repeated in it.
    QVERIFY(!ftpargs::hasControlCharacter(shell.refusedTexts().first()));
}

void TestFtpCommands::unsafeConnectionValuesStopTheSession()
{
    ShellFTPClasse shell;
    shell.PAdresseFTP = QStringLiteral("h");
    // The part after the line feed would be a line of its own, and the client passes a line
    // starting with "!" to a shell.
    shell.PPasswordFTP = QStringLiteral("pw\n!sh");
    shell.PCommandeAPasser << rec("DELETE", "x");
    QSignalSpy refused(&shell, &ShellFTPClasse::recordsRefused);
    shell.mTraiterCommandesFTP();
    QCOMPARE(refused.size(), 1);
    // The refusal may name the field at fault but must not repeat the password.
    QVERIFY(!refused.first().first().toStringList().join(' ').contains("pw"));
    QVERIFY(!shell.isRunning());
    // A bad connection value drops the whole queue, whereas a bad record drops only itself.
    QVERIFY(shell.PCommandeAPasser.isEmpty());

    shell.PPasswordFTP = QStringLiteral("pw");
    shell.PDossierActuelFTP = QStringLiteral("a\r\nrmdir b");
    // The script is empty as a whole, not merely short of its cd line: without that line the
    // queued commands would run in another folder.
    QVERIFY(shell.mConstruireScript().isEmpty());
}

void TestFtpCommands::emptyHostRunsNothing()
{
    ShellFTPClasse shell;
    shell.PCommandeAPasser << rec("DELETE", "x");
    QSignalSpy completed(&shell, &ShellFTPClasse::Completed);
    shell.mTraiterCommandesFTP();
    // The records are dropped, not kept for a later call with a host. Completed has not been sent
    // when the call returns, so a caller cannot rely on it here.
    QVERIFY(shell.PCommandeAPasser.isEmpty());
    QVERIFY(!shell.isRunning());
    QCOMPARE(completed.size(), 0);
}

void TestFtpCommands::repliesOfEachLine_data()
{
    // The client's answers as the real client prints them, each after the
    // prompt of its line: open, user, the four settings, then the queue
    // (put and rename a, mkdir t, cd t, put and rename b), then ls, pwd, bye.
    const QString head = "ftp> Connected to 127.0.0.1.\n220 pyftpdlib 1.5.7 ready.\n"
                         "ftp> 331 Username ok, send password.\n230 Login successful.\n"
                         "ftp> Progress bar on.\nftp> Verbose mode on.\nftp> EPSV/EPRT on IPv4 off.\n"
                         "ftp> Globbing off.\n";
    // The prompt opens the answer to one script line, and the lines up to the next prompt belong
    // to it. An upload therefore has several numbered replies in a single answer.
    auto put = [](const char *name) {
        return QStringLiteral("ftp> local: %1 remote: %1.mirvane-part\n"
                              "227 Entering passive mode (127,0,0,1,1,2).\n"
                              "125 Data connection already open. Transfer starting.\n"
                              "226 Transfer complete.\n")
            .arg(QLatin1String(name));
    };
    const QString renamed = "ftp> 350 Ready for destination name.\n250 Renaming done.\n";
    const QString tail = "ftp> 227 Entering passive mode.\n226 Transfer complete.\n"
                         "ftp> Remote directory: /\nftp> 221 Goodbye.\n";
    QTest::addColumn<QString>("output");
    QTest::addColumn<QList<bool>>("recordOk");
    QTest::addColumn<QString>("firstRefusal");
    QTest::addColumn<bool>("loggedIn");
    // The mkdir is answered with 550, yet its record counts as done and no refusal is listed: the
    // cd that follows shows that the folder is there.
    QTest::newRow("all sent, folder there already")
        << head + put("a.jpg") + renamed + "ftp> 550 File exists.\nftp> 250 \"/t\" is the current directory.\n"
               + put("b.jpg") + renamed + tail
        << QList<bool>{true, true, true, true} << "" << true;
    // The 421 answers the mkdir, and the six lines after it (cd, put, rename, ls, pwd, bye) get
    // "Not connected." Only the first of these failures is compared, and it carries the real
    // reason.
    QTest::newRow("connection lost after the first upload")
        << head + put("a.jpg") + renamed + "ftp> 421 Timeout.\nftp> Not connected.\nftp> Not connected.\n"
               + "ftp> Not connected.\nftp> Not connected.\nftp> Not connected.\nftp> Not connected.\n"
        << QList<bool>{true, false, false, false} << "mkdir \"t\" : 421 Timeout." << true;
    // The refusal expected is that of the user line, not the 530 which the upload gets later. The
    // output stops after the first upload, and the records without an answer count as failed.
    QTest::newRow("login refused")
        << QString("ftp> Connected to 127.0.0.1.\n220 ready.\n"
                   "ftp> 331 Username ok, send password.\n530 Authentication failed.\nLogin failed.\n"
                   "ftp> Progress bar on.\nftp> Verbose mode on.\nftp> EPSV/EPRT on IPv4 off.\nftp> ")
               + put("a.jpg").replace("227 Entering passive mode (127,0,0,1,1,2).\n125 Data connection "
                                      "already open. Transfer starting.\n226 Transfer complete.\n",
                                      "530 Log in with USER and PASS first.\n")
        << QList<bool>{false, false, false, false} << "user bob : 530 Authentication failed." << false;
    // The rename fails as well, since there is no partial file, but the put's own reply must come
    // first. The records after it are judged by their own answers.
    QTest::newRow("upload refused")
        << head + "ftp> local: a.jpg remote: a.jpg.mirvane-part\n227 Entering passive mode.\n553 Could not create file.\n"
               + "ftp> 550 No such file.\n"
               + "ftp> 257 \"/t\" directory created.\nftp> 250 OK.\n" + put("b.jpg") + renamed + tail
        << QList<bool>{false, true, true, true}
        << "put \"a.jpg\" \"a.jpg.mirvane-part\" : 553 Could not create file." << true;
    // A complete upload is not enough: the record fails when its second line, the rename, is
    // refused.
    QTest::newRow("rename refused")
        << head + put("a.jpg") + "ftp> 550 Is a directory.\n"
               + "ftp> 257 \"/t\" directory created.\nftp> 250 OK.\n" + put("b.jpg") + renamed + tail
        << QList<bool>{false, true, true, true}
        << "rename \"a.jpg.mirvane-part\" \"a.jpg\" : 550 Is a directory." << true;
    // The upload was complete, but the client ended before its rename: the
    // photo is not there under its name.
    QTest::newRow("client ended before the rename")
        << head + put("a.jpg")
        << QList<bool>{false, false, false, false}
        << "rename \"a.jpg.mirvane-part\" \"a.jpg\" : pas de réponse (la session s'est terminée avant)"
        << true;
}

void TestFtpCommands::repliesOfEachLine()
{
    QFETCH(QString, output);
    QFETCH(QList<bool>, recordOk);
    QFETCH(QString, firstRefusal);
    QFETCH(bool, loggedIn);
    ShellFTPClasse shell;
    shell.PAdresseFTP = QStringLiteral("127.0.0.1");
    shell.PUserFTP = QStringLiteral("bob");
    shell.PPasswordFTP = QStringLiteral("pw");
    const QList<CommandeFTPClasse> records = {rec("PUT", "a.jpg", {}, "/w/a.jpg"), rec("mkdir", "t"),
                                              rec("cd", "t"), rec("PUT", "b.jpg", {}, "/w/b.jpg")};
    // The shell gets a copy, because building the script empties its queue and checkReplies()
    // needs the records afterwards.
    shell.PCommandeAPasser = records;
    const QStringList script = shell.mConstruireScript();
    // The put of a.jpg is preceded by its local-folder line.
    QCOMPARE(script.mid(7, 7), QStringList({"lcd \"/w\""}) + put("a.jpg")
                                   + QStringList({"mkdir \"t\"", "cd \"//t\""}) + put("b.jpg"));
    QString out = output;
    // The rows leave out the client's answer to the lcd line. It is put in before the first
    // upload's answer; without it, each later answer would be matched with the script line before
    // its own.
    const qsizetype at = out.indexOf("ftp> local: a.jpg");
    QVERIFY(at > 0);
    out.insert(at, "ftp> Local directory now: /w\n");
    // The owners tie script lines to records. The six lines of the queue come down to four
    // results, and a put and its rename share one.
    const FtpSessionReport r = ShellFTPClasse::checkReplies(out, script, shell.lastOwners(), records);
    QCOMPARE(r.recordOk, recordOk);
    QCOMPARE(r.refusals.isEmpty() ? QString() : r.refusals.first().command + " : " + r.refusals.first().reply,
             firstRefusal);
    QCOMPARE(r.loggedIn, loggedIn);
    // True for the refused login too: the server was reached, and only loggedIn tells the two
    // cases apart.
    QVERIFY(r.connected);
}

void TestFtpCommands::quotingAsTheClientReadsIt()
{
    QCOMPARE(ftpargs::quoted("a b"), QStringLiteral("\"a b\""));
    QCOMPARE(ftpargs::quoted("a\"b"), QStringLiteral("\"a\"\\\"\"b\""));
    // Inside quotes a backslash stays single; only the quote character needs the close, escape and
    // reopen treatment.
    QCOMPARE(ftpargs::quoted("a\\b"), QStringLiteral("\"a\\b\""));
    QCOMPARE(ftpargs::argument("plain"), QStringLiteral("plain"));
    // argument() leaves plain words bare and quotes where the client would read a character in a
    // special way. Outside quotes, a backslash would be taken as an escape.
    QCOMPARE(ftpargs::argument("back\\slash"), QStringLiteral("\"back\\slash\""));
    // U+2028 is a line separator, which Unicode does not class as a control character, so a test
    // for that class alone would let it through.
    QVERIFY(ftpargs::hasControlCharacter(QString(QChar(0x2028))));
    QVERIFY(!ftpargs::hasControlCharacter("é ü ß"));
}

void TestFtpCommands::traitRepertoire_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("both ends") << "/a/b/" << "a/b";
    QTest::newRow("plain") << "a" << "a";
    // The one slash is both the first and the last character, so trimming must cope with a text
    // that is already empty after the first cut.
    QTest::newRow("slash") << "/" << "";
    QTest::newRow("empty") << "" << "";
    // At most one slash goes from each end, so a doubled slash leaves one behind.
    QTest::newRow("one at a time") << "//a" << "/a";
}

void TestFtpCommands::traitRepertoire()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(ShellFTPClasse::MTraitRepertoire(in), out);
}

void TestFtpCommands::parentFolder_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("deep") << "a/b/c" << "a/b";
    // The only slash is the first character, so nothing stands before it and the parent is the
    // root, written as the empty string.
    QTest::newRow("leading slash") << "/c" << "";
    QTest::newRow("one name") << "c" << "";
    // The text is cut at its last slash and not trimmed first. With a slash at the end the result
    // is the same folder, so a caller that wants the real parent must pass a trimmed path.
    QTest::newRow("trailing slash only") << "a/b/" << "a/b";
    QTest::newRow("root") << "" << "";
}

void TestFtpCommands::parentFolder()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(ShellFTPClasse::parentFolder(in), out);
}

MV_TEST_MAIN(TestFtpCommands)
#include "tst_ftpcommands.moc"
