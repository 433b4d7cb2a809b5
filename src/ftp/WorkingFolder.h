#pragma once
// Emptying the working folder of the transfers ("MirvanePicts"), without any
// FTP window: the FTP window's return button and the main window's quit
// button both call it.

#include <QString>

namespace WDaFTPRoutines {

enum class EmptyResult {
    NotSet,  // no transfer window has set the working folder in this run
    Emptied, // every item is gone; the folder itself stays
    Failed,  // an item could not be deleted; the emptying stopped there
};

// Empties ModulePrepPhoto::PChildRep in one pass: folders inside are emptied
// and removed, links are removed without being followed, nothing outside the
// folder is touched. Stops at the first item it cannot delete.
EmptyResult MVideRepertoire();

} // namespace WDaFTPRoutines
