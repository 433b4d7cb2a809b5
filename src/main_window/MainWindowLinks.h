#pragma once
// The windows of other parts of the program that the main window opens. Each
// part plugs its window in here at start-up; until it does, the main window
// tells the user that the window is not available.

#include <functional>

class QWidget;

struct MainWindowLinks {
    std::function<void()> showGalleryTransfer;  // WDaPOST, shown (not modal)
    std::function<void()> showFtpTransfer;      // WDaFTP, shown (not modal)
    // WGestionnaireSite shown modally; when unset the main window shows the
    // site manager itself and waits until it has closed.
    std::function<void()> showSiteManagerModal;
    std::function<void()> showWatermarkModal;   // Watermark, returns once closed
    // WReduction as a modal sheet of the main window; returns once closed.
    std::function<void(QWidget *mainWindow)> showThumbnailSheet;
    // Ends the program with an exit status (tests record it instead).
    std::function<void(int)> quitApplication;
};

MainWindowLinks &mainWindowLinks();
