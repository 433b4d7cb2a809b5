#include "app/Startup.h"

#include "app/App.h"
#include "app/FileTypes.h"
#include "app/MenuImage.h"

#include <QLabel>

int runApplication(int argc, char **argv)
{
    _InitFileTypes();
    App app(argc, argv);
    MenuImage::instance();
    app.Event_Open();
    // Stand-in first window until the site manager is in place.
    QLabel window(App::LongVersion());
    window.resize(320, 120);
    window.show();
    return app.exec();
}
