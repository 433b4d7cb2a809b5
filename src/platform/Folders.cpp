/*
 * Builds the paths of the program's folders from Qt's standard locations, the temporary path and
 * the executable's own place. Asking for a path creates nothing; makeOwnerOnlyFolder() does that,
 * and ensureDataFolder() calls it for the data folder.
 */
#include "platform/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace platform {

QString applicationDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString dataFolder()
{
    return applicationDataFolder() + QStringLiteral("/DossierMirvaneMacCNT");
}

bool makeOwnerOnlyFolder(const QString &path)
{
    QDir dir(path);
    if (!dir.exists()) {
        if (!QDir().mkpath(path))
            return false;
        // Reached just for a folder made here: one that already existed keeps its permissions, and
        // so do parents made by mkpath().
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                        | QFileDevice::ExeOwner);
    }
    return QDir(path).exists();
}

bool ensureDataFolder()
{
    return makeOwnerOnlyFolder(dataFolder());
}

QString preferencesFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString desktopFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

QString temporaryFolder()
{
    return QDir::tempPath();
}

QString resourcesFolder()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/resources");
}

} // namespace platform
