#pragma once
// The folders the program works with. All of them come from the user's
// environment (HOME and the XDG variables), never from options of our own.

#include <QString>

namespace platform {

// The per-user data folder that holds "DossierMirvaneMacCNT".
QString applicationDataFolder();
// "DossierMirvaneMacCNT": preference file, language files, account file.
QString dataFolder();
// Creates the data folder owner-only (0700) when it is missing.
// Returns false when it does not exist afterwards.
bool ensureDataFolder();
// Where older per-site files were kept.
QString preferencesFolder();
QString desktopFolder();
QString temporaryFolder();
// The folder of the application's pictures and shipped language files:
// "resources" beside the executable.
QString resourcesFolder();

// Creates a folder (and its parents) readable by its owner only.
bool makeOwnerOnlyFolder(const QString &path);

} // namespace platform
