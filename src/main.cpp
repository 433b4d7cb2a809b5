// The program: the file types, the application object with its menus and its
// update check, the links between the windows, then the site manager as the
// first window. Only this file knows every folder; each folder knows only
// those below it.

#include "about/UpdateCheck.h"
#include "app/App.h"
#include "app/EndOfRun.h"
#include "app/FileTypes.h"
#include "app/MenuImage.h"
#include "ftp/WDaFTP.h"
#include "main_window/MainWindowLinks.h"
#include "main_window/WImage.h"
#include "sites/WGestionnaireSite.h"

int main(int argc, char **argv)
{
    _InitFileTypes();
    App app(argc, argv);
    app.setUpdateCheck(&UpdateCheck::start);
    MenuImage::instance();
    app.setMainWindowAccessor([] { return WImage::instance(); });
    app.setMainWindowPreferences([] { return WImage::instance()->savedPreferences(); });
    mainWindowLinks().showFtpTransfer = [](PhotoBatchSource photos) {
        WDaFTP::showOrRaise();
        WDaFTP::existing()->setPhotoBatchSource(std::move(photos));
    };
    app.Event_Open();
    WGestionnaireSite::instance();
    const int status = app.exec();
    // Every window goes before the application object: one whose work
    // outlasted the wait for it (a logout left unanswered) ends it here, the
    // gallery window's worker thread and each batch's preparations included,
    // within a bound.
    EndOfRun::deleteWindows(status);
    return status;
}
