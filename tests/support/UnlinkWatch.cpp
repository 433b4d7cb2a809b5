/*
 * Replaces unlink() and unlinkat() for the whole process, passes each call on to the system's
 * function and notes the deletions that succeeded. record() files each name under the watched
 * thread or the others, in a single Watch that the UnlinkWatch object creates and deletes. One
 * mutex guards that Watch, because deletions may come from several threads while a test reads the
 * lists.
 */
#include "UnlinkWatch.h"

#include <QByteArray>
#include <QFile>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <mutex>
#include <thread>

namespace {

struct Watch {
    QByteArray folder; // with a final '/'
    std::thread::id thread;
    QStringList mine;
    QStringList others;
};

// Guards g_watch and the lists it points to; a null g_watch means nothing is recorded.
std::mutex g_lock;
Watch *g_watch = nullptr;

// The folder a descriptor is open on, from /proc.
QByteArray folderOf(int dirfd)
{
    if (dirfd == AT_FDCWD) {
        char cwd[4096];
        return getcwd(cwd, sizeof cwd) ? QByteArray(cwd) : QByteArray();
    }
    char target[4096];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(dirfd);
    const ssize_t n = readlink(link.constData(), target, sizeof target);
    // readlink() writes no terminating zero, so the length it returns is needed.
    return n > 0 ? QByteArray(target, int(n)) : QByteArray();
}

void record(int dirfd, const char *path)
{
    const std::lock_guard<std::mutex> hold(g_lock);
    if (!g_watch || !path)
        return;
    QByteArray full(path);
    // A relative path counts from the descriptor's folder: "a.jpg" with a descriptor open on
    // "/tmp/w" becomes "/tmp/w/a.jpg".
    if (!full.startsWith('/'))
        full = folderOf(dirfd) + '/' + full;
    // The folder's final '/' keeps "/tmp/w" from matching "/tmp/w2/a.jpg".
    if (!full.startsWith(g_watch->folder))
        return;
    const QString name = QFile::decodeName(full);
    if (std::this_thread::get_id() == g_watch->thread)
        g_watch->mine << name;
    else
        g_watch->others << name;
}

} // namespace

extern "C" int unlink(const char *path)
{
    // RTLD_NEXT finds the definition after this one; calling unlink() by name here would recurse
    // without end.
    static const auto real = reinterpret_cast<int (*)(const char *)>(dlsym(RTLD_NEXT, "unlink"));
    const int result = real(path);
    if (result == 0)
        record(AT_FDCWD, path);
    return result;
}

extern "C" int unlinkat(int dirfd, const char *path, int flags)
{
    static const auto real =
        reinterpret_cast<int (*)(int, const char *, int)>(dlsym(RTLD_NEXT, "unlinkat"));
    const int result = real(dirfd, path, flags);
    // With AT_REMOVEDIR the call removes a folder, which is not counted as a file.
    if (result == 0 && !(flags & AT_REMOVEDIR))
        record(dirfd, path);
    return result;
}

namespace mvtest {

UnlinkWatch::UnlinkWatch(const QString &folder)
{
    const std::lock_guard<std::mutex> hold(g_lock);
    g_watch = new Watch{QFile::encodeName(folder) + '/', std::this_thread::get_id(), {}, {}};
}

UnlinkWatch::~UnlinkWatch()
{
    // Deleting under the lock lets a record() on another thread either finish first or find null.
    const std::lock_guard<std::mutex> hold(g_lock);
    delete g_watch;
    g_watch = nullptr;
}

QStringList UnlinkWatch::byThisThread() const
{
    const std::lock_guard<std::mutex> hold(g_lock);
    return g_watch->mine;
}

QStringList UnlinkWatch::byOtherThreads() const
{
    const std::lock_guard<std::mutex> hold(g_lock);
    return g_watch->others;
}

} // namespace mvtest
