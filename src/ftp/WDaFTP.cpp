/*
 * Drives one FTP window: user actions become command records queued on the ShellFTP driver, and a
 * call to mTraiterCommandesFTP runs a session with them. What the session finds comes back through
 * signals, connected in Event_Open, that refill the remote list, the path menu, the trace and the
 * title. A photo batch takes a longer way: FtpBatchRun prepares files in a folder made for the
 * batch, its commands then go through the same driver, and sessionChecked, then batchFinished,
 * turn the outcome into one message. Closing stops the session first and deletes the window once
 * no photo preparation is running.
 */
#include "ftp/WDaFTP.h"

#include "app/App.h"
#include "app/FileTypes.h"
#include "app/MenuImage.h"
#include "app/Pictures.h"
#include "ftp/FtpArguments.h"
#include "ftp/FtpBatch.h"
#include "ftp/FtpBatchRun.h"
#include "ftp/FtpSheets.h"
#include "imaging/WorkingFolder.h"
#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Text.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>
#include <QTreeWidget>

// A QPointer falls back to null by itself when the window is destroyed, so existing() and
// instance() cannot hand out a dangling pointer.
QPointer<WDaFTP> WDaFTP::s_instance;

namespace {

using platform::place;

// QLatin1String wraps the key without converting it, so keys must stay plain Latin-1 literals. The
// French text comes as a QString because it carries accents.
QString dico(const char *key, const QString &frenchDefault)
{
    return App::instance()->Dico(QLatin1String(key), frenchDefault);
}

// Document leaves the switch and shares the last return with values outside the enumeration.
// Having no default label lets the compiler warn when a new kind is added.
QImage pictureFor(FtpEntryKind kind)
{
    switch (kind) {
    case FtpEntryKind::Folder:
        return imOuvDos();
    case FtpEntryKind::WebFile:
        return imMiniMoz();
    case FtpEntryKind::PdfFile:
        return imMiniPDF();
    case FtpEntryKind::ImageFile:
        return ImPicture();
    case FtpEntryKind::Document:
        break;
    }
    return imDocument();
}

// An empty help text leaves the button without a tool tip, so callers may omit it.
QPushButton *button(const char *name, const QString &text, QWidget *parent, QRect geometry,
                    const QString &help = QString())
{
    auto *b = place(new QPushButton(text), name, parent, geometry);
    b->setToolTip(help);
    return b;
}

} // namespace

// Returns a reference to one static function, so assigning to it changes how sheets are run
// throughout the program. The default blocks in exec() until the sheet is closed. Callers read the
// sheet's result and delete it right after the call, so a replacement must return only when it has
// finished with the sheet.
std::function<void(QDialog *)> &WDaFTP::sheetRunner()
{
    static std::function<void(QDialog *)> runner = [](QDialog *sheet) {
        sheet->setWindowModality(Qt::WindowModal);
        sheet->exec();
    };
    return runner;
}

// instance() creates the window when there is none. show() alone would leave a window that is
// already visible behind the others, hence raise() and activateWindow().
void WDaFTP::showOrRaise()
{
    WDaFTP *window = instance();
    window->show();
    window->raise();
    window->activateWindow();
}

// Creates nothing: it gives null when no window is open, and also once a window has begun to
// close, because closeEvent gives up s_instance at once.
WDaFTP *WDaFTP::existing()
{
    return s_instance.data();
}

// Opening has two steps: the constructor builds the controls and records itself in s_instance,
// then Event_Open connects the driver and starts the session. The window is shown in between, so
// the message boxes of Event_Open have a visible parent.
WDaFTP *WDaFTP::instance()
{
    if (!s_instance) {
        auto *window = new WDaFTP;
        window->show();
        window->Event_Open();
    }
    return s_instance.data();
}

WDaFTP::WDaFTP()
{
    s_instance = this;
    // The deletion itself comes from leaveWhenIdle: closeEvent ignores the close event, and Qt
    // applies this attribute only to an accepted one.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("WDaFTP"));
    setWindowTitle(QStringLiteral("MirvaneMac - Transfert FTP"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::WindowMinimizeButtonHint | Qt::CustomizeWindowHint);
    // Made before the menu bar, which receives a bare pointer to it; the window keeps the
    // ownership.
    m_menuHandlers = std::make_unique<MenuHandlers>();
    setMenuBar(MenuImage::instance().createMenuBar(this, m_menuHandlers.get()));
    buildControls();
    // The window takes the size asked for by its content, which is fixed, and cannot be resized.
    // The pixel geometries in buildControls count on that.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // On quitting: closed (its session stopped), ended once destroyed.
    App::instance()->addEnding(this, [this](std::function<void()> ended) {
        // Connected without a receiver object, so the call is still made while this window is
        // being destroyed.
        connect(this, &QObject::destroyed, [ended] { ended(); });
        // Set before close(), because Event_Close reads it to leave out the box about interrupted
        // downloads while the program is ending.
        m_quitting = true;
        close();
    });
}

// Stops a session even when the window is destroyed without passing through closeEvent. ShellFTP
// is a child object, and Qt deletes children after this body has run, so it is still there to be
// called.
WDaFTP::~WDaFTP()
{
    if (ShellFTP)
        ShellFTP->stop();
}

// Places the controls at fixed pixel positions and creates the driver. The controls' own signals
// are connected last, so filling and setting them up here reaches no handler. The driver's signals
// wait for Event_Open.
void WDaFTP::buildControls()
{
    auto *c = new QWidget;
    c->setObjectName(QStringLiteral("WDaFTPContent"));
    c->setFixedSize(kWidth, kHeight);
    setCentralWidget(c);

    StatChemin = place(new QLabel(QStringLiteral("Chemin :")), "StatChemin", c, {26, 13, 74, 20});
    StatChemin->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    PopChemin = place(new QComboBox, "PopChemin", c, {105, 13, 256, 20});
    PopChemin->setFocusPolicy(Qt::NoFocus);
    // The filter sees the mouse press before the combo box does, which lets PopChemin_MouseDown
    // note the path shown before the user picks another.
    PopChemin->installEventFilter(this);
    BtnUpDir = button("BtnUpDir", QStringLiteral(".."), c, {383, 13, 46, 20},
                      QStringLiteral("Remonter d'un cran dans le dossier."));
    BtnRefreshDirchir = button("BtnRefreshDirchir", QStringLiteral("Rafraichir"), c,
                               {464, 14, 104, 20}, QStringLiteral("Relire les données du serveur."));

    LBListeFTP = place(new QTreeWidget, "LBListeFTP", c, {20, 46, 634, 243});
    LBListeFTP->setColumnCount(5);
    LBListeFTP->setHeaderLabels({QStringLiteral("Fichier"), QStringLiteral("Autorisation"),
                                 QStringLiteral("Date"), QStringLiteral("Taille"), QString()});
    // Holds the headings as one tab-separated text, which Event_Open reads back after
    // ChangeLangage has run.
    LBListeFTP->setProperty("initialValue", QStringLiteral("Fichier\tAutorisation\tDate\tTaille"));
    // The fifth column carries the sort key that fillList gives each row; the user sees four
    // columns.
    LBListeFTP->setColumnHidden(4, true);
    LBListeFTP->setRootIsDecorated(false);
    LBListeFTP->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LBListeFTP->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    LBListeFTP->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    LBListeFTP->setDragEnabled(false);
    LBListeFTP->setFocusPolicy(Qt::NoFocus);
    // fitColumns alone decides the widths. Without these two settings the user's dragging or Qt's
    // stretching of the last section would break the shares it computes.
    LBListeFTP->header()->setSectionResizeMode(QHeaderView::Fixed);
    LBListeFTP->header()->setStretchLastSection(false);
    // The columns share the list's visible width, which the vertical scroll
    // bar narrows when it shows: they are laid out again at each change.
    LBListeFTP->viewport()->installEventFilter(this);
    fitColumns();
    LBListeFTP->headerItem()->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    QFont listFont(QStringLiteral("Courier New"));
    listFont.setStyleHint(QFont::TypeWriter);
    listFont.setBold(true);
    listFont.setPixelSize(12);
    LBListeFTP->setFont(listFont);
    // The headings keep the window's own font, so "Autorisation" fits its column.
    LBListeFTP->header()->setFont(QFont());

    BtnDelDir = button("BtnDelDir", QStringLiteral("Effacer"), c, {20, 301, 80, 20});
    BtnRenDir = button("BtnRenDir", QStringLiteral("Renommer"), c, {118, 301, 106, 20});
    BtnCreerFolder = button("BtnCreerFolder", QStringLiteral("Créer Dossier"), c, {237, 301, 117, 20});
    BtnCopierSurBureau = button("BtnCopierSurBureau", QStringLiteral("Copier sur Bureau"), c,
                                {365, 301, 147, 20},
                                QStringLiteral("Recopie les fichiers sur votre bureau."));
    BtnAutorisation = button("BtnAutorisation", QStringLiteral("Autorisation"), c, {524, 301, 130, 20});
    // Four of these follow the selection through LBListeFTP_Change. BtnCreerFolder waits for the
    // driver's mAccesEffectue signal instead.
    for (QPushButton *b : {BtnDelDir, BtnRenDir, BtnCreerFolder, BtnCopierSurBureau, BtnAutorisation})
        b->setEnabled(false);

    ChTrace = place(new QPlainTextEdit, "ChTrace", c, {20, 333, 634, 183});
    ChTrace->setReadOnly(true);
    ChTrace->setFocusPolicy(Qt::NoFocus);
    ChTrace->setTabChangesFocus(true);
    ChTrace->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont traceFont(QStringLiteral("Courier"));
    traceFont.setStyleHint(QFont::TypeWriter);
    traceFont.setBold(true);
    traceFont.setPixelSize(10);
    ChTrace->setFont(traceFont);
    // Black on white is set explicitly, so the trace does not follow the colours of the desktop
    // theme.
    QPalette p = ChTrace->palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    ChTrace->setPalette(p);

    // Single shot: a burst of trace text and progress values ends in one repaint, and
    // scheduleScreen starts the timer again when something new arrives.
    m_screen = new QTimer(this);
    m_screen->setSingleShot(true);
    m_screen->setInterval(kScreenFrameMs);
    connect(m_screen, &QTimer::timeout, this, &WDaFTP::updateScreen);

    PGExec = place(new QProgressBar, "PGExec", c, {20, 528, 634, 12});
    PGExec->setRange(0, 100);
    PGExec->setValue(0);
    PGExec->setTextVisible(false);

    BtnRetour = button("BtnRetour", QStringLiteral("Sortir"), c, {233, 556, 101, 27});
    BtnTransfertPict = button("BtnTransfertPict", QStringLiteral("Transférer Photos"), c,
                              {359, 556, 152, 27});

    ShellFTP = new ShellFTPClasse(this);
    ShellFTP->dico = App::instance()->dico();
    ShellFTP->setObjectName(QStringLiteral("ShellFTP"));

    connect(PopChemin, &QComboBox::currentIndexChanged, this, [this] { PopChemin_Change(); });
    connect(BtnUpDir, &QPushButton::clicked, this, [this] { BtnUpDir_Action(); });
    connect(BtnRefreshDirchir, &QPushButton::clicked, this, [this] { BtnRefreshDirchir_Action(); });
    connect(LBListeFTP, &QTreeWidget::itemDoubleClicked, this, [this] { LBListeFTP_DoubleClick(); });
    connect(LBListeFTP, &QTreeWidget::itemSelectionChanged, this, [this] { LBListeFTP_Change(); });
    connect(BtnDelDir, &QPushButton::clicked, this, [this] { BtnDelDir_Action(); });
    connect(BtnRenDir, &QPushButton::clicked, this, [this] { BtnRenDir_Action(); });
    connect(BtnCreerFolder, &QPushButton::clicked, this, [this] { BtnCreerFolder_Action(); });
    connect(BtnCopierSurBureau, &QPushButton::clicked, this, [this] { BtnCopierSurBureau_Action(); });
    connect(BtnAutorisation, &QPushButton::clicked, this, [this] { BtnAutorisation_Action(); });
    connect(BtnRetour, &QPushButton::clicked, this, [this] { BtnRetour_Action(); });
    connect(BtnTransfertPict, &QPushButton::clicked, this, [this] { BtnTransfertPict_Action(); });
}

// --- Opening and closing ---------------------------------------------------

void WDaFTP::Event_Open()
{
    // Runs once, from instance(). The order matters: the texts are translated first, the driver's
    // signals are connected next, and the session starts last, so that nothing it emits is missed.
    App *app = App::instance();
    app->ChangeLangage(this);
    // The list's headings are the first line of its translated initial value.
    const QStringList headings =
        LBListeFTP->property("initialValue").toString().section(QLatin1Char('\n'), 0, 0).split(QLatin1Char('\t'));
    // A value that does not split into exactly four headings is ignored, and those set by
    // buildControls stay. The empty fifth heading belongs to the hidden column.
    if (headings.size() == 4)
        LBListeFTP->setHeaderLabels(headings + QStringList(QString()));

    // The driver's outputs: the remote list, the trace, the path menu.
    connect(ShellFTP, &ShellFTPClasse::listCleared, this, [this] {
        // The buttons are worked out again after the list is emptied, so none stays enabled for a
        // row that is gone.
        LBListeFTP->clear();
        LBListeFTP_Change();
    });
    // The trace is shown at the screen's pace, from what came meanwhile.
    connect(ShellFTP, &ShellFTPClasse::traceChanged, this, [this](const QString &trace) {
        // A whole new trace makes the additions still waiting obsolete; kept, they would be
        // written a second time after it. Text that arrives later, before the next repaint, is
        // added behind the new trace.
        m_traceWhole = trace;
        m_traceReplaced = true;
        m_traceAdded.clear();
        scheduleScreen();
    });
    connect(ShellFTP, &ShellFTPClasse::traceAppended, this, [this](const QString &text) {
        m_traceAdded += text;
        scheduleScreen();
    });
    connect(ShellFTP, &ShellFTPClasse::listingReady, this, &WDaFTP::fillList);
    connect(ShellFTP, &ShellFTPClasse::pathRowsReady, this, &WDaFTP::fillPath);
    connect(ShellFTP, &ShellFTPClasse::mAccesEffectue, this, &WDaFTP::ShellFTP_mAccesEffectue);
    connect(ShellFTP, &ShellFTPClasse::sessionProblem, this, &WDaFTP::showProblem);
    connect(ShellFTP, &ShellFTPClasse::recordsRefused, this, &WDaFTP::showRefused);
    connect(ShellFTP, &ShellFTPClasse::sessionChecked, this, &WDaFTP::sessionChecked);
    connect(ShellFTP, &ShellFTPClasse::batchFinished, this, &WDaFTP::batchFinished);
    connect(ShellFTP, &ShellFTPClasse::Completed, this, &WDaFTP::ShellFTP_Completed);

    setAcceptDrops(true);

    const QString dataFolder = platform::applicationDataFolder();
    if (dataFolder.isEmpty()) {
        platform::msgBox(dico("KerrCreatFolder", QStringLiteral("ERREUR CREATION REPERTOIRE...")), this);
    } else {
        // A link standing in its place is replaced by a real folder; what it
        // points to is left alone.
        m_workingFolder = WDaFTPRoutines::ensureWorkingFolder();
    }

    ShellFTP->PUserFTP = app->PPBase_User;
    ShellFTP->PPasswordFTP = app->PPBase_Password;
    ShellFTP->PDossierActuelFTP = app->PPBase_Directory;
    ShellFTP->PAdresseFTP = app->PPbase_BaseUrl;
    // A host followed by ":" and a port number reaches that port. The site
    // editor refuses ":", so only the tests' loopback servers are written so;
    // every site of the user is reached on the client's port 21.
    static const QRegularExpression hostPort(QStringLiteral("^([^:]+):([0-9]{1,5})$"));
    const QRegularExpressionMatch m = hostPort.match(ShellFTP->PAdresseFTP);
    // The pattern lets through up to five digits, so the range is checked here. "localhost:2121"
    // gives the host "localhost" and port 2121, while "localhost:70000" matches but is out of
    // range and stays whole as the address, with the driver's port unchanged.
    if (m.hasMatch() && m.captured(2).toInt() > 0 && m.captured(2).toInt() < 65536) {
        ShellFTP->PAdresseFTP = m.captured(1);
        ShellFTP->PPortFTP = m.captured(2).toInt();
    }
    // Without an address no session is started; the window stays open, and Event_DropObject
    // ignores drops for the same reason.
    if (!ShellFTP->PAdresseFTP.isEmpty())
        mLanceFTP();
    else
        platform::msgBox(dico("KErrAdrFTP", QStringLiteral("Erreur d'adresse FTP")), this);
}

void WDaFTP::closeEvent(QCloseEvent *event)
{
    // The window goes from the screen at once and is deleted once the
    // batch's photos in preparation have ended, never waiting for them.
    event->ignore();
    // Event_Close sets m_closed, so a second close request, for instance while photos are still in
    // preparation, does nothing more.
    if (m_closed)
        return;
    Event_Close();
    // Given up now and not at destruction: a call to instance() while this window is still
    // finishing must create a new one. The test protects a newer window that has already taken the
    // place.
    if (s_instance == this)
        s_instance = nullptr;
    hide();
    leaveWhenIdle();
}

// Called by closeEvent, then again through preparationsEnded for as long as preparing() holds. The
// unique connection keeps these repeated calls from piling up, which needs a member function and
// would not work with a lambda. Without a batch run it goes straight to the clean-up.
void WDaFTP::leaveWhenIdle()
{
    auto *run = qobject_cast<FtpBatchRun *>(m_batchRun.data());
    if (run && run->preparing()) {
        connect(run, &FtpBatchRun::preparationsEnded, this, &WDaFTP::leaveWhenIdle,
                Qt::UniqueConnection);
        return;
    }
    // The batch's files go once no preparation writes there any more; then
    // the working folder, when nothing else (another window's batch) is in
    // it. Both in the program's remover, which outlives the window.
    platform::FolderRemover &remover = App::instance()->folderRemover();
    // The batch's folder lies inside the working folder, so its removal is asked for first;
    // otherwise the working folder would not be found empty.
    m_batchFolder.removeIn(remover);
    WDaFTPRoutines::removeIfEmptyIn(remover, m_workingFolder);
    deleteLater();
}

// Marks the window closed, stops the session and cancels the batch, without deleting anything. The
// flag is set before stop(), so a call that comes back here meanwhile returns at once.
void WDaFTP::Event_Close()
{
    if (m_closed)
        return;
    m_closed = true;
    const QStringList lost = ShellFTP->stop();
    if (!lost.isEmpty() && !m_quitting) {
        // The window goes; the box says what did not arrive.
        QStringList names;
        for (const QString &n : lost)
            names << platform::printable(n);
        // The pattern already holds the outer quotation marks, so the separator closes one name
        // and opens the next: a.jpg and b.jpg are shown as « a.jpg », « b.jpg ».
        const QString text =
            dico("KFTPReceptionInterrompue",
                 QStringLiteral("La copie sur le Bureau a été interrompue : rien n'a été enregistré "
                                "pour « %1 »."))
                .arg(names.join(QStringLiteral(" », « ")));
        // The application is the context and the box has no parent, because a call bound to this
        // window would be dropped when the window is deleted. The text is copied into the lambda
        // for the same reason.
        QMetaObject::invokeMethod(
            qApp, [text] { platform::msgBox(text, nullptr); }, Qt::QueuedConnection);
    }
    // Nothing more of the batch is stored; its files go when the window does.
    if (auto *run = qobject_cast<FtpBatchRun *>(m_batchRun.data()))
        run->cancel();
}

void WDaFTP::BtnRetour_Action()
{
    close();
}

// Runs a session with whatever is queued. Opening the window and the refresh button queue nothing
// beforehand.
void WDaFTP::mLanceFTP()
{
    ShellFTP->mTraiterCommandesFTP();
}

// --- What a session gives ---------------------------------------------------

void WDaFTP::fillList(const QList<FtpListEntry> &rows)
{
    LBListeFTP->clear();
    // One icon per kind, not one per row.
    static QHash<int, QIcon> icons;
    // The rows are gathered first and added in one call, so the view is updated once for a long
    // listing instead of once per row.
    QList<QTreeWidgetItem *> items;
    items.reserve(rows.size());
    for (const FtpListEntry &e : rows) {
        // The row shows the name with its outer blanks made visible; the
        // name itself, as the server listed it, is what every action uses.
        const QString shown = FtpListing::shownName(e.name);
        auto *item = new QTreeWidgetItem({shown, e.permissions, e.date, e.size, e.sortKey});
        // cell() reads this back for column 0. Sending the displayed text to the server instead
        // could name a file that does not exist there.
        item->setData(0, Qt::UserRole, e.name);
        if (shown != e.name)
            item->setToolTip(0, QStringLiteral("« ") + platform::printable(e.name) + QStringLiteral(" »"));
        item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
        auto icon = icons.find(int(e.kind));
        if (icon == icons.end()) {
            const QImage picture = pictureFor(e.kind);
            // A kind without a picture is stored too, as an empty icon, so the picture is not
            // asked for again with each row.
            icon = icons.insert(int(e.kind),
                                picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(picture)));
        }
        if (!icon->isNull())
            item->setIcon(0, *icon);
        items << item;
    }
    LBListeFTP->addTopLevelItems(items);
    LBListeFTP_Change();
}

void WDaFTP::fillPath(const QStringList &rows)
{
    // Changes made here reach PopChemin_Change while the driver's guard is
    // up, so they move nothing.
    PopChemin->clear();
    PopChemin->addItems(rows);
    if (!rows.isEmpty())
        PopChemin->setCurrentIndex(0);
}

// Creating a folder needs no selected row, so the button depends on this signal alone and is not
// disabled again afterwards.
void WDaFTP::ShellFTP_mAccesEffectue()
{
    BtnCreerFolder->setEnabled(true);
}

// Builds "version : account - folder". "Darnu 3" is shortened to "Da3". A folder of up to 51
// characters is shown whole; one of 52 becomes "..." and its last 50 characters, keeping the end
// of the path, which tells folders apart best.
QString WDaFTP::titleFor(const QString &longVersion, const QString &account, const QString &folder)
{
    QString v = longVersion;
    v.replace(QStringLiteral("Darnu "), QStringLiteral("Da"));
    const QString head = v + QStringLiteral(" : ") + account;
    if (folder.isEmpty())
        return head;
    if (folder.size() <= 51)
        return head + QStringLiteral(" - ") + folder;
    return head + QStringLiteral(" - ...") + folder.right(50);
}

void WDaFTP::ShellFTP_Completed()
{
    // The flag belongs to one session. Left up, it would make sessionChecked treat the next
    // session as failed too and leave out its refusals.
    m_problemShown = false;
    setWindowTitle(titleFor(App::LongVersion(), PCompte, ShellFTP->PDossierActuelFTP));
}

// Shows nothing by itself: it words the problem and stores the text, which batchFinished uses for
// a batch and sessionChecked for any other session. The user thus gets one box with the whole
// account, not one per signal.
void WDaFTP::showProblem(ShellFTPClasse::Problem problem, const QString &detail, bool batch)
{
    QString text;
    switch (problem) {
    case ShellFTPClasse::Problem::ClientMissing:
        text = dico("KFTPClientAbsent",
                    QStringLiteral("Le client FTP (la commande « ftp ») n'a pas pu être lancé."));
        // The detail is added for this case alone, on a line of its own.
        if (!detail.isEmpty())
            text += QLatin1Char('\n') + detail;
        break;
    case ShellFTPClasse::Problem::ConnectionLost:
        text = dico("KFTPConnexionPerdue",
                    QStringLiteral("La connexion au serveur FTP a échoué ou a été perdue. "
                                   "Voir la trace du transfert."));
        break;
    case ShellFTPClasse::Problem::NoAnswer:
        text = dico("KFTPSansReponse",
                    QStringLiteral("Le serveur FTP ne répond plus : la session a été arrêtée. "
                                   "Voir la trace du transfert."));
        break;
    case ShellFTPClasse::Problem::ClientStopped:
        text = dico("KFTPClientArrete",
                    QStringLiteral("Le client FTP s'est arrêté avant la fin. "
                                   "Voir la trace du transfert."));
        break;
    }
    if (batch) {
        // Said once, with the photos that did not arrive, at the batch's end.
        m_batchProblem = text;
        return;
    }
    // Shown with what the session's report adds (downloads cut short).
    m_problemShown = true;
    m_sessionProblem = text;
}

// For an unreadable photo the detail replaces the general word when there is one; for a photo that
// was not stored it follows the sentence. A missing free name needs no detail.
QString WDaFTP::leftOutReason(const FtpBatch::LeftOut &left)
{
    switch (left.why) {
    case FtpBatch::LeftOut::Why::Unreadable:
        if (!left.detail.isEmpty())
            return left.detail;
        return dico("KFTPIllisible", QStringLiteral("illisible"));
    case FtpBatch::LeftOut::Why::NotStored:
        return dico("KFTPNonEnregistree",
                    QStringLiteral("pas enregistrée dans le dossier de travail : "))
               + left.detail;
    case FtpBatch::LeftOut::Why::NoFreeName:
        break;
    }
    return dico("KFTPSansNomLibre", QStringLiteral("aucun nom libre dans le dossier de travail"));
}

// Words one refusal as a phrase beginning in lower case, because it is often put after other text.
// The server's reply is appended after arg() has run, so a percent sign in it is not taken for a
// place marker.
QString WDaFTP::describe(const FtpRefusal &refusal)
{
    const QString subject = platform::printable(refusal.subject);
    switch (refusal.kind) {
    case FtpRefusal::Kind::FolderRefused:
        return dico("KFTPDossierRefuse", QStringLiteral("le dossier « %1 » ne peut pas être ouvert"))
                   .arg(subject)
               + QStringLiteral(" (") + refusal.reply + QLatin1Char(')');
    case FtpRefusal::Kind::RenameRefused:
        // The refusal's subject is the final name, and the name the file was sent under is derived
        // from it. Both go in through the two-argument arg(), which fills %1 and %2 in one pass:
        // with chained calls a file name containing "%2" would itself be filled in.
        return dico("KFTPRenommageRefuse",
                    QStringLiteral("le serveur refuse de renommer « %1 » en « %2 » ; le fichier "
                                   "envoyé a été effacé"))
                   .arg(platform::printable(ftpargs::partialName(refusal.subject)), subject)
               + QStringLiteral(" (") + refusal.reply + QLatin1Char(')');
    case FtpRefusal::Kind::Incomplete:
        return dico("KFTPReceptionIncomplete",
                    QStringLiteral("« %1 » n'est pas arrivé en entier : rien n'a été enregistré "
                                   "sous son nom"))
                   .arg(subject)
               + QStringLiteral(" (") + refusal.reply + QLatin1Char(')');
    case FtpRefusal::Kind::Refused:
        break;
    }
    return refusal.command + QStringLiteral(" : ") + refusal.reply;
}

// The window is the context object, so a box still waiting is dropped if the window is deleted
// first. The text is captured by value because the caller's string is gone by then.
void WDaFTP::showLater(const QString &text)
{
    // Shown from the event loop, once the driver has finished what it does:
    // the box's own event loop then runs nothing in the middle of it.
    QMetaObject::invokeMethod(
        this, [this, text] { platform::msgBox(text, this); }, Qt::QueuedConnection);
}

// Keeps the latest value only: if 10, 11 and 12 arrive between two repaints, the bar goes straight
// to 12.
void WDaFTP::setProgress(int percent)
{
    m_progress = percent;
    scheduleScreen();
}

// True while trace text or a progress value is waiting for its repaint.
bool WDaFTP::screenPending() const
{
    return m_screen->isActive();
}

void WDaFTP::scheduleScreen()
{
    // A running timer is left alone. Restarting it at each arrival would push the repaint back
    // again and again, and a steady trace would not appear until it paused.
    if (!m_screen->isActive())
        m_screen->start();
}

// Brings the trace and the bar up to date in one go. The replacement comes before the additions,
// since those were received after it, and the view is then moved to the newest line.
void WDaFTP::updateScreen()
{
    QScrollBar *bar = ChTrace->verticalScrollBar();
    if (m_traceReplaced) {
        ChTrace->setPlainText(m_traceWhole);
        m_traceWhole.clear();
        m_traceReplaced = false;
    }
    if (!m_traceAdded.isEmpty()) {
        // A cursor of its own appends the text at the end without rebuilding the document, so a
        // long trace costs no more per update than what was added.
        QTextCursor end(ChTrace->document());
        end.movePosition(QTextCursor::End);
        end.insertText(m_traceAdded);
        m_traceAdded.clear();
    }
    bar->setValue(bar->maximum());
    // An empty m_progress means nothing new, which a plain 0 could not express: batchFinished sets
    // 0 to empty the bar.
    if (m_progress) {
        PGExec->setValue(*m_progress);
        m_progress.reset();
    }
}

// Sorts the report into three cases. A batch fills m_batchMissing and m_batchFailure for
// batchFinished and shows nothing; a session with a problem shows that problem with its incomplete
// downloads; any other session lists its refusals, or stays silent when there are none.
void WDaFTP::sessionChecked(const FtpSessionReport &report)
{
    if (report.batch) {
        // A photo's commands start with the upload of its prepared file and
        // run to the next photo's.
        m_batchMissing.clear();
        m_batchFailure.clear();
        if (!report.refusals.isEmpty())
            m_batchFailure = describe(report.refusals.first());
        else if (!report.refusedTexts.isEmpty())
            m_batchFailure = dico("KFTPNomRefuseEnvoi",
                                  QStringLiteral("noms que le client FTP ne peut pas recevoir : "))
                             + report.refusedTexts.join(QStringLiteral(", "));
        // Each photo's own reason, when the session as a whole went well
        // and the reason is not the one said for all.
        const bool ownReasons = report.connected && report.loggedIn && m_batchProblem.isEmpty();
        // Maps a record's index to its reason. The first refusal of a record wins, and a negative
        // index, which belongs to no record, is passed over.
        QHash<int, QString> reasonOf;
        for (const FtpRefusal &r : report.refusals) {
            if (r.record >= 0 && !reasonOf.contains(r.record))
                reasonOf.insert(r.record, describe(r));
        }
        // A skipped record gets the folder reason only when no refusal has already explained it.
        for (int r : report.skippedRecords) {
            if (!reasonOf.contains(r))
                reasonOf.insert(r, dico("KFTPNonEnvoyee",
                                        QStringLiteral("non envoyée : son dossier sur le serveur n'a "
                                                       "pas pu être ouvert")));
        }
        // The photos by the file whose upload starts their commands, each
        // taken once.
        QHash<QString, QList<int>> photoOf;
        // Filled from the last photo to the first, so that takeLast() hands them out in queue
        // order. If photos 0 and 2 share a file, its list is 2, 0: the first upload of that file
        // takes photo 0 and the second takes photo 2.
        for (int k = int(m_batchPhotos.size()) - 1; k >= 0; --k)
            photoOf[m_batchPhotos.at(k).photoFile].append(k);
        // Stays at -1 until the first upload of a photo's file, so a record before it counts
        // against no photo.
        int photo = -1;
        QList<bool> arrived(m_batchPhotos.size(), false);
        QStringList reasons(m_batchPhotos.size());
        // Each record belongs to the photo whose upload came last. A photo counts as arrived at
        // its PUT, and one failed record after it is enough to undo that. With records PUT a,
        // second PUT, PUT b, where only the second fails, photo a is missing and photo b has
        // arrived.
        for (int r = 0; r < report.records.size(); ++r) {
            const CommandeFTPClasse &c = report.records.at(r);
            if (platform::textEquals(c.PCommande, QStringLiteral("PUT"))) {
                const auto found = photoOf.find(c.PFichier);
                if (found != photoOf.end() && !found->isEmpty()) {
                    photo = found->takeLast();
                    arrived[photo] = true;
                }
            }
            // A record without a result in the report counts as failed.
            if (photo >= 0 && !report.recordOk.value(r, false)) {
                arrived[photo] = false;
                // The first reason found for a photo is kept; later failures often just follow
                // from it.
                if (reasons.at(photo).isEmpty())
                    reasons[photo] = reasonOf.value(r);
            }
        }
        for (int k = 0; k < m_batchPhotos.size(); ++k) {
            if (arrived.at(k))
                continue;
            // The reason is left empty when the session failed as a whole, or when it would repeat
            // the text batchFinished puts at the head of its message.
            const QString reason = ownReasons && reasons.at(k) != m_batchFailure ? reasons.at(k) : QString();
            // Keyed by the photo's row, so batchFinished can merge these with the dropped photos
            // in list order.
            m_batchMissing.insert(m_batchPhotos.at(k).row, {m_batchPhotos.at(k).name, reason});
        }
        return;
    }
    if (m_problemShown) {
        // The session's problem, and the downloads it cut short: nothing
        // of them is on the desktop.
        QString text = std::exchange(m_sessionProblem, QString());
        for (const FtpRefusal &r : report.refusals) {
            if (r.kind == FtpRefusal::Kind::Incomplete)
                text += QLatin1Char('\n') + describe(r);
        }
        if (!text.isEmpty())
            showLater(text);
        return;
    }
    if (report.refusals.isEmpty())
        return;
    const FtpRefusal &first = report.refusals.first();
    QString text;
    if (first.kind == FtpRefusal::Kind::Refused) {
        text = dico("KFTPRefus", QStringLiteral("Le serveur FTP a refusé : ")) + describe(first);
    } else {
        text = describe(first);
        // describe() begins in lower case, but here its phrase opens the message.
        text[0] = text.at(0).toUpper();
    }
    // The first refusal is already worded above, so the count leaves it out. At most five more are
    // described: with nine refusals the box says 8 others and describes five of them.
    if (report.refusals.size() > 1)
        text += QLatin1Char('\n')
                + dico("KFTPRefusAutres", QStringLiteral("et %1 autre(s) commande(s) :"))
                      .arg(report.refusals.size() - 1);
    for (int i = 1; i < report.refusals.size() && i < 6; ++i)
        text += QLatin1Char('\n') + describe(report.refusals.at(i));
    showLater(text);
}

void WDaFTP::showRefused(const QStringList &texts)
{
    showLater(dico("KFTPNomRefuse",
                   QStringLiteral("Ces noms contiennent des caractères que le client FTP ne "
                                  "peut pas recevoir ; ils sont laissés de côté :"))
              + QLatin1Char('\n') + texts.join(QLatin1Char('\n')));
}

// Closes the batch: it builds one message from what showProblem, sessionChecked and the
// preparation left behind, then clears that state for the next batch. The message must be built
// before the clearing, as it reads the same lists.
void WDaFTP::batchFinished(bool sent)
{
    unsetCursor();
    // Without a session, none of the photos queued arrived.
    if (!sent && m_batchMissing.isEmpty()) {
        for (const BatchPhoto &p : std::as_const(m_batchPhotos))
            m_batchMissing.insert(p.row, {p.name, QString()});
    }
    // Starts from the photos dropped during preparation and adds those that did not arrive. A QMap
    // keeps its keys sorted, so the report follows the order of the rows.
    QMap<qsizetype, BatchReport::Missing> missing = m_batchDropped;
    missing.insert(m_batchMissing);
    // Success only when every photo chosen is on the server; otherwise what
    // failed and the photos that are not there, once for the whole batch.
    if (sent && m_batchProblem.isEmpty() && missing.isEmpty()) {
        showLater(dico("KSendOK", QStringLiteral("Transfert des Photos Terminé")));
    } else {
        // The text goes from the most telling cause to the least: the session's problem with the
        // first refusal under it, then the number of photos not prepared, and lastly that no
        // session could be opened.
        QString failure = m_batchProblem;
        if (!m_batchFailure.isEmpty())
            failure += (failure.isEmpty() ? QString() : QStringLiteral("\n")) + m_batchFailure;
        if (failure.isEmpty() && !m_batchDropped.isEmpty())
            failure = dico("KFTPPhotosNonPreparees",
                           QStringLiteral("%1 photo(s) n'ont pas pu être préparées pour l'envoi."))
                          .arg(m_batchDropped.size());
        if (failure.isEmpty())
            failure = dico("KFTPSansSession", QStringLiteral("aucune session n'a pu être ouverte."));
        // The total counts the photos chosen, not just those queued: 8 queued and 2 dropped give
        // 10.
        showLater(BatchReport::notSent(App::instance()->dico(), failure, missing.values(),
                                       m_batchPhotos.size() + m_batchDropped.size()));
    }
    m_batchPhotos.clear();
    m_batchDropped.clear();
    m_batchMissing.clear();
    m_batchFailure.clear();
    m_batchProblem.clear();
    m_batchFolder.removeIn(App::instance()->folderRemover()); // the batch's files go with it
    setProgress(0);
    BtnTransfertPict->setEnabled(true);
}

// --- The remote list ---------------------------------------------------------

int WDaFTP::rowCount() const
{
    return LBListeFTP->topLevelItemCount();
}

// Column 0 gives the name as the server listed it, not the text displayed; the other columns give
// their text. A row that is not there gives an empty string, so callers need no check of their
// own.
QString WDaFTP::cell(int row, int column) const
{
    const QTreeWidgetItem *item = LBListeFTP->topLevelItem(row);
    if (!item)
        return QString();
    if (column == 0)
        return item->data(0, Qt::UserRole).toString();
    return item->text(column);
}

bool WDaFTP::isRowSelected(int row) const
{
    const QTreeWidgetItem *item = LBListeFTP->topLevelItem(row);
    return item && item->isSelected();
}

// Gives the first selected row, or -1 when there is none. Several rows may be selected; renaming,
// permissions and double-clicking use this one alone.
int WDaFTP::selectedRow() const
{
    for (int i = 0; i < rowCount(); ++i) {
        if (isRowSelected(i))
            return i;
    }
    return -1;
}

// Only adds to the driver's list; nothing is sent until mTraiterCommandesFTP is called. The order
// of the calls matters, since a folder change queued here decides where the uploads after it go.
void WDaFTP::queue(const QString &kind, const QString &file, const QString &name,
                   const QString &newName)
{
    ShellFTP->PCommandeAPasser << CommandeFTPClasse(kind, file, name, false, newName);
}

void WDaFTP::LBListeFTP_Change()
{
    const int row = selectedRow();
    const bool any = row >= 0;
    BtnDelDir->setEnabled(any);
    BtnRenDir->setEnabled(any);
    BtnAutorisation->setEnabled(any);
    // Permissions beginning with "d", as in "drwxr-xr-x", mark a folder, which cannot be copied to
    // the desktop. The first selected row decides; further folders in the selection are passed
    // over by the copy itself.
    BtnCopierSurBureau->setEnabled(any && !cell(row, 1).startsWith(QLatin1Char('d'), Qt::CaseInsensitive));
}

// --- Navigation --------------------------------------------------------------

void WDaFTP::fitColumns()
{
    // The first three columns get 44, 18 and 18 percent, rounded down, and the fourth takes the
    // rest so that no gap remains. A width of 616 gives 271, 110 and 110, and leaves 125.
    const int inner = qMax(0, LBListeFTP->viewport()->width());
    const int widths[] = {inner * 44 / 100, inner * 18 / 100, inner * 18 / 100};
    for (int i = 0; i < 3; ++i)
        LBListeFTP->setColumnWidth(i, widths[i]);
    LBListeFTP->setColumnWidth(3, inner - widths[0] - widths[1] - widths[2]);
}

bool WDaFTP::eventFilter(QObject *watched, QEvent *event)
{
    // PopChemin is given this filter before the list is built, hence the test of the pointer
    // first.
    if (LBListeFTP && watched == LBListeFTP->viewport() && event->type() == QEvent::Resize)
        fitColumns();
    if (watched == PopChemin && event->type() == QEvent::MouseButtonPress) {
        const auto *e = static_cast<QMouseEvent *>(event);
        // The handler returns false, so the press goes on to the combo box and still opens its
        // menu.
        return PopChemin_MouseDown(int(e->position().x()), int(e->position().y()));
    }
    return QMainWindow::eventFilter(watched, event);
}

// Notes the path shown at the moment of the press, for PopChemin_Change to compare with the
// choice.
bool WDaFTP::PopChemin_MouseDown(int, int)
{
    PListeLastChemin = PopChemin->currentText();
    return false;
}

// Choosing the path that was already shown starts nothing. Otherwise the driver gets the row's
// index, not its text.
void WDaFTP::PopChemin_Change()
{
    if (!platform::textEquals(PopChemin->currentText(), PListeLastChemin))
        ShellFTP->mNavigDansChemin(PopChemin->currentIndex());
}

// An empty folder has nothing above it. The driver's current folder is changed before the session
// starts, so the session works in the parent.
void WDaFTP::BtnUpDir_Action()
{
    if (ShellFTP->PDossierActuelFTP.isEmpty())
        return;
    ShellFTP->PDossierActuelFTP = ShellFTPClasse::parentFolder(ShellFTP->PDossierActuelFTP);
    ShellFTP->mTraiterCommandesFTP();
}

void WDaFTP::BtnRefreshDirchir_Action()
{
    mLanceFTP();
}

// Opens the folder of the selected row and ignores files. The server's own name from column 0 is
// used to build the new path.
void WDaFTP::LBListeFTP_DoubleClick()
{
    const int row = selectedRow();
    if (row < 0 || !cell(row, 1).startsWith(QLatin1Char('d'), Qt::CaseInsensitive))
        return;
    ShellFTP->PDossierActuelFTP = ShellFTPClasse::childFolder(ShellFTP->PDossierActuelFTP, cell(row, 0));
    ShellFTP->mTraiterCommandesFTP();
}

// --- Remote operations -------------------------------------------------------

void WDaFTP::BtnDelDir_Action()
{
    // An empty list has nothing to delete. Otherwise, once confirmed, each selected row queues
    // RMDIR for a folder or DELETE for a file, and one session carries them all out.
    if (rowCount() - 1 < 0)
        return;
    auto *confirm = new WValider(this);
    sheetRunner()(confirm);
    if (confirm->PRetour) {
        bool folder = false;
        // The list may have been refilled meanwhile: read only rows that are there.
        for (int i = 0; i < rowCount(); ++i) {
            if (isRowSelected(i)) {
                if (cell(i, 1).startsWith(QLatin1Char('d'), Qt::CaseInsensitive)) {
                    queue(QStringLiteral("RMDIR"), QString(), cell(i, 0));
                    folder = true;
                } else {
                    queue(QStringLiteral("DELETE"), QString(), cell(i, 0));
                }
            }
        }
        // Shown once however many folders were queued, and before the session runs.
        if (folder) {
            auto *warning = new WAlerteDir(this);
            sheetRunner()(warning);
            delete warning;
        }
        ShellFTP->mTraiterCommandesFTP();
    }
    delete confirm;
}

void WDaFTP::BtnCreerFolder_Action()
{
    auto *sheet = new WCreatDossier(this);
    // The sheet works back on this window through this pointer, so it is set before the sheet is
    // run.
    sheet->PWDaFTP = this;
    sheetRunner()(sheet);
    delete sheet;
}

void WDaFTP::BtnRenDir_Action()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    auto *sheet = new WRenommerFichier(this);
    sheet->PWDaFTP = this;
    // The sheet gets the name as the server knows it, without the visible blanks of the list.
    sheet->setOldName(cell(row, 0));
    sheetRunner()(sheet);
    delete sheet;
}

void WDaFTP::BtnAutorisation_Action()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    auto *sheet = new WAutor(this);
    sheet->PWDaFTP = this;
    // The sheet is given the row's permission text before it opens, so it starts from the current
    // rights.
    sheet->mTransformAutorisation(cell(row, 1));
    sheetRunner()(sheet);
    delete sheet;
}

void WDaFTP::BtnCopierSurBureau_Action()
{
    // The platform's desktop, made when the account has none; a file that is
    // there already is never replaced.
    const QString desktopPath = platform::desktopFolder();
    QDir().mkpath(desktopPath);
    const QDir desktop(desktopPath);
    // The downloads are written only when the session runs, so the disk cannot yet show the names
    // handed out in this loop. Passing them along keeps two entries from being given the same
    // local name.
    QStringList taken;
    for (int i = 0; i < rowCount(); ++i) {
        if (isRowSelected(i) && !cell(i, 1).startsWith(QLatin1Char('d'), Qt::CaseInsensitive)) {
            const QString local = FtpConversation::freeLocalName(desktopPath, cell(i, 0), taken);
            taken << local;
            queue(QStringLiteral("GET"), desktop.absoluteFilePath(local), cell(i, 0));
        }
    }
    ShellFTP->mTraiterCommandesFTP();
}

// --- Drops ---------------------------------------------------------------------

void WDaFTP::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void WDaFTP::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

// Links that are not local files, and files of other types, are left out here. If nothing remains,
// Event_DropObject queues nothing and starts no session.
void WDaFTP::dropEvent(QDropEvent *event)
{
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls()) {
        if (url.isLocalFile() && FileTypes::accepts(Tous::All(), url.toLocalFile()))
            paths << url.toLocalFile();
    }
    event->acceptProposedAction();
    Event_DropObject(paths);
}

// Queues the dropped files and folders for the current remote folder and starts one session for
// them together. Paths that no longer exist are passed over, and without a valid one no session is
// started.
void WDaFTP::Event_DropObject(const QStringList &paths)
{
    if (ShellFTP->PAdresseFTP.isEmpty())
        return;
    bool queued = false;
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (info.exists()) {
            if (info.isDir())
                mTraitSousRepertoir(info.absoluteFilePath(), info.fileName());
            else
                queue(QStringLiteral("PUT"), info.absoluteFilePath(), info.fileName());
            queued = true;
        }
    }
    if (queued)
        ShellFTP->mTraiterCommandesFTP();
}

void WDaFTP::mTraitSousRepertoir(const QString &folder, const QString &rel)
{
    queue(QStringLiteral("mkdir"), QString(), QFileInfo(folder).fileName());
    queue(QStringLiteral("OuvDossier"), QString(), rel);
    // The filter also lists hidden and system entries. The loop then leaves out names beginning
    // with a dot, and links whose target is gone, for which exists() is false.
    const QFileInfoList items = QDir(folder).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &item : items) {
        // A linked folder is not followed: a link back up would never end.
        if (item.exists() && !item.fileName().startsWith(QLatin1Char('.'))) {
            if (item.isDir() && !item.isSymLink())
                mTraitSousRepertoir(item.absoluteFilePath(), rel + QLatin1Char('/') + item.fileName());
            else if (!item.isDir())
                queue(QStringLiteral("PUT"), item.absoluteFilePath(), item.fileName());
        }
    }
    // Cuts the last part of the path: "a/b" reopens "a", and "a", which has no slash, gives the
    // empty path of the starting folder.
    const int slash = int(rel.lastIndexOf(QLatin1Char('/')));
    queue(QStringLiteral("OuvDossier"), QString(), slash < 0 ? QString() : rel.left(slash));
}

// --- Batch upload --------------------------------------------------------------

void WDaFTP::BtnTransfertPict_Action()
{
    MTraiterToutLePaquet();
}

void WDaFTP::MTraiterToutLePaquet()
{
    // The rows, the options and the preparation settings as they stand now:
    // the photos are prepared while the window goes on.
    const PhotoBatch batch =
        m_photoBatchSource ? m_photoBatchSource(PhotoPreparation::Use::FtpBatch) : PhotoBatch();
    // Without a source the batch is empty as well, so it ends here in the same way.
    if (batch.rows.isEmpty()) {
        QApplication::beep();
        platform::msgBox(dico("KNoFiles", QStringLiteral("Pas de fichier à traiter !")), this);
        return;
    }
    App *app = App::instance();
    const FtpBatch::Options options{batch.options, app->PPRedPrefix, app->PPRedDossier};
    // A name that would lead out of the working folder, or out of the remote
    // folder, stops the batch before anything is written.
    const QString bad = FtpBatch::firstBadName(options);
    if (!bad.isEmpty()) {
        platform::msgBox(dico("KErrNomFichier", QStringLiteral("Nom de fichier impossible : "))
                             + platform::printable(bad),
                         this);
        return;
    }
    if (m_batchRun)
        return; // one batch at a time
    // Checked again before anything is written: a link put in its place
    // since the window opened is replaced by a real folder.
    m_workingFolder = WDaFTPRoutines::ensureWorkingFolder();
    if (m_workingFolder.isEmpty()) {
        platform::msgBox(dico("KerrCreatFolder", QStringLiteral("ERREUR CREATION REPERTOIRE...")),
                         this);
        return;
    }
    // The batch's own folder: its names meet only each other there.
    m_batchFolder = WDaFTPRoutines::BatchFolder(m_workingFolder, QStringLiteral("ftp"));
    if (!m_batchFolder.isSet()) {
        platform::msgBox(dico("KerrCreatFolder", QStringLiteral("ERREUR CREATION REPERTOIRE...")),
                         this);
        return;
    }
    m_batchPhotos.clear();
    m_batchDropped.clear();
    m_batchMissing.clear();
    // A value still waiting from an earlier batch would otherwise be put back on the bar after its
    // reset.
    m_progress.reset();
    PGExec->reset();
    setCursor(Qt::WaitCursor);
    // batchFinished enables the button again, once the outcome has been reported.
    BtnTransfertPict->setEnabled(false);
    auto *run =
        new FtpBatchRun(batch.rows, options, batch.preparation, m_batchFolder.path(), this);
    m_batchRun = run;
    // Both callbacks are set before start(), so no result can arrive before there is something to
    // take it.
    run->onProgress = [this](int percent) { setProgress(percent); };
    run->onFinished = [this, run](const QList<CommandeFTPClasse> &commands,
                                  const QList<FtpBatchRun::Photo> &photos,
                                  const QList<FtpBatchRun::Dropped> &dropped) {
        // photoFile is what sessionChecked later matches against the upload commands, and row is
        // what puts the photos in order in the final message.
        for (const FtpBatchRun::Photo &p : photos)
            m_batchPhotos << BatchPhoto{p.name, p.photoFile, p.row};
        for (const FtpBatchRun::Dropped &d : dropped)
            m_batchDropped.insert(d.row, {d.name, leftOutReason(d.why)});
        ShellFTP->PCommandeAPasser << commands;
        // This code is called by the run itself, so the run must not be deleted on the spot. Once
        // it is gone, m_batchRun falls back to null and a new batch can be started.
        run->deleteLater();
        QApplication::beep();
        // The one session of the batch: its end reports the batch.
        ShellFTP->PTransfertStart = true;
        ShellFTP->mTraiterCommandesFTP();
    };
    run->start();
}
