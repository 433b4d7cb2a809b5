#pragma once
// The windows of other parts of the program that the main window opens. The
// FTP transfer window plugs itself in here at start-up; until it does, the
// main window tells the user that the window is not available. The other
// entries replace the real windows when set (tests use them so that no window
// opens or blocks).

#include "imaging/PhotoBatch.h"

#include <functional>

class QWidget;

struct MainWindowLinks {
    std::function<void()> showGalleryTransfer;  // WDaPOST (by default the real one)
    // WDaFTP, shown (not modal), given the main window's photos for its batch.
    std::function<void(PhotoBatchSource photos)> showFtpTransfer;
    // WGestionnaireSite shown modally; when unset the main window shows the
    // site manager itself and waits until it has closed.
    std::function<void()> showSiteManagerModal;
    // Watermark, shown modally; returns once closed.
    std::function<void()> showWatermarkModal;
    // WReduction as a modal sheet of the main window; returns once closed.
    std::function<void(QWidget *mainWindow)> showThumbnailSheet;
    // Ends the program with an exit status (tests record it instead).
    std::function<void(int)> quitApplication;
};

MainWindowLinks &mainWindowLinks();
