#include "app/Startup.h"

#include "app/App.h"

#include <QLabel>

int runApplication(int argc, char **argv)
{
    App app(argc, argv);
    app.Event_Open();
    // Stand-in first window until the site manager is in place.
    QLabel window(App::LongVersion());
    window.resize(320, 120);
    window.show();
    return app.exec();
}
