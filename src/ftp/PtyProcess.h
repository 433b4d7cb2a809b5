#pragma once
// A child process whose standard input, output and error are one
// pseudo-terminal, as when a user runs it at a terminal. Started from an
// argument list, never through a shell.

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class QSocketNotifier;

class PtyProcess : public QObject {
    Q_OBJECT
public:
    explicit PtyProcess(QObject *parent = nullptr);
    ~PtyProcess() override;

    // Starts the program with `environment`; false (with errorString())
    // when it cannot run.
    bool start(const QString &program, const QStringList &arguments,
               const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());
    bool isRunning() const;
    // Writes the text and a line end to the child's terminal (what the
    // terminal cannot take at once follows as the child reads).
    void writeLine(const QByteArray &line);
    // All output received and not yet taken.
    QByteArray readAll();
    // Ends the child at once, without a finished() signal.
    void kill();
    // Ends the child at once; finished() follows as for any end.
    void terminate();
    QString errorString() const { return m_error; }
    // The child ended normally (not by a signal) with exit code 0.
    bool endedCleanly() const { return m_clean; }

signals:
    void readyRead();
    // The child has ended and every byte it wrote has been read.
    void finished();

private:
    void readMaster();
    void closeMaster();
    void flushInput();
    void onProcessFinished(int exitCode, QProcess::ExitStatus status);

    QProcess *m_process = nullptr;
    QSocketNotifier *m_notifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    QByteArray m_input;
    int m_master = -1;
    QByteArray m_buffer;
    QString m_error;
    bool m_clean = false;
};
