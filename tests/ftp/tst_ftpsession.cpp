// Whole sessions of the real ftp client against a local server on loopback.

#include "FtpTestServer.h"
#include "TestSupport.h"
#include "VsftpdTestServer.h"

#include "ftp/FtpArguments.h"
#include "ftp/ShellFTPClasse.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {
// Keeps the rows in the order the session listed them, so a comparison with a fixed list checks
// the sorting as well as the names.
QStringList names(const QList<FtpListEntry> &rows)
{
    QStringList out;
    for (const auto &r : rows)
        out << r.name;
    return out;
}

// A failed open is recorded as a test failure, but QVERIFY returns from this helper only: the
// calling test goes on with its next line. Content of an earlier file at the path is replaced.
void writeFile(const QString &path, const QByteArray &content, bool executable = false)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    // Closing writes the content out before the mode changes. Linux also refuses to run a file
    // that is still open for writing.
    f.close();
    // setPermissions replaces the whole mode, so reading is named again beside execution: the
    // shell has to read a script in order to run it.
    if (executable)
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A file that cannot be opened gives the text <missing>, not an empty array, so a comparison tells
// an absent file from an empty one and shows which it was.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
} // namespace

// Runs one driver against one server for each test. Qt Test calls init() before and cleanup()
// after each test function, and again for each data row, so no session or file of one test reaches
// the next. Slots whose names end in _data only supply the rows of the function they are named
// after. The lambdas connected in init() gather what the driver signals into the fields below, and
// the tests compare those fields with the driver's own state and with the files on the server.
class TestFtpSession : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void listsFolderAndMasksPassword();
    void sizesListedByVsftpd();
    void remoteOperations();
    void passwordsOfAnyText_data();
    void passwordsOfAnyText();
    void navigationThroughPathRows();
    void sessionAskedWhileOneRuns();
    void scriptLongerThanTheTerminalTakes();
    void scriptOfAnEndedClientNeverReachesTheNext();
    void batchEndReportedOnce();
    void batchMarkOnlyOnTheBatchSession();
    void sessionAskedFromTheEndOfAnother();
    void interruptedUploadLeavesNoShortFile();
    void uploadTakesItsNameOnlyWhenComplete_data();
    void uploadTakesItsNameOnlyWhenComplete();
    void downloadTakesItsNameOnlyWhenComplete();
    void namesWithBlanksKeptExactly_data();
    void namesWithBlanksKeptExactly();
    void traceOfAnyClientOutput();
    void answerEndsAtTheClientsPrompt_data();
    void answerEndsAtTheClientsPrompt();
    void connectionRefused();
    void clientMissing();
    void silentClientEnded();
    void silentServerSaidInTrace();

private:
    // Runs one session and waits for its end; the rows it listed.
    QList<FtpListEntry> run(int sessions = 1);
    // Only fills in the address and the login; the connection is made by the next session. The
    // tests call it after MV_REQUIRE_FTP, and call it again to undo a changed port or address.
    void connectShell();

    // Settings such as an upload rate or a full disk are given to it before MV_REQUIRE_FTP.
    FtpTestServer *m_server = nullptr;
    ShellFTPClasse *m_shell = nullptr;
    // The rows of the latest listing. A session that lists nothing leaves the earlier rows here,
    // so a check for an empty list is meaningful only while no session of the same test has listed
    // anything.
    QList<FtpListEntry> m_rows;
    QStringList m_pathRows;
    // The trace as a window would show it, built from the two trace signals alone; comparing it
    // with trace() proves that the signals lose and repeat nothing.
    QString m_shownTrace;
    QList<ShellFTPClasse::Problem> m_problems;
    int m_batchEnds = 0;
    // One entry for each batch end, in order: true where the driver reported the batch as sent.
    QList<bool> m_batchSent;
};

void TestFtpSession::init()
{
    m_server = new FtpTestServer;
    m_shell = new ShellFTPClasse;
    m_rows.clear();
    m_pathRows.clear();
    m_problems.clear();
    m_batchEnds = 0;
    m_batchSent.clear();
    connect(m_shell, &ShellFTPClasse::listingReady, this, [this](const auto &rows) { m_rows = rows; });
    connect(m_shell, &ShellFTPClasse::pathRowsReady, this, [this](const auto &rows) {
        // PBlocage has to be set while the rows are handed over: filling a menu can fire its
        // choice signal, and the flag is what keeps mNavigDansChemin() from moving then. A failed
        // check leaves the lambda before the rows are stored.
        QVERIFY(m_shell->PBlocage);
        m_pathRows = rows;
    });
    connect(m_shell, &ShellFTPClasse::traceChanged, this, [this](const QString &t) {
        m_shownTrace = t;
        // Searching for the first four characters also catches a password that is masked only in
        // part.
        QVERIFY2(!t.contains(QString::fromLatin1(FtpTestServer::kPassword).left(4)),
                 "the password shows in the trace");
    });
    // The search covers the text gathered so far and not just the new piece, because a password
    // may arrive cut across two pieces, neither of which holds enough of it to be noticed.
    connect(m_shell, &ShellFTPClasse::traceAppended, this, [this](const QString &t) {
        m_shownTrace += t;
        QVERIFY2(!m_shownTrace.contains(QString::fromLatin1(FtpTestServer::kPassword).left(4)),
                 "the password shows in the trace");
    });
    connect(m_shell, &ShellFTPClasse::sessionProblem, this,
            [this](ShellFTPClasse::Problem p) { m_problems << p; });
    connect(m_shell, &ShellFTPClasse::batchFinished, this, [this](bool sent) {
        ++m_batchEnds;
        m_batchSent << sent;
    });
}

// Qt Test calls this after a failed test too, so a session left running by an early return ends
// here. The driver goes before the server it may still be talking to.
void TestFtpSession::cleanup()
{
    delete m_shell;
    m_shell = nullptr;
    delete m_server;
    m_server = nullptr;
}

void TestFtpSession::connectShell()
{
    m_shell->PAdresseFTP = QStringLiteral("127.0.0.1");
    m_shell->PPortFTP = m_server->port();
    m_shell->PUserFTP = QString::fromLatin1(FtpTestServer::kUser);
    m_shell->PPasswordFTP = QString::fromLatin1(FtpTestServer::kPassword);
}

// Waits until Completed has come `sessions` times since this call. More than one is needed when a
// slot starts a further session from within the first, as in sessionAskedFromTheEndOfAnother().
QList<FtpListEntry> TestFtpSession::run(int sessions)
{
    // The spy is in place before the session is asked for, so an end signalled from within
    // mTraiterCommandesFTP() itself is counted too.
    QSignalSpy completed(m_shell, &ShellFTPClasse::Completed);
    m_shell->mTraiterCommandesFTP();
    // The QTRY macro leaves its function with a plain return, which a function returning a list
    // cannot contain; the lambda gives it a void one. After a timeout the failure is recorded and
    // the rows held so far are still returned.
    [&] { QTRY_COMPARE_WITH_TIMEOUT(completed.size(), sessions, 30000); }();
    return m_rows;
}

void TestFtpSession::listsFolderAndMasksPassword()
{
    MV_REQUIRE_FTP(*m_server);
    m_server->writeFile("a.txt", "hello");
    m_server->writeFile("my photo.jpg", QByteArray(1234, 'x'));
    m_server->writeFile("dir two/inner.txt", "x");
    connectShell();
    QSignalSpy access(m_shell, &ShellFTPClasse::mAccesEffectue);
    QSignalSpy replaced(m_shell, &ShellFTPClasse::traceChanged);
    const auto rows = run();
    // The trace is replaced once, when the session starts; all the rest,
    // its end line too, is added to it (a long session's trace is never
    // handed over whole again).
    QCOMPARE(replaced.size(), 1);
    // Folders come before files: "dir two" precedes "a.txt" although it sorts after it by name.
    QCOMPARE(names(rows), QStringList({"dir two", "a.txt", "my photo.jpg"}));
    // Sizes are text with a comma between thousands: the 1234 bytes written above are listed as
    // 1,234.
    QCOMPARE(rows.at(2).size, QStringLiteral("1,234"));
    QVERIFY(rows.at(0).isFolder());
    QCOMPARE(access.size(), 1);
    QVERIFY(m_pathRows.isEmpty()); // the root

    const QString trace = m_shell->trace();
    QVERIFY(trace.startsWith("Trace du transfert FTP :\n========================\n"));
    QVERIFY(trace.endsWith("=== Traitement terminé ==="));
    QVERIFY(!trace.contains("s3cr"));
    // The client ends lines with carriage returns on a terminal; the trace keeps plain line feeds
    // only.
    QVERIFY(!trace.contains('\r'));
    QCOMPARE(m_shownTrace, trace);
    QVERIFY(m_problems.isEmpty());
    // The client took the transfer buffers' size (it says the size it set).
    QVERIFY2(trace.contains("Socket buffer sizes: send 4194304, receive 4194304."), qPrintable(trace));

    // The slashes at both ends must not produce empty path rows: "/dir two/" gives the folder
    // itself and then the root, deepest first.
    m_shell->PDossierActuelFTP = QStringLiteral("/dir two/");
    QCOMPARE(names(run()), QStringList({"inner.txt"}));
    QCOMPARE(m_pathRows, QStringList({"dir two", "/"}));
}

void TestFtpSession::sizesListedByVsftpd()
{
    // vsftpd pads owners and groups to eight characters: a longer one (here
    // ids without a name) moves the later fields of its line only.
    VsftpdTestServer vsftpd;
    MV_REQUIRE_VSFTPD(vsftpd);
    // Sets the owner last, through chown, which only a privileged process may use to give a file
    // away; without that right the check fails. The mode lets others read, since the anonymous
    // login does not own the file.
    auto file = [&](const char *name, qint64 size, uint owner) {
        QFile f(vsftpd.path(QLatin1String(name)));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // resize() gives the file its length without writing content, so a size of several
        // megabytes costs nothing.
        QVERIFY(f.resize(size));
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        QVERIFY(::chown(QFile::encodeName(f.fileName()).constData(), owner, owner) == 0);
    };
    file("a.txt", 12, 0);
    // The nine-digit owner is one character wider than the padding, so this line's size stands
    // further right than on the lines around it. Cutting at fixed columns would lose a digit or
    // take in a neighbour.
    file("IMG_0001.JPG", 4678983, 123456789);
    file("z notes.txt", 52, 0);
    m_shell->PAdresseFTP = QStringLiteral("127.0.0.1");
    m_shell->PPortFTP = vsftpd.port();
    m_shell->PUserFTP = QStringLiteral("anonymous");
    m_shell->PPasswordFTP = QStringLiteral("guest");
    const auto rows = run();
    // Makes sure that it was vsftpd that answered, since the listing's layout is the point here.
    QVERIFY2(m_shell->trace().contains("vsFTPd"), qPrintable(m_shell->trace()));
    QStringList got;
    for (const FtpListEntry &r : rows)
        got << r.name + " " + r.size;
    QCOMPARE(got, QStringList({"a.txt 12", "IMG_0001.JPG 4,678,983", "z notes.txt 52"}));
}

void TestFtpSession::passwordsOfAnyText_data()
{
    QTest::addColumn<QString>("password");
    // "dir" occurs in both folder names used below, so masking the listing along with the trace
    // would spoil the names that the user sees.
    QTest::newRow("a word of a listed name") << "dir";
    QTest::newRow("empty") << "";
}

void TestFtpSession::passwordsOfAnyText()
{
    QFETCH(QString, password);
    // A server of its own, because the password is the value under test and m_server has a fixed
    // one.
    FtpTestServer server(QStringLiteral("bob"), password);
    MV_REQUIRE_FTP(server);
    server.writeFile("my dir/x.txt", "x");
    m_shell->PAdresseFTP = QStringLiteral("127.0.0.1");
    m_shell->PPortFTP = server.port();
    m_shell->PUserFTP = QStringLiteral("bob");
    m_shell->PPasswordFTP = password;
    // A session that waits for a password typed at the terminal would end
    // only by this limit.
    m_shell->PDelaiSilenceMs = 15000;
    QList<FtpSessionReport> reports;
    connect(m_shell, &ShellFTPClasse::sessionChecked, this,
            [&](const FtpSessionReport &r) { reports << r; });
    m_shell->PCommandeAPasser << CommandeFTPClasse("mkdir", {}, "dir two", false, {});
    const auto rows = run();
    // Comparing with an empty list, instead of asking isEmpty(), prints the problems found when
    // the check fails.
    QCOMPARE(m_problems, QList<ShellFTPClasse::Problem>());
    QCOMPARE(reports.size(), 1);
    QVERIFY(reports.first().loggedIn);
    QCOMPARE(reports.first().refusals.size(), 0);
    // The list shows the names as the server gave them; only the trace
    // hides the password.
    QCOMPARE(names(rows), QStringList({"dir two", "my dir"}));
    QVERIFY(QFileInfo(server.path("dir two")).isDir());
    // With no password the first search would be for a lone blank, which an ordinary trace
    // contains. For "dir", the listed folder "my dir" must read "my XXXXXXXX" in the trace.
    if (!password.isEmpty()) {
        QVERIFY(!m_shell->trace().contains(" " + password));
        QVERIFY(m_shell->trace().contains("my XXXXXXXX"));
    }
}

void TestFtpSession::remoteOperations()
{
    MV_REQUIRE_FTP(*m_server);
    m_server->writeFile("old.txt", "old");
    m_server->writeFile("gone.txt", "x");
    m_server->writeFile("say \"hi\".txt", "quoted");
    // Writing a file is how the folder gets made; the file is removed again because a server
    // removes only an empty folder.
    m_server->writeFile("empty dir/.keep", "");
    QFile::remove(m_server->path("empty dir/.keep"));
    QTemporaryDir local;
    // The quotes in the name have to survive the quoting of the client's command line, for the
    // local path as well as the remote name.
    const QString upload = local.path() + "/up \"load\".jpg";
    writeFile(upload, "uploaded");
    QTemporaryDir desktop;

    connectShell();
    // Puts the arguments in the order used most below. The record itself takes the kind, the local
    // file, the remote name, a flag, and last the extra value: the new name for a rename, the mode
    // for a chmod.
    auto add = [&](const char *kind, const QString &name, const QString &m = {}, const QString &file = {}) {
        m_shell->PCommandeAPasser << CommandeFTPClasse(kind, file, name, false, m);
    };
    add("mkdir", "new folder");
    // Opening a folder is a step of the script and holds for the records after it, so the upload
    // lands in "new folder". The empty name further down leads back to the first folder, where
    // old.txt and the others are.
    add("OuvDossier", "new folder");
    add("PUT", "up \"load\".jpg", {}, upload);
    add("OuvDossier", "");
    add("rename", "old.txt", "new name.txt");
    add("DELETE", "gone.txt");
    add("RMDIR", "empty dir");
    // Uses the name given by the rename above, so it succeeds only if the records run in the order
    // they were queued.
    add("chmod", "new name.txt", "600");
    add("GET", "say \"hi\".txt", {}, desktop.path() + "/say \"hi\".txt");
    const auto rows = run();

    QCOMPARE(contents(m_server->path("new folder/up \"load\".jpg")), QByteArray("uploaded"));
    QCOMPARE(contents(m_server->path("new name.txt")), QByteArray("old"));
    QVERIFY(!QFile::exists(m_server->path("gone.txt")));
    QVERIFY(!QFile::exists(m_server->path("empty dir")));
    // Qt reports the rights of the owner and those of the current user separately. Here both are
    // the same account, so mode 600 appears as four flags.
    QCOMPARE(QFile::permissions(m_server->path("new name.txt")),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    QCOMPARE(contents(desktop.path() + "/say \"hi\".txt"), QByteArray("quoted"));
    // The closing listing shows the new state, back in the first folder.
    QCOMPARE(names(rows), QStringList({"new folder", "new name.txt", "say \"hi\".txt"}));
    QCOMPARE(rows.at(1).permissions, QStringLiteral("-rw-------"));
}

void TestFtpSession::navigationThroughPathRows()
{
    MV_REQUIRE_FTP(*m_server);
    m_server->writeFile("a/b/c/deep.txt", "x");
    m_server->writeFile("a/b/mid.txt", "x");
    connectShell();
    // A path without a leading slash is accepted, and is counted from the folder the login starts
    // in.
    m_shell->PDossierActuelFTP = QStringLiteral("a/b/c");
    run();
    // The rows run from the current folder up to the root, so choosing row n goes up n levels.
    QCOMPARE(m_pathRows, QStringList({"c", "b", "a", "/"}));

    m_shell->PBlocage = true; // while the menu is refilled a choice moves nothing
    m_shell->mNavigDansChemin(1);
    QCOMPARE(m_shell->PDossierActuelFTP, QStringLiteral("a/b/c"));
    m_shell->PBlocage = false;

    // Created after the first run, so the counts below cover only the sessions that the choices
    // start.
    QSignalSpy completed(m_shell, &ShellFTPClasse::Completed);
    // A choice starts its own session: row 1 of c, b, a, / is b, hence "a/b".
    m_shell->mNavigDansChemin(1);
    QCOMPARE(m_shell->PDossierActuelFTP, QStringLiteral("a/b"));
    QVERIFY(completed.wait(30000));
    QCOMPARE(names(m_rows), QStringList({"c", "mid.txt"}));
    QCOMPARE(m_pathRows, QStringList({"b", "a", "/"}));

    m_shell->mNavigDansChemin(0); // the current folder stays
    QCOMPARE(m_shell->PDossierActuelFTP, QStringLiteral("a/b"));
    // Choosing the current folder still runs a session, which lists it afresh.
    QTRY_COMPARE_WITH_TIMEOUT(completed.size(), 2, 30000);
    // The rows are now b, a and /, so index 2 is the root, which the driver holds as an empty
    // path.
    m_shell->mNavigDansChemin(2);
    QCOMPARE(m_shell->PDossierActuelFTP, QString());
    QTRY_COMPARE_WITH_TIMEOUT(completed.size(), 3, 30000);
    QCOMPARE(names(m_rows), QStringList({"a"}));
}

void TestFtpSession::sessionAskedWhileOneRuns()
{
    MV_REQUIRE_FTP(*m_server);
    connectShell();
    QSignalSpy completed(m_shell, &ShellFTPClasse::Completed);
    m_shell->PCommandeAPasser << CommandeFTPClasse("mkdir", {}, "first", false, {});
    m_shell->mTraiterCommandesFTP();
    QVERIFY(m_shell->isRunning());
    // This record is queued after the first session has begun. It belongs to the second request,
    // which waits its turn and gets a Completed of its own.
    m_shell->PCommandeAPasser << CommandeFTPClasse("mkdir", {}, "second", false, {});
    m_shell->mTraiterCommandesFTP();
    QTRY_COMPARE_WITH_TIMEOUT(completed.size(), 2, 30000);
    QVERIFY(QFileInfo(m_server->path("first")).isDir());
    QVERIFY(QFileInfo(m_server->path("second")).isDir());
    QCOMPARE(names(m_rows), QStringList({"first", "second"}));
}

void TestFtpSession::scriptLongerThanTheTerminalTakes()
{
    MV_REQUIRE_FTP(*m_server);
    connectShell();
    // Each line, such as mkdir "a folder with a rather long name 007", is 45 bytes with its line
    // end, so the script comes to about 13,500 bytes. A Linux terminal holds some 4,096 bytes of
    // unread input, so the script has to be fed as the client reads it.
    for (int i = 0; i < 300; ++i)
        m_shell->PCommandeAPasser << CommandeFTPClasse(
            "mkdir", {}, QStringLiteral("a folder with a rather long name %1").arg(i, 3, 10, QLatin1Char('0')),
            false, {});
    QCOMPARE(run().size(), 300);
    // The last folder proves that the tail of the script arrived, and its exact name that no line
    // was cut or joined on the way.
    QVERIFY(QFileInfo(m_server->path("a folder with a rather long name 299")).isDir());
}

void TestFtpSession::scriptOfAnEndedClientNeverReachesTheNext()
{
    // A stand-in client that prompts for each line as the real one does,
    // notes every line it reads, with its process id, and ends when it
    // reads the folder "stop-here".
    QTemporaryDir dir;
    const QString log = dir.path() + "/lines.log";
    const QString fake = dir.path() + "/fake-ftp";
    // $$ is the shell's process id, the same for each line one client reads and different for the
    // next client, so the log shows who read what. IFS= and -r keep blanks and backslashes as they
    // were sent.
    writeFile(fake, "#!/bin/sh\n"
                    "echo Connected.\n"
                    "while printf 'ftp> ' && IFS= read -r l; do\n"
                    "  printf '%s %s\\n' \"$$\" \"$l\" >> '" + log.toUtf8() + "'\n"
                    "  case \"$l\" in *stop-here*|bye) exit 0;; esac\n"
                    "done\n", true);
    m_shell->PProgramme = fake;
    m_shell->PAdresseFTP = QStringLiteral("127.0.0.1");
    m_shell->PUserFTP = QStringLiteral("u");
    m_shell->PPasswordFTP = QStringLiteral("p");
    // Far more lines than the terminal takes at once: most of them still
    // wait to be written when the client ends.
    m_shell->PCommandeAPasser << CommandeFTPClasse("mkdir", {}, "stop-here", false, {});
    for (int i = 0; i < 5000; ++i)
        m_shell->PCommandeAPasser << CommandeFTPClasse("mkdir", {}, QStringLiteral("first-%1").arg(i), false, {});
    // The next session is asked for as soon as the first client speaks.
    bool asked = false;
    // This slot runs while the first client is still at work, which puts the new request in the
    // middle of the unsent script. The flag is set before the call, so trace text signalled from
    // within that call cannot ask again.
    connect(m_shell, &ShellFTPClasse::traceAppended, this, [&](const QString &t) {
        if (asked || t.isEmpty())
            return;
        asked = true;
        m_shell->PCommandeAPasser << CommandeFTPClasse("mkdir", {}, "second", false, {});
        m_shell->mTraiterCommandesFTP();
    });
    QSignalSpy completed(m_shell, &ShellFTPClasse::Completed);
    m_shell->mTraiterCommandesFTP();
    QTRY_COMPARE_WITH_TIMEOUT(completed.size(), 2, 30000);
    QVERIFY(asked);

    QFile f(log);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QMap<QString, QStringList> byClient;
    // Keeps the clients in the order they first wrote. The map alone would not do: it sorts the
    // ids as text, so 1000 would come before 999.
    QStringList clients;
    // The log ends with a line feed, which leaves an empty last piece to skip.
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        const QString l = QString::fromUtf8(line);
        const QString pid = l.section(' ', 0, 0);
        if (!clients.contains(pid))
            clients << pid;
        // Everything after the first blank, so that blanks inside the command are kept.
        byClient[pid] << l.section(' ', 1);
    }
    QCOMPARE(clients.size(), 2);
    const QStringList second = byClient.value(clients.at(1));
    // The first client stopped at its first folder, so none of the 5000 lines behind it was read
    // and each was still to be dropped.
    QVERIFY(byClient.value(clients.at(0)).last().contains("stop-here"));
    QCOMPARE(second.filter("first-"), QStringList());
    QVERIFY(second.contains("mkdir \"second\""));
    // The second client's script is whole to its end, not merely free of foreign lines.
    QCOMPARE(second.last(), QStringLiteral("bye"));
}

void TestFtpSession::batchEndReportedOnce()
{
    MV_REQUIRE_FTP(*m_server);
    connectShell();
    m_shell->PTransfertStart = true;
    // Notes the order in which the signals come: the listing's success, then the batch's end, then
    // Completed. A slot on Completed can therefore rely on the batch having been reported.
    QList<int> order;
    connect(m_shell, &ShellFTPClasse::mAccesEffectue, this, [&] { order << 1; });
    connect(m_shell, &ShellFTPClasse::batchFinished, this, [&] { order << 2; });
    connect(m_shell, &ShellFTPClasse::Completed, this, [&] { order << 3; });
    run();
    QCOMPARE(order, QList<int>({1, 2, 3}));
    // The session clears the mark itself, which is why the plain run that follows adds no second
    // batch end.
    QVERIFY(!m_shell->PTransfertStart);
    run();
    QCOMPARE(m_batchEnds, 1);
    QCOMPARE(m_batchSent, QList<bool>({true}));

    // A batch whose session fails, or that gets no session, is not reported
    // as sent.
    m_shell->PTransfertStart = true;
    m_shell->PPortFTP = 1; // nothing listens there
    run();
    m_shell->PTransfertStart = true;
    // Without an address no client starts, and the batch's end is signalled before
    // mTraiterCommandesFTP() returns; that is why the result is checked without waiting.
    m_shell->PAdresseFTP.clear();
    m_shell->mTraiterCommandesFTP();
    QCOMPARE(m_batchSent, QList<bool>({true, false, false}));
    QVERIFY(!m_shell->PTransfertStart);

    // A photo whose name the client line cannot carry is left out of the
    // script: the batch did not send everything, and the report says which.
    connectShell();
    QTemporaryDir local;
    // Command line ftp clients take a local name that starts with | as a shell command to pipe
    // through, so such a name cannot be sent as it stands.
    writeFile(local.filePath("|a.jpg"), "a");
    writeFile(local.filePath("b.jpg"), "b");
    QList<FtpSessionReport> reports;
    connect(m_shell, &ShellFTPClasse::sessionChecked, this,
            [&](const FtpSessionReport &r) { reports << r; });
    QSignalSpy refusedBox(m_shell, &ShellFTPClasse::recordsRefused);
    m_shell->PCommandeAPasser << CommandeFTPClasse("PUT", local.filePath("|a.jpg"), "|a.jpg", false, {})
                              << CommandeFTPClasse("PUT", local.filePath("b.jpg"), "b.jpg", false, {});
    m_shell->PTransfertStart = true;
    run();
    QCOMPARE(m_batchSent.last(), false);
    // The refused record keeps its place in the results: index 0 is false for "|a.jpg" and index 1
    // is true for "b.jpg". Leaving it out would shift the later results onto the wrong photos.
    QCOMPARE(reports.last().recordOk, QList<bool>({false, true}));
    QCOMPARE(reports.last().refusedRecords, QList<int>({0}));
    QCOMPARE(reports.last().refusedTexts, QStringList({"|a.jpg"}));
    QVERIFY(reports.last().batch);
    // Said once, by the batch's report.
    QCOMPARE(refusedBox.size(), 0);
    QCOMPARE(contents(m_server->path("b.jpg")), QByteArray("b"));
}

void TestFtpSession::batchMarkOnlyOnTheBatchSession()
{
    MV_REQUIRE_FTP(*m_server);
    connectShell();
    QSignalSpy completed(m_shell, &ShellFTPClasse::Completed);
    // A session runs; the batch's session waits behind it, and a refresh and
    // a move asked meanwhile wait behind the batch's.
    m_shell->mTraiterCommandesFTP();
    QVERIFY(m_shell->isRunning());
    // The mark is set only once the first session runs, so it belongs to the request made next.
    // Neither the running session nor the two asked after the batch may report a batch end.
    m_shell->PTransfertStart = true;
    m_shell->mTraiterCommandesFTP();
    m_shell->mTraiterCommandesFTP();
    m_shell->PDossierActuelFTP = QStringLiteral("/");
    m_shell->mTraiterCommandesFTP();
    // Four requests give four ends: waiting requests are not merged into one.
    QTRY_COMPARE_WITH_TIMEOUT(completed.size(), 4, 30000);
    QCOMPARE(m_batchSent, QList<bool>({true}));
}

void TestFtpSession::sessionAskedFromTheEndOfAnother()
{
    // The end of a refused session is answered, as a window's box answers
    // it, while the batch's photos get ready: the batch's session starts from
    // within that answer. Each session still reports its own end, and the
    // batch's end is reported once, as sent.
    MV_REQUIRE_FTP(*m_server);
    QTemporaryDir local;
    writeFile(local.filePath("a.jpg"), "photo");
    connectShell();
    QList<FtpSessionReport> reports;
    connect(m_shell, &ShellFTPClasse::sessionChecked, this, [&](const FtpSessionReport &r) {
        reports << r;
        // The second session reports through this same slot, so without the test on the count it
        // would ask for a third one, and so on.
        if (reports.size() == 1) {
            m_shell->PCommandeAPasser << CommandeFTPClasse("PUT", local.filePath("a.jpg"), "a.jpg", false, {});
            m_shell->PTransfertStart = true;
            m_shell->mTraiterCommandesFTP();
        }
    });
    // Deleting a file that is not there makes the server refuse, which gives the first report its
    // single refusal.
    m_shell->PCommandeAPasser << CommandeFTPClasse("DELETE", {}, "not-there.txt", false, {});
    // Two ends are awaited, since the second session is asked for from within the first one's
    // report.
    const auto rows = run(2);
    QCOMPARE(reports.size(), 2);
    QCOMPARE(reports.at(0).refusals.size(), 1);
    QVERIFY(!reports.at(0).batch);
    // The batch's session carries only its photo: the failed deletion is neither repeated nor
    // counted again.
    QCOMPARE(reports.at(1).records.size(), 1);
    QCOMPARE(reports.at(1).refusals.size(), 0);
    QVERIFY(reports.at(1).batch);
    QCOMPARE(m_batchSent, QList<bool>({true}));
    QCOMPARE(contents(m_server->path("a.jpg")), QByteArray("photo"));
    QCOMPARE(names(rows), QStringList({"a.jpg"}));
}

void TestFtpSession::interruptedUploadLeavesNoShortFile()
{
    // A slow link: the upload is under way when the session is ended, as
    // closing the window or quitting ends it.
    m_server->setUploadRate(64 * 1024);
    MV_REQUIRE_FTP(*m_server);
    QTemporaryDir local;
    const QByteArray photo(4 * 1024 * 1024, 'p');
    writeFile(local.filePath("big.jpg"), photo);
    m_server->writeFile("old.jpg", "the old photo");
    // A partial file of an earlier run whose name starts with a blank.
    m_server->writeFile(" b.jpg.mirvane-part", "left");
    m_server->writeFile("other/c.jpg.mirvane-part", "in a folder nothing is sent to");
    connectShell();
    bool ended = false;
    QString shown;
    // The pieces are joined before searching, since the upload's line and the server's reply may
    // be cut anywhere between two signals.
    connect(m_shell, &ShellFTPClasse::traceAppended, this, [&](const QString &t) {
        shown += t;
        // The server has opened the file it writes (it says so after the
        // upload's line) and the bytes flow.
        static const QRegularExpression transferStarts(QStringLiteral("\n1(25|50) "));
        // The opening listing is a transfer too and gets a 125 or 150 reply of its own, so the
        // reply is looked for only from the upload's line onwards.
        const qsizetype at = shown.indexOf("remote: big.jpg");
        if (!ended && at >= 0 && shown.indexOf(transferStarts, at) > at) {
            ended = true;
            // stop() is called from within a signal of the very session it ends, so the driver has
            // to stand being stopped while it handles the client's output.
            m_shell->stop();
        }
    });
    m_shell->PCommandeAPasser << CommandeFTPClasse("PUT", local.filePath("big.jpg"), "big.jpg", false, {});
    m_shell->mTraiterCommandesFTP();
    QTRY_VERIFY2_WITH_TIMEOUT(ended, qPrintable(shown), 30000);
    QVERIFY(!m_shell->isRunning());
    // The bytes go to a second name that ends in .mirvane-part, and the rename comes only after a
    // complete upload. A cut therefore leaves the part file and nothing under the photo's name.
    QVERIFY2(!QFile::exists(m_server->path("big.jpg")), "a short file has the photo's name");
    QVERIFY(QFile::exists(m_server->path("big.jpg.mirvane-part")));

    // A complete upload replaces the file of its name, as a plain upload
    // does, and leaves nothing beside it; the partial files that earlier
    // uploads left in that folder go first, those of other folders stay.
    writeFile(local.filePath("old.jpg"), "the new photo");
    m_shell->PCommandeAPasser << CommandeFTPClasse("PUT", local.filePath("old.jpg"), "old.jpg", false, {});
    // The listing proves the clearing: the part of big.jpg and the one whose name starts with a
    // blank are both gone from this folder, leaving only the other folder and the new photo.
    const auto rows = run();
    QCOMPARE(contents(m_server->path("old.jpg")), QByteArray("the new photo"));
    QCOMPARE(names(rows), QStringList({"other", "old.jpg"}));
    QVERIFY(QFile::exists(m_server->path("other/c.jpg.mirvane-part")));
}

void TestFtpSession::uploadTakesItsNameOnlyWhenComplete_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("replaced");
    // The start of the first refusal, written as the command, a colon and the reply. It stops
    // after the reply code because the words behind the code are the server's own.
    QTest::addColumn<QString>("refusal");
    QTest::newRow("disk full midway") << "disk full" << false << "put \"big.jpg\" \"big.jpg.mirvane-part\" : 426 ";
    QTest::newRow("upload refused") << "refused" << false << "put \"big.jpg\" \"big.jpg.mirvane-part\" : 552 ";
    QTest::newRow("renaming refused") << "no renaming" << false
                                      << "rename \"big.jpg.mirvane-part\" \"big.jpg\" : 550 ";
    QTest::newRow("complete") << "" << true << "";
}

void TestFtpSession::uploadTakesItsNameOnlyWhenComplete()
{
    QFETCH(QString, server);
    QFETCH(bool, replaced);
    QFETCH(QString, refusal);
    // With 256 KiB left, a photo of 1200 KiB fails part of the way. The rights in the last branch
    // lack f, which pyftpdlib asks for before renaming, but keep d, so the part file can still be
    // deleted. The "complete" row matches no branch and runs against a healthy server.
    if (server == "disk full")
        m_server->setDiskLeft(256 * 1024);
    else if (server == "refused")
        m_server->setUploadsRefused();
    else if (server == "no renaming")
        m_server->setRights(QStringLiteral("elradmwMT"));
    MV_REQUIRE_FTP(*m_server);
    const QByteArray good("the good photo");
    // The photo is already on the server, so the test can tell an upload that failed and left it
    // alone from one that damaged it.
    m_server->writeFile("big.jpg", good);
    // What an earlier run left of an upload: never renamed over the photo.
    m_server->writeFile("big.jpg.mirvane-part", QByteArray(256 * 1024, 's'));
    QTemporaryDir local;
    const QByteArray photo(1200 * 1024, 'n');
    writeFile(local.filePath("big.jpg"), photo);
    connectShell();
    QList<FtpSessionReport> reports;
    connect(m_shell, &ShellFTPClasse::sessionChecked, this,
            [&](const FtpSessionReport &r) { reports << r; });
    m_shell->PCommandeAPasser << CommandeFTPClasse("PUT", local.filePath("big.jpg"), "big.jpg", false, {});
    const auto rows = run();
    // Compared inside QVERIFY2, not QCOMPARE, so a failure prints the session's trace instead of
    // the beginning of a large photo.
    QVERIFY2(contents(m_server->path("big.jpg")) == (replaced ? photo : good),
             qPrintable(m_shell->trace()));
    // Nothing stays beside it, whatever happened.
    QVERIFY2(!QFile::exists(m_server->path("big.jpg.mirvane-part")), qPrintable(m_shell->trace()));
    QCOMPARE(names(rows), QStringList({"big.jpg"}));
    QCOMPARE(reports.size(), 1);
    QCOMPARE(reports.first().recordOk, QList<bool>({replaced}));
    if (!replaced) {
        // value(0) gives an empty refusal when the list is empty, so the checks below fail with a
        // message where first() would stop the program.
        const FtpRefusal &first = reports.first().refusals.value(0);
        QVERIFY2((first.command + " : " + first.reply).startsWith(refusal),
                 qPrintable(first.command + " : " + first.reply));
        // A refused rename has a kind of its own: the bytes did arrive, unlike in the other two
        // rows, and only the name could not be given.
        QCOMPARE(first.kind, server == "no renaming" ? FtpRefusal::Kind::RenameRefused
                                                     : FtpRefusal::Kind::Refused);
        // The subject is the photo's name as it was queued, although the refused command worked on
        // the part file.
        QCOMPARE(first.subject, QStringLiteral("big.jpg"));
    }
}

void TestFtpSession::downloadTakesItsNameOnlyWhenComplete()
{
    // The server's disk fails after 128 KiB of any download.
    m_server->setReadFailsAfter(128 * 1024);
    MV_REQUIRE_FTP(*m_server);
    m_server->writeFile("big.jpg", QByteArray(2 * 1024 * 1024, 'b'));
    m_server->writeFile("small.txt", "small");
    QTemporaryDir desktop;
    connectShell();
    QList<FtpSessionReport> reports;
    connect(m_shell, &ShellFTPClasse::sessionChecked, this,
            [&](const FtpSessionReport &r) { reports << r; });
    m_shell->PCommandeAPasser << CommandeFTPClasse("GET", desktop.filePath("big.jpg"), "big.jpg", false, {})
                              << CommandeFTPClasse("GET", desktop.filePath("small.txt"), "small.txt", false, {});
    run();
    // Only the complete file is there, under its name; nothing of the other.
    QCOMPARE(QDir(desktop.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"small.txt"}));
    QCOMPARE(contents(desktop.filePath("small.txt")), QByteArray("small"));
    QCOMPARE(reports.size(), 1);
    QCOMPARE(reports.first().recordOk, QList<bool>({false, true}));
    const FtpRefusal &first = reports.first().refusals.value(0);
    // Incomplete is the kind for a transfer that began and broke off; the server's 426 reply says
    // that the transfer was aborted.
    QCOMPARE(first.kind, FtpRefusal::Kind::Incomplete);
    QCOMPARE(first.subject, QStringLiteral("big.jpg"));
    QVERIFY2(first.reply.startsWith("426 "), qPrintable(first.reply));
}

void TestFtpSession::namesWithBlanksKeptExactly_data()
{
    QTest::addColumn<QString>("server");
    QTest::newRow("pyftpdlib") << "pyftpdlib";
    QTest::newRow("vsftpd") << "vsftpd";
}

void TestFtpSession::namesWithBlanksKeptExactly()
{
    // Three files whose names differ only by blanks at their ends.
    QFETCH(QString, server);
    VsftpdTestServer vsftpd;
    QString root;
    if (server == "vsftpd") {
        MV_REQUIRE_VSFTPD(vsftpd);
        root = vsftpd.rootPath();
        m_shell->PAdresseFTP = QStringLiteral("127.0.0.1");
        m_shell->PPortFTP = vsftpd.port();
        m_shell->PUserFTP = QStringLiteral("anonymous");
        m_shell->PPasswordFTP = QStringLiteral("guest");
    } else {
        MV_REQUIRE_FTP(*m_server);
        root = m_server->root();
        connectShell();
    }
    // A QMap is sorted by its keys and a blank sorts before x, so the order is fixed: two blanks
    // before, none, one after. The loops below rely on it to give each file the same number.
    const QMap<QString, QByteArray> files = {
        {"  x.txt", "two blanks before"}, {"x.txt", "no blank"}, {"x.txt ", "one blank after"}};
    for (auto it = files.begin(); it != files.end(); ++it)
        writeFile(root + "/" + it.key(), it.value());
    QTemporaryDir desktop;
    // The local files are named 0, 1 and 2, so blanks matter only in the remote name. Had two
    // names been taken for one, two local files would hold the same content.
    for (auto it = files.begin(); it != files.end(); ++it)
        m_shell->PCommandeAPasser << CommandeFTPClasse(
            "GET", desktop.filePath(QString::number(std::distance(files.begin(), it))), it.key(), false, {});
    const auto rows = run();
    // Sorted here because only the exact names matter in this test, not the order in which the
    // session lists them.
    QStringList listed = names(rows);
    listed.sort();
    QCOMPARE(listed, QStringList(files.keys()));
    int k = 0;
    for (auto it = files.begin(); it != files.end(); ++it, ++k)
        QCOMPARE(contents(desktop.filePath(QString::number(k))), it.value());
    if (server == "vsftpd")
        return; // it serves read-only
    // Losing the leading blanks would delete "x.txt" instead; the checks after it show that this
    // file is still there with its own content.
    m_shell->PCommandeAPasser << CommandeFTPClasse("DELETE", {}, "  x.txt", false, {});
    listed = names(run());
    listed.sort();
    QCOMPARE(listed, QStringList({"x.txt", "x.txt "}));
    QCOMPARE(contents(root + "/x.txt"), QByteArray("no blank"));
}

void TestFtpSession::traceOfAnyClientOutput()
{
    // A stand-in client that prompts for each line, repeats its input and
    // prints the password, once cut in two pieces of output, with every kind
    // of line end.
    QTemporaryDir dir;
    const QString fake = dir.path() + "/fake-ftp";
    // On "bye" the password is printed in two parts, 0.3 seconds apart, so the first part arrives
    // with nothing to show that it belongs to one. The "progress" answer mixes the three line
    // ends, and %% is how printf writes a percent sign.
    writeFile(fake, "#!/bin/sh\n"
            "while printf 'ftp> ' && IFS= read -r l; do\n"
            "  case \"$l\" in\n"
            "    bye) printf 'split s3cr'; sleep 0.3; printf ' et\"pw and s3cr et\"pw\\n'; exit 0;;\n"
            "    progress*) printf 'crlf\\r\\nlf\\ncr\\r50%%\\r100%%\\r\\n';;\n"
            "    *) printf '%s\\r\\n' \"$l\";;\n"
            "  esac\n"
            "done\n", true);
    m_shell->PProgramme = fake;
    m_shell->PAdresseFTP = QStringLiteral("127.0.0.1");
    m_shell->PUserFTP = QString::fromLatin1(FtpTestServer::kUser);
    m_shell->PPasswordFTP = QString::fromLatin1(FtpTestServer::kPassword);
    QString added;
    connect(m_shell, &ShellFTPClasse::traceAppended, this, [&](const QString &t) { added += t; });
    run();
    const QString trace = m_shell->trace();
    // The heading is there from the start; what was added after it is the
    // rest of the trace, the end line included.
    QCOMPARE("Trace du transfert FTP :\n========================\n" + added, trace);
    QCOMPARE(m_shownTrace, trace);
    QVERIFY(trace.contains("user photographe XXXXXXXX\n"));
    QVERIFY(trace.contains("split XXXXXXXX and XXXXXXXX\n"));
    // A carriage return with a line feed counts as one line end and a lone carriage return as one
    // too. The five texts printed with mixed ends thus become five lines, with no empty line
    // between them.
    QVERIFY(trace.contains("crlf\nlf\ncr\n50%\n100%\n"));
    QVERIFY(!trace.contains('\r'));
}

namespace {
// Shell text that prints `text` as it stands.
QByteArray shellQuoted(const QString &text)
{
    // A quote cannot be escaped inside single quotes, so the text is closed, an escaped quote
    // added, and the text opened again: it's becomes 'it'\''s'.
    return "'" + text.toUtf8().replace("'", "'\\''") + "'";
}

// A row of an "ls -l" listing up to the file's name, which the data rows add behind it.
const char *const kRow = "-rw-r--r--   1 u        g          12 Jan 04 16:11 ";
} // namespace

void TestFtpSession::answerEndsAtTheClientsPrompt_data()
{
    // The first line that starts with `line` is answered by `pieces`, each
    // written on its own, with a pause between them longer than any wait
    // for more output; with `splitPrompt` the prompt after them comes in
    // two pieces too.
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<bool>("splitPrompt");
    QTest::addColumn<bool>("complete"); // the upload is renamed, not deleted
    const QString row = QLatin1String(kRow);
    // Where the opening listing holds this part file, the session must delete it. It stands in the
    // last piece, so a session that took an earlier piece for the whole answer would not know of
    // it.
    const QString partial = row + "a.jpg.mirvane-part\n226 Transfer complete.\n";
    const QString sent = "local: a.jpg remote: a.jpg.mirvane-part\n150 Ok.\n226 Transfer complete.\n";
    // The first piece ends with the very text of the usual prompt and is followed by a pause, so
    // neither the text nor the silence can be taken as the answer's end.
    QTest::newRow("a listed name that ends with the prompt's text, its line's end late")
        << "ls -l" << QStringList{"150 Ok.\n" + row + "x ftp> ", "\n" + partial} << false << true;
    // Here the usual prompt's text even stands at the start of a line, as a prompt would.
    QTest::newRow("a listed name that holds a line end and the prompt's text")
        << "ls -l" << QStringList{"150 Ok.\n" + row + "x\nftp> ", "y\n" + partial} << false << true;
    QTest::newRow("the prompt in two pieces")
        << "ls -l" << QStringList{"150 Ok.\n" + partial} << true << true;
    QTest::newRow("an answer that does not end its line")
        << "put " << QStringList{sent + "5 bytes sent in 00:00 (1.00 KiB/s)"} << false << true;
    QTest::newRow("a progress line ended by a carriage return")
        << "put " << QStringList{sent + "\r100% |*****|     5       1.00 KiB/s    00:00 ETA\r"} << false
        << true;
    // No 226 reply follows, so the upload did not complete, and the part file has to be deleted
    // instead of renamed.
    QTest::newRow("an upload cut short, its progress line not ended")
        << "put " << QStringList{"local: a.jpg remote: a.jpg.mirvane-part\n150 Ok.\n 25% |**   |   256 KiB"}
        << false << false;
}

void TestFtpSession::answerEndsAtTheClientsPrompt()
{
    QFETCH(QString, line);
    QFETCH(QStringList, pieces);
    QFETCH(bool, splitPrompt);
    QFETCH(bool, complete);
    // A stand-in client that prompts as the real one does (with the prompt
    // its environment gives it, if any), answers each line as a healthy
    // server's session would, and notes the lines it reads.
    QTemporaryDir dir;
    const QByteArray d = dir.path().toUtf8();
    QByteArray special;
    // Builds the shell commands for the special answer: each piece is printed without a line end
    // of its own, with 0.8 seconds of sleep before each piece but the first.
    for (qsizetype k = 0; k < pieces.size(); ++k)
        special += (k > 0 ? "sleep 0.8; " : "") + QByteArray("printf '%s' ") + shellQuoted(pieces.at(k)) + "; ";
    special += splitPrompt ? "printf '%s' \"${P%???}\"; sleep 0.8; printf '%s' \"${P#\"${P%???}\"}\""
                           : "printf '%s' \"$P\"";
    // The empty file `used` makes the special answer happen once, so the closing "ls -l" gets the
    // ordinary one. `continue` skips the prompt at the loop's end, because the special answer has
    // printed its own. The prompt received from the environment is saved for the checks on the
    // trace.
    writeFile(dir.filePath("ftp"),
              "#!/bin/sh\n"
              "P=\"${FTPPROMPT:-ftp> }\"\n"
              "printf '%s' \"$FTPPROMPT\" > '" + d + "/prompt'\n"
              "printf '%s' \"$P\"\n"
              "while IFS= read -r l; do\n"
              "  printf '%s\\n' \"$l\" >> '" + d + "/lines'\n"
              "  case \"$l\" in " + shellQuoted(line) + "*)\n"
              "    if [ ! -e '" + d + "/used' ]; then : > '" + d + "/used'; " + special + "; continue; fi;;\n"
              "  esac\n"
              "  case \"$l\" in\n"
              "    open*) printf 'Connected to 127.0.0.1.\\n220 ready.\\n';;\n"
              "    user*) printf '331 Username ok, send password.\\n230 Login successful.\\n';;\n"
              "    ls*) printf '150 Ok.\\n226 Transfer complete.\\n';;\n"
              "    lcd*) printf 'Local directory now: /w\\n';;\n"
              "    put*) printf 'local: a.jpg remote: a.jpg.mirvane-part\\n150 Ok.\\n226 Transfer "
              "complete.\\n5 bytes sent in 00:00 (1.00 KiB/s)\\n';;\n"
              "    rename*) printf '350 Ready for destination name.\\n250 Renaming ok.\\n';;\n"
              "    delete*) printf '250 File removed.\\n';;\n"
              "    pwd) printf 'Remote directory: /\\n';;\n"
              "    bye) printf '221 Goodbye.\\n'; exit 0;;\n"
              "    *) printf 'Ok.\\n';;\n"
              "  esac\n"
              "  printf '%s' \"$P\"\n"
              "done\n",
              true);
    writeFile(dir.filePath("a.jpg"), "photo");
    m_shell->PProgramme = dir.filePath("ftp");
    m_shell->PAdresseFTP = QStringLiteral("127.0.0.1");
    m_shell->PUserFTP = QStringLiteral("u");
    m_shell->PPasswordFTP = QStringLiteral("pw");
    QList<FtpSessionReport> reports;
    connect(m_shell, &ShellFTPClasse::sessionChecked, this,
            [&](const FtpSessionReport &r) { reports << r; });
    m_shell->PCommandeAPasser << CommandeFTPClasse("PUT", dir.filePath("a.jpg"), "a.jpg", false, {});
    run();

    // Each line went once the whole answer to the one before had come.
    const QString put = "put \"a.jpg\" \"a.jpg.mirvane-part\"";
    // A line sent too early would act on half an answer: the deletion would be left out, or the
    // wrong choice made between rename and delete. The exact order of the lines is therefore the
    // proof that the session waited.
    QStringList expected = {"ls -l", "delete \"a.jpg.mirvane-part\"", "lcd " + ftpargs::quoted(dir.path()), put,
                            complete ? "rename \"a.jpg.mirvane-part\" \"a.jpg\"" : "delete \"a.jpg.mirvane-part\"",
                            "ls -l", "pwd", "bye"};
    if (line != "ls -l")
        expected.removeAt(1); // no partial file listed
    QStringList lines = QString::fromUtf8(contents(dir.filePath("lines"))).split('\n', Qt::SkipEmptyParts);
    // Only the lines after "glob off" are compared, which leaves out the login and the settings
    // before it. If that line never came, indexOf gives -1 and the whole list is compared, which
    // fails.
    QCOMPARE(lines.mid(lines.indexOf("glob off") + 1), expected);
    QCOMPARE(reports.size(), 1);
    QCOMPARE(reports.first().recordOk, QList<bool>({complete}));
    QVERIFY(m_problems.isEmpty());
    // The trace shows the usual prompt before each line, whatever prompt
    // the client was given.
    const QString trace = m_shell->trace();
    const QString prompt = QString::fromUtf8(contents(dir.filePath("prompt")));
    QVERIFY2(prompt.isEmpty() || !trace.contains(prompt), qPrintable(trace));
    // The client prompts once before each line it reads and not after "bye", so there are as many
    // prompts as lines. The text is counted again where a listed name contains it, as in the first
    // two rows.
    QCOMPARE(trace.count("ftp> "), lines.size() + pieces.join(QString()).count("ftp> "));
}

void TestFtpSession::connectionRefused()
{
    MV_REQUIRE_FTP(*m_server);
    // The port of a server that has stopped: nothing listens there.
    FtpTestServer gone;
    MV_REQUIRE_FTP(gone);
    const int port = gone.port();
    gone.stop();
    connectShell();
    m_shell->PPortFTP = port;
    // No listing came, so the rows are still the empty list set by init().
    QVERIFY(run().isEmpty());
    QCOMPARE(m_problems, QList<ShellFTPClasse::Problem>({ShellFTPClasse::Problem::ConnectionLost}));
    QVERIFY(m_shell->trace().contains("Not connected."));
    // The driver is usable again.
    m_shell->PPortFTP = m_server->port();
    m_problems.clear();
    run();
    QVERIFY(m_problems.isEmpty());
}

void TestFtpSession::clientMissing()
{
    m_shell->PProgramme = QStringLiteral("/nonexistent/ftp-client");
    m_shell->PAdresseFTP = QStringLiteral("127.0.0.1");
    // A queued record shows what becomes of the queue when no client starts: it is emptied, so the
    // record does not slip into a later session.
    m_shell->PCommandeAPasser << CommandeFTPClasse("mkdir", {}, "x", false, {});
    // Completed is signalled for a client that cannot be started too; otherwise this run would
    // last until its timeout.
    QVERIFY(run().isEmpty());
    QCOMPARE(m_problems, QList<ShellFTPClasse::Problem>({ShellFTPClasse::Problem::ClientMissing}));
    QVERIFY(m_shell->trace().contains("n'a pas pu être lancé"));
    QVERIFY(!m_shell->isRunning());
    QVERIFY(m_shell->PCommandeAPasser.isEmpty());
}

void TestFtpSession::silentClientEnded()
{
    QTemporaryDir dir;
    const QString fake = dir.path() + "/silent-ftp";
    // exec puts sleep in the place of the shell, so the process the driver ends is the silent one
    // itself and no child is left behind.
    writeFile(fake, "#!/bin/sh\necho Connected.\nexec sleep 60\n", true);
    m_shell->PProgramme = fake;
    m_shell->PDelaiSilenceMs = 300;
    m_shell->PAdresseFTP = QStringLiteral("127.0.0.1");
    QElapsedTimer clock;
    clock.start();
    run();
    // The client would sleep for 60 seconds, so an end within 20 can only come from the driver's
    // limit of 300 ms.
    QVERIFY(clock.elapsed() < 20000);
    QCOMPARE(m_problems, QList<ShellFTPClasse::Problem>({ShellFTPClasse::Problem::NoAnswer}));
    // What the client said before it fell silent stays in the trace.
    QVERIFY(m_shell->trace().contains("Connected."));
    QVERIFY(!m_shell->isRunning());
}

void TestFtpSession::silentServerSaidInTrace()
{
    QVERIFY2(!FtpTestServer::ftpClient().isEmpty(), "the ftp client is not installed");
    // A server that takes the connection and never says a word.
    QTcpServer silent;
    // Listening is enough: the system completes the connection by itself, so the client is
    // connected and then waits for a greeting that never comes. No port is named, so a free one is
    // chosen.
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    m_shell->PAdresseFTP = QStringLiteral("127.0.0.1");
    m_shell->PPortFTP = silent.serverPort();
    m_shell->PUserFTP = QStringLiteral("u");
    m_shell->PPasswordFTP = QStringLiteral("pw-secret");
    // Two separate limits: after 300 ms without an answer the trace says that the program is
    // waiting, and after 4000 ms the session is ended. The first must stay well below the second
    // for the message to come while the session still runs.
    m_shell->PDelaiAttenteMs = 300;
    m_shell->PDelaiSilenceMs = 4000;
    QSignalSpy completed(m_shell, &ShellFTPClasse::Completed);
    bool saidBeforeTheEnd = false;
    connect(m_shell, &ShellFTPClasse::traceAppended, this, [&](const QString &t) {
        // An empty spy means that Completed has not been signalled yet, so the message reached the
        // user during the wait and not as part of the closing text.
        if (t.contains("le programme attend sa réponse") && completed.isEmpty())
            saidBeforeTheEnd = true;
    });
    m_shell->mTraiterCommandesFTP();
    QTRY_COMPARE_WITH_TIMEOUT(completed.size(), 1, 30000);
    QVERIFY(saidBeforeTheEnd);
    // The time in the message comes from the limit set above: 300 ms is written as 0.3 s.
    QVERIFY(m_shell->trace().contains("Le serveur ne répond pas depuis 0.3 s"));
    QCOMPARE(m_problems, QList<ShellFTPClasse::Problem>({ShellFTPClasse::Problem::NoAnswer}));
}

MV_TEST_MAIN(TestFtpSession)
#include "tst_ftpsession.moc"
