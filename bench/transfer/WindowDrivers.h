#pragma once
// The batches through the program's real windows, as a user runs them: the
// main window holds the photos and the options (set through its controls),
// its transfer button opens the gallery window or the FTP window, and that
// window's own button starts the batch with the window's progress bar and
// reply display wired as the window wires them. Needs the application object
// (App) and a dialog presenter that never blocks.

#include "BatchDrivers.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace bench {

struct WindowRun {
    int siteType = 0;  // 0 the gallery window, 1 the FTP window
    QString host;      // "127.0.0.1:port"
    QString user;
    QString password;
    QStringList photos; // every one of them selected
    bool fullSize = false; // "HD" checked: the full-size copy is sent too
    // Messages shown so far (the presenter's record): the end of the batch
    // is its message.
    std::function<QStringList()> messages;
};

// Runs the event loop until `ready` holds (looked at every 5 ms) or the time
// is up; whether it holds.
bool waitFor(const std::function<bool()> &ready, int timeoutMs);

// Sets the site and the thumbnail options, and opens the main window with
// the photos and the options of the batches' benchmarks, every photo
// selected, ready for its transfer button.
void setUpMainWindow(const WindowRun &run);

// setUpMainWindow, then the main window's transfer button, and waits (on
// the event loop) until the transfer window is ready: logged in with its
// category list shown and the first category selected, or its first
// listing of the server done. False when it does not get ready.
bool openTransferWindow(const WindowRun &run);

// Clicks the transfer window's transfer button; `done` comes once the
// window has shown its end message and is idle again. The paints of every
// widget in between are counted.
void runWindowBatch(const WindowRun &run, const BatchDone &done);
int paintsDuringLastBatch();

} // namespace bench
