#pragma once
// A benchmark program started again as a test server, in a child process of
// its own so that the server counts neither in the measured memory nor in
// its CPU time. The child says "HOST <address>" once it listens, reads the
// requests written to it, and ends with this object.

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace bench {

class ServeProcess {
public:
    // Runs this program (or `program`) with `arguments` and waits for its
    // address.
    bool start(const QStringList &arguments, const QString &program = {})
    {
        m_process.setProgram(program.isEmpty() ? QCoreApplication::applicationFilePath() : program);
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        const QByteArray line = readLine();
        if (!line.startsWith("HOST "))
            return false;
        m_host = QString::fromLatin1(line.mid(5).trimmed());
        return true;
    }
    ~ServeProcess()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(10000))
            m_process.kill();
        m_process.waitForFinished();
    }
    QString host() const { return m_host; }

protected:
    void write(const QByteArray &request) { m_process.write(request); }
    // The child's next line; empty once it has said nothing for a minute.
    QByteArray readLine()
    {
        while (!m_process.canReadLine() && m_process.waitForReadyRead(60000)) {
        }
        return m_process.readLine();
    }

private:
    QProcess m_process;
    QString m_host;
};

} // namespace bench
