#pragma once
// Cuts a file short from another thread at the moment a reader reaches it,
// as a program saving over a photo does: the system reports each opening
// or each read of the file (inotify), and the file is truncated once the
// n-th has come. The reader goes on meanwhile, so the cut lands while it
// reads (the system may merge reads that follow each other into one report).

#include <QFile>
#include <QString>

#include <atomic>
#include <thread>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace mvtest {

class FileCutter {
public:
    enum class After { Opening, Read };

    FileCutter(const QString &path, After after, int nth, qint64 keep)
        : m_path(QFile::encodeName(path)), m_keep(keep)
    {
        m_watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (m_watch < 0 || ::pipe(m_stop) != 0)
            return;
        if (inotify_add_watch(m_watch, m_path.constData(),
                              after == After::Opening ? IN_OPEN : IN_ACCESS) < 0)
            return;
        m_armed = true;
        m_thread = std::thread([this, nth] { watch(nth); });
    }

    ~FileCutter()
    {
        if (m_thread.joinable()) {
            const char stop = 1;
            [[maybe_unused]] const ssize_t n = ::write(m_stop[1], &stop, 1);
            m_thread.join();
        }
        for (int fd : {m_watch, m_stop[0], m_stop[1]}) {
            if (fd >= 0)
                ::close(fd);
        }
    }

    FileCutter(const FileCutter &) = delete;
    FileCutter &operator=(const FileCutter &) = delete;

    // Watching the file (false when the system refused).
    bool armed() const { return m_armed; }
    // The file was cut.
    bool cut() const { return m_cut.load(); }

private:
    void watch(int nth)
    {
        int seen = 0;
        alignas(inotify_event) char events[4096];
        for (;;) {
            pollfd fds[2] = {{m_watch, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0)
                continue;
            if (fds[1].revents)
                return;
            const ssize_t n = ::read(m_watch, events, sizeof events);
            for (ssize_t at = 0; at < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(events + at);
                at += ssize_t(sizeof(inotify_event) + event->len);
                if (event->mask & (IN_OPEN | IN_ACCESS))
                    ++seen;
            }
            if (seen >= nth) {
                m_cut = ::truncate(m_path.constData(), off_t(m_keep)) == 0;
                return;
            }
        }
    }

    QByteArray m_path;
    qint64 m_keep;
    int m_watch = -1;
    int m_stop[2] = {-1, -1};
    bool m_armed = false;
    std::atomic<bool> m_cut{false};
    std::thread m_thread;
};

} // namespace mvtest
