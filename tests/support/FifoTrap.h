#pragma once
// A named pipe (mkfifo) where a photo was: nothing may wait on it. A plain
// open() of a pipe for reading waits for a writer without end; past a
// patience far longer than any reader that refuses it at once would take,
// the trap opens the pipe for writing every tenth of a second, which frees
// a reader waiting in open() (it then reads the end of the data), and
// records that one was waiting. A test that would hang fails instead.

#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mvtest {

class FifoTrap {
public:
    explicit FifoTrap(const QString &path,
                      std::chrono::milliseconds patience = std::chrono::seconds(20))
        : m_path(QFile::encodeName(path))
    {
        m_made = ::mkfifo(m_path.constData(), 0600) == 0;
        if (m_made)
            m_thread = std::thread([this, patience] { watch(patience); });
    }

    ~FifoTrap()
    {
        {
            const std::lock_guard<std::mutex> held(m_lock);
            m_stopping = true;
        }
        m_changed.notify_one();
        if (m_thread.joinable())
            m_thread.join();
        if (m_made)
            ::unlink(m_path.constData());
    }

    FifoTrap(const FifoTrap &) = delete;
    FifoTrap &operator=(const FifoTrap &) = delete;

    bool made() const { return m_made; }
    // A reader was found waiting in opening the pipe (and was freed).
    bool caughtWaiting() const { return m_caught.load(); }

private:
    void watch(std::chrono::milliseconds patience)
    {
        std::unique_lock<std::mutex> held(m_lock);
        if (m_changed.wait_for(held, patience, [this] { return m_stopping; }))
            return;
        while (!m_changed.wait_for(held, std::chrono::milliseconds(100),
                                   [this] { return m_stopping; })) {
            // Opening for writing without waiting succeeds only when a
            // reader has the pipe open: one waiting in open() is freed.
            const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                m_caught = true;
                ::close(fd);
            }
        }
    }

    QByteArray m_path;
    bool m_made = false;
    std::atomic<bool> m_caught{false};
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace mvtest
