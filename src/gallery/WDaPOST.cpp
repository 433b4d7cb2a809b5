#include "gallery/WDaPOST.h"

#include "app/App.h"
#include "app/MenuImage.h"
#include "gallery/WCreatCategorie.h"
#include "imaging/ModulePrepPhoto.h"
#include "imaging/WatermarkRendering.h"
#include "main_window/ReadImageOptions.h"
#include "main_window/WImage.h"
#include "platform/Dialogs.h"
#include "platform/Folders.h"
#include "treelist/ListBoxes.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QMenuBar>
#include <QItemSelectionModel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

QPointer<WDaPOST> WDaPOST::s_instance;

std::function<QWidget *()> WDaPOST::mainWindow = [] {
    return static_cast<QWidget *>(WImage::existing());
};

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
    m_client->site = {app->PPbase_BaseUrl, app->PPBase_User, app->PPBase_Password};
    m_client->dico = [app](const QString &key, const QString &fallback) {
        return app->Dico(key, fallback);
    };
    m_client->message = [this](const QString &text) { platform::msgBox(text, this); };
    m_client->advanceProgress = [this](int steps) { advanceProgress(steps); };
    m_client->replyChanged = [this] { MyText->setPlainText(m_client->replyText()); };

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

    if (SendLogin() == 0) {
        PLogin = true;
        GetShowCat();
        BtnCreerCat->setEnabled(true);
        BtnStatus->hide();
        BtnTransfertFile->setEnabled(true);
    }
}

void WDaPOST::closeEvent(QCloseEvent *event)
{
    // Not while a request or the batch is under way: the window goes once
    // they are over.
    if (m_working || (MySock && MySock->busy())) {
        event->ignore();
        return;
    }
    removeWorkingFolder();
    SendLogout();
    event->accept();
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
    removeWorkingFolder();
    SendLogout();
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
    m_client->guarded([this] { m_client->Status(); });
}

void WDaPOST::BtnTransfertFile_Action()
{
    Do_TraitePaquet();
}

// --- Session and categories -----------------------------------------------------

int WDaPOST::SendLogin()
{
    return m_client->SendLogin();
}

void WDaPOST::SendLogout()
{
    MyText->clear();
    if (!PLogin || !m_client)
        return;
    m_client->guarded([this] {
        m_client->SendLogout();
        PLogin = false;
        BtnCreerCat->setEnabled(false);
        BtnStatus->hide();
        BtnTransfertFile->setEnabled(false);
    });
}

int WDaPOST::GetCategories(platform::Dictionary *reply)
{
    return m_client->GetCategories(reply);
}

void WDaPOST::GetShowCat()
{
    setCursor(Qt::WaitCursor);
    m_client->guarded([this] {
        platform::Dictionary reply;
        if (GetCategories(&reply) == 0)
            lb->set(reply);
    });
    setCursor(Qt::ArrowCursor);
}

int WDaPOST::SendCreatCat(const QString &name, const QString &parent)
{
    return m_client->SendCreatCat(name, parent);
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
    const auto parent = lb->GetNodeAtRow(lb->ListIndex());
    const bool sent = m_client->guarded(
        [&] { SendCreatCat(name, parent ? parent->ref1 : QString()); });
    if (sent)
        GetShowCat();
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

QList<gallery::BatchRow> WDaPOST::pictureRows() const
{
    QList<gallery::BatchRow> rows;
    const QWidget *main = mainWindow ? mainWindow() : nullptr;
    const auto *list = main ? main->findChild<QAbstractItemView *>(QStringLiteral("LBList")) : nullptr;
    if (!list || !list->model())
        return rows;
    const QAbstractItemModel *model = list->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const bool selected = list->selectionModel()
                              && list->selectionModel()->isRowSelected(row, QModelIndex());
        rows.append({model->index(row, 1).data().toString(), selected});
    }
    return rows;
}

void WDaPOST::drawWatermark(QImage &picture) const
{
    const platform::Dictionary *settings = App::instance()->PPLacard.get();
    // The main window's routines: the mark is limited by its current picture
    // and kept as its last mark.
    auto *main = qobject_cast<WImage *>(mainWindow ? mainWindow() : nullptr);
    const QImage mark = main ? main->MakeImgWatermark()
                             : WatermarkRendering::MakeImgWatermark(settings);
    if (main)
        main->PimageWaterMark = mark;
    if (mark.isNull())
        return;
    WatermarkRendering::drawWatermark(picture, mark,
                                      WatermarkRendering::RetPosXWatermark(settings, picture),
                                      WatermarkRendering::RetPosYWatermark(settings, picture));
}

void WDaPOST::Do_TraitePaquet()
{
    App *app = App::instance();
    gallery::GalleryBatch batch;
    batch.folder = QFileInfo(ModulePrepPhoto::PChildRep).isDir() ? ModulePrepPhoto::PChildRep
                                                                  : QString();
    batch.thumbnailPrefix = app->PPRedPrefix;
    batch.dico = m_client->dico;
    batch.message = m_client->message;
    batch.beep = [] { QApplication::beep(); };
    batch.setProgress = [this](int value) { setProgress(value); };
    batch.setBusy = [this](bool busy) { setCursor(busy ? Qt::WaitCursor : Qt::ArrowCursor); };
    batch.clearReply = [this] { MyText->clear(); };
    batch.readOptions = [] { return readImageOptions(mainWindow ? mainWindow() : nullptr); };
    batch.drawWatermark = [this](QImage &picture) { drawWatermark(picture); };
    batch.send = [this](const gallery::PreparedPhoto &photo) {
        // The full-size choice as it is when the photo leaves.
        const QWidget *main = mainWindow ? mainWindow() : nullptr;
        m_client->SendImage(photo.high, photo.web, photo.thumb, FindListIDSelected(),
                            readImageOptions(main).highResol);
    };
    batch.transportError = [this](const gallery::TransportError &error) {
        m_client->reportTransportError(error);
    };
    m_working = true;
    batch.Do_TraitePaquet(pictureRows());
    m_working = false;
}
