#include "gallery/WDaPOST.h"

#include "app/App.h"
#include "app/FichierPreference.h"
#include "app/MenuImage.h"
#include "gallery/WCreatCategorie.h"
#include "imaging/WorkingFolder.h"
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
#include <QThreadPool>
#include <QVBoxLayout>

// Cleared as soon as closing begins, not only on destruction, so that a window still logging out
// is no longer handed out and a new one can open beside it.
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
    // The bounds count from the content's corner but the button's parent is the group, so the
    // group's position is subtracted: 298, 376 in a group at 163, 370 becomes 135, 6.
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
        // The connection stands before the close, so the end cannot be missed. A window already
        // closing is not closed again: closeEvent would accept the second close and, with
        // WA_DeleteOnClose, the window would go before its logout.
        connect(this, &QObject::destroyed, [ended] { ended(); });
        if (!m_closing)
            close();
    });
}

WDaPOST::~WDaPOST()
{
    // The batch's folder goes with the batch (its preparations are over by
    // now); the working folder then goes when nothing else is in it. Both in
    // the program's remover, which outlives the window.
    delete m_batch;
    m_batch = nullptr;
    WDaFTPRoutines::removeIfEmptyIn(App::instance()->folderRemover(), m_workingFolder);
}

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
    StatSecurite->setGeometry(14, 332, 562, 30);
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
    setReplyText(QString());
    if (!MySock)
        MySock = std::make_unique<gallery::GalleryCurl>();
    m_client = std::make_unique<gallery::GalleryClient>(*MySock);
    m_display = std::make_unique<gallery::DisplayMailbox>();
    connect(m_display.get(), &gallery::DisplayMailbox::arrived, this, &WDaPOST::showArrived);
    m_worker = std::make_unique<gallery::GalleryWorker>();
    gallery::GalleryCurl *handle = MySock.get();
    m_worker->aborting = [handle](bool on) { handle->setAborting(on); };
    const QString host = app->PPbase_BaseUrl;
    handle->setHttpsRequired(httpsRemembered(host));
    handle->setPlainAllowed(plainAccepted(host));
    connect(m_worker.get(), &gallery::GalleryWorker::busyChanged, this, [this] { updateControls(); });

    // The client's calls come from the worker thread: messages are shown here
    // (the request waits until the box is closed); the progress and the
    // reply are left in the mailbox, which shows their latest state at most
    // once per frame.
    gallery::GalleryWorker *worker = m_worker.get();
    gallery::DisplayMailbox *display = m_display.get();
    m_client->site = {app->PPbase_BaseUrl, app->PPBase_User, app->PPBase_Password};
    m_client->dico = app->dico();
    m_client->message = [this, worker](const QString &text) {
        worker->callHere([this, text] { platform::msgBox(text, this); });
    };
    m_client->advanceProgress = [display](int steps) { display->addSteps(steps); };
    m_client->replyChanged = [display, client = m_client.get()] {
        display->setReply(client->replyText());
    };

    const QString appData = platform::applicationDataFolder();
    if (appData.isEmpty()) {
        platform::msgBox(dico("KerrCreatFolder", QStringLiteral("ERREUR CREATION REPERTOIRE...")),
                         this);
    } else {
        // The FTP window's check: a link standing in its place is replaced by
        // a real folder; what it points to is left alone.
        m_workingFolder = WDaFTPRoutines::ensureWorkingFolder();
    }

    MyText->hide();
    DoCalcPos();

    SendLogin();
}

QString WDaPOST::securityText(SecurityNote note)
{
    switch (note) {
    case SecurityNote::None:
        break;
    case SecurityNote::Plain:
        return dico("KStatNonChiffre",
                    QStringLiteral("Connexion non chiffrée : le mot de passe circule en clair."));
    case SecurityNote::TlsRefused:
        return dico("KStatTLSRefus", QStringLiteral("Connexion sécurisée refusée (certificat ou "
                                                    "échange TLS) : rien n'a été envoyé."));
    case SecurityNote::PlainDeclined:
        return dico("KStatClairRefus",
                    QStringLiteral("Connexion en clair refusée : rien n'a été envoyé."));
    }
    return QString();
}

void WDaPOST::showSecurity(int loginResult)
{
    // Plain is tested first because it holds whatever the login gave: a login refused over plain
    // HTTP still shows the warning. Otherwise a code that is not a TLS failure, such as libcurl's
    // time-out (28), clears the note.
    if (MySock->security() == gallery::GalleryCurl::Security::Plain)
        showSecurityNote(SecurityNote::Plain);
    else if (gallery::GalleryCurl::tlsFailure(loginResult))
        showSecurityNote(SecurityNote::TlsRefused);
    else
        showSecurityNote(SecurityNote::None);
}

void WDaPOST::showSecurityNote(SecurityNote note)
{
    const QString text = securityText(note);
    StatSecurite->setText(text);
    StatSecurite->setVisible(!text.isEmpty());
    DoCalcPos();
}

namespace {

QStringList hostList(const char *key)
{
    // The preference is one text with ";" between the hosts: "a;;b" gives two entries, and an
    // empty text gives none.
    return FichierPreference::PrefItemLecture(QLatin1String(key), QString())
        .split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

bool hostListed(const char *key, const QString &host)
{
    // " Galerie " is looked up as "galerie", the form addHost stores. Whole entries are compared,
    // so "galerie" does not match "galerie2".
    return hostList(key).contains(host.trimmed().toLower());
}

void addHost(const char *key, const QString &host)
{
    if (hostListed(key, host))
        return;
    QStringList hosts = hostList(key);
    hosts << host.trimmed().toLower();
    FichierPreference::PrefItemEcriture(QLatin1String(key), hosts.join(QLatin1Char(';')));
    FichierPreference::PrefEcriture();
}

} // namespace

bool WDaPOST::httpsRemembered(const QString &host)
{
    return hostListed(kHttpsHostsKey, host);
}

void WDaPOST::rememberHttps(const QString &host)
{
    addHost(kHttpsHostsKey, host);
}

bool WDaPOST::plainAccepted(const QString &host)
{
    return hostListed(kPlainHostsKey, host);
}

void WDaPOST::acceptPlain(const QString &host)
{
    addHost(kPlainHostsKey, host);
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
    if (!working) {
        // All is over: what the worker left is shown now, not a frame later.
        if (m_display)
            showArrived();
        // Sent at each call that finds nothing running, not once for each piece of work, so
        // whatever listens must bear repeats.
        emit idle();
    }
}

void WDaPOST::runRequest(std::function<gallery::Result<>()> operation,
                         std::function<void()> after)
{
    // Both lambdas share this outcome: the worker thread fills it in the job and the window's
    // thread reads it in the done part, which runs only afterwards. If the request is cancelled,
    // neither the error report nor `after` runs.
    auto outcome = std::make_shared<gallery::Result<>>();
    m_worker->run([operation = std::move(operation), outcome] { *outcome = operation(); },
                  [this, outcome, after = std::move(after)] {
                      if (!*outcome)
                          m_client->reportTransportError(outcome->error());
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
    // Deferred, not immediate: this can run inside a done part, and the worker that called it,
    // which the window owns, still has its pending count to lower.
    deleteLater();
}

// Stacks the controls from the bottom up: GroupBtn stays put, each shown row above it takes its
// height plus a gap of 8, and the list gets the rest. With the note and the trace hidden, y starts
// at 370 - 8 = 362, PGExec goes to 342, GroupBox2 to 285, and lb becomes 277 - 14 - 5 = 258 high.
// Opening the trace takes 126 + 8 more and leaves lb 124.
void WDaPOST::DoCalcPos()
{
    auto setTop = [this](QWidget *control, int top) {
        control->move(control->x(), top - (control->parentWidget() == m_content
                                               ? 0
                                               : windowTop(control->parentWidget())));
    };
    int y = GroupBtn->y() - 8;
    // The security note, when there is one, takes a row of its own above the
    // buttons, across the window and as high as its text.
    if (!StatSecurite->isHidden()) {
        const int height = StatSecurite->heightForWidth(StatSecurite->width());
        StatSecurite->setGeometry(StatSecurite->x(), y - height, StatSecurite->width(), height);
        y -= 8 + height;
    }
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
    // isHidden is the control's own state. isVisible would also be false whenever the window
    // itself is not shown, and the toggle would then go the wrong way.
    MyText->setVisible(MyText->isHidden());
    if (!MyText->isHidden())
        showReply();
    BtnStatus->setVisible(!MyText->isHidden());
    DoCalcPos();
}

void WDaPOST::BtnRetour_Action()
{
    // The closing logs out and removes the window's working files.
    close();
}

void WDaPOST::lb_ErrMsg(int code)
{
    platform::msgBox(errMsgText(code), this);
}

QString WDaPOST::errMsgText(int code)
{
    QString detail;
    // With the default texts, -2 gives "Erreur: Cannot add to non container.  (-2)". Another code
    // keeps the detail empty, so the number is then all that tells the cases apart.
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
    // Blocks until the sheet has ended, and both its ways out have set PNomCat by then. The name
    // is read from this window because the sheet may already be deleted.
    sheet->exec();
    if (!PNomCat.isEmpty())
        AppendCat(PNomCat);
}

void WDaPOST::BtnStatus_Action()
{
    runRequest([client = m_client.get()] { return client->Status(); });
}

void WDaPOST::BtnTransfertFile_Action()
{
    Do_TraitePaquet();
}

// --- Session and categories -----------------------------------------------------

void WDaPOST::SendLogin()
{
    // A host known to answer over HTTPS, or one whose plain HTTP the user
    // has accepted, gets the login at once. Any other is asked first how it
    // answers, with nothing secret: only plain HTTP, and the user says
    // whether the password may go in clear before anything more is sent.
    const QString host = m_client->site.host;
    if (httpsRemembered(host) || plainAccepted(host)) {
        startLogin();
        return;
    }
    using Security = gallery::GalleryCurl::Security;
    auto probe = std::make_shared<gallery::Result<Security>>(Security::Unknown);
    m_worker->run([client = m_client.get(), probe] { *probe = client->ProbeSecurity(); },
                  [this, probe, host] {
                      if (!*probe) {
                          // Nothing got through: told as a failed login is.
                          platform::msgBox(m_client->dico(QStringLiteral("KErrConect"),
                                                          QStringLiteral("Connection Impossible, "
                                                                         "Vérifier vos paramètres")),
                                           this);
                          showSecurity(probe->code());
                          // Neither host list has changed, so the next window on this host probes
                          // again. PLogin stays false, which keeps the transfer and category
                          // buttons disabled.
                          return;
                      }
                      if (probe->value() == Security::Plain) {
                          if (!App::instance()->MyMessageBox(plainQuestion(host))) {
                              // The refusal is not stored: the question comes back the next time
                              // the window is opened.
                              showSecurityNote(SecurityNote::PlainDeclined);
                              return;
                          }
                          acceptPlain(host);
                          // The stored list only serves later windows; the login about to start
                          // needs the flag on this handle, which was set from the list before the
                          // user answered.
                          MySock->setPlainAllowed(true);
                      } else {
                          // Stored before the login is sent: nothing can drop it.
                          rememberHttps(host);
                          MySock->setHttpsRequired(true);
                      }
                      startLogin();
                  });
}

QString WDaPOST::plainQuestion(const QString &host)
{
    return dico("KMsgHttpClair", QStringLiteral("La galerie %1 ne répond pas en HTTPS : le mot de "
                                                "passe circulera en clair. Continuer ?"))
        .arg(host);
}

void WDaPOST::startLogin()
{
    auto result = std::make_shared<int>(0);
    const QString host = m_client->site.host;
    m_worker->run(
        [client = m_client.get(), result, host] {
            *result = client->SendLogin();
            // A session opened over HTTPS: the host is stored from here, on
            // the program's own loop, even when the window goes at once.
            using Security = gallery::GalleryCurl::Security;
            // A cancel would drop a done part, so the call is queued on the application object,
            // which does not depend on this window. The host is captured by value for the same
            // reason.
            if (*result == 0 && client->curl().security() == Security::Encrypted)
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [host] { rememberHttps(host); },
                    Qt::QueuedConnection);
        },
        [this, result] {
            // Comes before the result is tested, since a failed login is the very case in which
            // the TLS refusal has to be shown.
            showSecurity(*result);
            if (*result != 0)
                return;
            PLogin = true;
            GetShowCat();
            BtnStatus->hide();
            // This job still counts as pending and GetShowCat has just queued another, so the
            // buttons stay disabled for now; busyChanged(false) runs this again, with PLogin set,
            // once both have ended.
            updateControls();
        });
}

void WDaPOST::SendLogout()
{
    setReplyText(QString());
    if (!PLogin || !m_client) {
        // With no session to close, a closing window must still be sent on its way here: it is
        // already hidden, and no job is left to do it.
        if (m_closing)
            leaveWhenIdle();
        return;
    }
    auto outcome = std::make_shared<gallery::Result<>>();
    m_worker->run(
        [client = m_client.get(), outcome] { *outcome = client->SendLogout(); },
        [this, outcome] {
            // A failed logout is reported and leaves PLogin set, yet a closing window goes all the
            // same, so a gallery that does not answer cannot keep it alive.
            if (!*outcome) {
                m_client->reportTransportError(outcome->error());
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
    // The reply is read, and its tree built and the parsed list freed, on the
    // worker's thread; the window only shows the finished tree.
    struct Outcome {
        // There are three endings: an error here, which is reported; neither error nor tree, when
        // GetCategories brought no list, which leaves the shown one as it is; or a tree, which
        // replaces it.
        gallery::Result<> status;
        std::optional<treelist::CategoryTree> tree;
    };
    auto outcome = std::make_shared<Outcome>();
    m_worker->run(
        [client = m_client.get(), outcome] {
            auto categories = client->GetCategories();
            if (!categories) {
                outcome->status = categories.error();
                return;
            }
            if (categories.value())
                outcome->tree = treelist::CategoryList::build(*categories.value());
        },
        [this, outcome] {
            if (!outcome->status)
                m_client->reportTransportError(outcome->status.error());
            else if (outcome->tree)
                lb->set(std::move(*outcome->tree));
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
    // The new category goes under the node at ListIndex, named by the same ref1 that
    // FindListIDSelected collects. Without a node there, SendCreatCat gets an empty parent.
    const QString parent = node ? node->ref1 : QString();
    runRequest(
        [client = m_client.get(), name, parent] { return client->SendCreatCat(name, parent); },
        [this] { GetShowCat(); });
}

QString WDaPOST::FindListIDSelected() const
{
    QStringList ids;
    for (int row = 0; row < lb->ListCount(); ++row) {
        if (!lb->Selected(row))
            continue;
        // A selected row without a node is passed over. With nothing selected the list stays empty
        // and is handed on like that to the client's function.
        if (const auto node = lb->GetNodeAtRow(row))
            ids << node->ref1;
    }
    return gallery::GalleryClient::FindListIDSelected(ids);
}

// --- The batch -------------------------------------------------------------------

void WDaPOST::setProgress(int value)
{
    // The steps the worker has left are overtaken by this value.
    if (m_display)
        m_display->takeSteps();
    showProgress(value);
}

// A value below the bar's minimum of 0, such as -1, empties the bar. One above 100 is brought down
// to 100, because QProgressBar ignores a value outside its range: 130 would leave the bar where it
// was.
void WDaPOST::showProgress(int value)
{
    // The bar redraws itself on the next paint; never here and now.
    if (value < PGExec->minimum())
        PGExec->reset();
    else
        PGExec->setValue(qMin(value, PGExec->maximum()));
}

void WDaPOST::advanceProgress(int steps)
{
    // After a reset QProgressBar's value is one below its minimum, here -1. Counting from 0
    // instead makes 3 steps give 3, not 2.
    showProgress(qMax(PGExec->value(), 0) + steps);
}

// Can be called with nothing waiting, as updateControls and setProgress may have emptied the
// mailbox first; zero steps and no reply then change nothing.
void WDaPOST::showArrived()
{
    if (const int steps = m_display->takeSteps())
        advanceProgress(steps);
    if (std::optional<QString> reply = m_display->takeReply())
        setReplyText(*reply);
}

void WDaPOST::setReplyText(const QString &reply)
{
    m_lastReply = reply;
    // Must be cleared before showReply, which returns at once while it is set. With the trace
    // closed the text is only kept, and BtnTrace_Action puts it in when the trace opens.
    m_replyShown = false;
    if (!MyText->isHidden())
        showReply();
}

QString WDaPOST::shownReply(const QString &reply)
{
    // A reply of exactly kShownReplyChars comes back whole; one character more, and the cut text
    // ends with an ellipsis on a line of its own. m_lastReply keeps the full text either way.
    if (reply.size() <= kShownReplyChars)
        return reply;
    return reply.left(kShownReplyChars) + QStringLiteral("\n…");
}

void WDaPOST::showReply()
{
    if (m_replyShown)
        return;
    MyText->setPlainText(shownReply(m_lastReply));
    m_replyShown = true;
}

void WDaPOST::Do_TraitePaquet()
{
    if (busy())
        return;
    App *app = App::instance();
    if (!m_batch) {
        m_batch = new gallery::GalleryBatch(this);
        m_batch->remover = &app->folderRemover();
        connect(m_batch, &gallery::GalleryBatch::finished, this, [this] { updateControls(); });
    }
    gallery::GalleryBatch &batch = *m_batch;
    batch.worker = m_worker.get();
    // Checked again before anything is written: the batch never writes
    // through a link put in the folder's place (it would replace the files
    // behind it).
    m_workingFolder = WDaFTPRoutines::ensureWorkingFolder();
    batch.folder = m_workingFolder;
    batch.thumbnailPrefix = app->PPRedPrefix;
    batch.dico = m_client->dico;
    batch.message = [this](const QString &text) { platform::msgBox(text, this); };
    batch.beep = [] { QApplication::beep(); };
    batch.setProgress = [this](int value) { setProgress(value); };
    batch.setBusy = [this](bool busy) { setCursor(busy ? Qt::WaitCursor : Qt::ArrowCursor); };
    batch.clearReply = [this] { setReplyText(QString()); };
    // The photos, the options and the categories as they are when the batch
    // starts: the category list is locked while the batch runs.
    const PhotoBatch photos =
        m_photoBatchSource ? m_photoBatchSource(PhotoPreparation::Use::GalleryBatch) : PhotoBatch();
    const QString categories = FindListIDSelected();
    batch.send = [client = m_client.get(), categories,
                  high = photos.options.highResol](const gallery::PreparedPhoto &photo) {
        return client->SendImage(photo, categories, high);
    };
    batch.Do_TraitePaquet(photos);
    updateControls();
}
