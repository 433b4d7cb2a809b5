/*
 * Keeps one working folder under the application's data folder, and makes uniquely named batch
 * folders inside a parent the caller gives. Folders are emptied or removed only after a check that
 * the path is a directory, not a link, and still resolves to the expected place.
 * ensureWorkingFolder() has to come before a BatchFolder placed there, because the constructor
 * does not make its parent. Work queued on a FolderRemover carries its own copies of the paths, so
 * it can outlive the object that queued it.
 */
#include "imaging/WorkingFolder.h"

#include "platform/Files.h"
#include "platform/FolderRemover.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <utility>

namespace WDaFTPRoutines {

namespace {
std::atomic<bool> s_used{false};
} // namespace

QString expectedWorkingFolder()
{
    const QString data = platform::applicationDataFolder();
    return data.isEmpty() ? QString() : QDir(data).filePath(QStringLiteral("MirvanePicts"));
}

bool isOwnWorkingFolder(const QString &path)
{
    const QString expected = expectedWorkingFolder();
    if (path.isEmpty() || expected.isEmpty())
        return false;
    const QFileInfo info(path);
    if (info.isSymLink() || !info.isDir())
        return false;
    // The same item as the expected one, reached by the same real path.
    const QString dataFolder = QFileInfo(platform::applicationDataFolder()).canonicalFilePath();
    // The data folder may itself be reached through a link, so its resolved form is the base: if
    // /u/data leads to /disk/data, the real path must be /disk/data/MirvanePicts.
    return QDir::cleanPath(info.absoluteFilePath()) == QDir::cleanPath(expected)
           && info.canonicalFilePath() == QDir(dataFolder).filePath(QStringLiteral("MirvanePicts"));
}

QString ensureWorkingFolder()
{
    const QString expected = expectedWorkingFolder();
    if (expected.isEmpty())
        return {};
    const QFileInfo info(expected);
    // exists() follows links and is false for one whose target is gone, hence the separate
    // isSymLink() test.
    if (info.isSymLink() || (info.exists() && !info.isDir())) {
        // The link (or file) itself goes; what it points to stays.
        QFile::remove(expected);
    }
    platform::makeOwnerOnlyFolder(expected);
    if (!isOwnWorkingFolder(expected))
        return {};
    s_used = true;
    return expected;
}

bool usedInThisRun()
{
    return s_used;
}

void removeIfEmpty(const QString &folder)
{
    // rmdir() refuses a folder that still holds something, so files in use stay.
    if (isOwnWorkingFolder(folder))
        QDir().rmdir(folder);
}

void removeIfEmptyIn(platform::FolderRemover &remover, const QString &folder)
{
    if (folder.isEmpty())
        return;
    remover.queue([folder](const std::atomic<bool> &) {
        removeIfEmpty(folder);
        return true;
    });
}

namespace {

// What BatchFolder::remove does, from its two paths.
bool removeMade(const QString &path, const QString &real, const std::atomic<bool> *stop)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true; // gone already
    // Whatever stands there now is not the folder made: not ours to delete.
    if (info.isSymLink() || !info.isDir() || info.canonicalFilePath() != real)
        return true;
    return platform::emptyFolder(path, stop) && (QDir().rmdir(path) || !QFileInfo::exists(path));
}

} // namespace

BatchFolder::BatchFolder(const QString &workingFolder, const QString &kind)
{
    if (workingFolder.isEmpty())
        return;
    const QFileInfo parent(workingFolder);
    if (parent.isSymLink() || !parent.isDir())
        return;
    // mkdtemp: a new folder of a name no one else has, for its owner only.
    QTemporaryDir made(QDir(workingFolder).filePath(kind + QStringLiteral("-XXXXXX")));
    if (!made.isValid())
        return;
    // Otherwise the folder would be deleted when `made` goes out of scope at the end of this
    // constructor.
    made.setAutoRemove(false);
    m_path = made.path();
    m_real = QFileInfo(m_path).canonicalFilePath();
}

BatchFolder::~BatchFolder()
{
    remove();
}

BatchFolder::BatchFolder(BatchFolder &&other) noexcept
    : m_path(std::exchange(other.m_path, QString())), m_real(std::exchange(other.m_real, QString()))
{
}

BatchFolder &BatchFolder::operator=(BatchFolder &&other) noexcept
{
    if (this != &other) {
        // The folder held so far is removed first, since its path is about to be overwritten.
        remove();
        m_path = std::exchange(other.m_path, QString());
        m_real = std::exchange(other.m_real, QString());
    }
    return *this;
}

bool BatchFolder::remove(const std::atomic<bool> *stop)
{
    if (m_path.isEmpty())
        return true;
    // The paths are cleared before the deletion, so the destructor or a second call does nothing,
    // even after a failure.
    const QString path = std::exchange(m_path, QString());
    const QString real = std::exchange(m_real, QString());
    return removeMade(path, real, stop);
}

void BatchFolder::removeIn(platform::FolderRemover &remover, std::function<void(bool removed)> done)
{
    // Without a folder nothing is queued and `done` is not called.
    if (m_path.isEmpty())
        return;
    remover.queue(
        [path = std::exchange(m_path, QString()), real = std::exchange(m_real, QString())](
            const std::atomic<bool> &stop) { return removeMade(path, real, &stop); },
        std::move(done));
}

bool removeFileInside(const QString &madeAt, const QString &file)
{
    if (madeAt.isEmpty())
        return false;
    const QFileInfo info(file);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    // The slash keeps out neighbours with the same beginning: for /w/ftp-a, a file in /w/ftp-ab is
    // refused. `madeAt` must be a canonical path to match.
    if (folder != madeAt && !folder.startsWith(madeAt + QLatin1Char('/')))
        return false;
    if (info.isDir() && !info.isSymLink())
        return false;
    return QFile::remove(file) || (!QFileInfo::exists(file) && !QFileInfo(file).isSymLink());
}

EmptyResult MVideRepertoire(const QString &folder, const std::atomic<bool> *stop)
{
    if (folder.isEmpty())
        return EmptyResult::NotSet;
    const QFileInfo info(folder);
    if (!info.exists() && !info.isSymLink())
        return EmptyResult::Emptied; // deleted already: nothing to do
    // The result is Failed even if the folder is made anew here, as the one given was not emptied.
    if (!isOwnWorkingFolder(folder)) {
        ensureWorkingFolder();
        return EmptyResult::Failed;
    }
    return platform::emptyFolder(folder, stop) ? EmptyResult::Emptied : EmptyResult::Failed;
}

} // namespace WDaFTPRoutines
