#pragma once
// The working folder of the transfers ("MirvanePicts" in the application-data
// folder). Each transfer window takes the checked folder from
// ensureWorkingFolder() when it opens and again before a batch writes
// anything. Every batch prepares its files in a folder of its own inside it
// (BatchFolder), which goes when the batch ends, so that two windows never
// meet there and a window removes only its own files. Those removals run in a
// remover's thread (platform::FolderRemover), never on a window's. The main window's quit
// button empties the working folder when a transfer window has used it in
// the run (usedInThisRun).

#include <QString>

#include <atomic>
#include <functional>

namespace platform {
class FolderRemover;
}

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

// Whether ensureWorkingFolder() has given a folder during this run (a
// transfer window has opened, or prepared a batch).
bool usedInThisRun();

// Removes the working folder `folder` when it is the program's own and
// empty; a folder that still holds something (another window's batch) stays.
void removeIfEmpty(const QString &folder);
// The same in `remover`'s thread, after the removals given to it before.
void removeIfEmptyIn(platform::FolderRemover &remover, const QString &folder);

// One batch's own folder inside the working folder: made when the batch
// starts (named after the window's `kind` and a unique suffix, for its owner
// only), removed with everything in it when the batch ends or its owner goes.
// Only what was made is removed: when the place no longer leads to the folder
// made (the working folder or this folder replaced by a link since), nothing
// is touched.
class BatchFolder {
public:
    BatchFolder() = default;
    // A new folder in `workingFolder`; unset when none could be made (no
    // working folder, a full disk).
    BatchFolder(const QString &workingFolder, const QString &kind);
    ~BatchFolder();
    BatchFolder(BatchFolder &&other) noexcept;
    BatchFolder &operator=(BatchFolder &&other) noexcept;
    BatchFolder(const BatchFolder &) = delete;
    BatchFolder &operator=(const BatchFolder &) = delete;

    bool isSet() const { return !m_path.isEmpty(); }
    QString path() const { return m_path; }
    // Its real (canonical) path when it was made, for removeFileInside().
    QString madeAt() const { return m_real; }
    // Removes the folder and what it holds (links inside are removed, never
    // followed); unset afterwards. False when an item could not be deleted,
    // or `stop` was set before the end.
    bool remove(const std::atomic<bool> *stop = nullptr);
    // The same in `remover`'s thread (this thread goes on at once); unset
    // afterwards. `done` gets the outcome as FolderRemover::queue says.
    void removeIn(platform::FolderRemover &remover, std::function<void(bool removed)> done = {});

private:
    QString m_path;
    QString m_real; // its canonical path when it was made
};

// Removes `file` (a link: the link itself) when the folder it is in is still
// the batch folder made at `madeAt` (BatchFolder::madeAt) or one inside it: a
// file reached through a link put in such a folder's place is never touched.
// Safe from any thread. True when the file is gone.
bool removeFileInside(const QString &madeAt, const QString &file);

// Empties the working folder `folder` in one pass: folders inside are emptied
// and removed, links are removed without being followed, nothing outside the
// folder is touched. Stops at the first item it cannot delete. A folder that
// is not the program's own is never emptied: Failed, and a real folder is
// made at the expected place (ensureWorkingFolder). Once `stop` is set it
// stops before the next item: Failed.
EmptyResult MVideRepertoire(const QString &folder, const std::atomic<bool> *stop = nullptr);

} // namespace WDaFTPRoutines
