#include "gallery/WDaPOST.h"

#include "app/App.h"
#include "app/FichierPreference.h"
#include "app/MenuImage.h"
#include "gallery/WCreatCategorie.h"
#include "imaging/ModulePrepPhoto.h"
#include "platform/Dialogs.h"
#include "platform/Folders.h"
#include "treelist/ListBoxes.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QMenuBar>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

QPointer<WDaPOST> WDaPOST::s_instance;

namespace {

QString dico(const char *key, const QString &frenchDefault)
{
    return App::instance()->Dico(QString::fromLatin1(key), frenchDefault);
}

// A push button inside a group box, placed in window coordinates.
QPushButton *groupButton(QGroupBox *group, const char *name, const QString &caption, QRect bounds)
{
    auto *button = new QPushButton(caption, group);
    button->setObjectName(QLatin1String(name));
    button->setAutoDefault(false);
    button->setGeometry(bounds.translated(-group->pos()));
    return button;
}

} // namespace

WDaPOST *WDaPOST::instance()
{
    if (s_instance) {
        s_instance->raise();
        s_instance->activateWindow();
        return s_instance;
    }
    s_instance = new WDaPOST;
    s_instance->show();
    s_instance->Event_Open();
    return s_instance;
}

WDaPOST *WDaPOST::existing()
{
    return s_instance;
}

WDaPOST::WDaPOST()
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                           | Qt::WindowMinimizeButtonHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("WDaPOST"));
    Layout();
    CreateControls();
    AddMenuHandlers();
    // On quitting: closed as by the user; it has ended once it is destroyed
    // (after its logout and its batch's preparations).
    App::instance()->addEnding(this, [this](std::function<void()> ended) {
        connect(this, &QObject::destroyed, [ended] { ended(); });
        if (!m_closing)
            close();
    });
}

WDaPOST::~WDaPOST() = default;

void WDaPOST::Layout()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_handlers = std::make_unique<MenuHandlers>();
    layout->setMenuBar(MenuImage::instance().createMenuBar(this, m_handlers.get()));
    setWindowTitle(QStringLiteral("MirvaneMac -Transfert HTTP"));
}

void WDaPOST::CreateControls()
{
    m_content = new QWidget(this);
    m_content->setFixedSize(kWidth, kHeight);
    layout()->addWidget(m_content);
    QWidget *w = m_content;

    GroupBtn = new QGroupBox(w);
    GroupBtn->setObjectName(QStringLiteral("GroupBtn"));
    GroupBtn->setGeometry(163, 370, 290, 38);
    BtnTransfertFile = groupButton(GroupBtn, "BtnTransfertFile",
                                   QStringLiteral("Transférer Photos"), {298, 376, 147, 26});
    BtnTransfertFile->setEnabled(false);
    BtnRetour = groupButton(GroupBtn, "BtnRetour", QStringLiteral("Retour"), {181, 376, 105, 26});

    MyText = new QPlainTextEdit(w);
    MyText->setObjectName(QStringLiteral("MyText"));
    MyText->setGeometry(14, 237, 562, 126);
    MyText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    MyText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MyText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MyText->hide();

    lb = new zovy_ListBox(w);
    lb->setObjectName(QStringLiteral("lb"));
    lb->setGeometry(14, 14, 562, 130);
    lb->SetHeading(true, QStringLiteral("Catégories"));
    connect(lb, &zovy_ListBox::ErrMsg, this, &WDaPOST::lb_ErrMsg);

    GroupBox2 = new QGroupBox(w);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setGeometry(30, 156, 535, 49);
    BtnStatus = groupButton(GroupBox2, "BtnStatus", QStringLiteral("Status"), {373, 168, 80, 22});
    BtnCreerCat = groupButton(GroupBox2, "BtnCreerCat", QStringLiteral("Créer Catégorie"),
                              {46, 169, 175, 20});
    BtnCreerCat->setEnabled(false);
    BtnTrace = groupButton(GroupBox2, "BtnTrace", QStringLiteral("Trace"), {465, 168, 80, 22});

    PGExec = new QProgressBar(w);
    PGExec->setObjectName(QStringLiteral("PGExec"));
    PGExec->setGeometry(14, 211, 566, 20);
    PGExec->setRange(0, 100);
    PGExec->setValue(0);
    PGExec->setTextVisible(false);

    StatSecurite = new QLabel(w);
    StatSecurite->setObjectName(QStringLiteral("StatSecurite"));
    StatSecurite->setGeometry(14, 372, 145, 36);
    StatSecurite->setWordWrap(true);
    StatSecurite->hide();

    connect(BtnTransfertFile, &QPushButton::clicked, this, &WDaPOST::BtnTransfertFile_Action);
    connect(BtnRetour, &QPushButton::clicked, this, &WDaPOST::BtnRetour_Action);
    connect(BtnStatus, &QPushButton::clicked, this, &WDaPOST::BtnStatus_Action);
    connect(BtnCreerCat, &QPushButton::clicked, this, &WDaPOST::BtnCreerCat_Action);
    connect(BtnTrace, &QPushButton::clicked, this, &WDaPOST::BtnTrace_Action);
}

void WDaPOST::AddMenuHandlers()
{
    // No item of the shared menu bar bears this name: it never runs.
    m_handlers->add(QStringLiteral("MnVersion"), [] {});
}

int WDaPOST::windowTop(const QWidget *control) const
{
    return control->mapTo(m_content, QPoint(0, 0)).y();
}

void WDaPOST::Event_Open()
{
    App *app = App::instance();
    app->ChangeLangage(this);
    PLogin = false;
    MyText->clear();
    if (!MySock)
        MySock = std::make_unique<gallery::GalleryCurl>();
    m_client = std::make_unique<gallery::GalleryClient>(*MySock);
    m_worker = std::make_unique<gallery::GalleryWorker>();
    gallery::GalleryCurl *handle = MySock.get();
    m_worker->aborting = [handle](bool on) { handle->setAborting(on); };
    const QString host = app->PPbase_BaseUrl;
    handle->setHttpsRequired(httpsRemembered(host));
    connect(m_worker.get(), &gallery::GalleryWorker::busyChanged, this, [this] { updateControls(); });

    // The client's calls come from the worker thread: messages are shown here
    // (the request waits until the box is closed), the rest is handed over.
    gallery::GalleryWorker *worker = m_worker.get();
    m_client->site = {app->PPbase_BaseUrl, app->PPBase_User, app->PPBase_Password};
    m_client->dico = [app](const QString &key, const QString &fallback) {
        return app->Dico(key, fallback);
    };
    m_client->message = [this, worker](const QString &text) {
        worker->callHere([this, text] { platform::msgBox(text, this); });
    };
    m_client->advanceProgress = [this, worker](int steps) {
        worker->post([this, steps] { advanceProgress(steps); });
    };
    handle->httpsConfirmed = [worker, host] { worker->post([host] { rememberHttps(host); }); };
    m_client->replyChanged = [this, worker] {
        const QString reply = m_client->replyText();
        worker->post([this, reply] { MyText->setPlainText(reply); });
    };

    const QString appData = platform::applicationDataFolder();
    if (appData.isEmpty()) {
        platform::msgBox(dico("KerrCreatFolder", QStringLiteral("ERREUR CREATION REPERTOIRE...")),
                         this);
    } else {
        ModulePrepPhoto::PChildRep = appData + QStringLiteral("/MirvanePicts");
        if (!QFileInfo(ModulePrepPhoto::PChildRep).isDir())
            platform::makeOwnerOnlyFolder(ModulePrepPhoto::PChildRep);
    }

    MyText->hide();
    DoCalcPos();

    SendLogin();
}

void WDaPOST::showSecurity(int loginResult)
{
    QString text;
    if (MySock->security() == gallery::GalleryCurl::Security::Plain)
        text = dico("KStatNonChiffre", QStringLiteral("Connexion non chiffrée : le mot de passe "
                                                      "circule en clair."));
    else if (gallery::GalleryCurl::tlsFailure(loginResult))
        text = dico("KStatTLSRefus", QStringLiteral("Connexion sécurisée refusée (certificat ou "
                                                    "échange TLS) : rien n'a été envoyé."));
    StatSecurite->setText(text);
    StatSecurite->setVisible(!text.isEmpty());
}

bool WDaPOST::httpsRemembered(const QString &host)
{
    const QStringList hosts =
        FichierPreference::PrefItemLecture(QLatin1String(kHttpsHostsKey), QString())
            .split(QLatin1Char(';'), Qt::SkipEmptyParts);
    return hosts.contains(host.trimmed().toLower());
}

void WDaPOST::rememberHttps(const QString &host)
{
    if (httpsRemembered(host))
        return;
    QStringList hosts =
        FichierPreference::PrefItemLecture(QLatin1String(kHttpsHostsKey), QString())
            .split(QLatin1Char(';'), Qt::SkipEmptyParts);
    hosts << host.trimmed().toLower();
    FichierPreference::PrefItemEcriture(QLatin1String(kHttpsHostsKey), hosts.join(QLatin1Char(';')));
    FichierPreference::PrefEcriture();
}

bool WDaPOST::busy() const
{
    return (m_worker && m_worker->busy()) || (m_batch && m_batch->running());
}

void WDaPOST::updateControls()
{
    const bool working = busy();
    // Retour and the close button stay: leaving cancels what runs.
    BtnTransfertFile->setEnabled(PLogin && !working);
    BtnCreerCat->setEnabled(PLogin && !working);
    BtnStatus->setEnabled(!working);
    lb->setEnabled(!working);
    if (!working)
        emit idle();
}

void WDaPOST::runRequest(std::function<void()> operation, std::function<void()> after)
{
    auto failure = std::make_shared<int>(0);
    m_worker->run(
        [operation = std::move(operation), failure] {
            try {
                operation();
            } catch (const gallery::TransportError &error) {
                *failure = error.code();
            }
        },
        [this, failure, after = std::move(after)] {
            if (*failure != 0)
                m_client->reportTransportError(gallery::TransportError(*failure));
            else if (after)
                after();
        });
}

void WDaPOST::closeEvent(QCloseEvent *event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    // What runs is dropped; a session still open is closed before the window
    // goes.
    m_closing = true;
    if (s_instance == this)
        s_instance = nullptr;
    if (m_batch)
        m_batch->cancel();
    if (m_worker)
        m_worker->cancel();
    removeWorkingFolder();
    event->ignore();
    hide();
    if (!PLogin || !m_worker)
        leaveWhenIdle();
    else
        SendLogout();
}

void WDaPOST::leaveWhenIdle()
{
    // The batch's preparations are waited for here, not in its destructor,
    // so that the program never stops for them.
    if (m_batch && m_batch->preparing()) {
        connect(m_batch, &gallery::GalleryBatch::preparationsEnded, this, &QObject::deleteLater,
                Qt::UniqueConnection);
        return;
    }
    deleteLater();
}

void WDaPOST::removeWorkingFolder() const
{
    // Only an empty folder goes; prepared files stay until the main window quits.
    if (!ModulePrepPhoto::PChildRep.isEmpty())
        QDir().rmdir(ModulePrepPhoto::PChildRep);
}

void WDaPOST::DoCalcPos()
{
    auto setTop = [this](QWidget *control, int top) {
        control->move(control->x(), top - (control->parentWidget() == m_content
                                               ? 0
                                               : windowTop(control->parentWidget())));
    };
    int y = GroupBtn->y() - 8;
    if (!MyText->isHidden()) {
        setTop(MyText, y - MyText->height());
        y -= 8 + MyText->height();
    }
    setTop(PGExec, y - PGExec->height());
    y -= 8 + PGExec->height();
    setTop(GroupBox2, y - GroupBox2->height());
    y -= 8 + GroupBox2->height();
    lb->resize(lb->width(), y - lb->y() - 5);
}

void WDaPOST::BtnTrace_Action()
{
    MyText->setVisible(MyText->isHidden());
    BtnStatus->setVisible(!MyText->isHidden());
    DoCalcPos();
}

void WDaPOST::BtnRetour_Action()
{
    // The closing removes the working folder and logs out.
    close();
}

void WDaPOST::lb_ErrMsg(int code)
{
    platform::msgBox(errMsgText(code), this);
}

QString WDaPOST::errMsgText(int code)
{
    QString detail;
    if (code == -1)
        detail = dico("KDuplicateNode", QStringLiteral("Duplicate node."));
    else if (code == -2)
        detail = dico("KErrAddCont", QStringLiteral("Cannot add to non container."));
    return dico("KError", QStringLiteral("Erreur: ")) + detail + QStringLiteral("  (")
           + QString::number(code) + QLatin1Char(')');
}

void WDaPOST::BtnCreerCat_Action()
{
    WCreatCategorie *sheet = WCreatCategorie::instance(this);
    sheet->exec();
    if (!PNomCat.isEmpty())
        AppendCat(PNomCat);
}

void WDaPOST::BtnStatus_Action()
{
    runRequest([client = m_client.get()] { client->Status(); });
}

void WDaPOST::BtnTransfertFile_Action()
{
    Do_TraitePaquet();
}

// --- Session and categories -----------------------------------------------------

void WDaPOST::SendLogin()
{
    auto result = std::make_shared<int>(0);
    m_worker->run([client = m_client.get(), result] { *result = client->SendLogin(); },
                  [this, result] {
                      showSecurity(*result);
                      if (*result != 0)
                          return;
                      PLogin = true;
                      GetShowCat();
                      BtnStatus->hide();
                      updateControls();
                  });
}

void WDaPOST::SendLogout()
{
    MyText->clear();
    if (!PLogin || !m_client) {
        if (m_closing)
            leaveWhenIdle();
        return;
    }
    auto failure = std::make_shared<int>(0);
    m_worker->run(
        [client = m_client.get(), failure] {
            try {
                client->SendLogout();
            } catch (const gallery::TransportError &error) {
                *failure = error.code();
            }
        },
        [this, failure] {
            if (*failure != 0) {
                m_client->reportTransportError(gallery::TransportError(*failure));
            } else {
                PLogin = false;
                BtnStatus->hide();
                updateControls();
            }
            if (m_closing)
                leaveWhenIdle();
        });
}

void WDaPOST::GetShowCat()
{
    setCursor(Qt::WaitCursor);
    auto reply = std::make_shared<platform::Dictionary>();
    auto result = std::make_shared<int>(-1);
    auto failure = std::make_shared<int>(0);
    m_worker->run(
        [client = m_client.get(), reply, result, failure] {
            try {
                *result = client->GetCategories(reply.get());
            } catch (const gallery::TransportError &error) {
                *failure = error.code();
            }
        },
        [this, reply, result, failure] {
            if (*failure != 0)
                m_client->reportTransportError(gallery::TransportError(*failure));
            else if (*result == 0)
                lb->set(*reply);
            setCursor(Qt::ArrowCursor);
        });
}

void WDaPOST::AppendCat(const QString &name)
{
    QStringList rows;
    for (int row = 0; row < lb->ListCount(); ++row)
        rows << lb->Cell(row, 0);
    if (gallery::GalleryClient::nameShown(rows, name)) {
        platform::msgBox(dico("KErrCatExist", QStringLiteral("Impossible Catégorie présente !")),
                         this);
        return;
    }
    const auto node = lb->GetNodeAtRow(lb->ListIndex());
    const QString parent = node ? node->ref1 : QString();
    runRequest([client = m_client.get(), name, parent] { client->SendCreatCat(name, parent); },
               [this] { GetShowCat(); });
}

QString WDaPOST::FindListIDSelected() const
{
    QStringList ids;
    for (int row = 0; row < lb->ListCount(); ++row) {
        if (!lb->Selected(row))
            continue;
        if (const auto node = lb->GetNodeAtRow(row))
            ids << node->ref1;
    }
    return gallery::GalleryClient::FindListIDSelected(ids);
}

// --- The batch -------------------------------------------------------------------

void WDaPOST::setProgress(int value)
{
    if (value < PGExec->minimum())
        PGExec->reset();
    else
        PGExec->setValue(qMin(value, PGExec->maximum()));
    PGExec->repaint();
}

void WDaPOST::advanceProgress(int steps)
{
    setProgress(qMax(PGExec->value(), 0) + steps);
}

void WDaPOST::Do_TraitePaquet()
{
    if (busy())
        return;
    App *app = App::instance();
    if (!m_batch) {
        m_batch = new gallery::GalleryBatch(this);
        connect(m_batch, &gallery::GalleryBatch::finished, this, [this] { updateControls(); });
    }
    gallery::GalleryBatch &batch = *m_batch;
    batch.worker = m_worker.get();
    batch.folder = QFileInfo(ModulePrepPhoto::PChildRep).isDir() ? ModulePrepPhoto::PChildRep
                                                                  : QString();
    batch.thumbnailPrefix = app->PPRedPrefix;
    batch.dico = m_client->dico;
    batch.message = [this](const QString &text) { platform::msgBox(text, this); };
    batch.beep = [] { QApplication::beep(); };
    batch.setProgress = [this](int value) { setProgress(value); };
    batch.setBusy = [this](bool busy) { setCursor(busy ? Qt::WaitCursor : Qt::ArrowCursor); };
    batch.clearReply = [this] { MyText->clear(); };
    // The photos, the options and the categories as they are when the batch
    // starts: the category list is locked while the batch runs.
    const PhotoBatch photos =
        m_photoBatchSource ? m_photoBatchSource(PhotoPreparation::Use::GalleryBatch) : PhotoBatch();
    const QString categories = FindListIDSelected();
    batch.send = [client = m_client.get(), categories,
                  high = photos.options.highResol](const gallery::PreparedPhoto &photo) {
        client->SendImage(photo, categories, high);
    };
    batch.transportError = [this](const gallery::TransportError &error) {
        m_client->reportTransportError(error);
    };
    batch.Do_TraitePaquet(photos);
    updateControls();
}
