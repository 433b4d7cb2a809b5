#include "app/App.h"

#include "platform/Dialogs.h"

App::App(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("MirvaneMac"));
    setApplicationDisplayName(QStringLiteral("MirvaneMac"));
}

App::~App() = default;

App *App::instance()
{
    return static_cast<App *>(QCoreApplication::instance());
}

QString App::LongVersion()
{
    return QStringLiteral(MV_LONG_VERSION);
}

QString App::kFileQuitShortcut()
{
    return QStringLiteral("Cmd+Q");
}

void App::Event_Open() {}
void App::MPrefEcritureDaWeb() {}

bool App::MsgQuitAppli()
{
    return MyMessageBox(Dico(QStringLiteral("KMsgQuit"),
                             QStringLiteral("Voulez vous vraiment quitter l'application ?")));
}

bool App::MyMessageBox(const QString &message)
{
    platform::MessageRequest request;
    request.text = message;
    request.icon = platform::MessageIcon::Caution;
    request.actionCaption = Dico(QStringLiteral("KYes"), QStringLiteral("Oui"));
    request.cancelCaption = Dico(QStringLiteral("KCancel"), QStringLiteral("Annuler"));
    return platform::dialogs().message(request) == platform::MessageAnswer::Action;
}

bool App::MTestNewVersion(QString &reply)
{
    return m_versionCheck ? m_versionCheck(reply) : false;
}

void App::LoadDictionnary(const QString &) {}

QString App::Dico(const QString &key, const QString &defaultText) const
{
    return DicoLang.value(key, defaultText);
}

void App::ChangeLangage(QWidget *) {}
void App::ChangeMenuItemLang(const QString &) {}

void App::setMainWindowAccessor(std::function<QWidget *()> accessor)
{
    m_mainWindow = std::move(accessor);
}

void App::setVersionCheck(std::function<bool(QString &)> check)
{
    m_versionCheck = std::move(check);
}
