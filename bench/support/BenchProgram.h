#pragma once
// The program around the windows, as its entry sets it up, for the
// benchmarks that open the program's windows (they link mirvane_ui).

#include "app/App.h"
#include "app/FileTypes.h"
#include "app/MenuImage.h"
#include "main_window/WImage.h"

#include <QString>

namespace bench {

// The file types, the menus and the main window's links, without the update
// check. Call once the application object is made.
inline void setUpProgram()
{
    _InitFileTypes();
    App *app = App::instance();
    app->setVersionCheck([](QString &reply) {
        reply.clear();
        return false;
    });
    MenuImage::instance();
    app->setMainWindowAccessor([] { return WImage::instance(); });
    app->setMainWindowPreferences([] { return WImage::instance()->savedPreferences(); });
}

} // namespace bench
