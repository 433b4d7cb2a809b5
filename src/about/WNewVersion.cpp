/*
 * Shows the running version, the answer of an update check and the list of applications that came
 * with it. The window is created on demand, deletes itself when closed, and a guarded pointer
 * notices that. Opening it translates the controls, fills in the version and starts a check
 * through App; the answer returns later from the event loop, sets the message and its colour, and
 * rebuilds the list from the reply text. Reopening it and pressing the check button run the same
 * check again.
 */
#include "about/WNewVersion.h"

#include "app/App.h"
#include "platform/Controls.h"
#include "platform/ListBox.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace {
// Becomes null by itself when the window is destroyed, so the next instance() builds a new one
// instead of returning a dangling pointer.
QPointer<WNewVersion> g_window;
} // namespace

WNewVersion *WNewVersion::instance()
{
    if (!g_window) {
        g_window = new WNewVersion;
        g_window->show();
        g_window->Event_Open();
    }
    return g_window;
}

bool WNewVersion::isOpen()
{
    return !g_window.isNull();
}

WNewVersion::WNewVersion()
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                           | Qt::WindowMinimizeButtonHint)
{
    // Closing destroys the window instead of hiding it, which clears g_window and ends any check
    // that has this window as its context.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("WNewVersion"));
    setWindowTitle(QStringLiteral("Recherche mise à jour"));
    setFixedSize(412, 326);

    StatVersion = new QLabel(QStringLiteral("Votre version actuelle :"), this);
    // The object name also forms the translation key: ChangeLangage looks up "KStatVersion" for
    // this label, so renaming it loses the translation.
    StatVersion->setObjectName(QStringLiteral("StatVersion"));
    StatVersion->setGeometry(20, 14, 225, 20);
    StatVersion->setFont(platform::pixelFont(12));

    ChApplic = new QLabel(this);
    ChApplic->setObjectName(QStringLiteral("ChApplic"));
    ChApplic->setGeometry(20, 38, 361, 40);
    ChApplic->setFont(platform::pixelFont(30, true));
    ChApplic->setTextFormat(Qt::PlainText);

    ChMess = new QLabel(QStringLiteral("CONTROLE INTERNET EN ATTENTE DE REPONSE !"), this);
    ChMess->setObjectName(QStringLiteral("ChMess"));
    ChMess->setGeometry(6, 105, 397, 45);
    ChMess->setFont(platform::pixelFont(14));
    ChMess->setWordWrap(true);
    ChMess->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ChMess->setTextFormat(Qt::PlainText);

    GrpApplication = new QGroupBox(QStringLiteral("Autres applications à chercher sur le site"), this);
    GrpApplication->setObjectName(QStringLiteral("GrpApplication"));
    GrpApplication->setGeometry(14, 178, 384, 102);
    GrpApplication->setFont(platform::pixelFont(12));

    LBApplic = new ListBox(3, true, GrpApplication);
    LBApplic->setObjectName(QStringLiteral("LBApplic"));
    // Coordinates are relative to the group box: window position (21, 206) less the box's origin
    // (14, 178) gives (7, 28).
    LBApplic->setGeometry(21 - 14, 206 - 178, 370, 64);
    LBApplic->setInitialValue(QStringLiteral("Application\tVersion\tDate"));
    LBApplic->setSelectionMode(QAbstractItemView::SingleSelection);
    LBApplic->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    LBApplic->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    LBApplic->setSortingEnabled(false); // a click on a heading never reorders the rows
    LBApplic->header()->setSectionsClickable(false);
    LBApplic->header()->setSectionResizeMode(QHeaderView::Fixed);
    LBApplic->header()->setStretchLastSection(true);
    // Integer division: 370 * 48 / 100 is 177 and 370 * 20 / 100 is 74; the stretched last column
    // takes the width that remains.
    LBApplic->setColumnWidth(0, 370 * 48 / 100);
    LBApplic->setColumnWidth(1, 370 * 20 / 100);
    LBApplic->setDragEnabled(false);

    BtnNewControle = new QPushButton(QStringLiteral("Nouveau Contrôle"), this);
    BtnNewControle->setObjectName(QStringLiteral("BtnNewControle"));
    BtnNewControle->setGeometry(27, 290, 154, 24);
    BtnNewControle->setFont(platform::pixelFont(12));
    BtnNewControle->setAutoDefault(false);
    connect(BtnNewControle, &QPushButton::clicked, this, &WNewVersion::BtnNewControle_Action);

    BtnSortir = new QPushButton(QStringLiteral("Sortir"), this);
    BtnSortir->setObjectName(QStringLiteral("BtnSortir"));
    BtnSortir->setGeometry(220, 290, 154, 24);
    BtnSortir->setFont(platform::pixelFont(12));
    BtnSortir->setAutoDefault(false);
    connect(BtnSortir, &QPushButton::clicked, this, &WNewVersion::BtnSortir_Action);
}

void WNewVersion::Event_Open()
{
    // Translation comes first because ChApplic is a named label too: a "KChApplic" entry would
    // otherwise overwrite the version text.
    App::instance()->ChangeLangage(this);
    ChApplic->setText(App::LongVersion());
    MContrlDerVersion();
}

void WNewVersion::MOuvrir()
{
    show();
    raise();
    MContrlDerVersion();
}

void WNewVersion::MContrlDerVersion()
{
    // The check runs in the background and belongs to the window: closing
    // the window meanwhile cancels it and drops its outcome.
    App::instance()->MTestNewVersion(this, [this](UpdateAnswer answer, const QString &reply) {
        MMontreReponse(answer, reply);
    });
}

void WNewVersion::MMontreReponse(UpdateAnswer answer, const QString &reply)
{
    App *app = App::instance();
    QPalette palette = ChMess->palette();
    QString message;
    switch (answer) {
    case UpdateAnswer::Newer:
        message = app->Dico(QStringLiteral("KMsgNewVer"), QStringLiteral("UNE NOUVELLE VERSION EST DISPONIBLE : "));
        break;
    case UpdateAnswer::Latest:
        message = app->Dico(QStringLiteral("KMsgLastVer"), QStringLiteral("VOUS AVEZ LA DERNIERE VERSION !"));
        break;
    case UpdateAnswer::NotMade:
        message = app->Dico(QStringLiteral("KMsgVerNotMade"),
                            QStringLiteral("La recherche de mise à jour n'a pas pu être faite."));
        break;
    case UpdateAnswer::NoServer:
        message = app->Dico(QStringLiteral("KMsgVerNoServer"),
                            QStringLiteral("Aucun serveur de mise à jour n'est défini."));
        break;
    }
    // Black is set explicitly because the label keeps the red of an earlier answer when the check
    // is repeated.
    palette.setColor(QPalette::WindowText, answer == UpdateAnswer::Newer ? QColor(255, 0, 0) : QColor(0, 0, 0));
    ChMess->setText(message + QLatin1Char('\n'));
    ChMess->setPalette(palette);
    MTraitReponse(reply);
    show();
    raise();
    // Comes last, so that a receiver finds message and list already updated.
    emit checked();
}

void WNewVersion::MTraitReponse(const QString &reply)
{
    LBApplic->DeleteAllRows();
    // Rows are parted by carriage returns and fields by semicolons: "A;1.0;2020\rB;2.0\r" gives
    // two rows, the second with an empty date, and the empty piece after the last return is
    // skipped. An empty reply just clears the list.
    const QStringList lines = reply.split(QLatin1Char('\r'));
    for (const QString &line : lines) {
        if (line.isEmpty())
            continue;
        const QStringList fields = line.split(QLatin1Char(';'));
        const int row = LBApplic->AddRow(fields.value(0));
        LBApplic->setCell(row, 1, fields.value(1));
        LBApplic->setCell(row, 2, fields.value(2));
    }
}

void WNewVersion::BtnNewControle_Action()
{
    MContrlDerVersion();
}

void WNewVersion::BtnSortir_Action()
{
    close();
}
