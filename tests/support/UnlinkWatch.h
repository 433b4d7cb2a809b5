#pragma once
// Which thread deletes which file. While a watch lives, every file (or link)
// that unlink() or unlinkat() deletes inside a folder is recorded with
// whether the watched thread deleted it; the calls themselves are the
// system's, made as asked. The program's calls reach these wrappers because
// the test program defines unlink() and unlinkat() itself: link
// UnlinkWatch.cpp into the test program (SOURCES), not into a library.

#include <QString>
#include <QStringList>

namespace mvtest {

class UnlinkWatch {
public:
    // Watches deletions inside `folder` (an absolute path); the watched
    // thread is the one that makes the watch. One watch at a time.
    explicit UnlinkWatch(const QString &folder);
    ~UnlinkWatch();
    UnlinkWatch(const UnlinkWatch &) = delete;
    UnlinkWatch &operator=(const UnlinkWatch &) = delete;

    // The files deleted so far by the watched thread / by other threads.
    QStringList byThisThread() const;
    QStringList byOtherThreads() const;
};

} // namespace mvtest
