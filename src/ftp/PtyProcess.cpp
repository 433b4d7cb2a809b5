/*
 * Runs a program on a pseudo-terminal and exchanges bytes with it through the master descriptor.
 * start() sets up the terminal, the child and two socket notifiers; from then on readMaster()
 * gathers output in m_buffer until readAll() takes it, and flushInput() sends what writeLine() put
 * in m_input. When the child ends by itself or through terminate(), onProcessFinished() reads the
 * remaining output, closes the master and emits finished(). kill() ends the child without that
 * signal.
 */
#include "ftp/PtyProcess.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

PtyProcess::PtyProcess(QObject *parent) : QObject(parent) {}

PtyProcess::~PtyProcess()
{
    kill();
    closeMaster();
}

bool PtyProcess::start(const QString &program, const QStringList &arguments,
                       const QProcessEnvironment &environment)
{
    // The object can be started again: an earlier child is ended first, and its unread output,
    // error text and exit state are dropped.
    kill();
    closeMaster();
    m_buffer.clear();
    m_error.clear();
    m_clean = false;

    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    char slaveName[128] = {};
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0
        || ::ptsname_r(m_master, slaveName, sizeof slaveName) != 0) {
        // Read before closeMaster(), whose close() could change errno.
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        closeMaster();
        return false;
    }
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    // The terminal neither echoes the lines written to it nor changes the
    // line ends of the output: the output is the client's own, each reply
    // right after the prompt of its command.
    struct termios modes = {};
    if (::tcgetattr(m_master, &modes) == 0) {
        modes.c_lflag &= ~tcflag_t(ECHO | ECHOE | ECHOK | ECHONL);
        modes.c_oflag &= ~tcflag_t(ONLCR);
        ::tcsetattr(m_master, TCSANOW, &modes);
    }
    struct winsize size = {};
    size.ws_row = 24;
    size.ws_col = 100;
    ::ioctl(m_master, TIOCSWINSZ, &size);

    m_process = new QProcess(this);
    m_process->setProgram(program);
    m_process->setArguments(arguments);
    m_process->setProcessEnvironment(environment);
    m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->setStandardOutputFile(QProcess::nullDevice());
    m_process->setStandardErrorFile(QProcess::nullDevice());
    // In the child, between fork and exec: a session of its own whose
    // controlling terminal is the pseudo-terminal, on all three channels.
    const std::string name(slaveName);
    // The name is captured by value, so the child has only system calls to make between fork and
    // exec. setsid() comes first because only a session leader can take a controlling terminal.
    m_process->setChildProcessModifier([name] {
        ::setsid();
        const int slave = ::open(name.c_str(), O_RDWR);
        if (slave < 0)
            ::_exit(127);
        ::ioctl(slave, TIOCSCTTY, 0);
        ::dup2(slave, 0);
        ::dup2(slave, 1);
        ::dup2(slave, 2);
        // A slave that is itself 0, 1 or 2 must stay open, being one of the child's channels.
        if (slave > 2)
            ::close(slave);
    });
    connect(m_process, &QProcess::finished, this, &PtyProcess::onProcessFinished);

    m_notifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &PtyProcess::readMaster);
    m_writeNotifier = new QSocketNotifier(m_master, QSocketNotifier::Write, this);
    // Off until bytes wait: a terminal that can take input would otherwise wake the event loop
    // without end.
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &PtyProcess::flushInput);

    m_process->start();
    if (!m_process->waitForStarted(10000)) {
        m_error = m_process->errorString();
        m_process->deleteLater();
        m_process = nullptr;
        closeMaster();
        return false;
    }
    return true;
}

bool PtyProcess::isRunning() const
{
    return m_process && m_process->state() != QProcess::NotRunning;
}

void PtyProcess::writeLine(const QByteArray &line)
{
    if (m_master < 0)
        return;
    // Appended behind what still waits, so lines keep their order.
    m_input += line + '\n';
    flushInput();
}

void PtyProcess::flushInput()
{
    // What the terminal cannot take now waits until it can: the client
    // reads its input as it works through it.
    while (m_master >= 0 && !m_input.isEmpty()) {
        const ssize_t n = ::write(m_master, m_input.constData(), size_t(m_input.size()));
        if (n > 0) {
            // A write may be partial: if 4 of 10 bytes are taken, the other 6 stay at the front
            // for the next turn.
            m_input.remove(0, n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // The client's side is gone: what it did not read is dropped.
            if (n < 0 && errno != EAGAIN)
                m_input.clear();
            break;
        }
    }
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(m_master >= 0 && !m_input.isEmpty());
}

QByteArray PtyProcess::readAll()
{
    QByteArray out;
    out.swap(m_buffer);
    return out;
}

void PtyProcess::kill()
{
    if (!m_process)
        return;
    QProcess *p = m_process;
    // Cleared and disconnected before the wait, during which QProcess can emit finished():
    // onProcessFinished() must not run for this child.
    m_process = nullptr;
    p->disconnect(this);
    if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(3000);
    }
    p->deleteLater();
}

void PtyProcess::terminate()
{
    // The connection stays, so the end is still reported through finished(), with m_clean false
    // after a kill.
    if (m_process && m_process->state() != QProcess::NotRunning)
        m_process->kill();
}

void PtyProcess::readMaster()
{
    if (m_master < 0)
        return;
    bool got = false;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(m_master, chunk, sizeof chunk);
        if (n > 0) {
            m_buffer.append(chunk, n);
            got = true;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // Empty for now: the notifier stays on. At any other end it is turned off, or it would
        // keep firing on a closed terminal.
        if (n < 0 && errno == EAGAIN)
            break;
        // EIO: the child's side is closed, nothing more will come.
        if (m_notifier)
            m_notifier->setEnabled(false);
        break;
    }
    if (got)
        emit readyRead();
}

void PtyProcess::closeMaster()
{
    // The notifiers go before the descriptor they watch is closed.
    delete m_notifier;
    m_notifier = nullptr;
    delete m_writeNotifier;
    m_writeNotifier = nullptr;
    m_input.clear();
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
}

void PtyProcess::onProcessFinished(int exitCode, QProcess::ExitStatus status)
{
    m_clean = status == QProcess::NormalExit && exitCode == 0;
    // Output can still lie in the terminal after the exit; reading it here makes its readyRead()
    // come before finished().
    readMaster();
    closeMaster();
    if (m_process) {
        m_process->deleteLater();
        // Null before finished() is emitted, so a slot sees isRunning() false and may call start()
        // again.
        m_process = nullptr;
    }
    emit finished();
}
