// Opens the main window on its own, for looking at it: start-up as usual but
// with the main window in place of the first window. Arguments: "ftp" chooses
// an FTP site, "all" switches every option on, "dialogs" shows the real
// dialogs instead of printing the messages, any other argument is a file or
// folder added to the list.

#include "app/App.h"
#include "app/FileTypes.h"
#include "app/MenuImage.h"
#include "main_window/WImage.h"

#include "platform/Dialogs.h"

#include <QCheckBox>
#include <QTimer>

#include <cstdio>

namespace {
// Messages are printed and answered "yes" so that nothing stops the look.
class PrintedMessages final : public platform::DialogPresenter {
public:
    platform::MessageAnswer message(const platform::MessageRequest &r) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(r.text));
        return platform::MessageAnswer::Action;
    }
    QStringList openFiles(const platform::OpenFilesRequest &) override { return {}; }
    QString saveFile(const platform::SaveFileRequest &) override { return {}; }
    QString folder(const platform::FolderRequest &) override { return {}; }
};
} // namespace

int main(int argc, char **argv)
{
    _InitFileTypes();
    App app(argc, argv);
    PrintedMessages printed;
    if (!app.arguments().contains(QStringLiteral("dialogs")))
        platform::setDialogPresenter(&printed);
    MenuImage::instance();
    app.setMainWindowAccessor([] { return WImage::instance(); });
    app.setMainWindowPreferences([] { return WImage::instance()->savedPreferences(); });
    app.Event_Open();
    bool all = false;
    QStringList items;
    for (const QString &arg : app.arguments().mid(1)) {
        if (arg == QLatin1String("ftp"))
            app.PPBase_TypeSite = 1;
        else if (arg == QLatin1String("all"))
            all = true;
        else if (arg == QLatin1String("dialogs"))
            continue;
        else
            items << arg;
    }
    WImage *window = WImage::instance();
    window->move(10, 10);
    if (all)
        for (const char *name : {"CheckNewName", "CheckCadre", "CheckRotation", "CheckHighResol"})
            window->findChild<QCheckBox *>(QLatin1String(name))->setChecked(true);
    for (const QString &item : items)
        window->MAjouteFolderItem(item, true);
    return app.exec();
}
