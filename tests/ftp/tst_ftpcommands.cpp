// The session script: the login lines, the translation of each queued
// record into client lines, and the refusal of texts that could change what
// a line does; then the conversation, which chooses each next line from the
// answer to the one before.

#include "TestSupport.h"

#include "ftp/FtpArguments.h"
#include "ftp/FtpConversation.h"
#include "ftp/ShellFTPClasse.h"
#include "platform/Text.h"

#include <QtTest>

namespace {
const QString Q = QStringLiteral("\"");

// Takes the remote name before the local file, while the constructor wants the file first. The
// third text is the new name for a rename and the mode for a chmod.
CommandeFTPClasse rec(const QString &kind, const QString &name, const QString &newName = {},
                      const QString &file = {})
{
    return CommandeFTPClasse(kind, file, name, false, newName);
}

// The line of an upload: sent under its partial name (its rename follows
// only once the server has said that the upload is complete).
QStringList put(const QString &name)
{
    // For a.jpg this gives put "a.jpg" "a.jpg.mirvane-part": the local name first, looked up in
    // the folder set by the last lcd, then the remote one. The result is a list so that it can be
    // joined to others with +. The quotes are simply put around the name, so it suits names
    // without a quote in them.
    return {"put \"" + name + "\" \"" + name + ".mirvane-part\""};
}

// The listing before the first upload into a folder, which finds the
// partial files left there.
const QString kClean = QStringLiteral("ls -l");

// The lines between the fixed head and the closing "ls -l", "pwd", "bye".
QStringList body(ShellFTPClasse &shell)
{
    // Building the script also takes the records out of the queue, so a second call sees just what
    // was queued in between.
    QStringList s = shell.mConstruireScript();
    // A missing "glob off" gives -1 and so a head of 0, which the check below catches. The same
    // check keeps the length given to mid from turning negative, which would mean "up to the end".
    // The text returned then matches no expected list, so the test fails.
    const int head = int(s.indexOf(QStringLiteral("glob off"))) + 1;
    if (head < 1 || s.size() < head + 3)
        return {QStringLiteral("<short script>")};
    // With an empty queue the script has 11 lines and "glob off" is at index 7: head is 8, and 11
    // - 8 - 3 leaves 0 lines.
    return s.mid(head, s.size() - head - 3);
}
} // namespace

// The cases need no running client: scripts are compared as lists of lines, and the conversation
// is fed with answers written here. Slots ending in _data supply the rows for their namesakes.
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
    void ownReasonsTranslated_data();
    void ownReasonsTranslated();
    void traitRepertoire_data();
    void traitRepertoire();
    void parentFolder_data();
    void parentFolder();
};

// Fixes the whole frame of a session: the head up to "glob off" and the three closing lines. Other
// cases find their lines by counting from this frame, so a change here moves their positions too.
void TestFtpCommands::scriptWithEmptyQueue()
{
    ShellFTPClasse shell;
    shell.PAdresseFTP = QStringLiteral("ftp.local");
    shell.PUserFTP = QStringLiteral("bob");
    shell.PPasswordFTP = QStringLiteral("pw");
    QCOMPARE(shell.mConstruireScript(),
             QStringList({"ftp -a -n -e", "open ftp.local", "user bob pw", "progress on",
                          "verbose on", "epsv off", "xferbuf 4m", "glob off", "ls -l", "pwd",
                          "bye"}));
    // An empty password is sent to the server as it stands (the client
    // would ask for it on its terminal); a password with blanks is one
    // quoted argument.
    shell.PPasswordFTP.clear();
    // With an empty password the single "user" line gives way to other lines. Cases that count
    // positions in the script therefore set a password.
    QCOMPARE(shell.mConstruireScript().mid(1, 4),
             QStringList({"open ftp.local", "quote USER bob", "quote PASS", "binary"}));
    shell.PPasswordFTP = QStringLiteral("a b");
    QCOMPARE(shell.mConstruireScript().at(2), QStringLiteral("user bob \"a b\""));
}

void TestFtpCommands::folderLine_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("line");
    QTest::newRow("root as slash") << "/" << "cd \"/\"";
    QTest::newRow("plain") << "a/b" << "cd \"/a/b\"";
    // One slash is cut at each end and one put in front, so "a/b" and "/a/b/" lead to the same
    // line.
    QTest::newRow("slashes at both ends") << "/a/b/" << "cd \"/a/b\"";
    QTest::newRow("blank inside") << "my photos" << "cd \"/my photos\"";
}

// One line more than the 11 of an empty queue: the cd stands at index 8, right after "glob off",
// and so comes before anything the queue asks for.
void TestFtpCommands::folderLine()
{
    QFETCH(QString, folder);
    QFETCH(QString, line);
    ShellFTPClasse shell;
    shell.PAdresseFTP = QStringLiteral("h");
    shell.PPasswordFTP = QStringLiteral("pw");
    shell.PDossierActuelFTP = folder;
    const QStringList s = shell.mConstruireScript();
    QCOMPARE(s.size(), 12);
    QCOMPARE(s.at(8), line);
}

// Each row is one record and the lines it must become. The folder is the current remote folder at
// the start of the session; newName holds the new name of a rename or the mode of a chmod.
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
    // The mode goes before the name and without quotes, which is why a mode that is not octal has
    // to be refused elsewhere.
    QTest::newRow("chmod mode unquoted")
        << "" << "chmod" << "a b" << "755" << QStringList{"site chmod 755 \"a b\""};
    // OuvDossier joins the current folder and the name with single slashes, and an empty name
    // means the current folder itself.
    QTest::newRow("OuvDossier in folder") << "d" << "OuvDossier" << "A/B" << ""
                                          << QStringList{"cd \"/d/A/B\""};
    QTest::newRow("OuvDossier back") << "/d/" << "OuvDossier" << "" << "" << QStringList{"cd \"/d\""};
    QTest::newRow("OuvDossier at root") << "" << "OuvDossier" << "" << "" << QStringList{"cd \"/\""};
    // The kind "cd" joins differently from OuvDossier: slash, folder, slash, name, with nothing
    // tidied. Root and "x" give "//x", folder "d" and an empty name give "/d/". The conversation
    // cases below expect "//t" for the same reason.
    QTest::newRow("cd at root") << "" << "cd" << "x" << "" << QStringList{"cd \"//x\""};
    QTest::newRow("cd back") << "d" << "cd" << "" << "" << QStringList{"cd \"/d/\""};
    // A record of unknown kind is not dropped silently but leaves a message line in the script.
    QTest::newRow("unknown kind") << "" << "FOO" << "x" << ""
                                  << QStringList{"MESSAGE - Commande inconnue"};
    // A quote in the name closes the quoted part, is written as \" outside it, and a new quoted
    // part is opened. As the name ends with a quote, the last part is empty, which gives the "" at
    // the end.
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
    // Skips the head, and one line more if a folder is set, because its cd line follows "glob
    // off".
    s = s.mid(s.indexOf(QStringLiteral("glob off")) + (folder.isEmpty() ? 1 : 2));
    s.resize(s.size() - 3);
    QCOMPARE(s, lines);
    // The queue is empty once the script is built, so the next session cannot send the same
    // records again.
    QVERIFY(shell.PCommandeAPasser.isEmpty());
}

// An lcd line is written when the local folder changes, not for each transfer: a.jpg, b.jpg and
// c.txt share one, and d.jpg needs another. The mixed spellings of "put" show that the case of the
// kind does not matter.
void TestFtpCommands::localFolderLines()
{
    ShellFTPClasse shell;
    shell.PAdresseFTP = QStringLiteral("h");
    const QString desk = QStringLiteral("/home/u/Bureau");
    shell.PCommandeAPasser << rec("PUT", "a.jpg", {}, desk + "/a.jpg")
                           << rec("Put", "b.jpg", {}, desk + "/b.jpg")
                           << rec("GET", "c.txt", {}, desk + "/c.txt")
                           << rec("put", "d.jpg", {}, "/tmp/w p/d.jpg");
    // A download goes into a partial file beside the chosen one.
    const QString getC = "get \"c.txt\" \"" + desk + "/c.txt.mirvane-part\"";
    // The listing stands once, before the first upload, although three uploads follow, since the
    // remote folder stays the same. The get line gives the full local path, while the put lines
    // give bare names and depend on the lcd before them.
    QCOMPARE(body(shell), QStringList({kClean, "lcd \"" + desk + "\""}) + put("a.jpg") + put("b.jpg")
                              + QStringList({getC, "lcd \"/tmp/w p\""}) + put("d.jpg"));
    // The next session names its local folder again.
    shell.PCommandeAPasser << rec("GET", "c.txt", {}, desk + "/c.txt");
    // Each session starts a new client, which knows nothing of the last lcd, so the folder must be
    // named even though it is the same. With no upload in the queue there is no listing either.
    QCOMPARE(body(shell), QStringList({"lcd \"" + desk + "\"", getC}));
}

// On the special server, web files are sent as text after a site line and other files as binary.
// The lines that switch the type are written just where it changes.
void TestFtpCommands::specialServerTransferTypes()
{
    ShellFTPClasse shell;
    auto queue = [&] {
        // The suffix counts in any case, as index.HTML shows, and the name "css" counts as a web
        // file without having a dot.
        for (const char *n : {"index.HTML", "style.css", "photo.jpg", "css"})
            shell.PCommandeAPasser << rec("PUT", n, {}, QStringLiteral("/w/") + n);
    };
    // In upper case, to show that the case of the host name does not matter.
    shell.PAdresseFTP = ShellFTPClasse::specialServer().toUpper();
    queue();
    // index.HTML and style.css share one switch to text. photo.jpg needs "binary" first, since a
    // picture sent as text could have its bytes changed, and "css" after it needs the switch back.
    QCOMPARE(body(shell), QStringList({kClean, "lcd \"/w\"", "ascii", "site XLATE=WEB"}) + put("index.HTML")
                              + put("style.css") + QStringList({"binary"}) + put("photo.jpg")
                              + QStringList({"ascii", "site XLATE=WEB"}) + put("css"));
    shell.PAdresseFTP = QStringLiteral("other.host");
    queue();
    QCOMPARE(body(shell), QStringList({kClean, "lcd \"/w\""}) + put("index.HTML") + put("style.css")
                              + put("photo.jpg") + put("css"));
}

// Each row has one thing wrong with it, in the remote name, the new name or the local path.
void TestFtpCommands::unsafeTextsAreRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QString>("file");
    // The client reads one command per line, so the name would end at the line feed and "bye"
    // would be run as a command of its own.
    QTest::newRow("line feed in a name") << "DELETE" << "a\nbye" << "" << "";
    QTest::newRow("carriage return in a new name") << "rename" << "a" << "b\rdelete x" << "";
    QTest::newRow("tab in a folder") << "mkdir" << "a\tb" << "" << "";
    // The mode is written without quotes, so "755 x" would give the command one argument too many.
    QTest::newRow("mode that is not octal") << "chmod" << "a" << "755 x" << "";
    // The name comes from the server's listing or the queue, and with ".." in it the download
    // would leave the folder it was meant for.
    QTest::newRow("download into another folder") << "GET" << "../x" << "" << "/desk/../x";
    QTest::newRow("download named dot dot") << "GET" << ".." << "" << "/desk/..";
    // The ftp client takes a local name that starts with "|" as a command to pipe the data into,
    // and a lone "-" as its standard input or output; quotes do not change that.
    QTest::newRow("download to a command") << "GET" << "|sh" << "" << "/desk/|sh";
    QTest::newRow("upload from the terminal") << "PUT" << "-" << "" << "/w/-";
    QTest::newRow("control character in the local folder") << "PUT" << "a" << "" << "/w\x01/a";
    // The name sent to the server is harmless in this row: the local path is checked apart from
    // the remote name.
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
    // The second record is a good one: it must still be translated, which shows that a refusal
    // drops one record and not the session.
    shell.PCommandeAPasser << rec(kind, name, newName, file) << rec("DELETE", "ok");
    QSignalSpy refused(&shell, &ShellFTPClasse::recordsRefused);
    // The refused transfers leave no lcd or listing line behind either.
    QCOMPARE(body(shell), QStringList({"delete \"ok\""}));
    QCOMPARE(shell.refusedTexts().size(), 1);
    // The text kept about the refusal is free of control characters, even when the refused record
    // contained them.
    QVERIFY(!platform::hasControlCharacter(shell.refusedTexts().first()));
}

// A bad record can be left out, but the whole session rests on the login and the starting folder.
// One bad value there stops everything: no client is started, the queue is emptied and one signal
// tells of it.
void TestFtpCommands::unsafeConnectionValuesStopTheSession()
{
    ShellFTPClasse shell;
    shell.PAdresseFTP = QStringLiteral("h");
    shell.PPasswordFTP = QStringLiteral("pw\n!sh");
    shell.PCommandeAPasser << rec("DELETE", "x");
    // A spy records signals from its construction on, so it has to stand before the call.
    QSignalSpy refused(&shell, &ShellFTPClasse::recordsRefused);
    shell.mTraiterCommandesFTP();
    QCOMPARE(refused.size(), 1);
    // The message must not repeat the password, even though the password is what was refused.
    QVERIFY(!refused.first().first().toStringList().join(' ').contains("pw"));
    QVERIFY(!shell.isRunning());
    QVERIFY(shell.PCommandeAPasser.isEmpty());

    // The password is good again, so it is the line break in the folder alone that empties the
    // script.
    shell.PPasswordFTP = QStringLiteral("pw");
    shell.PDossierActuelFTP = QStringLiteral("a\r\nrmdir b");
    QVERIFY(shell.mConstruireScript().isEmpty());
}

// Without a host the queue is dropped and no session starts, so there is no Completed signal to
// wait for.
void TestFtpCommands::emptyHostRunsNothing()
{
    ShellFTPClasse shell;
    shell.PCommandeAPasser << rec("DELETE", "x");
    QSignalSpy completed(&shell, &ShellFTPClasse::Completed);
    shell.mTraiterCommandesFTP();
    QVERIFY(shell.PCommandeAPasser.isEmpty());
    QVERIFY(!shell.isRunning());
    QCOMPARE(completed.size(), 0);
}

namespace {
// The answers of a healthy server as the real client prints them (each
// without the prompt that follows it), by the start of the line.
QString usualAnswer(const QString &line)
{
    // The first entry whose text starts the line wins. The texts end in a blank where a command
    // has arguments.
    static const QList<QPair<QString, QString>> answers = {
        {"open ", "Connected to 127.0.0.1.\n220 pyftpdlib 1.5.7 ready.\n"},
        {"user ", "331 Username ok, send password.\n230 Login successful.\n"},
        {"lcd ", "Local directory now: /w\n"},
        {"ls -l", "227 Entering passive mode (127,0,0,1,1,2).\n125 Data connection already open. "
                  "Transfer starting.\n226 Transfer complete.\n"},
        {"put ", "local: x remote: x.mirvane-part\n227 Entering passive mode (127,0,0,1,1,2).\n"
                 "125 Data connection already open. Transfer starting.\n"
                 "100% |*****|     5       1.00 KiB/s    00:00 ETA\n226 Transfer complete.\n"
                 "5 bytes sent in 00:00 (1.00 KiB/s)\n"},
        {"rename ", "350 Ready for destination name.\n250 Renaming ok.\n"},
        {"delete ", "250 File removed.\n"},
        {"mkdir ", "257 \"/t\" directory created.\n"},
        {"cd ", "250 \"/t\" is the current directory.\n"},
        {"pwd", "Remote directory: /\n"},
        {"bye", "221 Goodbye.\n"},
    };
    for (const auto &a : answers) {
        if (line.startsWith(a.first))
            return a.second;
    }
    // Lines without an entry, such as "verbose on", are settled in the client itself, so their
    // answer has no reply code.
    return QStringLiteral("Globbing off.\n");
}

// The three lines an upload can lead to: it is sent under the partial name, then either renamed to
// its real name or, if something failed, deleted.
const QString kPutA = "put \"a.jpg\" \"a.jpg.mirvane-part\"";
const QString kRenameA = "rename \"a.jpg.mirvane-part\" \"a.jpg\"";
const QString kDeleteA = "delete \"a.jpg.mirvane-part\"";
const QString kPutB = "put \"b.jpg\" \"b.jpg.mirvane-part\"";
const QString kRenameB = "rename \"b.jpg.mirvane-part\" \"b.jpg\"";
} // namespace

using Answers = QList<QPair<QString, QString>>;

// The written lines are compared as a whole, so a row also proves which lines were held back after
// a bad answer.
void TestFtpCommands::repliesOfEachLine_data()
{
    // The queue: put a, mkdir t, cd t, put b. Each row gives the answers
    // that differ from a healthy server's, each used by the first line that
    // starts with its text; an answer that starts with "END:" is the last
    // output of the client, which then ends without a prompt.
    QTest::addColumn<Answers>("answers");
    QTest::addColumn<QStringList>("written"); // after "glob off"
    // One flag for each queued record, in queue order, not for each line: the first flag covers
    // the lcd, the put and the rename of a.jpg together.
    QTest::addColumn<QList<bool>>("recordOk");
    QTest::addColumn<QString>("firstRefusal");
    // Compared when there is a refusal; in rows without one the value is just a filler.
    QTest::addColumn<int>("refusalKind");
    const QStringList tail = {"ls -l", "pwd", "bye"};
    // The listing appears again after the cd, because the new folder may hold partial files of its
    // own.
    const QStringList intoT = {"mkdir \"t\"", "cd \"//t\"", kClean};
    const int refused = int(FtpRefusal::Kind::Refused);
    // A refused mkdir does not count against its record if the cd after it succeeds: the folder is
    // there, which is all the record wanted.
    QTest::newRow("all sent, folder there already")
        << Answers{{"mkdir ", "550 File exists.\n"}}
        << QStringList{kClean, "lcd \"/w\"", kPutA, kRenameA} + intoT + QStringList{kPutB, kRenameB} + tail
        << QList<bool>{true, true, true, true} << "" << refused;
    // The 426 comes after the data began to flow, so part of the file may be on the server. It is
    // deleted instead of renamed, and the other records go on.
    QTest::newRow("upload aborted midway")
        << Answers{{"put \"a.jpg\"", "local: a.jpg remote: a.jpg.mirvane-part\n150 Ok.\n"
                                    " 25% |**   |   256 KiB\n426 Connection closed; transfer aborted.\n"}}
        << QStringList{kClean, "lcd \"/w\"", kPutA, kDeleteA} + intoT + QStringList{kPutB, kRenameB} + tail
        << QList<bool>{false, true, true, true}
        << kPutA + " : 426 Connection closed; transfer aborted." << refused;
    QTest::newRow("upload refused, disk full")
        << Answers{{"put \"a.jpg\"", "local: a.jpg remote: a.jpg.mirvane-part\n227 Entering passive mode.\n"
                                    "552 Requested file action aborted: exceeded storage allocation.\n"}}
        << QStringList{kClean, "lcd \"/w\"", kPutA, kDeleteA} + intoT + QStringList{kPutB, kRenameB} + tail
        << QList<bool>{false, true, true, true}
        << kPutA + " : 552 Requested file action aborted: exceeded storage allocation." << refused;
    // A 150 says that the transfer starts, not that it is complete. Without a final reply the
    // upload counts as failed, and the reason is the program's own text, as the server gave none.
    QTest::newRow("a complete upload with no completion reply")
        << Answers{{"put \"a.jpg\"", "local: a.jpg remote: a.jpg.mirvane-part\n150 Ok.\n"}}
        << QStringList{kClean, "lcd \"/w\"", kPutA, kDeleteA} + intoT + QStringList{kPutB, kRenameB} + tail
        << QList<bool>{false, true, true, true} << kPutA + " : pas de réponse du serveur" << refused;
    // The 350 only asks for the second half of the rename; the 550 after it decides. The refusal
    // has a kind of its own, because here the data did arrive. The special answer is used up by
    // a.jpg, so the rename of b.jpg succeeds.
    QTest::newRow("rename refused")
        << Answers{{"rename ", "350 Ready.\n550 Renaming not allowed.\n"}}
        << QStringList{kClean, "lcd \"/w\"", kPutA, kRenameA, kDeleteA} + intoT + QStringList{kPutB, kRenameB} + tail
        << QList<bool>{false, true, true, true} << kRenameA + " : 550 Renaming not allowed."
        << int(FtpRefusal::Kind::RenameRefused);
    // Two lines of this listing are to be deleted. The folder with the same ending and the
    // finished a.jpg stay, and " b c.mirvane-part" keeps its leading blank, without which the
    // delete would name another file.
    QTest::newRow("partial files of an earlier run")
        << Answers{{"ls -l", "150 Ok.\n"
                             "-rw-r--r--   1 u        g          12 Jan 04 16:11 a.jpg.mirvane-part\n"
                             "-rw-r--r--   1 u        g          12 Jan 04 16:11  b c.mirvane-part\n"
                             "drwxr-xr-x   2 u        g        4096 Jan 04 16:11 dir.mirvane-part\n"
                             "-rw-r--r--   1 u        g          12 Jan 04 16:11 a.jpg\n"
                             "226 Transfer complete.\n"}}
        << QStringList{kClean, kDeleteA, "delete \" b c.mirvane-part\"", "lcd \"/w\"", kPutA, kRenameA}
               + intoT + QStringList{kPutB, kRenameB} + tail
        << QList<bool>{true, true, true, true} << "" << refused;
    // After the failed cd the session is still in the old folder. Sending b.jpg would put it in
    // the wrong place, so its record fails without a put line. The first refusal is that of mkdir,
    // now that the cd has not made up for it.
    QTest::newRow("folder that cannot be entered")
        << Answers{{"mkdir ", "550 Permission denied.\n"}, {"cd ", "550 No such file or directory.\n"}}
        << QStringList{kClean, "lcd \"/w\"", kPutA, kRenameA, "mkdir \"t\"", "cd \"//t\""} + tail
        << QList<bool>{true, false, false, false} << "mkdir \"t\" : 550 Permission denied." << refused;
    // The client itself answers here, without a reply code. Both uploads depend on /w and are not
    // sent, while the records that need no local folder go on.
    QTest::newRow("local folder that cannot be entered")
        << Answers{{"lcd ", "ftp: Can't chdir `/w': No such file or directory\n"}}
        << QStringList{kClean, "lcd \"/w\""} + intoT + tail
        << QList<bool>{false, true, true, false} << "lcd \"/w\" : ftp: Can't chdir `/w': No such file or directory"
        << refused;
    // With 421 the server ends the connection. The upload that was renamed before stays good, the
    // later records fail, and the closing lines are still written.
    QTest::newRow("connection lost after the first upload")
        << Answers{{"mkdir ", "421 Timeout.\n"}, {"cd ", "Not connected.\n"}}
        << QStringList{kClean, "lcd \"/w\"", kPutA, kRenameA, "mkdir \"t\"", "cd \"//t\""} + tail
        << QList<bool>{true, false, false, false} << "mkdir \"t\" : 421 Timeout." << refused;
    // The data is complete, but the file still has its partial name, so the record fails. The
    // refusal names the rename, a line that was never written.
    QTest::newRow("client ended after a complete upload, before its rename")
        << Answers{{"put \"a.jpg\"", "END:local: a.jpg remote: a.jpg.mirvane-part\n226 Transfer complete.\n"}}
        << QStringList{kClean, "lcd \"/w\"", kPutA}
        << QList<bool>{false, false, false, false}
        << kRenameA + " : pas de réponse (la session s'est terminée avant)" << refused;
}

namespace {

// The same records go into the shell and into the conversation, and their order here is the order
// of the flags in recordOk.
const QList<CommandeFTPClasse> kRecords = {rec("PUT", "a.jpg", {}, "/w/a.jpg"), rec("mkdir", "t"),
                                           rec("cd", "t"), rec("PUT", "b.jpg", {}, "/w/b.jpg")};

// The session of kRecords, each line answered as a server would unless
// `answers` says otherwise ("END:" ends the client there).
FtpConversation converse(Answers answers, const platform::Dico &dico = {})
{
    // The shell is not started; it serves to turn the records into lines.
    ShellFTPClasse shell;
    shell.PAdresseFTP = QStringLiteral("127.0.0.1");
    shell.PUserFTP = QStringLiteral("bob");
    shell.PPasswordFTP = QStringLiteral("pw");
    shell.PCommandeAPasser = kRecords;
    shell.mConstruireScript();
    // The first line starts the client and is not typed into it, so it is left out. The records
    // are given once more because building the script has emptied the shell's own queue.
    FtpConversation talk(shell.lastLines().mid(1), kRecords, dico);
    FtpLine line;
    bool ended = false;
    // next() fills in the line to write and returns false when there are no more. Each line must
    // be answered before the next is asked for, because the answer decides which line that is.
    while (!ended && talk.next(line)) {
        QString answer = usualAnswer(line.text);
        for (qsizetype k = 0; k < answers.size(); ++k) {
            if (line.text.startsWith(answers.at(k).first)) {
                // An answer is taken out once used, so a second line with the same start gets the
                // usual one. The list is a copy, so the test's own row is unchanged.
                answer = answers.takeAt(k).second;
                break;
            }
        }
        if (answer.startsWith("END:")) {
            // Cuts the four characters of "END:" and passes on the rest as the last output. No
            // line is asked for afterwards, as a client that has ended reads none.
            talk.end(answer.mid(4));
            ended = true;
        } else {
            talk.answer(answer);
        }
    }
    // A session that ran through is closed as well, with no output left over, before its report is
    // read.
    if (!ended)
        talk.end(QString());
    return talk;
}

} // namespace

void TestFtpCommands::repliesOfEachLine()
{
    QFETCH(Answers, answers);
    QFETCH(QStringList, written);
    QFETCH(QList<bool>, recordOk);
    QFETCH(QString, firstRefusal);
    QFETCH(int, refusalKind);
    const FtpConversation talk = converse(answers);
    const QStringList all = talk.written();
    QCOMPARE(all.mid(all.indexOf("glob off") + 1), written);
    const FtpSessionReport r = talk.report();
    QCOMPARE(r.recordOk, recordOk);
    // The refusal is put together as "command : reply", the form used in the rows. The check for
    // an empty list comes first, since first() must not be called on one.
    QCOMPARE(r.refusals.isEmpty() ? QString() : r.refusals.first().command + " : " + r.refusals.first().reply,
             firstRefusal);
    if (!r.refusals.isEmpty())
        QCOMPARE(int(r.refusals.first().kind), refusalKind);
    // No row changes the answers to "open" or "user", so a failure further on must not undo these
    // two flags.
    QVERIFY(r.connected);
    QVERIFY(r.loggedIn);
}

// The server's own words are passed on as they came, while reasons the program gives itself go
// through the dictionary.
void TestFtpCommands::ownReasonsTranslated_data()
{
    QTest::addColumn<Answers>("answers");
    QTest::addColumn<QString>("reply");
    QTest::newRow("the server's own reply stays")
        << Answers{{"put \"a.jpg\"", "local: a.jpg remote: a.jpg.mirvane-part\n150 Ok.\n"
                                      "426 Connection closed; transfer aborted.\n"}}
        << "426 Connection closed; transfer aborted.";
    QTest::newRow("no completion reply")
        << Answers{{"put \"a.jpg\"", "local: a.jpg remote: a.jpg.mirvane-part\n150 Ok.\n"}}
        << "[KFTPPasDeReponseServeur]";
    QTest::newRow("client ended before the rename")
        << Answers{{"put \"a.jpg\"", "END:local: a.jpg remote: a.jpg.mirvane-part\n226 Transfer complete.\n"}}
        << "[KFTPPasDeReponse]";
}

void TestFtpCommands::ownReasonsTranslated()
{
    QFETCH(Answers, answers);
    QFETCH(QString, reply);
    // Returns the key in brackets and ignores the default text, so the result shows which key was
    // asked for. Without a dictionary, the same two reasons appear in French in the rows above.
    const platform::Dico dico = [](const QString &key, const QString &) { return "[" + key + "]"; };
    const FtpSessionReport r = converse(answers, dico).report();
    QVERIFY(!r.refusals.isEmpty());
    QCOMPARE(r.refusals.first().reply, reply);
}

void TestFtpCommands::quotingAsTheClientReadsIt()
{
    QCOMPARE(ftpargs::quoted("a b"), QStringLiteral("\"a b\""));
    // The quote ends the first quoted part, is written as \" and is followed by a new quoted part.
    QCOMPARE(ftpargs::quoted("a\"b"), QStringLiteral("\"a\"\\\"\"b\""));
    // Inside quotes a backslash stays as it is, so it must not be doubled.
    QCOMPARE(ftpargs::quoted("a\\b"), QStringLiteral("\"a\\b\""));
    QCOMPARE(ftpargs::argument("plain"), QStringLiteral("plain"));
    // argument() adds quotes just where they are needed. Outside quotes the client would read the
    // backslash as an escape, so this text gets them.
    QCOMPARE(ftpargs::argument("back\\slash"), QStringLiteral("\"back\\slash\""));
    // U+2028 is a line separator and no control character by its code, yet it counts as one here.
    // Accented letters must pass, or ordinary file names would be refused.
    QVERIFY(platform::hasControlCharacter(QString(QChar(0x2028))));
    QVERIFY(!platform::hasControlCharacter("é ü ß"));
}

void TestFtpCommands::traitRepertoire_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("both ends") << "/a/b/" << "a/b";
    QTest::newRow("plain") << "a" << "a";
    // The one slash is both the first and the last character; the result is empty, which stands
    // for the root.
    QTest::newRow("slash") << "/" << "";
    QTest::newRow("empty") << "" << "";
    // At most one slash is cut at each end, so a double one leaves a slash behind.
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
    QTest::newRow("leading slash") << "/c" << "";
    QTest::newRow("one name") << "c" << "";
    // The text is cut at its last slash, so a trailing slash uses up the step: "a/b/" gives "a/b"
    // and not "a". Callers that want the real parent must pass the path without it.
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
