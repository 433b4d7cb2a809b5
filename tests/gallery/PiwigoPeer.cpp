#include "PiwigoPeer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <curl/curl.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <vector>

extern char **environ;

namespace mvtest {

namespace {

const QString kArchiveName = QStringLiteral("piwigo-17.0.0beta1.tar.xz");
const QString kDatabase = QStringLiteral("piwigo");
const QString kDbUser = QStringLiteral("piwigo");
const QString kDbPassword = QStringLiteral("db-pass-17");

// Times the servers get; generous, for a machine that builds and tests in
// parallel.
constexpr int kStartSeconds = 60;
constexpr int kStopGraceMs = 3000;

QString tail(const QString &path, int bytes = 1500)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    if (f.size() > bytes)
        f.seek(f.size() - bytes);
    return QString::fromUtf8(f.readAll());
}

// A port that nothing listens on at the moment of asking.
int freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

bool portAnswers(int port)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(port));
    return socket.waitForConnected(500);
}

// Whether a child has ended, without reaping it (its pid, and so its process
// group, stays reserved until waitpid).
bool hasEnded(qint64 pid)
{
    siginfo_t info{};
    return waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid != 0;
}

// Starts a server as the leader of a new process group, its output into a
// log file; it is killed when the test process dies. 0 on failure.
qint64 spawn(const QString &program, const QStringList &arguments, const QString &log,
             const QStringList &extraEnvironment = {})
{
    const QString path = QStandardPaths::findExecutable(program, {"/usr/sbin", "/usr/bin", "/sbin", "/bin"});
    if (path.isEmpty())
        return 0;
    // Everything the child needs is made before fork.
    std::vector<QByteArray> argStore{QFile::encodeName(path)};
    for (const QString &a : arguments)
        argStore.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> envStore;
    for (char **e = environ; *e; ++e)
        envStore.emplace_back(*e);
    for (const QString &e : extraEnvironment)
        envStore.push_back(e.toLocal8Bit());
    std::vector<char *> envp;
    for (QByteArray &e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const QByteArray logPath = QFile::encodeName(log);
    const pid_t parent = getpid();

    const pid_t pid = fork();
    if (pid < 0)
        return 0;
    if (pid == 0) {
        setsid();
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
        const int out = open(logPath.constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        const int in = open("/dev/null", O_RDONLY);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        if (in >= 0)
            dup2(in, 0);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}

// A watcher for a server's process group: a child of the test that waits on
// a pipe. When the test process dies without stopping the server (killed at
// a time-out, crashed), the pipe closes and the watcher kills the group, so
// that no PHP worker outlives the test. A byte on the pipe dismisses it.
struct Watcher {
    pid_t pid = 0;
    int pipe = -1; // the writing end, kept by the test
};

Watcher watch(pid_t group)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return {};
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return {};
    }
    if (pid == 0) {
        // Only the reading end stays open, so that every other watcher's
        // pipe closes with the test alone.
        for (int fd = 3; fd < 4096; ++fd)
            if (fd != fds[0])
                close(fd);
        char byte = 0;
        ssize_t got;
        do
            got = read(fds[0], &byte, 1);
        while (got < 0 && errno == EINTR);
        if (got == 0)
            ::kill(-group, SIGKILL);
        _exit(0);
    }
    close(fds[0]);
    return {pid, fds[1]};
}

std::map<qint64, Watcher> &watchers()
{
    static std::map<qint64, Watcher> all;
    return all;
}

void dismiss(Watcher &w)
{
    if (w.pid <= 0)
        return;
    const char byte = 'q';
    (void)!write(w.pipe, &byte, 1);
    close(w.pipe);
    waitpid(w.pid, nullptr, 0);
    w = {};
}

// Ends a server's whole process group (the PHP server's workers too).
void endGroup(qint64 &pid)
{
    if (pid <= 0)
        return;
    if (const auto w = watchers().find(pid); w != watchers().end()) {
        dismiss(w->second);
        watchers().erase(w);
    }
    ::kill(-pid_t(pid), SIGTERM);
    const QDeadlineTimer grace(kStopGraceMs);
    while (!hasEnded(pid) && !grace.hasExpired())
        QThread::msleep(20);
    // The leader is not reaped yet, so the group id is still ours.
    ::kill(-pid_t(pid), SIGKILL);
    int status = 0;
    waitpid(pid_t(pid), &status, 0);
    pid = 0;
}

// A server started with its watcher.
qint64 startServer(const QString &program, const QStringList &arguments, const QString &log,
                   const QStringList &extraEnvironment = {})
{
    const qint64 pid = spawn(program, arguments, log, extraEnvironment);
    if (pid > 0)
        watchers()[pid] = watch(pid_t(pid));
    return pid;
}

// Runs a program to its end; its standard output, or empty with *error set.
bool run(const QString &program, const QStringList &arguments, QByteArray *output,
         QString *error, int seconds = kStartSeconds)
{
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForStarted(seconds * 1000)) {
        if (error)
            *error = program + QStringLiteral(": ") + p.errorString();
        return false;
    }
    p.closeWriteChannel();
    if (!p.waitForFinished(seconds * 1000)) {
        p.kill();
        p.waitForFinished();
        if (error)
            *error = program + QStringLiteral(": no end after %1 s").arg(seconds);
        return false;
    }
    if (output)
        *output = p.readAllStandardOutput();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = program + QStringLiteral(" failed: ")
                     + QString::fromUtf8(p.readAllStandardError()).trimmed();
        return false;
    }
    return true;
}

// The `mariadb` client's batch form: \t \n \\ \0 stand for themselves.
QString unescape(const QString &field)
{
    QString out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar c = field.at(i);
        if (c != u'\\' || i + 1 == field.size()) {
            out.append(c);
            continue;
        }
        const QChar n = field.at(++i);
        out.append(n == u't' ? QChar(u'\t') : n == u'n' ? QChar(u'\n') : n == u'0' ? QChar(u'\0') : n);
    }
    return out;
}

size_t collect(char *data, size_t size, size_t count, void *out)
{
    static_cast<QByteArray *>(out)->append(data, qsizetype(size * count));
    return size * count;
}

} // namespace

PiwigoPeer::PiwigoPeer() = default;

PiwigoPeer::~PiwigoPeer()
{
    stop();
}

QString PiwigoPeer::archive()
{
    const QString source = qEnvironmentVariable("MV_TEST_SOURCE_DIR");
    if (source.isEmpty())
        return QString();
    // Beside the project; for a linked git work tree, also beside the main
    // one (its .git file names the main repository's folder).
    QStringList roots{source};
    QFile link(source + QStringLiteral("/.git"));
    if (QFileInfo(link).isFile() && link.open(QIODevice::ReadOnly)) {
        const QString line = QString::fromUtf8(link.readLine()).trimmed();
        const qsizetype at = line.indexOf(QLatin1String("/.git/worktrees/"));
        if (line.startsWith(QLatin1String("gitdir: ")) && at > 0)
            roots << line.mid(8, at - 8);
    }
    for (const QString &root : roots) {
        const QString path = QDir::cleanPath(root + QStringLiteral("/../shared/peers/") + kArchiveName);
        if (QFileInfo::exists(path))
            return path;
    }
    return QString();
}

QString PiwigoPeer::missing()
{
    if (archive().isEmpty())
        return QStringLiteral("no ") + kArchiveName + QStringLiteral(" in ../shared/peers beside the project");
    // The database server is made and run as root (--user=root), and its
    // root account is reached through the socket as the system's root.
    if (geteuid() != 0)
        return QStringLiteral("the database server is run as root, and this test is not");
    for (const char *program : {"tar", "xz", "mariadb-install-db", "mariadbd", "mariadb", "php"}) {
        const QString name = QString::fromLatin1(program);
        if (QStandardPaths::findExecutable(name, {"/usr/sbin", "/usr/bin", "/sbin", "/bin"}).isEmpty())
            return QStringLiteral("the program ") + name
                   + QStringLiteral(" is not installed (scripts/install-deps.sh installs it)");
    }
    return QString();
}

QList<qint64> PiwigoPeer::processGroups() const
{
    QList<qint64> groups;
    for (const qint64 pid : {m_dbPid, m_webPid})
        if (pid > 0)
            groups << pid;
    return groups;
}

bool PiwigoPeer::groupAlive(qint64 group)
{
    // From /proc: a member that has ended but is not reaped yet (a zombie,
    // left to the system once its parent is gone) runs nothing and does not
    // count.
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        if (!pid.front().isDigit())
            continue;
        QFile stat(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid pgrp ...": the name may hold blanks.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 2 && fields[2].toLongLong() == group && fields[0] != "Z")
            return true;
    }
    return false;
}

QString PiwigoPeer::host() const
{
    return QStringLiteral("127.0.0.1:") + QString::number(m_webPort);
}

bool PiwigoPeer::start(QString *error)
{
    stop();
    QString why;
    const QString lacking = missing();
    if (!lacking.isEmpty()) {
        why = lacking;
    } else {
        m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/mvpiwigo-XXXXXX"));
        if (!m_dir->isValid()) {
            why = QStringLiteral("no temporary folder: ") + m_dir->errorString();
        } else if (run(QStringLiteral("tar"), {"-xJf", archive(), "-C", m_dir->path()}, nullptr, &why)) {
            m_root = m_dir->filePath(QStringLiteral("piwigo"));
            if (!QFileInfo(m_root + QStringLiteral("/ws.php")).isFile())
                why = QStringLiteral("the archive holds no piwigo/ws.php");
            else if (startDatabase(&why) && startWebServer(&why) && install(&why))
                return true;
        }
    }
    stop();
    if (error)
        *error = why;
    return false;
}

bool PiwigoPeer::startDatabase(QString *error)
{
    const QString data = m_dir->filePath(QStringLiteral("db"));
    const QString log = m_dir->filePath(QStringLiteral("mariadb.log"));
    m_socket = m_dir->filePath(QStringLiteral("db.sock"));
    // A temporary folder of its own: servers of tests run side by side must
    // not meet in /tmp.
    const QString temporary = m_dir->filePath(QStringLiteral("dbtmp"));
    QDir().mkpath(temporary);
    if (!run(QStringLiteral("mariadb-install-db"),
             {"--no-defaults", "--user=root", "--datadir=" + data,
              "--auth-root-authentication-method=socket", "--skip-test-db", "--tmpdir=" + temporary},
             nullptr, error))
        return false;

    // A port found free may be taken by a test that runs beside this one
    // before the server binds it: the server then ends, and another is tried.
    for (int attempt = 0; attempt < 3; ++attempt) {
        m_dbPort = freePort();
        m_dbPid = startServer(QStringLiteral("mariadbd"),
                        {"--no-defaults", "--user=root", "--datadir=" + data, "--socket=" + m_socket,
                         "--port=" + QString::number(m_dbPort), "--bind-address=127.0.0.1",
                         "--pid-file=" + m_dir->filePath(QStringLiteral("mariadb.pid")),
                         "--tmpdir=" + temporary, "--skip-log-bin", "--innodb-buffer-pool-size=32M",
                         "--character-set-server=utf8mb4"},
                        log);
        if (m_dbPid <= 0) {
            *error = QStringLiteral("mariadbd could not be started");
            return false;
        }
        const QDeadlineTimer deadline(kStartSeconds * 1000);
        bool up = false;
        while (!deadline.hasExpired() && !hasEnded(m_dbPid)) {
            if (QFileInfo::exists(m_socket) && portAnswers(m_dbPort) && sql(QStringLiteral("SELECT 1"))) {
                up = true;
                break;
            }
            QThread::msleep(50);
        }
        if (up)
            break;
        endGroup(m_dbPid);
        if (attempt == 2) {
            *error = QStringLiteral("mariadbd did not come up: ") + tail(log);
            return false;
        }
    }
    const QString create = QStringLiteral(
        "CREATE DATABASE %1 CHARACTER SET utf8mb4;"
        "CREATE USER '%2'@'127.0.0.1' IDENTIFIED BY '%3';"
        "GRANT ALL PRIVILEGES ON %1.* TO '%2'@'127.0.0.1';")
        .arg(kDatabase, kDbUser, kDbPassword);
    if (!sql(create, nullptr, error))
        return false;
    m_databaseMade = true;
    return true;
}

bool PiwigoPeer::startWebServer(QString *error)
{
    const QString log = m_dir->filePath(QStringLiteral("php.log"));
    const QString temporary = m_dir->filePath(QStringLiteral("phptmp"));
    QDir().mkpath(temporary);
    for (int attempt = 0; attempt < 3; ++attempt) {
        m_webPort = freePort();
        // Several workers: with a single one an upload never ends.
        m_webPid = startServer(QStringLiteral("php"),
                         {"-d", "upload_max_filesize=64M", "-d", "post_max_size=64M", "-d",
                          "memory_limit=512M", "-d", "session.save_path=" + temporary, "-d",
                          "upload_tmp_dir=" + temporary, "-d", "sys_temp_dir=" + temporary, "-S",
                          "127.0.0.1:" + QString::number(m_webPort), "-t", m_root},
                         log, {QStringLiteral("PHP_CLI_SERVER_WORKERS=8")});
        if (m_webPid <= 0) {
            *error = QStringLiteral("php could not be started");
            return false;
        }
        const QDeadlineTimer deadline(kStartSeconds * 1000);
        while (!deadline.hasExpired() && !hasEnded(m_webPid)) {
            if (portAnswers(m_webPort))
                return true;
            QThread::msleep(50);
        }
        endGroup(m_webPid);
    }
    *error = QStringLiteral("PHP's web server did not come up: ") + tail(log);
    return false;
}

bool PiwigoPeer::install(QString *error)
{
    CURL *curl = curl_easy_init();
    if (!curl) {
        *error = QStringLiteral("no libcurl handle");
        return false;
    }
    const QList<QPair<QString, QString>> form{
        {"dbhost", "127.0.0.1:" + QString::number(m_dbPort)},
        {"dbuser", kDbUser},
        {"dbpasswd", kDbPassword},
        {"dbname", kDatabase},
        {"prefix", tablePrefix()},
        {"admin_name", adminName()},
        {"admin_pass1", adminPassword()},
        {"admin_pass2", adminPassword()},
        {"admin_mail", "admin@gallery.test"},
        {"install", "Start"},
    };
    QByteArray body;
    for (const auto &[name, value] : form) {
        if (!body.isEmpty())
            body += '&';
        body += name.toUtf8().toPercentEncoding() + '=' + value.toUtf8().toPercentEncoding();
    }
    const QByteArray url = "http://" + host().toLatin1() + "/install.php?language=en_GB";
    QByteArray page;
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(body.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &page);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(kStartSeconds));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    const CURLcode result = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    if (result != CURLE_OK) {
        *error = QStringLiteral("installation request failed: ") + QString::fromUtf8(curl_easy_strerror(result));
        return false;
    }
    if (!page.contains("installation is completed")) {
        *error = QStringLiteral("installation refused: ") + QString::fromUtf8(page.right(1500));
        return false;
    }
    return true;
}

void PiwigoPeer::stop()
{
    endGroup(m_webPid);
    endGroup(m_dbPid);
    m_dir.reset();
    m_root.clear();
    m_socket.clear();
    m_databaseMade = false;
}

bool PiwigoPeer::sql(const QString &statements, QList<QStringList> *rows, QString *error) const
{
    if (m_socket.isEmpty())
        return false;
    QByteArray out;
    QString why;
    const QStringList database = m_databaseMade ? QStringList{"-D", kDatabase} : QStringList();
    if (!run(QStringLiteral("mariadb"),
             QStringList{"--no-defaults", "--socket=" + m_socket, "-u", "root", "--batch",
                         "--skip-column-names", "--default-character-set=utf8mb4"}
                 + database + QStringList{"-e", statements},
             &out, &why, 30)) {
        if (error)
            *error = why;
        return false;
    }
    if (rows) {
        rows->clear();
        for (const QString &line : QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts)) {
            QStringList columns;
            for (const QString &field : line.split(u'\t'))
                columns << unescape(field);
            rows->append(columns);
        }
    }
    return true;
}

QString PiwigoPeer::sqlValue(const QString &query) const
{
    QList<QStringList> rows;
    if (!sql(query, &rows) || rows.isEmpty() || rows.first().isEmpty())
        return QString();
    return rows.first().first();
}

QString PiwigoPeer::uploadFolder() const
{
    return m_root.isEmpty() ? QString() : m_root + QStringLiteral("/upload");
}

QStringList PiwigoPeer::uploadedFiles() const
{
    QStringList files;
    const QString folder = uploadFolder();
    if (folder.isEmpty())
        return files;
    const QDir base(folder);
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = base.relativeFilePath(it.next());
        if (relative.startsWith(QLatin1String("buffer/")) || QFileInfo(relative).fileName() == QLatin1String("index.htm")
            || QFileInfo(relative).fileName() == QLatin1String("index.php"))
            continue;
        files << relative;
    }
    files.sort();
    return files;
}

} // namespace mvtest
