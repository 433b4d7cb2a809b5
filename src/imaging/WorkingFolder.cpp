/*
 * Locates, checks, repairs and empties one fixed folder under the application-data folder.
 * isOwnWorkingFolder is the gate: a path is handed out, or its contents deleted, only after it
 * passes.
 */
#include "imaging/WorkingFolder.h"

#include "platform/Files.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace WDaFTPRoutines {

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
    // The first test fixes the place as written, the second the place on disk. The data folder is
    // resolved too, so a link above it does not cause a refusal.
    return QDir::cleanPath(info.absoluteFilePath()) == QDir::cleanPath(expected)
           && info.canonicalFilePath() == QDir(dataFolder).filePath(QStringLiteral("MirvanePicts"));
}

QString ensureWorkingFolder()
{
    const QString expected = expectedWorkingFolder();
    if (expected.isEmpty())
        return {};
    const QFileInfo info(expected);
    // exists() follows links and is false for a dangling one, so isSymLink() is asked separately.
    if (info.isSymLink() || (info.exists() && !info.isDir())) {
        // The link (or file) itself goes; what it points to stays.
        QFile::remove(expected);
    }
    // The outcome is judged by the check that follows, not by this call.
    platform::makeOwnerOnlyFolder(expected);
    return isOwnWorkingFolder(expected) ? expected : QString();
}

EmptyResult MVideRepertoire(const QString &folder)
{
    if (folder.isEmpty())
        return EmptyResult::NotSet;
    const QFileInfo info(folder);
    if (!info.exists() && !info.isSymLink())
        return EmptyResult::Emptied; // deleted already: nothing to do
    if (!isOwnWorkingFolder(folder)) {
        ensureWorkingFolder();
        // Failed even when the repair worked, because the folder that was passed in has not been
        // emptied.
        return EmptyResult::Failed;
    }
    return platform::emptyFolder(folder) ? EmptyResult::Emptied : EmptyResult::Failed;
}

} // namespace WDaFTPRoutines
