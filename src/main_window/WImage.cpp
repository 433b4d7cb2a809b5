/*
 * Runs the main window: it places the controls at coordinates given in code, keeps the list of
 * picture paths and shows the selected picture prepared with the options of the left panel. A
 * change of option that affects the picture ends in mPrevisu, which numbers a request and hands it
 * to the PreviewRenderer; previewReady takes the answer and drops it unless its number is still
 * the newest. Export goes to the same renderer and ends in exportEnded, which also performs a
 * close put off meanwhile. Transfer windows get a function that takes a snapshot of the list and
 * the options when it is called. The controls must exist before the open handlers run, and
 * Event_Open comes last because it applies the stored preferences through those controls.
 */
#include "main_window/WImage.h"

#include "about/WHelp.h"
#include "about/WNewVersion.h"
#include "app/App.h"
#include "app/FichierPreference.h"
#include "app/FileTypes.h"
#include "app/MenuImage.h"
#include "app/Pictures.h"
#include "app/Wpreference.h"
#include "imaging/WorkingFolder.h"
#include "gallery/WDaPOST.h"
#include "imaging/ModulePrepPhoto.h"
#include "imaging/PhotoFiles.h"
#include "imaging/WatermarkRendering.h"
#include "main_window/ARListBox.h"
#include "main_window/ChampFichier.h"
#include "main_window/ClChampImage.h"
#include "platform/ImageWell.h"
#include "main_window/JpegExport.h"
#include "main_window/MainWindowLinks.h"
#include "main_window/PictureFile.h"
#include "main_window/PreparationSettings.h"
#include "options/OptionWindows.h"
#include "platform/Dialogs.h"
#include "platform/ExchangeSort.h"
#include "platform/Text.h"
#include "sites/WGestionnaireSite.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

#include <utility>

// Set at the start of the constructor and cleared in closeEvent, ahead of the deferred deletion.
// As a QPointer it also becomes null by itself when the window is destroyed in another way.
QPointer<WImage> WImage::s_instance;

// One set of hooks for the whole program, made at first use. The callers here test a hook before
// calling it and fall back on their own window, message or exit when it is empty.
MainWindowLinks &mainWindowLinks()
{
    static MainWindowLinks links;
    return links;
}

namespace {

// The frame colours of the colour pop-up, by row.
constexpr QRgb kFrameColours[] = {0xFFFFFF, 0x000000, 0x888888, 0xCCCCCC,
                                  0x444444, 0x800000, 0x004796, 0x007000};

// Joins the rows with line feeds, for the boxes' initialValue property: rows 10, 15 and 20 give
// "10\n15\n20". It has to be called after the rows are added.
QString rowsText(const QComboBox *box)
{
    QStringList rows;
    for (int i = 0; i < box->count(); ++i)
        rows << box->itemText(i);
    return rows.join(QLatin1Char('\n'));
}

// Without a completer, typing 4 is not turned into 450 while the user is still writing. NoInsert
// keeps a typed value out of the rows when Enter is pressed; it lives in the edit text alone, so
// readers take the text and not the row.
QComboBox *makeEditableCombo()
{
    auto *box = new QComboBox;
    box->setEditable(true);
    box->setCompleter(nullptr);
    box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

} // namespace

// Null when there is no window, and also once a close has been accepted, even though the object
// still exists until the event loop deletes it.
WImage *WImage::existing()
{
    return s_instance.data();
}

// The constructor stores itself in s_instance, so the new pointer needs no assignment here. An
// existing window is returned as it is, neither shown again nor raised.
WImage *WImage::instance()
{
    if (!s_instance) {
        auto *window = new WImage;
        window->show();
    }
    return s_instance.data();
}

WImage::WImage()
{
    // Comes first, so that code called during construction that asks for the window gets this one;
    // a null pointer here would make instance() build another.
    s_instance = this;
    // Owned by the application: it may outlive the window by the end of a
    // preview being prepared, and goes at the latest with the application.
    m_preview = new PreviewRenderer(qApp);
    connect(m_preview, &PreviewRenderer::ready, this, &WImage::previewReady);
    connect(m_preview, &PreviewRenderer::exported, this, [this](bool ok) { exportEnded(ok); });
    // A running export finishes its file before the program ends, even when
    // the window is not deleted on the way out.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &WImage::endExportsNow);
    // An accepted close deletes the window through the event loop, some time after closeEvent has
    // returned.
    setAttribute(Qt::WA_DeleteOnClose);
    // Layout makes m_content, the default parent in place(), so it must run before CreateControls.
    Layout();
    CreateControls();
    // The controls' own open handlers run before the window's.
    ChTailCadre_Open();
    ChCouleurCadre_Open();
    SLQualite_Open();
    Event_Open();
}

WImage::~WImage()
{
    // An export running finishes its file first, and its end is said; a
    // preview being prepared is not waited for (its result is dropped).
    endExportsNow();
    // The renderer's parent is qApp, so destroying the window does not destroy it; it has to be
    // told that its window is going.
    m_preview->dispose();
}

// Waits for the running exports and reports each end directly, by calling exportEnded. Runs both
// when the application is about to quit and from the destructor.
void WImage::endExportsNow()
{
    // Lowered first: otherwise exportEnded would call close() on a window already being destroyed,
    // or in a program already quitting.
    m_closeAfterExport = false;
    for (const PreviewRenderer::ExportEnd &end : m_preview->waitForExports())
        exportEnded(end.ok);
}

// The French text travels with the key as the default, so each caller states its wording on the
// spot.
QString WImage::dico(const char *key, const QString &frenchDefault) const
{
    return App::instance()->Dico(QLatin1String(key), frenchDefault);
}

void WImage::notAvailable() const
{
    platform::msgBox(dico("KMsgNotAvailable", QStringLiteral("Cette fenêtre n'est pas encore disponible.")),
                     const_cast<WImage *>(this));
}

// --- Building -------------------------------------------------------------

void WImage::Layout()
{
    // The window owns the handler table and gives the menu builder a bare pointer to it. The table
    // is filled by AddMenuHandlers before the bar is built.
    m_menuHandlers = std::make_unique<MenuHandlers>();
    AddMenuHandlers();
    setMenuBar(MenuImage::instance().createMenuBar(this, m_menuHandlers.get()));
    // Each menu present now brings the items back to enabled whenever it opens. A menu added to
    // the bar later would need the same connection.
    for (QMenu *menu : menuBar()->findChildren<QMenu *>())
        connect(menu, &QMenu::aboutToShow, this, &WImage::Event_EnableMenuItems);

    setWindowTitle(QStringLiteral("MirvaneMac"));
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("WImageContent"));
    m_content->setMinimumSize(kMinWidth, kMinHeight);
    m_content->setMaximumSize(32000, 32000);
    // The filter watches the content widget and not the window, because control positions are
    // relative to the content.
    m_content->installEventFilter(this);
    setCentralWidget(m_content);
    // The size that the coordinates in CreateControls are written for. followWindowSize works on
    // differences from it, so it has to match those coordinates before the first resize is
    // handled.
    m_contentSize = QSize(kWidth, kHeight);
    m_content->resize(m_contentSize);
    // The menu bar takes its height out of the window, so it is added for the content to come out
    // at kHeight.
    resize(kWidth, kHeight + menuBar()->sizeHint().height());
}

// Position relative to m_content, whatever group boxes lie between. The control must be m_content
// itself or lie inside it, as mapTo requires.
int WImage::windowLeft(const QWidget *control) const
{
    return control == m_content ? 0 : control->mapTo(m_content, QPoint(0, 0)).x();
}

int WImage::windowTop(const QWidget *control) const
{
    return control == m_content ? 0 : control->mapTo(m_content, QPoint(0, 0)).y();
}

// Bounds are in window coordinates even for a control inside a group, and are turned into the
// parent's here: ChTail at 40, 309 inside ChRetaillage at 22, 301 gets 18, 8 in its box. The
// container must be placed already, since its position is read. A text size of 0 keeps the
// control's own font.
template <typename Control>
Control *WImage::place(Control *control, const char *name, QWidget *container, QRect bounds,
                       int locks, int textPixels)
{
    QWidget *parent = container ? container : m_content;
    control->setObjectName(QLatin1String(name));
    control->setParent(parent);
    if (textPixels > 0) {
        QFont font = control->font();
        font.setPixelSize(textPixels);
        control->setFont(font);
    }
    bounds.translate(-windowLeft(parent), -windowTop(parent));
    control->setGeometry(bounds);
    // The order of this list matters: a container is entered before its contents, and
    // followWindowSize counts on finding the parent's move first. The two geometries start equal;
    // they part when a control is shrunk below nothing.
    m_placed.append({control, locks, control->geometry(), control->geometry()});
    return control;
}

// Creates and places the controls first and connects them at the very end. Starting values such as
// the slider's 95 therefore run no handler; handlers call MCalculPos and mPrevisu, which use
// controls that would not exist yet.
void WImage::CreateControls()
{
    auto label = [](const QString &text) {
        auto *l = new QLabel(text);
        // A label left to guess the format could read a file name holding angle brackets as
        // markup; LibDisplay shows such names.
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    auto bevel = [](const QString &text) {
        auto *b = new QToolButton;
        b->setText(text);
        b->setFocusPolicy(Qt::NoFocus);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        return b;
    };
    auto push = [](const QString &text) {
        auto *b = new QPushButton(text);
        b->setAutoDefault(false);
        b->setDefault(false);
        return b;
    };
    auto group = [](const QString &title) { return new QGroupBox(title); };
    auto check = [](const QString &text, bool on) {
        auto *c = new QCheckBox(text);
        c->setChecked(on);
        return c;
    };
    auto radio = [](const QString &text, bool on) {
        auto *r = new QRadioButton(text);
        r->setChecked(on);
        return r;
    };

    // Buttons panel. The group follows the bottom edge with its buttons, so
    // that the buttons never leave it when the window grows.
    GroupBox1 = place(group(QString()), "GroupBox1", nullptr, {483, 526, 373, 81}, L | R | B);
    BtnTransfert = place(push(QStringLiteral("Transfert")), "BtnTransfert", GroupBox1,
                         {650, 533, 198, 28}, L | R | B);
    // Stays off until MRedess finds a selected row.
    BtnTransfert->setEnabled(false);
    BtnQuit = place(push(QStringLiteral("Quitter")), "BtnQuit", GroupBox1, {490, 552, 94, 28},
                    L | B);
    ImageWell1 = new ImageWell;
    ImageWell1->setImage(Hamster());
    place(ImageWell1, "ImageWell1", GroupBox1, {596, 539, 43, 53}, L | B);
    BtnExport = place(push(QStringLiteral("Exporter Image")), "BtnExport", GroupBox1,
                      {650, 571, 198, 28}, L | R | B);
    // From here on setExportable decides the state, together with m_exporting.
    BtnExport->setEnabled(false);

    // Options panel.
    GrpOptions = place(group(QStringLiteral("Options")), "GrpOptions", nullptr,
                       {12, 20, 223, 587}, L | T);
    CheckNewName = place(check(QStringLiteral("Renommage image"), false), "CheckNewName",
                         GrpOptions, {22, 45, 181, 20}, L | T);
    GRen = place(group(QString()), "GRen", GrpOptions, {22, 68, 201, 59}, L | T);
    StatNewName = place(label(QStringLiteral("Nouveau nom :")), "StatNewName", GRen,
                        {36, 74, 100, 20}, L | T);
    ChNewName = place(new ChampFichier, "ChNewName", GRen, {36, 97, 167, 22}, L | T);
    ChNewName->setText(QStringLiteral("Image"));
    CheckCadre = place(check(QStringLiteral("Encadrement Photo"), false), "CheckCadre",
                       GrpOptions, {22, 131, 200, 20}, L | T);
    ChCadre = place(group(QString()), "ChCadre", GrpOptions, {22, 163, 201, 102}, L | T);
    CheckBordure = place(check(QStringLiteral("Bordure"), false), "CheckBordure", ChCadre,
                         {35, 175, 85, 20}, L | T);
    CheckOmbre = place(check(QStringLiteral("Ombre"), false), "CheckOmbre", ChCadre,
                       {142, 175, 71, 20}, L | T);
    StatColorCadre = place(label(QStringLiteral("Couleur cadre :")), "StatColorCadre", ChCadre,
                           {28, 201, 107, 20}, L | T);
    StatSizeCadre = place(label(QStringLiteral("Taille du cadre :")), "StatSizeCadre", ChCadre,
                          {28, 230, 108, 20}, L | T);
    ChTailCadre = place(makeEditableCombo(), "ChTailCadre", ChCadre, {142, 230, 68, 20}, L | T);
    ChCouleurCadre = place(new QComboBox, "ChCouleurCadre", ChCadre, {142, 201, 70, 20}, L | T);
    CheckSansModif = place(check(QStringLiteral("Redimensionner"), true), "CheckSansModif",
                           GrpOptions, {22, 277, 181, 20}, L | T, 12);
    ChRetaillage = place(group(QString()), "ChRetaillage", GrpOptions, {22, 301, 201, 106},
                         L | T, 12);
    LibTail1 = place(label(QStringLiteral("Pixels")), "LibTail1", ChRetaillage,
                     {127, 313, 75, 20}, L | T, 12);
    RadioLargHaut = place(radio(QStringLiteral("Largeur ou Hauteur Maxi"), true),
                          "RadioLargHaut", ChRetaillage, {40, 339, 170, 20}, L | T, 12);
    RadioHauteur = place(radio(QStringLiteral("Hauteur Maxi"), false), "RadioHauteur",
                         ChRetaillage, {40, 359, 147, 20}, L | T, 12);
    RadioLargeur = place(radio(QStringLiteral("Largeur Maxi"), false), "RadioLargeur",
                         ChRetaillage, {40, 379, 147, 20}, L | T, 12);
    ChTail = place(makeEditableCombo(), "ChTail", ChRetaillage, {40, 309, 80, 20}, L | T);
    ChTail->addItems({QStringLiteral("450"), QStringLiteral("500"), QStringLiteral("550"),
                      QStringLiteral("600"), QStringLiteral("800"), QStringLiteral("1024"),
                      QStringLiteral("1280"), QStringLiteral("1600")});
    ChTail->setProperty("initialValue", rowsText(ChTail));
    // Adding rows to an empty combo box selects the first one, so both the row and the text are
    // cleared by hand. Event_Open then writes the stored size, or 450 when nothing is stored.
    ChTail->setCurrentIndex(-1);
    ChTail->setEditText(QString());
    BtnThumbOptions = place(push(QStringLiteral("Options")), "BtnThumbOptions", GrpOptions,
                            {143, 419, 80, 18}, L | T, 12);
    CheckHighResol = place(check(QStringLiteral("Transfert Photo HD"), false), "CheckHighResol",
                           GrpOptions, {22, 442, 181, 20}, L | T, 12);
    SLQualite = place(new QSlider(Qt::Horizontal), "SLQualite", GrpOptions, {21, 560, 189, 16},
                      L | T);
    SLQualite->setRange(0, 100);
    SLQualite->setValue(95);
    SLQualite->setSingleStep(1);
    SLQualite->setPageStep(20);
    // The value is reported while the handle is being dragged, so the tip follows it without
    // waiting for the release.
    SLQualite->setTracking(true);
    SLQualite->setTickPosition(QSlider::NoTicks);
    // Enter and Leave have no signal on a slider; eventFilter turns them into showing and hiding
    // the tip.
    SLQualite->installEventFilter(this);
    StatQual = place(label(QStringLiteral("Qualité Jpeg :")), "StatQual", GrpOptions,
                     {22, 534, 189, 20}, L | T, 12);
    StatQual->setEnabled(false);
    // The value tip lies over the quality label but is shown, hidden and
    // moved on its own, so it belongs to the window rather than to the label.
    ChMess = place(new QLineEdit, "ChMess", nullptr, {117, 534, 36, 20}, L | T, 9);
    ChMess->setReadOnly(true);
    ChMess->setFrame(false);
    ChMess->setFocusPolicy(Qt::NoFocus);
    ChMess->setEnabled(false);
    {
        QPalette palette = ChMess->palette();
        // The field is disabled, and would be drawn in the greyed colours if the Disabled group
        // were left out.
        for (auto groupRole : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            palette.setColor(groupRole, QPalette::Base, QColor(255, 254, 0));
            palette.setColor(groupRole, QPalette::Text, Qt::black);
        }
        ChMess->setPalette(palette);
    }
    ChMess->hide();
    CheckRotation = place(check(QStringLiteral("Rotation"), false), "CheckRotation", GrpOptions,
                          {22, 466, 181, 20}, L | T, 12);
    GroupBoxRot = place(group(QString()), "GroupBoxRot", GrpOptions, {33, 491, 177, 38}, L | T);
    ChRot = place(makeEditableCombo(), "ChRot", GroupBoxRot, {40, 500, 80, 20}, L | T);
    ChRot->addItems({QStringLiteral("0"), QStringLiteral("90"), QStringLiteral("180"),
                     QStringLiteral("270")});
    ChRot->setProperty("initialValue", rowsText(ChRot));
    ChRot->setCurrentIndex(0);
    StatDegre = place(label(QStringLiteral("Degrés")), "StatDegre", GroupBoxRot,
                      {128, 502, 75, 20}, L | T, 12);
    StatPreview = place(label(QStringLiteral("Miniatures :")), "StatPreview", GrpOptions,
                        {23, 418, 100, 20}, L | T);
    StatPreview->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // Preview panel and list panel.
    GrpInfoPic = place(group(QStringLiteral("Informations")), "GrpInfoPic", nullptr,
                       {566, 4, 201, 49}, L | T | R);
    // Two lines of information: a little taller than one line of text.
    LibDisplay = place(label(QString()), "LibDisplay", GrpInfoPic, {574, 24, 184, 28}, L | T | R,
                       11);
    LibDisplay->setAlignment(Qt::AlignCenter);
    StatPutImage = place(label(QStringLiteral("Déposez vos images dans cette fenêtre !")),
                         "StatPutImage", nullptr, {231, 4, 259, 20}, L | T);
    LBList = place(new ARListBox, "LBList", nullptr, {247, 35, 217, 479}, L | T | B, 12);
    // Event_Open turns the alternate rows on and repaints the list.
    LBList->bAlternateRows = false;
    BtMoins = place(bevel(QStringLiteral("-")), "BtMoins", nullptr, {253, 533, 35, 22}, L | B, 12);
    BtMoins->setEnabled(false);
    BtnTriNames = place(bevel(QStringLiteral("Tri Nom")), "BtnTriNames", nullptr,
                        {297, 533, 75, 22}, L | B, 12);
    BtnTriFiles = place(bevel(QStringLiteral("Tri Fichier")), "BtnTriFiles", nullptr,
                        {380, 533, 76, 22}, L | B, 12);
    ChImage = place(new ClChampImage, "ChImage", nullptr, {475, 56, 381, 414}, L | T | R | B);
    GroupCopyright = place(group(QString()), "GroupCopyright", nullptr, {483, 476, 373, 38},
                           L | R | B);
    CheckWatermark = place(check(QStringLiteral("Copyright"), false), "CheckWatermark",
                           GroupCopyright, {495, 484, 105, 20}, L | B, 12);
    BtnOptionWatermark = place(push(QStringLiteral("Options")), "BtnOptionWatermark",
                               GroupCopyright, {596, 485, 80, 18}, L | B, 12);
    BtnSelect = place(bevel(QStringLiteral("Sélectionner")), "BtnSelect", nullptr,
                      {253, 567, 92, 22}, L | B, 12);
    BtnUnselect = place(bevel(QStringLiteral("Déselectionner")), "BtnUnselect", nullptr,
                        {357, 567, 106, 22}, L | B, 12);
    auto line = [] {
        auto *l = new QWidget;
        l->setAutoFillBackground(true);
        QPalette palette = l->palette();
        palette.setColor(QPalette::Window, Qt::black);
        l->setPalette(palette);
        return l;
    };
    Line1 = place(line(), "Line1", nullptr, {240, 36, 1, 568}, L | T);
    Line2 = place(line(), "Line2", nullptr, {470, 35, 1, 569}, L | T);
    // Siblings created later lie above earlier ones, so the tip is raised once all of them exist;
    // otherwise the list or the lines could cover it.
    ChMess->raise();
    // Files dropped on a text field go to the picture list, not into the text.
    for (QLineEdit *field : m_content->findChildren<QLineEdit *>())
        field->setAcceptDrops(false);

    // Handlers, in the order the controls were created.
    connect(BtnTransfert, &QPushButton::clicked, this, &WImage::BtnTransfert_Action);
    connect(BtnQuit, &QPushButton::clicked, this, &WImage::BtnQuit_Action);
    connect(ImageWell1, &ImageWell::pressed, this, &WImage::ImageWell1_MouseDown);
    connect(ImageWell1, &ImageWell::released, this, &WImage::ImageWell1_MouseUp);
    connect(BtnExport, &QPushButton::clicked, this, &WImage::BtnExport_Action);
    // toggled also fires when code changes the state, so Event_Open's setChecked calls run these
    // handlers as a click would. Setting the state a box already has fires nothing.
    connect(CheckNewName, &QCheckBox::toggled, this, &WImage::CheckNewName_Action);
    connect(CheckCadre, &QCheckBox::toggled, this, &WImage::CheckCadre_Action);
    connect(CheckBordure, &QCheckBox::toggled, this, &WImage::CheckBordure_Action);
    connect(CheckOmbre, &QCheckBox::toggled, this, &WImage::CheckOmbre_Action);
    // editTextChanged covers both typing and the choice of a row; a signal on the row alone would
    // miss typed sizes.
    connect(ChTailCadre, &QComboBox::editTextChanged, this, &WImage::ChTailCadre_TextChanged);
    connect(ChCouleurCadre, &QComboBox::currentIndexChanged, this, &WImage::ChCouleurCadre_Change);
    connect(CheckSansModif, &QCheckBox::toggled, this, &WImage::CheckSansModif_Action);
    // A change of choice toggles two radio buttons, the old one off and the new one on. Acting on
    // the one going on asks for one preview and not two.
    connect(RadioLargHaut, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            RadioLargHaut_Action();
    });
    connect(RadioHauteur, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            RadioHauteur_Action();
    });
    connect(RadioLargeur, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            RadioLargeur_Action();
    });
    connect(ChTail, &QComboBox::editTextChanged, this, &WImage::ChTail_TextChanged);
    connect(BtnThumbOptions, &QPushButton::clicked, this, &WImage::BtnThumbOptions_Action);
    connect(SLQualite, &QSlider::valueChanged, this, &WImage::SLQualite_ValueChanged);
    connect(CheckRotation, &QCheckBox::toggled, this, &WImage::CheckRotation_Action);
    connect(ChRot, &QComboBox::editTextChanged, this, &WImage::ChRot_TextChanged);
    connect(LBList, &QTreeWidget::itemSelectionChanged, this, &WImage::LBList_Change);
    // The list refuses and accepts the same items as the window's own drag handlers, since both go
    // through dropSetItems.
    LBList->dropFilter = [this](const QList<QUrl> &urls) { return dropSetItems(urls); };
    connect(LBList, &ARListBox::filesDropped, this, &WImage::Event_DropObject);
    connect(BtMoins, &QToolButton::clicked, this, &WImage::BtMoins_Action);
    connect(BtnTriNames, &QToolButton::clicked, this, &WImage::BtnTriNames_Action);
    connect(BtnTriFiles, &QToolButton::clicked, this, &WImage::BtnTriFiles_Action);
    connect(CheckWatermark, &QCheckBox::toggled, this, &WImage::CheckWatermark_Action);
    connect(BtnOptionWatermark, &QPushButton::clicked, this, &WImage::BtnOptionWatermark_Action);
    connect(BtnSelect, &QToolButton::clicked, this, &WImage::BtnSelect_Action);
    connect(BtnUnselect, &QToolButton::clicked, this, &WImage::BtnUnselect_Action);
}

// The lambdas capture this, and the table holding them is a member, so they go with the window.
// The names are the ones menuItem looks for.
void WImage::AddMenuHandlers()
{
    m_menuHandlers->add(QStringLiteral("MnGestionnaire"), [this] { _MnGestionnaire_Action(); });
    m_menuHandlers->add(QStringLiteral("MNNewVersion"), [this] { _MNNewVersion_Action(); });
    m_menuHandlers->add(QStringLiteral("MnOuvreDossier"), [this] { _MnOuvreDossier_Action(); });
    m_menuHandlers->add(QStringLiteral("MnAjoute"), [this] { _MnAjoute_Action(); });
    m_menuHandlers->add(QStringLiteral("MnAPropos"), [this] { _MnAPropos_Action(); });
    m_menuHandlers->add(QStringLiteral("MnPreference"), [this] { _MnPreference_Action(); });
}

// --- Lifecycle ------------------------------------------------------------

void WImage::Event_Open()
{
    // The setters below run the connected handlers whenever they change a value, so previews are
    // asked for several times on the way. With no picture selected yet, each of these calls just
    // clears the field.
    App *app = App::instance();
    app->ChangeLangage(this);
    setAcceptDrops(true);
    setWindowTitle(App::LongVersion());
    LBList->bAlternateRows = true;
    LBList->viewport()->update();

    using FichierPreference::PrefItemLecture;
    using ModulePrepPhoto::MText2Bool;
    auto readBool = [](const char *key, const char *fallback) {
        return MText2Bool(PrefItemLecture(QLatin1String(key), QLatin1String(fallback)), false);
    };
    CheckCadre->setChecked(readBool("PPWImgBtCadre", "Non"));
    CheckBordure->setChecked(readBool("PPWImgBtBord", "Non"));
    CheckOmbre->setChecked(readBool("PPWImgBtOmbre", "Non"));
    // The text is restored and not a row, so a typed size that is not among the rows, such as 12,
    // comes back as well.
    ChTailCadre->setEditText(PrefItemLecture(QStringLiteral("PPWImgChTailCadre"), QStringLiteral("20")));
    int colourRow = platform::numberInText(
        PrefItemLecture(QStringLiteral("PPWImgChCoulCadre"), QStringLiteral("0")));
    // The colour is stored as a row number. With eight colours, a stored 12 goes back to row 0,
    // and so does the -1 that savedPreferences writes when no row is selected.
    if (colourRow < 0 || colourRow >= ChCouleurCadre->count())
        colourRow = 0;
    ChCouleurCadre->setCurrentIndex(colourRow);
    CheckSansModif->setChecked(readBool("PPWImgBtSansModif", "Oui"));
    ChTail->setEditText(PrefItemLecture(QStringLiteral("PPWImgChTail"), QStringLiteral("450")));
    // The three buttons share a parent and exclude each other, and Qt ignores switching off the
    // checked one. With Non, Oui, Non stored, this line leaves RadioLargHaut on and the next moves
    // the choice to RadioLargeur. If all three are stored as off, RadioLargHaut stays chosen.
    RadioLargHaut->setChecked(readBool("PPWImgBtLargHaut", "Oui"));
    RadioLargeur->setChecked(readBool("PPWImgBtLargeur", "Non"));
    RadioHauteur->setChecked(readBool("PPWImgBtHauteur", "Non"));

    // The frame always starts off and resizing on, whatever was stored.
    CheckNewName->setChecked(false);
    CheckCadre->setChecked(false);
    ChCadre->hide();
    CheckSansModif->setChecked(true);
    CheckWatermark->setChecked(false);
    // LBList_Change enables the box once the list has a row.
    CheckWatermark->setEnabled(false);

    // Called outright because setters that changed nothing ran no handler: the panel and the
    // button captions must be right in that case too.
    MCalculPos();
    MCalcPhoto();
}

void WImage::closeEvent(QCloseEvent *event)
{
    if (m_exporting) {
        // The window goes once the export has ended and its end is said:
        // a failure said to a window gone would never be seen.
        m_closeAfterExport = true;
        event->ignore();
        return;
    }
    // Done while s_instance still points here, so that existing() still answers with this window
    // during the saving.
    App::instance()->MPrefEcritureDaWeb();
    event->accept();
    // From here on the accessor makes a new window.
    if (s_instance == this)
        s_instance = nullptr;
    // The program ends with its last visible window. This one is still visible during its own
    // close event, so it is left out by its address; hidden windows, pop-ups, tool tips and splash
    // screens do not keep the program running either.
    int others = 0;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window == this || !window->isVisible())
            continue;
        const Qt::WindowType type = window->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop
            || type == Qt::SplashScreen)
            continue;
        ++others;
    }
    if (others == 0) {
        // A transfer window still closing (its logout) ends first.
        App::instance()->endTransfers([] {
            if (auto &quit = mainWindowLinks().quitApplication)
                quit(0);
            else
                QCoreApplication::exit(0);
        });
    }
}

// Watches without consuming: every event goes on to the base class, so the slider and the content
// still handle it themselves.
bool WImage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_content && event->type() == QEvent::Resize) {
        const QSize now = m_content->size();
        // An unchanged size is skipped, and the new size is stored after use, since
        // followWindowSize needs the step from the last size to this one.
        if (now != m_contentSize) {
            followWindowSize(m_contentSize, now);
            m_contentSize = now;
            // The fitted picture is made for the size of ChImage, which has just changed with the
            // window.
            mPrevisu();
        }
    } else if (watched == SLQualite) {
        if (event->type() == QEvent::Enter)
            SLQualite_MouseEnter();
        else if (event->type() == QEvent::Leave)
            SLQualite_MouseExit();
    }
    return QMainWindow::eventFilter(watched, event);
}

// Moves and stretches the placed controls by the change in size. When the window grows by 100 by
// 50, GroupBox1 goes down 50 and widens by 100; BtnTransfert inside it has the same locks, so it
// widens by 100 but keeps its place in the box, which has already carried it down.
void WImage::followWindowSize(QSize from, QSize to)
{
    const int dw = to.width() - from.width();
    const int dh = to.height() - from.height();
    QHash<QWidget *, QPoint> moves; // window-coordinate moves of the top-left corners
    for (Placed &p : m_placed) {
        // A control that the window's code moved or resized since the last
        // resize starts from where it is now.
        if (p.control->geometry() != p.taken)
            p.wanted = p.control->geometry();
        QPoint move(0, 0);
        QSize grow(0, 0);
        // Locked on both sides a control stretches, locked on the right alone it moves along;
        // without the right lock nothing changes horizontally. The vertical rule below is the same
        // with T and B.
        if (p.locks & R) {
            if (p.locks & L)
                grow.setWidth(dw);
            else
                move.setX(dw);
        }
        if (p.locks & B) {
            if (p.locks & T)
                grow.setHeight(dh);
            else
                move.setY(dh);
        }
        moves.insert(p.control, move);
        // A child is carried along by its parent, so only the difference between the two moves is
        // applied. A control lying directly on m_content finds no entry and gets 0, 0.
        const QPoint parentMove = moves.value(p.control->parentWidget());
        p.wanted.translate(move - parentMove);
        p.wanted.setSize(p.wanted.size() + grow);
        // A size below nothing shows as nothing; the wanted size keeps counting.
        p.control->setGeometry(QRect(p.wanted.topLeft(), p.wanted.size().expandedTo(QSize(0, 0))));
        // Read back from the control, which shows what was really set. A control 30 wide shrunk by
        // 50 wants -20 but has 0; since 0 is what is remembered, the next resize does not mistake
        // it for a move by the window's code, and growing by 50 restores 30.
        p.taken = p.control->geometry();
    }
}

// --- Buttons --------------------------------------------------------------

void WImage::BtnTransfert_Action()
{
    // Type 0 goes to the gallery window, any other value to the FTP transfer.
    if (App::instance()->PPBase_TypeSite == 0)
        MTransfertPost();
    else
        MTranfertFTP();
}

// Hands over a function and not a list, so changes made to the rows or the options up to the start
// of the batch still count.
void WImage::MTransfertPost()
{
    if (auto &show = mainWindowLinks().showGalleryTransfer) {
        show();
        return;
    }
    // The gallery window asks for the photos when its batch starts.
    WDaPOST::instance()->setPhotoBatchSource(photoBatchSource());
}

void WImage::MTranfertFTP()
{
    // The text "A Changer" stands for a name not chosen yet; the transfer is refused before any
    // window opens.
    if (platform::textEquals(ChNewName->text(), QStringLiteral("A Changer"))) {
        QApplication::beep();
        platform::msgBox(dico("KChangeName",
                              QStringLiteral("IMPOSSIBLE, il faut changer le nom de l'image !")),
                         this);
        return;
    }
    if (auto &show = mainWindowLinks().showFtpTransfer)
        show(photoBatchSource());
    else
        notAvailable();
}

void WImage::BtnQuit_Action()
{
    App *app = App::instance();
    // Saved ahead of the question, so the settings are written even when the user then chooses to
    // stay.
    app->MPrefEcritureDaWeb();
    if (!app->MsgQuitAppli())
        return;
    // The transfers end first (their batches cancelled and their
    // preparations over, the gallery session logged out, the windows gone);
    // only then is the working folder emptied, when a transfer window has
    // used it in this run, and the program ends. The emptying runs in the
    // folder remover's thread, within the same bound as the transfers' end.
    const QPointer<WImage> self(this);
    // The callbacks run later, when the window may be gone. They hold a QPointer instead of this,
    // and the message box then simply gets no parent.
    app->endTransfers([self] {
        // Captured by copy in the second callback below, which runs after this one has returned.
        const auto quit = [] {
            if (auto &quit = mainWindowLinks().quitApplication)
                quit(0);
            else
                QCoreApplication::exit(0);
        };
        if (!WDaFTPRoutines::usedInThisRun()) {
            quit();
            return;
        }
        App *app = App::instance();
        const QString workingFolder = WDaFTPRoutines::expectedWorkingFolder();
        // Shared because the removal's end writes it and the final callback reads it, both after
        // this scope is left. It stays false when no result is reported, and no failure is
        // announced then.
        auto failed = std::make_shared<bool>(false);
        // The folder path and the flag are captured by value: the work runs in another thread and
        // must not touch the window.
        app->folderRemover().queue(
            [workingFolder](const std::atomic<bool> &stop) {
                return WDaFTPRoutines::MVideRepertoire(workingFolder, &stop)
                       != WDaFTPRoutines::EmptyResult::Failed;
            },
            [failed](bool emptied) { *failed = !emptied; });
        // A second round through endTransfers, so that the program ends after the emptying just
        // queued and its result can be told.
        app->endTransfers([self, failed, workingFolder, quit] {
            if (*failed)
                platform::msgBox(App::instance()->Dico(
                                     QStringLiteral("KErrVideRepertoire"),
                                     QStringLiteral("Le dossier de travail n'a pas pu être vidé :"))
                                     + QLatin1Char('\n') + workingFolder,
                                 self);
            quit();
        });
    });
}

// The press itself does nothing; the help window opens on the release. Connected to a signal, the
// returned value goes nowhere.
bool WImage::ImageWell1_MouseDown(int, int)
{
    return true;
}

void WImage::ImageWell1_MouseUp(int, int)
{
    WHelp::instance()->show();
}

void WImage::BtnExport_Action()
{
    // One export at a time: m_exporting is a single flag, and the first end reported would lower
    // it for both.
    if (m_exporting)
        return;
    platform::SaveFileRequest request;
    request.title = QStringLiteral("Exporter l'image sous...");
    request.actionCaption = QStringLiteral("Exporter");
    request.cancelCaption = QStringLiteral("Annuler");
    // With the field's starting text this suggests Image.jpg. The name is used whether or not the
    // renaming box is ticked.
    request.suggestedName = ChNewName->text() + QStringLiteral(".jpg");
    request.nameFilter = FileTypes::nameFilter(TypeIMAGE::Jpeg().name);
    const QString path = platform::dialogs().saveFile(request);
    // An empty path means the dialog was cancelled; nothing has been changed up to here, so there
    // is nothing to undo.
    if (path.isEmpty())
        return;
    // The photo prepared with the options as they stand now, written at the
    // quality of the slider, in the preview's worker: it holds the photo
    // decoded, and writes the preview's picture when it was made the same
    // way. The window stays usable meanwhile; the button waits for the end.
    PhotoPreparation::Settings settings =
        preparationSettings(PhotoPreparation::Use::Preview, imageOptions(), QImage());
    // The settings start as those of a preview; the target file and the written quality are filled
    // in afterwards.
    settings.photo = {true, path};
    settings.quality = exportQuality(SLQualite->value());
    m_exporting = true;
    BtnExport->setEnabled(false);
    setCursor(Qt::WaitCursor);
    // Without a picture the export fails, but through the event loop: exportEnded then runs after
    // this method has returned, as it does for a real export, and puts the cursor and the button
    // back.
    if (m_previewPath.isEmpty()) {
        QMetaObject::invokeMethod(this, [this] { exportEnded(false); }, Qt::QueuedConnection);
        return;
    }
    if (m_shownGeneration != m_previewGeneration || m_selectionPending) {
        // The preview shown is out of date: its full-size pictures go before
        // the export prepares the photo beside the one kept (the field keeps
        // its fitted copy until the new preview comes).
        QList<QImage> gone{std::exchange(PImageResult, QImage()), ChImage->MRecupImage()};
        ChImage->MOuvrirPrepared(QImage(), ChImage->PImageMini());
        // A photo newly selected replaces the one held for the last.
        if (m_selectionPending)
            gone << std::exchange(PImage, QImage()) << std::exchange(PImageTemp, QImage());
        m_preview->release(std::move(gone));
    }
    m_preview->exportPhoto({m_previewPath, settings});
}

// The common end of an export. The flag goes down first, because setExportable and closeEvent both
// test it. A failure is told while the window is still there, and the close that was put off comes
// last; exchange clears the wish so that it is granted once.
void WImage::exportEnded(bool ok)
{
    m_exporting = false;
    unsetCursor();
    setExportable(m_exportable);
    emit exportFinished(ok);
    if (!ok)
        platform::msgBox(dico("KSaufOff", QStringLiteral("Sauvegarde plantée !")), this);
    if (std::exchange(m_closeAfterExport, false))
        close();
}

// Remembers whether there is something to export apart from whether an export is running. A
// preview that ends during an export can thus change the answer, and exportEnded applies it later.
void WImage::setExportable(bool exportable)
{
    m_exportable = exportable;
    BtnExport->setEnabled(exportable && !m_exporting);
}

// --- Options panel ----------------------------------------------------------

void WImage::CheckNewName_Action()
{
    // The name does not alter the picture, so no new preview is needed.
    MCalculPos();
}

void WImage::CheckCadre_Action()
{
    MCalculPos();
    mPrevisu();
}

void WImage::CheckBordure_Action()
{
    mPrevisu();
}

void WImage::CheckOmbre_Action()
{
    mPrevisu();
}

void WImage::ChTailCadre_Open()
{
    ChTailCadre->addItems({QStringLiteral("10"), QStringLiteral("15"), QStringLiteral("20"),
                           QStringLiteral("25"), QStringLiteral("30")});
    ChTailCadre->setProperty("initialValue", rowsText(ChTailCadre));
    // Rows count from 0, so this is "20", the same size Event_Open uses when none is stored.
    ChTailCadre->setCurrentIndex(2);
}

void WImage::ChTailCadre_TextChanged()
{
    mPrevisu();
}

void WImage::ChCouleurCadre_Change()
{
    const int row = ChCouleurCadre->currentIndex();
    // With no row selected (-1) the last colour stays. The colour is not part of imageOptions();
    // it travels through the module's variable, so it must be set before the preview is asked for.
    if (row >= 0 && row < int(std::size(kFrameColours)))
        ModulePrepPhoto::PCouleurCadre = kFrameColours[row];
    mPrevisu();
}

void WImage::ChCouleurCadre_Open()
{
    // No row is selected until the stored row is applied.
    const QSignalBlocker quiet(ChCouleurCadre);
    ChCouleurCadre->clear();
    // The order must match kFrameColours: row 5, Rouge, takes 0x800000 and row 7, Vert, takes
    // 0x007000. A row added here without a colour there would leave the previous colour in force.
    ChCouleurCadre->addItems({QStringLiteral("Blanc"), QStringLiteral("Noir"),
                              QStringLiteral("Gris"), QStringLiteral("Gris Clair"),
                              QStringLiteral("Gris Foncé"), QStringLiteral("Rouge"),
                              QStringLiteral("Bleu"), QStringLiteral("Vert")});
    ChCouleurCadre->setProperty("initialValue", rowsText(ChCouleurCadre));
    // Adding rows selected the first one. Starting from no selection, even a stored row 0 is a
    // change, so ChCouleurCadre_Change runs and sets the colour.
    ChCouleurCadre->setCurrentIndex(-1);
}

// Ticked means that the picture is resized, whatever the member's name suggests: imageOptions
// copies the state to resize, and MCalculPos shows the size block when it is on.
void WImage::CheckSansModif_Action()
{
    MCalculPos();
    mPrevisu();
}

void WImage::RadioLargHaut_Action()
{
    mPrevisu();
}

void WImage::RadioHauteur_Action()
{
    mPrevisu();
}

void WImage::RadioLargeur_Action()
{
    mPrevisu();
}

void WImage::ChTail_TextChanged()
{
    mPrevisu();
}

void WImage::BtnThumbOptions_Action()
{
    // The built-in sheet hands back a size as text. Writing it to ChTail changes the edit text,
    // which runs ChTail_TextChanged and so renews the preview.
    if (auto &show = mainWindowLinks().showThumbnailSheet)
        show(this);
    else
        options::showThumbnailSheet(this, [this](const QString &size) { ChTail->setCurrentText(size); });
}

void WImage::SLQualite_Open()
{
    // Qt's JPEG writer is always there to take the quality.
    SLQualite->setEnabled(true);
}

// Puts the tip 20 pixels below the slider's top, at a distance proportional to the value. At 95 on
// a range of 0 to 100 and a width of 189, that is 179.55 pixels from the slider's left edge. An
// empty range would divide by zero, so it gives 0.
void WImage::SLQualite_MouseEnter()
{
    const int value = SLQualite->value();
    const QString text = QString::number(value) + QStringLiteral("% compr.  ");
    const double span = SLQualite->maximum() - SLQualite->minimum();
    const int x = windowLeft(SLQualite)
                  + platform::toInt32(span > 0 ? (value - SLQualite->minimum())
                                                     * double(SLQualite->width()) / span
                                               : 0.0);
    MMessage(text, x, windowTop(SLQualite) + 20);
}

void WImage::SLQualite_ValueChanged()
{
    // Entering and changing show the same tip, so the method is shared; the tip therefore also
    // appears when the value changes by keyboard.
    SLQualite_MouseEnter();
    // The label is greyed at exactly 50 and normal at any other value.
    StatQual->setEnabled(SLQualite->value() != 50);
}

void WImage::SLQualite_MouseExit()
{
    // An empty text tells MMessage to hide the tip; the position is then not used.
    MMessage(QString(), 0, 0);
}

void WImage::CheckRotation_Action()
{
    MCalculPos();
    mPrevisu();
}

void WImage::ChRot_TextChanged()
{
    // With no row selected the last selected picture comes back.
    if (m_previewPath.isEmpty() && !PImageTemp.isNull()) {
        // MRedess clears PImage but leaves PImageTemp, and m_loadedPath names the file that
        // picture came from. Picture and path go back together, so that mPrevisu has something to
        // request.
        PImage = PImageTemp;
        m_previewPath = m_loadedPath;
    }
    mPrevisu();
}

void WImage::CheckWatermark_Action()
{
    BtnOptionWatermark->setVisible(CheckWatermark->isChecked());
    mPrevisu();
}

void WImage::BtnOptionWatermark_Action()
{
    if (auto &show = mainWindowLinks().showWatermarkModal)
        show();
    else
        options::showWatermarkModal();
    // Asked for whether or not something was changed in the options window.
    mPrevisu();
}

// Shows, moves or hides the value tip: an empty text hides it, any other text shows it at x, y in
// window coordinates.
void WImage::MMessage(const QString &text, int x, int y)
{
    if (text.isEmpty()) {
        if (ChMess->isVisible()) {
            ChMess->hide();
            ChMess->move(2, 2);
        }
        return;
    }
    if (!ChMess->isVisible()) {
        // The width is estimated at 6 pixels a character plus 10, so the 12 characters of "95%
        // compr.  " give 82. It is set when the tip appears and kept while it stays up, so the tip
        // does not change width during a drag.
        ChMess->resize(6 * int(text.size()) + 10, ChMess->height());
        ChMess->show();
    }
    const int windowWidth = m_content->width();
    // Pushed back from the right edge: in a content 860 wide, a tip 82 wide asked for at 800 goes
    // to 778.
    ChMess->move(x + ChMess->width() > windowWidth ? windowWidth - ChMess->width() : x, y);
    ChMess->setText(text);
}

// Takes a window coordinate and sets the parent's: a top of 163 for a control in GrpOptions, whose
// own top is 20, becomes 143.
void WImage::setWindowTop(QWidget *control, int top)
{
    control->move(control->x(), top - windowTop(control->parentWidget()));
}

// Stacks the options panel from CheckNewName downwards, closing the gaps left by hidden blocks.
// With CheckNewName at 45 and 20 high, y starts at 73; if renaming is on, GRen (59 high) goes
// there and CheckCadre lands at 140, otherwise CheckCadre itself goes to 73. followWindowSize
// notices such moves and starts from them.
void WImage::MCalculPos()
{
    const bool ftp = App::instance()->PPBase_TypeSite == 1;
    int y = windowTop(CheckNewName) + CheckNewName->height() + 8;
    // A block: shown at y and passed when its switch is on, hidden otherwise.
    auto block = [&](QWidget *box, bool shown, int gap) {
        if (shown) {
            setWindowTop(box, y);
            box->show();
            y += box->height() + gap;
        } else {
            box->hide();
        }
    };
    // A row is a control that stays in the stack in any case, so y advances each time.
    auto row = [&](QWidget *control) {
        setWindowTop(control, y);
        y += control->height() + 8;
    };
    block(GRen, CheckNewName->isChecked(), 8);
    row(CheckCadre);
    block(ChCadre, CheckCadre->isChecked(), 8);
    row(CheckSansModif);
    block(ChRetaillage, CheckSansModif->isChecked(), 8);
    StatPreview->setVisible(ftp);
    BtnThumbOptions->setVisible(ftp);
    if (ftp) {
        setWindowTop(StatPreview, y);
        setWindowTop(BtnThumbOptions, y);
        // The label and its button share one row, so y advances once for both. For other site
        // types CheckHighResol takes this place.
        y += StatPreview->height() + 8;
    }
    CheckHighResol->setVisible(!ftp);
    if (!ftp)
        row(CheckHighResol);
    row(CheckRotation);
    block(GroupBoxRot, CheckRotation->isChecked(), 0);
    row(StatQual);
    row(SLQualite);
    // The box is fitted to its contents, with 18 pixels left below the last row.
    GrpOptions->resize(GrpOptions->width(), y - windowTop(GrpOptions) + 18);
}

// --- Picture list -----------------------------------------------------------

bool WImage::MFichIsPicture(const QString &path)
{
    return isPictureFile(path);
}

// Adds the pictures not listed yet and returns how many came in, which may be 0. Order is kept,
// and the new rows go to the end of the list.
int WImage::addPictures(const QList<QFileInfo> &entries)
{
    // Paths compare without letter case: one set of the listed ones, rather
    // than a pass over the list per file.
    QSet<QString> listed;
    listed.reserve(LBList->ListCount() + entries.size());
    for (int row = 0; row < LBList->ListCount(); ++row)
        listed.insert(LBList->Cell(row, 1).toCaseFolded());
    QList<QPair<QString, QString>> rows;
    for (const QFileInfo &info : entries) {
        if (!isPictureFile(info))
            continue;
        const QString full = info.absoluteFilePath();
        const QString key = full.toCaseFolded();
        if (listed.contains(key))
            continue;
        // Entered at once, so that a second entry of the same batch whose path differs only in
        // letter case is also taken as a duplicate.
        listed.insert(key);
        // Column 0 is the name shown and column 1 the full path; the rest of the window reads the
        // file from column 1.
        rows.append({info.fileName(), full});
    }
    LBList->AddRows(rows);
    return int(rows.size());
}

// False for an empty path, for a file that is not a picture and for one already listed. On success
// the new row is the last one, which is what gets selected.
bool WImage::MAjouteFichier(const QString &path, bool select)
{
    if (path.isEmpty() || addPictures({QFileInfo(path)}) == 0)
        return false;
    if (select)
        LBList->SetListIndex(LBList->ListCount() - 1);
    return true;
}

// A file stands for itself, a folder for its direct contents; subfolders are not entered. A link
// to a folder is treated as a single entry and not followed. Hidden files are left out, as the
// filter does not ask for them.
QList<QFileInfo> WImage::itemEntries(const QString &path)
{
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    if (!info.isDir() || info.isSymLink())
        return {info};
    // The listing's entries carry what the picture test needs: no file is
    // looked at twice.
    return QDir(path).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot,
                                    QDir::Name | QDir::IgnoreCase);
}

// Takes a folder or a single file, since itemEntries handles both. rowsAdded is sent even when
// nothing new came in, so a listener can count on it after each call.
void WImage::MAjouteFolderItem(const QString &path, bool select)
{
    // The rows come in at once; only the last one becomes current, so only
    // that one is loaded and previewed.
    if (addPictures(itemEntries(path)) > 0 && select)
        LBList->SetListIndex(LBList->ListCount() - 1);
    emit rowsAdded();
}

// Keeps local folders and files of an accepted image type. A folder is kept without looking
// inside, so it may still turn out to add nothing.
QList<QUrl> WImage::dropSetItems(const QList<QUrl> &urls) const
{
    QList<QUrl> kept;
    for (const QUrl &url : urls) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        if (QFileInfo(path).isDir() || FileTypes::accepts(TypeIMAGE::All(), path))
            kept << url;
    }
    return kept;
}

// Enter, move and drop use the same test, so an item the pointer shows as accepted is also taken
// when it is released.
void WImage::dragEnterEvent(QDragEnterEvent *event)
{
    if (!dropSetItems(event->mimeData()->urls()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void WImage::dragMoveEvent(QDragMoveEvent *event)
{
    if (!dropSetItems(event->mimeData()->urls()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void WImage::dropEvent(QDropEvent *event)
{
    const QList<QUrl> items = dropSetItems(event->mimeData()->urls());
    if (items.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    Event_DropObject(items);
}

// Adds dropped items in the order of their names, whatever order the drag gave them in, then
// selects the last row and previews it once.
void WImage::Event_DropObject(const QList<QUrl> &items)
{
    struct Dropped {
        QString name;
        QString path;
    };
    QList<Dropped> kept;
    for (const QUrl &url : items) {
        if (!url.isLocalFile())
            continue;
        const QFileInfo info(url.toLocalFile());
        kept.append({info.fileName(), info.absoluteFilePath()});
    }
    // By name, letter case ignored, equal names in the exchange sort's order.
    platform::exchangeSort(kept, [](const Dropped &a, const Dropped &b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    {
        QList<QFileInfo> entries;
        // A folder's contents stay together at the folder's place: dropping the folder Beach with
        // a.jpg lists a.jpg first, then the pictures in Beach.
        for (const Dropped &d : kept)
            entries += itemEntries(d.path);
        // Keeps LBList_Change from running while the rows come in and the selection moves. The
        // direct call below makes up for it, and also runs when every item was already listed.
        const QSignalBlocker quiet(LBList);
        addPictures(entries);
        LBList->SetListIndex(LBList->ListCount() - 1);
    }
    LBList_Change();
    emit rowsAdded();
}

// The common answer to a new selection, called by the list's signal and directly by code that had
// blocked it. MRedess starts the preview; MCalcPhoto renews the captions.
void WImage::LBList_Change()
{
    if (LBList->ListCount() > 0)
        CheckWatermark->setEnabled(true);
    MRedess();
    MCalcPhoto();
}

void WImage::BtMoins_Action()
{
    int row = LBList->ListIndex();
    if (row < 0)
        return;
    {
        const QSignalBlocker quiet(LBList);
        LBList->RemoveRow(row);
        // The row after the removed one slides into its place and becomes selected. Removing the
        // last of three (row 2) selects row 1; removing the only row gives -1, which clears the
        // preview through MRedess.
        if (row >= LBList->ListCount())
            row -= 1;
        LBList->SetListIndex(row);
    }
    LBList_Change();
}

void WImage::BtnTriNames_Action()
{
    LBList->SortByColumn(0);
}

void WImage::BtnTriFiles_Action()
{
    LBList->SortByColumn(1);
}

void WImage::BtnSelect_Action()
{
    LBList->selectAll();
    // The list sends no signal when its selection was already complete, so the captions are
    // renewed here in any case.
    MCalcPhoto();
}

void WImage::BtnUnselect_Action()
{
    LBList->clearSelection();
    MCalcPhoto();
}

void WImage::MRedess()
{
    const int row = LBList->ListIndex();
    if (row < 0) {
        // The field lets go of its picture before the last copy goes.
        QList<QImage> gone{std::exchange(PImage, QImage()), ChImage->MRecupImage()};
        ChImage->MOuvrir(QImage());
        m_preview->release(std::move(gone));
        m_previewPath.clear();
        m_selectionPending = false;
    } else {
        // The picture is read with the preview; the information text and
        // PImage follow when it is shown.
        m_previewPath = LBList->Cell(row, 1);
        // Makes the next request read the file; mPrevisu takes the flag down again as it uses it.
        // All these flags have to be set before the call to mPrevisu below.
        m_reloadWanted = true;
        m_selectionPending = true;
        LibDisplay->setText(QString());
        // Allowed before the preview has come, because the export works from the path.
        // previewReady withdraws it if no picture could be prepared.
        setExportable(true);
        BtnTransfert->setEnabled(true);
        MMessage(QString(), 0, 0);
    }
    mPrevisu();
    BtMoins->setEnabled(LBList->ListIndex() >= 0);
}

void WImage::MCalcPhoto()
{
    const int n = LBList->SelCount();
    const QString count = QString::number(n);
    QString exportText;
    QString transferText;
    // None and one are both written in the singular. From two on an s is appended, so the default
    // caption becomes "Exporter Images".
    if (n < 2) {
        exportText = dico("KMsgExport", QStringLiteral("Exporter Image"));
        transferText = dico("KMsgTransfert", QStringLiteral("Transfert")) + QLatin1Char(' ') + count
                       + QLatin1Char(' ') + dico("KMsgPhotos", QStringLiteral(" Photo"));
    } else {
        exportText = dico("KMsgExport", QStringLiteral("Exporter Image")) + QLatin1Char('s');
        transferText = dico("KMsgTransfert", QStringLiteral("Transfert ")) + QLatin1Char(' ') + count
                       + QLatin1Char(' ') + dico("KMsgPhotos", QStringLiteral(" Photo"))
                       + QLatin1Char('s');
    }
    BtnExport->setText(App::buttonCaption(exportText));
    BtnTransfert->setText(App::buttonCaption(transferText));
}

// --- Preview ----------------------------------------------------------------

void WImage::mPrevisu()
{
    // The new number makes every earlier request out of date, and is taken even when no picture is
    // selected, so that a late answer cannot refill a field just cleared.
    const quint64 generation = ++m_previewGeneration;
    if (m_previewPath.isEmpty()) {
        QList<QImage> gone{std::exchange(PImageResult, QImage()), ChImage->MRecupImage()};
        ChImage->MOuvrir(QImage());
        m_preview->release(std::move(gone));
        m_preview->forget();
        setExportable(false);
        // Also sent when the field is empty, so that a listener waiting for the end of an update
        // gets it in both cases.
        emit previewShown();
        return;
    }
    // The preview shown is out of date from now on: its full-size pictures go
    // before the worker makes the next beside the photo (the field keeps its
    // fitted copy until the next comes).
    QList<QImage> gone{std::exchange(PImageResult, QImage()), ChImage->MRecupImage()};
    // QImage shares its pixels, so the field must let go of its full-size copy before the list is
    // released; otherwise the memory would stay in use.
    ChImage->MOuvrirPrepared(QImage(), ChImage->PImageMini());
    m_preview->release(std::move(gone));
    // The mark's width limit is the picture's, which the worker knows.
    PPrevisuSettings =
        preparationSettings(PhotoPreparation::Use::Preview, imageOptions(), QImage());
    PreviewRenderer::Request request;
    request.generation = generation;
    request.path = m_previewPath;
    // True for the first request after a selection; later changes of options work on the photo the
    // renderer already holds.
    request.reload = std::exchange(m_reloadWanted, false);
    request.settings = PPrevisuSettings;
    // The renderer also makes the fitted copy, for the field's size at this moment; eventFilter
    // asks again when the content is resized.
    request.field = ChImage->size();
    m_preview->request(std::move(request));
}

void WImage::previewReady(const PreviewRenderer::Result &result)
{
    // If three quick changes took the numbers 5, 6 and 7, the answers to 5 and 6 stop here and
    // only 7 is shown.
    if (result.generation != m_previewGeneration)
        return;
    // Equal numbers tell BtnExport_Action that the pictures held are current and need not be given
    // up before an export.
    m_shownGeneration = result.generation;
    // The pictures replaced can be full-size ones: the worker frees them.
    QList<QImage> gone{std::exchange(PImage, result.source), std::exchange(PImageTemp, result.source),
                       std::exchange(PImageResult, result.picture), ChImage->MRecupImage()};
    // Names the file that PImageTemp now holds; ChRot_TextChanged uses the two as a pair.
    m_loadedPath = result.path;
    // Without a mark in the result the previous one stays.
    if (result.watermark)
        PimageWaterMark = result.mark;
    // mPrevisu had no picture to take the width from, so the limit is filled in now. A null source
    // means that the photo could not be read.
    if (!result.source.isNull())
        PPrevisuSettings.markWidthLimit = result.source.width();
    ChImage->MOuvrirPrepared(result.shown, result.fitted);
    m_preview->release(std::move(gone));
    setExportable(!PImageResult.isNull());
    // Taken down at the first answer after a selection, so the picture's details and a reading
    // error are given once and not repeated at each change of option.
    const bool selection = std::exchange(m_selectionPending, false);
    if (selection && !result.source.isNull())
        LibDisplay->setText(pictureInfoText(result.source.width(), result.source.height(),
                                            result.fileBytes, QFileInfo(result.path).fileName()));
    emit previewShown();
    if (selection && result.source.isNull()) {
        // Said once the window's state is complete, outside this update.
        const QString text = dico("KErrLectImage", QStringLiteral("Lecture impossible de l'image : "))
                             + QFileInfo(result.path).fileName();
        QMetaObject::invokeMethod(
            this, [this, text] { platform::msgBox(text, this); }, Qt::QueuedConnection);
    }
}

// --- Menus ------------------------------------------------------------------

QAction *WImage::menuItem(const char *name) const
{
    QMenuBar *bar = menuBar();
    if (!bar)
        return nullptr;
    const QString wanted = QLatin1String(name);
    for (QAction *action : bar->findChildren<QAction *>())
        if (platform::textEquals(action->objectName(), wanted))
            return action;
    // Actions are searched first, then the menus: a menu's own name is on the QMenu, so it is
    // found there and answered by its action. The result is null when neither has the name.
    for (QMenu *menu : bar->findChildren<QMenu *>())
        if (platform::textEquals(menu->objectName(), wanted))
            return menu->menuAction();
    return nullptr;
}

QAction *WImage::MnAide() const { return menuItem("MnAide"); }
QAction *WImage::MnAPropos() const { return menuItem("MnAPropos"); }
QAction *WImage::MnGestionnaire() const { return menuItem("MnGestionnaire"); }
QAction *WImage::MnOuvreDossier() const { return menuItem("MnOuvreDossier"); }
QAction *WImage::MnAjoute() const { return menuItem("MnAjoute"); }
QAction *WImage::MnPreference() const { return menuItem("MnPreference"); }

void WImage::Event_EnableMenuItems()
{
    // menuItem gives null for a name the bar does not have; such entries are skipped.
    for (QAction *item : {MnAjoute(), MnOuvreDossier(), MnAPropos(), MnAide(), MnGestionnaire(),
                          MnPreference()})
        if (item)
            item->setEnabled(true);
}

void WImage::_MnGestionnaire_Action()
{
    if (auto &show = mainWindowLinks().showSiteManagerModal) {
        show();
        // Another site type swaps the thumbnail row and the HD box, so the panel is laid out
        // again, unless this window was closed meanwhile and closeEvent has cleared s_instance.
        if (s_instance == this)
            MCalculPos();
        return;
    }
    // Shown application-modal; the options panel follows the site chosen
    // there once the manager has closed (it is deleted on close).
    WGestionnaireSite *manager = WGestionnaireSite::instance();
    manager->hide(); // the modality takes effect at the next show
    manager->setWindowModality(Qt::ApplicationModal);
    // With this as the context, Qt drops the connection if the main window is destroyed before the
    // manager.
    connect(manager, &QObject::destroyed, this,
            [this] {
                if (s_instance == this)
                    MCalculPos();
            });
    manager->show();
    manager->raise();
}

void WImage::_MNNewVersion_Action()
{
    WNewVersion *update = WNewVersion::instance();
    update->show();
    update->MOuvrir();
}

void WImage::_MnOuvreDossier_Action()
{
    platform::FolderRequest request;
    request.actionCaption = dico("KMsgAppendFolder", QStringLiteral("Ajouter le Dossier"));
    request.title = dico("KMsgAppendFolder", QStringLiteral("Ajouter le contenu d'un dossier"));
    const QString folder = platform::dialogs().folder(request);
    if (!folder.isEmpty())
        MAjouteFolderItem(folder, true);
}

void WImage::_MnAjoute_Action()
{
    platform::OpenFilesRequest request;
    request.actionCaption = dico("KOpenPicture", QStringLiteral("Ouvrir une Image"));
    request.title = dico("KAppendPicture", QStringLiteral("Ajouter une Image"));
    request.nameFilter = FileTypes::nameFilter(TypeIMAGE::All());
    // One file per call. MAjouteFolderItem takes it as well, since itemEntries answers a plain
    // file with itself.
    request.multiple = false;
    const QStringList files = platform::dialogs().openFiles(request);
    if (!files.isEmpty())
        MAjouteFolderItem(files.first(), true);
}

void WImage::_MnAPropos_Action()
{
    WHelp::instance()->show();
}

void WImage::_MnPreference_Action()
{
    Wpreference::instance()->show();
}

// --- What the transfer windows get ------------------------------------------

ImageOptions WImage::imageOptions() const
{
    // A copy of the controls' state at this moment; later changes do not reach it. Sizes and the
    // angle are read from the text and not the row, so typed values count.
    ImageOptions o;
    o.frame = CheckCadre->isChecked();
    o.border = CheckBordure->isChecked();
    o.shadow = CheckOmbre->isChecked();
    o.frameSize = platform::numberInText(ChTailCadre->currentText());
    o.resize = CheckSansModif->isChecked();
    o.size = platform::numberInText(ChTail->currentText());
    // The three radio buttons exclude each other, so one of these three is true.
    o.byMaxSide = RadioLargHaut->isChecked();
    o.byHeight = RadioHauteur->isChecked();
    o.byWidth = RadioLargeur->isChecked();
    o.watermark = CheckWatermark->isChecked();
    o.rotation = CheckRotation->isChecked();
    o.angle = platform::numberInText(ChRot->currentText());
    o.newName = CheckNewName->isChecked();
    o.newNameText = ChNewName->text();
    // The slider's own value; an export converts it through exportQuality by itself.
    o.quality = SLQualite->value();
    o.highResol = CheckHighResol->isChecked();
    return o;
}

QList<QPair<QString, QString>> WImage::savedPreferences() const
{
    using FichierPreference::MBool2Text;
    return {
        {QStringLiteral("PPWImgBtCadre"), MBool2Text(CheckCadre->isChecked())},
        {QStringLiteral("PPWImgBtBord"), MBool2Text(CheckBordure->isChecked())},
        {QStringLiteral("PPWImgBtOmbre"), MBool2Text(CheckOmbre->isChecked())},
        {QStringLiteral("PPWImgChTailCadre"), ChTailCadre->currentText()},
        {QStringLiteral("PPWImgChCoulCadre"), FichierPreference::MInteger2Text(ChCouleurCadre->currentIndex())},
        {QStringLiteral("PPWImgBtSansModif"), MBool2Text(CheckSansModif->isChecked())},
        {QStringLiteral("PPWImgChTail"), ChTail->currentText()},
        {QStringLiteral("PPWImgBtLargHaut"), MBool2Text(RadioLargHaut->isChecked())},
        {QStringLiteral("PPWImgBtLargeur"), MBool2Text(RadioLargeur->isChecked())},
        {QStringLiteral("PPWImgBtHauteur"), MBool2Text(RadioHauteur->isChecked())},
    };
}

// The returned function may outlive the window. It holds a QPointer, and gives an empty batch once
// the window is gone.
PhotoBatchSource WImage::photoBatchSource() const
{
    const QPointer<const WImage> self(this);
    return [self](PhotoPreparation::Use use) { return self ? self->photoBatch(use) : PhotoBatch(); };
}

PhotoBatch WImage::photoBatch(PhotoPreparation::Use use) const
{
    PhotoBatch batch;
    // Every row goes in with its selected state, in list order, and the receiver decides what to
    // do with the rows not selected.
    for (int row = 0; row < LBList->ListCount(); ++row)
        batch.rows.append({LBList->Cell(row, 1), LBList->Selected(row)});
    batch.options = imageOptions();
    // Unlike the preview, which passes an empty image, a batch passes the last picture shown.
    // PImage is null when no preview has come yet or nothing is selected.
    batch.preparation = preparationSettings(use, batch.options, PImage);
    return batch;
}
