#pragma once
// The test FTP server of the tests (tests/ftp/ftp_test_server.py, through
// pyftpdlib) in a child process, with a root and an account of its own, as
// the benchmarks that send over FTP use it. The program that includes this
// defines MV_SOURCE_DIR, the checkout.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdio>

namespace bench {

inline const QString kFtpUser = QStringLiteral("photographe");
inline const QString kFtpPassword = QStringLiteral("bench pw");

class FtpProcess {
public:
    // `options`: the test server's own (such as "--download-rate=N"). Says
    // so when the server does not start.
    bool start(const QString &root, const QStringList &options = {})
    {
        const QString script =
            QStringLiteral(MV_SOURCE_DIR) + QStringLiteral("/tests/ftp/ftp_test_server.py");
        const QString python = QFile::exists(QStringLiteral("/usr/bin/python3"))
                                   ? QStringLiteral("/usr/bin/python3")
                                   : QStringLiteral("python3");
        m_process.setProgram(python);
        m_process.setArguments(QStringList{script, root, kFtpUser, kFtpPassword} + options);
        // Its log of every command goes to a file beside the root.
        m_process.setStandardErrorFile(root + QStringLiteral(".log"));
        m_process.start();
        QByteArray out;
        while (!out.contains('\n') && m_process.waitForReadyRead(10000))
            out += m_process.readAllStandardOutput();
        m_port = out.startsWith("PORT ") ? out.mid(5).trimmed().toInt() : 0;
        if (m_port <= 0)
            std::fprintf(stderr,
                         "the test FTP server did not start (Debian: python3-pyftpdlib); see %s.log\n",
                         qPrintable(root));
        return m_port > 0;
    }
    ~FtpProcess()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished();
    }
    int port() const { return m_port; }

private:
    QProcess m_process;
    int m_port = 0;
};

} // namespace bench
