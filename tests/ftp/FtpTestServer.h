#pragma once
// A local FTP server for the tests: tests/ftp/ftp_test_server.py on
// 127.0.0.1, a port of its own, a temporary root, a user and password of the
// test's own. Stopped when the object goes.

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

class FtpTestServer {
public:
    static constexpr const char *kUser = "photographe";
    static constexpr const char *kPassword = "s3cr et\"pw";

    FtpTestServer() = default;
    // A server whose one user has this name and password (empty allowed).
    FtpTestServer(QString user, QString password)
        : m_user(std::move(user)), m_password(std::move(password))
    {
    }
    FtpTestServer(const FtpTestServer &) = delete;
    ~FtpTestServer() { stop(); }

    // Uploads read no faster than this (0: as fast as they come); set
    // before start().
    void setUploadRate(int bytesPerSecond) { m_uploadRate = bytesPerSecond; }
    // The user's rights, in pyftpdlib's letters ("elradfmwMT" by default:
    // without "f" the server refuses renaming, without "d" deleting).
    void setRights(const QString &letters) { m_options << QStringLiteral("--perm=") + letters; }
    // An upload fails midway with "426 No space left on device" once it has
    // written this many bytes; what it wrote stays on the disk.
    void setDiskLeft(qint64 bytes) { m_options << QStringLiteral("--disk-left=%1").arg(bytes); }
    // Every upload is refused at once with 552 (over quota).
    void setUploadsRefused() { m_options << QStringLiteral("--refuse-stor"); }
    // Downloads sent no faster than this.
    void setDownloadRate(int bytesPerSecond)
    {
        m_options << QStringLiteral("--download-rate=%1").arg(bytesPerSecond);
    }
    // A download fails midway with 426 once this many bytes are sent.
    void setReadFailsAfter(qint64 bytes) { m_options << QStringLiteral("--read-fails-after=%1").arg(bytes); }

    // The client the driver starts; empty when it is not installed.
    static QString ftpClient() { return QStandardPaths::findExecutable(QStringLiteral("ftp")); }

    // Starts the server; false with *why set when it cannot run.
    bool start(QString *why)
    {
        const QString script =
            mvtest::sourceFolder() + QStringLiteral("/tests/ftp/ftp_test_server.py");
        QStringList pythons;
        for (const QString &p : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
            const QString found = QStandardPaths::findExecutable(p);
            if (!found.isEmpty() || QFile::exists(p))
                pythons << (found.isEmpty() ? p : found);
        }
        for (const QString &python : std::as_const(pythons)) {
            m_process.setProgram(python);
            QStringList arguments{script, m_root.path(), m_user, m_password};
            if (m_uploadRate > 0)
                arguments << QString::number(m_uploadRate);
            arguments << m_options;
            m_process.setArguments(arguments);
            m_process.setProcessChannelMode(QProcess::SeparateChannels);
            m_process.start();
            if (!m_process.waitForStarted(5000))
                continue;
            QByteArray out;
            while (!out.contains('\n') && m_process.waitForReadyRead(10000))
                out += m_process.readAllStandardOutput();
            if (out.startsWith("PORT ")) {
                m_port = out.mid(5).trimmed().toInt();
                return m_port > 0;
            }
            *why = QString::fromUtf8(m_process.readAllStandardError());
            m_process.kill();
            m_process.waitForFinished();
        }
        if (why->isEmpty())
            *why = QStringLiteral("python3 with pyftpdlib not found (Debian: python3-pyftpdlib)");
        return false;
    }

    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.closeWriteChannel();
            if (!m_process.waitForFinished(3000)) {
                m_process.kill();
                m_process.waitForFinished();
            }
        }
    }

    int port() const { return m_port; }
    QString root() const { return m_root.path(); }
    QString path(const QString &relative) const { return m_root.path() + QLatin1Char('/') + relative; }

    void writeFile(const QString &relative, const QByteArray &content) const
    {
        const QString p = path(relative);
        QDir().mkpath(QFileInfo(p).absolutePath());
        QFile f(p);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

private:
    QString m_user = QString::fromLatin1(kUser);
    QString m_password = QString::fromLatin1(kPassword);
    QTemporaryDir m_root;
    QProcess m_process;
    int m_port = 0;
    int m_uploadRate = 0;
    QStringList m_options;
};

// Fails the test clearly when the client or the server is missing.
#define MV_REQUIRE_FTP(server)                                                                \
    do {                                                                                      \
        QVERIFY2(!FtpTestServer::ftpClient().isEmpty(),                                       \
                 "the ftp client is not installed (Debian package \"ftp\")");                 \
        QString why_;                                                                         \
        QVERIFY2((server).start(&why_), qPrintable("the test FTP server did not start: " + why_)); \
    } while (false)
