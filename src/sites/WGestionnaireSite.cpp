#include "sites/WGestionnaireSite.h"

#include "about/WHelp.h"
#include "about/WNewVersion.h"
#include "app/App.h"
#include "app/Pictures.h"
#include "app/Wpreference.h"
#include "platform/Dialogs.h"
#include "sites/SiteChecks.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A QPointer turns null by itself when the window is deleted, so the accessors cannot return a
// dangling pointer.
QPointer<WGestionnaireSite> g_window;

// Controls of the parameter group are placed in window coordinates.
constexpr int kGroupLeft = 329;
constexpr int kGroupTop = 27;

QString dico(const char *key, const QString &frenchDefault)
{
    return App::instance()->Dico(QLatin1String(key), frenchDefault);
}

// Returns the control with its own type, so that creating, naming and placing it fit in one
// expression.
template <typename T>
T *control(T *made, const char *name, int left, int top, int width, int height, bool inGroup)
{
    made->setObjectName(QLatin1String(name));
    // A child of the group is placed relative to the group, so the group's corner is taken off:
    // ChHote, given at 463, 64, lands at 134, 37 inside it.
    if (inGroup)
        made->setGeometry(left - kGroupLeft, top - kGroupTop, width, height);
    else
        made->setGeometry(left, top, width, height);
    return made;
}

QLabel *label(const QString &text, const char *name, QWidget *parent, int left, int top, int width,
              int height, bool inGroup, Qt::Alignment align = Qt::AlignRight | Qt::AlignVCenter)
{
    auto *l = control(new QLabel(text, parent), name, left, top, width, height, inGroup);
    l->setAlignment(align);
    return l;
}

QLineEdit *field(const char *name, QWidget *parent, int left, int top, int width, int height)
{
    return control(new QLineEdit(parent), name, left, top, width, height, true);
}

QPushButton *button(const QString &text, const char *name, QWidget *parent, int left, int top,
                    int width, int height)
{
    auto *b = control(new QPushButton(text, parent), name, left, top, width, height, false);
    QFont f = b->font();
    f.setPixelSize(12);
    b->setFont(f);
    b->setAutoDefault(false);
    return b;
}

QFrame *line(const char *name, QWidget *parent, int left, int top, int width, bool inGroup)
{
    auto *l = control(new QFrame(parent), name, left, top, width, 1, inGroup);
    l->setFrameShape(QFrame::NoFrame);
    // With no frame shape the widget draws nothing of its own; the line is its one pixel high
    // background, filled with the black set below.
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, Qt::black);
    l->setPalette(p);
    return l;
}

} // namespace

// The exit call is handed to endTransfers as a callback, so it is endTransfers that decides when
// the event loop is told to stop.
std::function<void()> WGestionnaireSite::endProgram = [] {
    App::instance()->endTransfers([] { QCoreApplication::exit(0); });
};

WGestionnaireSite *WGestionnaireSite::instance()
{
    if (!g_window) {
        // The pointer is set before the window is shown and opened, so code that calls instance()
        // while Event_Open is still running gets this window and not a second one.
        g_window = new WGestionnaireSite;
        g_window->show();
        g_window->Event_Open();
    }
    return g_window;
}

bool WGestionnaireSite::isOpen()
{
    return !g_window.isNull();
}

WGestionnaireSite::WGestionnaireSite()
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                           | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("WGestionnaireSite"));
    // Layout comes first because CreateControls adds its content widget to the layout made there.
    // The menu bar built there receives the address of m_handlers, which AddMenuHandlers fills
    // afterwards.
    Layout();
    CreateControls();
    AddMenuHandlers();
}

WGestionnaireSite::~WGestionnaireSite()
{
    // The controls are destroyed after this body, by QWidget's destructor; an
    // edit of the list that ends then, or any other signal of a control, must
    // no longer reach this window, which is a WGestionnaireSite no more.
    for (QObject *control : findChildren<QObject *>())
        control->disconnect(this);
}

void WGestionnaireSite::Layout()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The window keeps the size its contents ask for and cannot be resized by the user, which
    // suits controls placed at fixed coordinates.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->setMenuBar(MenuImage::instance().createMenuBar(this, &m_handlers));
    // A first title; Event_Open replaces it with the translated one and the version.
    setWindowTitle(QStringLiteral("Gestionnaires de Sites - MirvaneMac"));
}

void WGestionnaireSite::CreateControls()
{
    auto *content = new QWidget(this);
    content->setFixedSize(782, 391);
    layout()->addWidget(content);
    QWidget *w = content;

    GrpParam = control(new QGroupBox(QStringLiteral("Paramètres Connection"), w), "GrpParam",
                       kGroupLeft, kGroupTop, 441, 318, false);
    QWidget *g = GrpParam;
    ChHote = field("ChHote", g, 463, 64, 298, 22);
    StatHote = label(QStringLiteral("Serveur HTTP://"), "StatHote", g, 345, 65, 112, 20, true);
    StatType = label(QStringLiteral("Type de Serveur :"), "StatType", g, 338, 96, 119, 20, true);
    TypeSite = control(new QComboBox(g), "TypeSite", 463, 95, 298, 20, true);
    const QStringList types = {QStringLiteral("HTTP - Recommandé pour PIWIGO"),
                               QStringLiteral("FTP - File Transfert Protocole")};
    TypeSite->addItems(types);
    TypeSite->setProperty("initialValue", types.join(QLatin1Char('\n')));
    TypeSite->setCurrentIndex(0);
    StatUser = label(QStringLiteral("Identifiant :"), "StatUser", g, 338, 141, 119, 20, true);
    StatPassword = label(QStringLiteral("Mot de Passe :"), "StatPassword", g, 338, 173, 119, 20, true);
    ChIdent = field("ChIdent", g, 463, 139, 298, 22);
    ChMdp = field("ChMdp", g, 463, 173, 298, 22);
    ChMdp->setEchoMode(QLineEdit::Password);
    StatRep = label(QStringLiteral("Répertoire :"), "StatRep", g, 338, 206, 119, 20, true);
    // Row 0 of TypeSite, HTTP, is the starting type and uses no directory. TypeSite_Change shows
    // the label and its field when the type becomes FTP.
    StatRep->hide();
    ChDirectory = field("ChDirectory", g, 463, 206, 298, 22);
    ChDirectory->hide();
    StatComment = label(QStringLiteral("Commentaire :"), "StatComment", g, 338, 241, 119, 20, true);
    Line1 = line("Line1", g, 338, 126, 423, true);
    ChCommentaire = field("ChCommentaire", g, 461, 240, 300, 85);
    ChCommentaire->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    lb = control(new vy_ListBox(w), "lb", 20, 40, 298, 220, false);
    BtnDel = button(QStringLiteral("Supprimer"), "BtnDel", w, 34, 304, 130, 20);
    BtnNewDossier = button(QStringLiteral("Nouveau Dossier"), "BtnNewDossier", w, 34, 275, 131, 20);
    BtnNewDossier->setToolTip(QStringLiteral("Création d'un nouveau dossier"));
    BtnNewSite = button(QStringLiteral("Nouveau Site"), "BtnNewSite", w, 185, 275, 125, 20);
    BtnQuit = button(QStringLiteral("Quitter"), "BtnQuit", w, 437, 357, 117, 20);
    StatSel = label(QStringLiteral("Sélectionnez un Site : "), "StatSel", w, 9, 10, 191, 21, false,
                    Qt::AlignLeft | Qt::AlignVCenter);
    BtnValid = button(QStringLiteral("Valider"), "BtnValid", w, 566, 357, 117, 20);
    BtnRen = button(QStringLiteral("Renommer"), "BtnRen", w, 185, 304, 125, 20);
    BtnRen->setDefault(true);
    Line2 = line("Line2", w, 20, 350, 750, false);

    // StrongFocus accepts the focus by click as well as by Tab. Pressing a button thus takes the
    // focus from the field being edited, and the field's text is stored before the button's
    // clicked signal arrives.
    for (QWidget *c : std::initializer_list<QWidget *>{lb, BtnDel, BtnNewDossier, BtnNewSite, BtnQuit,
                                                       ChHote, TypeSite, ChIdent, ChMdp, ChDirectory,
                                                       ChCommentaire, BtnValid, BtnRen})
        c->setFocusPolicy(Qt::StrongFocus);
    // Each call links one pair, so the calls must stay in this order, from lb down to BtnRen, for
    // the chain to hold.
    setTabOrder(lb, BtnDel);
    setTabOrder(BtnDel, BtnNewDossier);
    setTabOrder(BtnNewDossier, BtnNewSite);
    setTabOrder(BtnNewSite, BtnQuit);
    setTabOrder(BtnQuit, ChHote);
    setTabOrder(ChHote, TypeSite);
    setTabOrder(TypeSite, ChIdent);
    setTabOrder(ChIdent, ChMdp);
    setTabOrder(ChMdp, ChDirectory);
    setTabOrder(ChDirectory, ChCommentaire);
    setTabOrder(ChCommentaire, BtnValid);
    setTabOrder(BtnValid, BtnRen);

    // QLineEdit has no signal that carries the reason for losing the focus, so eventFilter watches
    // the fields and calls their LostFocus handlers.
    for (QLineEdit *f : {ChHote, ChIdent, ChMdp, ChDirectory, ChCommentaire})
        f->installEventFilter(this);
    // Connected after the items were added: the first addItems moves the index from -1 to 0, and
    // TypeSite_Change would then run before lb exists, although it reads the selected node through
    // lb.
    connect(TypeSite, &QComboBox::currentIndexChanged, this, [this] { TypeSite_Change(); });
    connect(lb, &vy_ListBox::Change, this, &WGestionnaireSite::lb_Change);
    connect(lb, &vy_ListBox::ErrMsg, this, &WGestionnaireSite::lb_ErrMsg);
    connect(lb, &vy_ListBox::CellLostFocus, this, &WGestionnaireSite::lb_CellLostFocus);
    // Unlike the signals above, this hook returns a bool, so it is a function assigned to the
    // list.
    lb->onCellKeyDown = [this](int row, int column, const QString &key) {
        return lb_CellKeyDown(row, column, key);
    };
    connect(BtnDel, &QPushButton::clicked, this, &WGestionnaireSite::BtnDel_Action);
    connect(BtnNewDossier, &QPushButton::clicked, this, &WGestionnaireSite::BtnNewDossier_Action);
    connect(BtnNewSite, &QPushButton::clicked, this, &WGestionnaireSite::BtnNewSite_Action);
    connect(BtnQuit, &QPushButton::clicked, this, &WGestionnaireSite::BtnQuit_Action);
    connect(BtnValid, &QPushButton::clicked, this, &WGestionnaireSite::BtnValid_Action);
    connect(BtnRen, &QPushButton::clicked, this, &WGestionnaireSite::BtnRen_Action);

    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        // The size must be settled before centring, since rect() is read for it. On a 1440 x 900
        // area starting at 0, 0, a window of 782 x 420 gets 719 - 390 = 329 and 449 - 209 = 240 as
        // its corner.
        adjustSize();
        move(screen->availableGeometry().center() - rect().center());
    }
}

void WGestionnaireSite::AddMenuHandlers()
{
    m_handlers.add(QStringLiteral("MnAPropos"), [] { WHelp::instance()->show(); });
    m_handlers.add(QStringLiteral("MnNewVersion"), [] { WNewVersion::instance()->show(); });
    m_handlers.add(QStringLiteral("MnPreference"), [] { Wpreference::instance()->show(); });
}

void WGestionnaireSite::closeEvent(QCloseEvent *event)
{
    // The base class handles the event first, so that isAccepted() below tells the final answer.
    QWidget::closeEvent(event);
    // A closed window is gone for the accessor, even before it is deleted.
    if (event->isAccepted() && g_window == this)
        g_window = nullptr;
}

bool WGestionnaireSite::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        // The focus comes back to the field after a menu, a message box or a
        // switch to another window: the field was not left.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            return QWidget::eventFilter(watched, event);
        if (watched == ChHote)
            ChHote_LostFocus();
        else if (watched == ChIdent)
            ChIdent_LostFocus();
        else if (watched == ChMdp)
            ChMdp_LostFocus();
        else if (watched == ChDirectory)
            ChDirectory_LostFocus();
        else if (watched == ChCommentaire)
            ChCommentaire_LostFocus();
    } else if (event->type() == QEvent::KeyPress && watched == ChCommentaire) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Return and the keypad's Enter are different keys in Qt; both reach the handler as "\r".
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            ChCommentaire_KeyDown(QStringLiteral("\r"));
    }
    // The filter only observes: the event goes on to the field, which still handles its own focus
    // and keys.
    return QWidget::eventFilter(watched, event);
}

void WGestionnaireSite::Event_Open()
{
    App *app = App::instance();
    app->ChangeLangage(this);
    setWindowTitle(dico("KMsgGestionnaire", QStringLiteral("Gestionnaire de Sites - "))
                   + App::LongVersion());
    // Nothing is selected yet, so there is no node to edit. lb_Change enables these controls again
    // according to the row it loads.
    for (QWidget *c : std::initializer_list<QWidget *>{ChDirectory, ChHote, ChIdent, ChMdp, BtnDel,
                                                       BtnRen, BtnNewSite, TypeSite})
        c->setEnabled(false);
    // The account file is read before the old files, because RecupOldFile adds each old site
    // relative to row 0 of the tree. The 0 and 1 passed below are the node types, equal to the
    // rows of TypeSite: HTTP and FTP.
    readAccountFile();
    RecupOldFile(QLatin1String(OldSiteFiles::kGalleryFolder), 0);
    RecupOldFile(QLatin1String(OldSiteFiles::kFtpFolder), 1);
    // The update check runs in the background, so that it never holds the
    // opening back; a newer version opens the update window.
    app->MTestNewVersion(this, [](UpdateAnswer answer, const QString &) {
        if (answer != UpdateAnswer::Newer)
            return;
        if (WNewVersion::isOpen())
            WNewVersion::instance()->MOuvrir();
        else
            WNewVersion::instance(); // opening runs the check and shows the result
    });
}

void WGestionnaireSite::readAccountFile()
{
    QList<AccountFolder> folders;
    switch (m_store.load(folders)) {
    case SiteStore::LoadStatus::NoDataFolder:
        return;
    case SiteStore::LoadStatus::NoFile:
        // Without an account file the tree starts with one default folder, so that old sites and
        // new ones have a place to go.
        lb->Append(QLatin1String(FichierCompte::kDefaultFolder), true);
        lb->SetDefaultRowHeight(20);
        lb->SetRowPicture(0, imgreseau());
        lb->SetListIndex(0);
        return;
    // No row is added in this case; after the message, control goes on to the shared lines below
    // the switch.
    case SiteStore::LoadStatus::Unreadable:
        platform::msgBox(QStringLiteral("Erreur lecture fichier compte"), this);
        break;
    case SiteStore::LoadStatus::Read: {
        // Copies the settings but not the name, which the node already received when it was added.
        // Folders carry the same fields as sites, so both go through here.
        auto fill = [](const vy_LBNodePtr &node, const SiteAccount &a) {
            node->baseUrl = a.baseUrl;
            node->Identifiant = a.Identifiant;
            node->Mdp = a.Mdp;
            node->Directory = a.Directory;
            node->Commentaire = a.Commentaire;
            node->TypeSite = a.TypeSite;
        };
        bool anySite = false;
        for (const AccountFolder &folder : std::as_const(folders)) {
            lb->Append(folder.folder.name, true);
            const vy_LBNodePtr folderNode = lb->GetLastAddedNode();
            fill(folderNode, folder.folder);
            for (const SiteAccount &site : folder.sites) {
                // AddChildToSelection works on the selected row, so the folder is selected again
                // before each site; otherwise a site could depend on where the selection was left
                // by the one before.
                lb->SelectNode(folderNode);
                lb->AddChildToSelection(site.name, false);
                fill(lb->GetLastAddedNode(), site);
                anySite = true;
            }
        }
        if (anySite)
            lb->ExpandAll();
        break;
    }
    }
    // The selection is dropped and set again, so that selecting row 0 is a real change even when
    // it was already current, and the fields are loaded from its filled node.
    lb->SetListIndex(-1);
    lb->SetListIndex(0);
    lb->SetDefaultRowHeight(20);
}

// Null when no row is selected. Callers must test for it before they store anything.
vy_LBNodePtr WGestionnaireSite::selectedNode() const
{
    return lb->GetNodeAtRow(lb->ListIndex());
}

QString WGestionnaireSite::refusedCharacterText(QChar bad) const
{
    // The character in quotes, so that a ":" does not read as punctuation.
    return dico("KErrCarac", QStringLiteral("Caractère invalide")) + QStringLiteral(" « ") + bad
           + QStringLiteral(" »") + dico("KErrInUrl", QStringLiteral(" Dans l'URL"));
}

bool WGestionnaireSite::ControleURL(const QString &host)
{
    const QChar bad = SiteChecks::forbiddenHostCharacter(host);
    if (bad.isNull())
        return true;
    platform::msgBox(refusedCharacterText(bad), this);
    return false;
}

QString WGestionnaireSite::passwordRefusalText(PassCodage::Refusal why) const
{
    // Every reason other than TooLong gets the character text, so a new Refusal value would need
    // its own case here.
    if (why == PassCodage::Refusal::TooLong)
        return dico("KErrMdpLong", QStringLiteral("Le mot de passe ne peut dépasser 999 caractères."));
    return dico("KErrMdpCarac",
                QStringLiteral("Le mot de passe contient un caractère qui ne peut pas être enregistré."));
}

bool WGestionnaireSite::passwordStorable(const QString &password)
{
    const PassCodage::Refusal why = PassCodage::checkStorable(password);
    if (why == PassCodage::Refusal::None)
        return true;
    platform::msgBox(passwordRefusalText(why), this);
    return false;
}

// --- Site editor ---

void WGestionnaireSite::lb_Change()
{
    const int row = lb->ListIndex();
    if (const vy_LBNodePtr node = lb->GetNodeAtRow(row)) {
        // The cell is written again from the node, so it shows the stored name and not text left
        // by an edit that was refused.
        lb->SetCell(row, 0, node->name);
        ChCommentaire->setText(node->Commentaire);
        ChDirectory->setText(node->Directory);
        ChHote->setText(node->baseUrl);
        ChIdent->setText(node->Identifiant);
        ChMdp->setText(node->Mdp);
        // Only the two known types have a row; loading a row writes no type
        // back into its node.
        m_loadingRow = true;
        // Type 0 shows row 0 and any other value shows row 1. A node holding 7 appears as FTP and
        // keeps its 7 until another type is picked or Valider stores the row. The flag is needed
        // because setCurrentIndex calls TypeSite_Change at once when the index changes.
        TypeSite->setCurrentIndex(node->TypeSite == 0 ? 0 : 1);
        m_loadingRow = false;
        BtnDel->setEnabled(true);
        BtnRen->setEnabled(true);
        BtnNewSite->setEnabled(true);
        // A folder can be renamed, deleted or given sites, but has no connection to edit or
        // validate. Its comment field stays usable.
        const bool site = !node->IsContainer();
        for (QWidget *c : std::initializer_list<QWidget *>{BtnValid, ChDirectory, ChHote, ChIdent,
                                                           ChMdp, TypeSite})
            c->setEnabled(site);
    } else {
        for (QLineEdit *f : {ChCommentaire, ChDirectory, ChHote, ChIdent, ChMdp})
            f->clear();
        // No loading flag is needed here: with no node selected, TypeSite_Change has nothing to
        // write into.
        TypeSite->setCurrentIndex(0);
        for (QWidget *c : std::initializer_list<QWidget *>{ChDirectory, ChHote, ChIdent, ChMdp})
            c->setEnabled(false);
        // New Site stays available without a selection; AddSite then explains that a folder must
        // be selected.
        BtnNewSite->setEnabled(true);
        BtnDel->setEnabled(false);
        BtnRen->setEnabled(false);
        BtnValid->setEnabled(false);
    }
}

void WGestionnaireSite::TypeSite_Change()
{
    // The type is stored when the user changes it. While lb_Change loads a row, only the labels
    // and the directory field below follow the new index.
    if (const vy_LBNodePtr node = selectedNode(); node && !m_loadingRow)
        node->TypeSite = TypeSite->currentIndex();
    const bool ftp = TypeSite->currentIndex() != 0;
    StatRep->setVisible(ftp);
    ChDirectory->setVisible(ftp);
    StatHote->setText(ftp ? dico("KMsgStatHoteFtp", QStringLiteral("Serveur FTP:// "))
                          : dico("KMsgStatHote", QStringLiteral("Serveur HTTP:// ")));
}

void WGestionnaireSite::ChHote_LostFocus()
{
    // A refused host stays visible in the field for correction, while the node keeps its previous
    // baseUrl.
    if (!ControleURL(ChHote->text()))
        return;
    if (const vy_LBNodePtr node = selectedNode())
        node->baseUrl = ChHote->text();
}

void WGestionnaireSite::ChIdent_LostFocus()
{
    // This changes the node in memory; the account file follows when SauvegardeListeSite runs.
    if (const vy_LBNodePtr node = selectedNode())
        node->Identifiant = ChIdent->text();
}

void WGestionnaireSite::ChMdp_LostFocus()
{
    const vy_LBNodePtr node = selectedNode();
    // The node is tested first, so with no row selected no password message appears. A refused
    // password leaves the stored one in place.
    if (node && passwordStorable(ChMdp->text()))
        node->Mdp = ChMdp->text();
}

void WGestionnaireSite::ChDirectory_LostFocus()
{
    if (const vy_LBNodePtr node = selectedNode())
        node->Directory = ChDirectory->text();
}

bool WGestionnaireSite::ChCommentaire_KeyDown(const QString &key)
{
    // Return stores the comment while the focus stays in the field.
    if (key == QLatin1String("\r"))
        ChCommentaire_LostFocus();
    return false;
}

void WGestionnaireSite::ChCommentaire_LostFocus()
{
    if (const vy_LBNodePtr node = selectedNode())
        node->Commentaire = ChCommentaire->text();
}

bool WGestionnaireSite::AddSite(const QString &name)
{
    const vy_LBNodePtr node = selectedNode();
    if (!node) {
        platform::msgBox(dico("KSelectFile", QStringLiteral("Vous devez sélectionner un dossier...")),
                         this);
        return false;
    }
    if (node->IsContainer()) {
        // The new child goes into the selected folder, and the tree is expanded so that it has a
        // visible row, which BtnNewSite_Action needs in order to select and edit it.
        lb->AddChildToSelection(name, false);
        lb->ExpandAll();
    } else {
        lb->InsertAfterSelection(name, false);
    }
    return true;
}

void WGestionnaireSite::BtnNewSite_Action()
{
    // The site is added with an empty name, which the user then types in the cell. AddSite has
    // already shown its message when it returns false.
    if (!AddSite(QString()))
        return;
    // The new row can be under a folder or after a site, so it is found through its node. It must
    // be selected before ListIndex() is used for the picture and the edit.
    lb->SelectNode(lb->GetLastAddedNode());
    lb->SetRowPicture(lb->ListIndex(), imgreseau());
    lb->EditCell(lb->ListIndex(), 0);
}

void WGestionnaireSite::BtnNewDossier_Action()
{
    lb->Append(QString(), true);
    // The new folder is selected before its name is edited, so that the
    // fields stored with the name are its own (empty) ones.
    lb->SetListIndex(lb->LastIndex());
    lb->EditCell(lb->LastIndex(), 0);
}

void WGestionnaireSite::BtnRen_Action()
{
    if (lb->ListIndex() >= 0)
        lb->EditCell(lb->ListIndex(), 0);
}

void WGestionnaireSite::BtnDel_Action()
{
    if (lb->ListIndex() < 0)
        return;
    if (!App::instance()->MyMessageBox(
            dico("KMsgSupNode", QStringLiteral("Voulez vous vraiment supprimer l'élèment ?"))))
        return;
    // This removes the element from the tree; the account file still holds it until the next
    // successful save.
    lb->RemoveSelected();
}

bool WGestionnaireSite::lb_CellKeyDown(int row, int column, const QString &key)
{
    Q_UNUSED(column);
    // Return and Tab store the name as typed. lb_CellLostFocus stores it again, trimmed, if it
    // passes the character check: " Blog " becomes "Blog".
    if (key == QLatin1String("\r") || key == QLatin1String("\t"))
        if (const vy_LBNodePtr node = lb->GetNodeAtRow(row))
            node->name = lb->Cell(row, 0);
    return false;
}

void WGestionnaireSite::lb_CellLostFocus(int row, int column)
{
    Q_UNUSED(column);
    const vy_LBNodePtr node = lb->GetNodeAtRow(row);
    const QString name = lb->Cell(row, 0).trimmed();
    const QChar bad = SiteChecks::forbiddenHostCharacter(name);
    if (!bad.isNull()) {
        platform::msgBox(refusedCharacterText(bad), this);
        return;
    }
    if (!node)
        return;
    node->name = name;
    // The fields belong to the selected row: they are stored only into it.
    if (row != lb->ListIndex())
        return;
    node->Commentaire = ChCommentaire->text();
    node->Directory = ChDirectory->text();
    node->baseUrl = ChHote->text();
    node->Identifiant = ChIdent->text();
    if (PassCodage::checkStorable(ChMdp->text()) == PassCodage::Refusal::None)
        node->Mdp = ChMdp->text();
}

void WGestionnaireSite::lb_ErrMsg(int code)
{
    QString text;
    if (code == -1)
        text = QStringLiteral("Duplicate node.");
    else if (code == -2)
        text = QStringLiteral("Cannot add to non container.");
    // Code -2 with the French default gives "Erreur :Cannot add to non container.  (-2)". A code
    // without a text above shows just its number.
    platform::msgBox(dico("KError", QStringLiteral("Erreur :")) + text + QStringLiteral("  (")
                         + QString::number(code) + QLatin1Char(')'),
                     this);
}

// --- Account file and old site files ---

QList<AccountRecord> WGestionnaireSite::treeRecords() const
{
    QList<AccountRecord> out;
    if (lb->ListCount() == 0)
        return out;
    // A local struct with a static function, because the walk calls itself for the children and a
    // plain lambda has no name to call itself by.
    struct Walk {
        static void node(const vy_LBNodePtr &n, QList<AccountRecord> &out)
        {
            // The parent is appended before its children, so a folder's sites directly follow it:
            // folder A with sites a1 and a2, then folder B, gives A, a1, a2, B.
            out.append({n->IsContainer(),
                        {n->name, n->baseUrl, n->Identifiant, n->Mdp, n->Directory, n->Commentaire,
                         n->TypeSite}});
            for (qint32 i = 1; i <= n->CountChildren(); ++i)
                node(n->GetChild(i), out);
        }
    };
    // The root only holds the top rows together and gets no record. Children are numbered from 1,
    // so the loops run up to and including CountChildren().
    const vy_LBNodePtr root = lb->GetRoot();
    for (qint32 i = 1; i <= root->CountChildren(); ++i)
        Walk::node(root->GetChild(i), out);
    return out;
}

bool WGestionnaireSite::SauvegardeListeSite()
{
    FichierCompte::Refused refused;
    // The store keeps its list of imported old files unless the result is Written. An empty tree
    // gives false without a message when the store reports NothingToWrite; the two failures each
    // show one.
    switch (m_store.save(treeRecords(), &refused)) {
    case FichierCompte::WriteResult::Written:
        return true;
    case FichierCompte::WriteResult::NothingToWrite:
        return false;
    case FichierCompte::WriteResult::PasswordRefused:
        // The site's name is part of the message, since the refused password may belong to a row
        // other than the selected one.
        platform::msgBox(dico("KerrSaufOff", QStringLiteral("Pb de sauvegarde !")) + QLatin1Char('\n')
                             + refused.siteName + QStringLiteral(" : ")
                             + passwordRefusalText(refused.why),
                         this);
        return false;
    case FichierCompte::WriteResult::WriteFailed:
        break;
    }
    platform::msgBox(dico("KerrSaufOff", QStringLiteral("Pb de sauvegarde !")), this);
    return false;
}

void WGestionnaireSite::RecupOldFile(const QString &folderName, qint32 type)
{
    for (const OldSiteFiles::OldSite &old : m_store.oldSites(folderName, type)) {
        // AddSite works from the selection, so row 0 is selected again for each old site. When
        // that row is a folder, the sites become its last children, in the order they were read.
        lb->SetListIndex(0);
        // A site that was not added is not noted as imported either, so its file is not handed
        // over for removal.
        if (!AddSite(old.account.name))
            continue;
        const vy_LBNodePtr node = lb->GetLastAddedNode();
        node->Identifiant = old.account.Identifiant;
        node->baseUrl = old.account.baseUrl;
        node->Directory = old.account.Directory;
        node->Mdp = old.account.Mdp;
        node->TypeSite = type;
        // Noted after the node is filled; the old file itself stays until a save has written the
        // tree.
        m_store.noteImported(old.filePath);
    }
}

// --- Leaving ---

void WGestionnaireSite::BtnValid_Action()
{
    const vy_LBNodePtr node = selectedNode();
    if (!node)
        return;
    // Both checks come before the first assignment, so a refusal leaves the node and the
    // application's settings as they were. The host is checked first, and if it fails the password
    // is not checked, so one message appears at a time.
    if (!ControleURL(ChHote->text()) || !passwordStorable(ChMdp->text()))
        return;
    // The fields are stored again here, because a field may still have the focus and its LostFocus
    // handler may not have run.
    node->Commentaire = ChCommentaire->text();
    node->Directory = ChDirectory->text();
    node->baseUrl = ChHote->text();
    node->Identifiant = ChIdent->text();
    node->Mdp = ChMdp->text();
    node->TypeSite = TypeSite->currentIndex();
    // The result does not stop the sequence: after a failed save and its message, the chosen site
    // is still passed on for this session.
    SauvegardeListeSite();

    App *app = App::instance();
    app->PPBase_Directory = ChDirectory->text();
    app->PPbase_BaseUrl = ChHote->text();
    app->PPBase_User = ChIdent->text();
    app->PPBase_Password = ChMdp->text();
    app->PPBase_TypeSite = TypeSite->currentIndex();
    app->MPrefEcritureDaWeb();
    // closeEvent clears g_window, and WA_DeleteOnClose has the window deleted afterwards, so the
    // lines below use app and no member of this window.
    close();
    if (QWidget *main = app->mainWindow()) {
        main->show();
        main->raise();
        main->activateWindow();
    }
}

void WGestionnaireSite::BtnQuit_Action()
{
    App *app = App::instance();
    // Declining leaves the window open with nothing written.
    if (!app->MsgQuitAppli())
        return;
    SauvegardeListeSite();
    app->MPrefEcritureDaWeb();
    // The function can be replaced, also by an empty one, and calling an empty std::function
    // throws.
    if (endProgram)
        endProgram();
}
