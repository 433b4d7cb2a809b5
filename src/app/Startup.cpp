/*
 * Brings the program up in a fixed order and runs the event loop, returning its exit code; the
 * hooks to the main and transfer windows are set before Event_Open runs.
 */
#include "app/Startup.h"

#include "app/App.h"
#include "app/FileTypes.h"
#include "app/MenuImage.h"
#include "ftp/WDaFTP.h"
#include "main_window/MainWindowLinks.h"
#include "main_window/WImage.h"
#include "sites/WGestionnaireSite.h"

int runApplication(int argc, char **argv)
{
    _InitFileTypes();
    App app(argc, argv);
    MenuImage::instance();
    app.setMainWindowAccessor([] { return WImage::instance(); });
    mainWindowLinks().showFtpTransfer = [] { WDaFTP::showOrRaise(); };
    app.Event_Open();
    WGestionnaireSite::instance();
    return app.exec();
}
