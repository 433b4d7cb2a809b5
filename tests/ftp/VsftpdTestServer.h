#pragma once
// A vsftpd server for the tests, as a second kind of server beside
// pyftpdlib: on 127.0.0.1, a free port, anonymous login only, a temporary
// root that it only reads. Started by the test and stopped when the object
// goes. vsftpd runs as root (it changes to its "ftp" user for the session).

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

class VsftpdTestServer {
public:
    VsftpdTestServer() = default;
    VsftpdTestServer(const VsftpdTestServer &) = delete;
    ~VsftpdTestServer() { stop(); }

    static QString program()
    {
        return QStandardPaths::findExecutable(QStringLiteral("vsftpd"),
                                              {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
    }

    // Starts the server; false with *why set when it cannot run.
    bool start(QString *why)
    {
        if (program().isEmpty()) {
            *why = QStringLiteral("vsftpd is not installed (Debian package \"vsftpd\")");
            return false;
        }
        if (::geteuid() != 0) {
            *why = QStringLiteral("vsftpd starts only as root (the suite runs as root in CI)");
            return false;
        }
        // The session's chroot folders: the root it serves (readable by its
        // "ftp" user, writable by none) and an empty one of its own.
        const QString root = rootPath(), empty = m_dir.filePath(QStringLiteral("empty"));
        QDir().mkpath(root);
        QDir().mkpath(empty);
        const auto readable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                              | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        for (const QString &p : {m_dir.path(), root, empty})
            QFile::setPermissions(p, readable);
        // A free port, taken by vsftpd a moment later: another program may
        // take it in between, so a few are tried.
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (tryPort(why))
                return true;
        }
        return false;
    }

    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(3000)) {
                m_process.kill();
                m_process.waitForFinished();
            }
        }
    }

    int port() const { return m_port; }
    QString rootPath() const { return m_dir.filePath(QStringLiteral("root")); }
    QString path(const QString &relative) const { return rootPath() + QLatin1Char('/') + relative; }

private:
    bool tryPort(QString *why)
    {
        const QString root = rootPath(), empty = m_dir.filePath(QStringLiteral("empty"));
        {
            QTcpServer probe;
            if (!probe.listen(QHostAddress::LocalHost)) {
                *why = probe.errorString();
                return false;
            }
            m_port = probe.serverPort();
        }
        const QString config = m_dir.filePath(QStringLiteral("vsftpd.conf"));
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            *why = f.errorString();
            return false;
        }
        f.write(QStringLiteral("listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\n"
                               "listen_port=%1\nbackground=NO\nanonymous_enable=YES\n"
                               "anon_root=%2\nlocal_enable=NO\nwrite_enable=NO\n"
                               "seccomp_sandbox=NO\nxferlog_enable=NO\nsecure_chroot_dir=%3\n")
                    .arg(m_port)
                    .arg(root, empty)
                    .toUtf8());
        f.close();
        m_process.setProgram(program());
        m_process.setArguments({config});
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start();
        if (!m_process.waitForStarted(5000)) {
            *why = m_process.errorString();
            return false;
        }
        // Ready once it takes a connection and greets it.
        const bool greets = QTest::qWaitFor(
            [&] {
                if (m_process.state() == QProcess::NotRunning)
                    return true;
                QTcpSocket s;
                s.connectToHost(QHostAddress::LocalHost, quint16(m_port));
                return s.waitForConnected(1000) && s.waitForReadyRead(2000)
                       && s.readAll().startsWith("220");
            },
            10000);
        if (greets && m_process.state() != QProcess::NotRunning)
            return true;
        *why = QStringLiteral("vsftpd did not answer: ") + QString::fromUtf8(m_process.readAll());
        stop();
        return false;
    }

    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
};

#define MV_REQUIRE_VSFTPD(server)                                                              \
    do {                                                                                       \
        QString why_;                                                                          \
        QVERIFY2((server).start(&why_), qPrintable("the test vsftpd did not start: " + why_)); \
    } while (false)
