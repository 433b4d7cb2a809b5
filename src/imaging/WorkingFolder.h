#pragma once
// The working folder of the transfers ("MirvanePicts" in the application-data
// folder). It is a value, not shared state: each transfer window takes the
// checked folder from ensureWorkingFolder() when it opens and again before a
// batch writes anything, and hands it to its batch; the FTP window's return
// button and the main window's quit button empty it.

#include <QString>

namespace WDaFTPRoutines {

enum class EmptyResult {
    NotSet,  // no working folder given (no application-data folder)
    Emptied, // every item is gone (or the folder was gone already); the folder stays
    Failed,  // an item could not be deleted (the emptying stopped there), or
             // the folder was not the program's own (see below)
};

// Where the working folder is: "MirvanePicts" in the application-data folder.
QString expectedWorkingFolder();

// Whether `path` is the program's own working folder: the real folder (not a
// link, not a file) at the expected place.
bool isOwnWorkingFolder(const QString &path);

// The one check of the working folder, for both transfer windows: the
// program's own folder at the expected place, made (for its owner only) when
// missing; when a link or a file stands there, that item alone is removed
// (nothing behind a link is touched) and a real folder made in its place.
// Returns the folder, or an empty text when there is no application-data
// folder or no real folder could be made: then nothing may be written.
QString ensureWorkingFolder();

// Empties the working folder `folder` in one pass: folders inside are emptied
// and removed, links are removed without being followed, nothing outside the
// folder is touched. Stops at the first item it cannot delete. A folder that
// is not the program's own is never emptied: Failed, and a real folder is
// made at the expected place (ensureWorkingFolder).
EmptyResult MVideRepertoire(const QString &folder);

} // namespace WDaFTPRoutines
