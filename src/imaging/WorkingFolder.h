#pragma once
// The working folder of the transfers ("MirvanePicts" in the application-data
// folder): the transfer windows make it, the FTP window's return button and
// the main window's quit button empty it.

#include <QString>

namespace WDaFTPRoutines {

enum class EmptyResult {
    NotSet,  // no transfer window has set the working folder in this run
    Emptied, // every item is gone; the folder itself stays
    Failed,  // an item could not be deleted (the emptying stopped there), or
             // the working folder was not the program's own (see below)
};

// Where the working folder is: "MirvanePicts" in the application-data folder.
QString expectedWorkingFolder();

// Whether `path` is the program's own working folder: the real folder (not a
// link, not a file) at the expected place.
bool isOwnWorkingFolder(const QString &path);

// Makes ModulePrepPhoto::PChildRep the program's own working folder: set to
// the expected place, and when a link or a file stands there, that item alone
// is removed (nothing behind a link is touched) and a real folder, for its
// owner only, made in its place. False when no folder could be made.
bool ensureWorkingFolder();

// Empties ModulePrepPhoto::PChildRep in one pass: folders inside are emptied
// and removed, links are removed without being followed, nothing outside the
// folder is touched. Stops at the first item it cannot delete. A working
// folder that is not the program's own is never emptied: Failed, and a real
// folder is made in its place (ensureWorkingFolder).
EmptyResult MVideRepertoire();

} // namespace WDaFTPRoutines
