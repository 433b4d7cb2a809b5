/*
 * Edits the four thumbnail options kept as strings in App. Event_Open copies them into the
 * controls, the user or a preset changes them, and BtnOK_Action checks the prefix and folder,
 * writes all four back and saves. The fields are editable combos whose value is the text shown,
 * not the selected row, and the two can differ. One sheet is kept in a static pointer until done()
 * marks it closed.
 */
#include "options/WReduction.h"

#include "app/App.h"
#include "options/OptionsLayout.h"
#include "app/ThumbnailOptions.h"
#include "platform/Dialogs.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {

constexpr int kTextSize = 12;
// Rows of the prefix and folder fields: the first one stands for none.
constexpr int kNoneRow = 0;
// These numbers must follow the order of the lists given to makeFreeTextCombo in buildControls,
// because the presets choose entries by row.
enum PrefixRow { PrefixTN = 1, PrefixRd = 2 };
enum FolderRow { FolderThumbnail = 1, FolderMini = 2 };
// Counted from zero in the size list: 50, 80, 100, 128, so row 3 is 128.
constexpr int kTail128Row = 3;

QString noneText()
{
    return QStringLiteral("Aucun !");
}

} // namespace

QPointer<WReduction> WReduction::s_instance;

WReduction *WReduction::instance(QWidget *mainWindow, SizeSetter setSize)
{
    // A closed sheet lives on until the event loop deletes it, so m_closed is tested as well as
    // the pointer. Both arguments matter just when a sheet is built: one already open keeps its
    // parent and its setter.
    if (!s_instance || s_instance->m_closed) {
        s_instance = new WReduction(mainWindow ? mainWindow : App::instance()->mainWindow());
        s_instance->m_setSize = std::move(setSize);
        s_instance->Event_Open();
    }
    return s_instance;
}

WReduction::WReduction(QWidget *parent)
    : QDialog(parent, Qt::Sheet)
{
    setObjectName(QStringLiteral("WReduction"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(273, 448);
    setFont(options::pixelFont(QString(), kTextSize));
    buildControls();
}

WReduction::~WReduction() = default;

void WReduction::buildControls()
{
    auto name = [](QWidget *w, const char *objectName) { w->setObjectName(QLatin1String(objectName)); };

    auto *title = new QLabel(QStringLiteral("Options des Miniatures"), this);
    name(title, "StatTitreOptionThumb");
    title->setFont(options::pixelFont(QString(), 14, true));
    title->setAlignment(Qt::AlignCenter);
    options::placeAt(title, this, 20, 12, 233, 20);

    auto *sizeGroup = new QGroupBox(QStringLiteral("Taille R\u00E9duction Image :"), this);
    name(sizeGroup, "GRetaillage1");
    options::placeAt(sizeGroup, this, 35, 114, 203, 121);
    auto *pixels = new QLabel(QStringLiteral("Pixels"), sizeGroup);
    name(pixels, "StatPixel");
    options::placeAt(pixels, this, 149, 141, 60, 20);
    // The buttons share sizeGroup as parent, which makes them mutually exclusive, while their
    // positions are given relative to the dialog.
    auto radio = [&](const char *objectName, const QString &text, int y, int w) {
        auto *r = new QRadioButton(text, sizeGroup);
        name(r, objectName);
        options::placeAt(r, this, 49, y, w, 20);
        return r;
    };
    m_largerSide = radio("RadioThumbLargHaut", QStringLiteral("Largeur ou Hauteur Maxi"), 164, 175);
    m_height = radio("RadioThumbHauteur", QStringLiteral("Hauteur Maxi"), 186, 147);
    m_width = radio("RadioThumbLargeur", QStringLiteral("Largeur Maxi"), 211, 147);
    // Stays the choice when the stored radio code is none of those Event_Open knows.
    m_width->setChecked(true);

    auto *prefixGroup = new QGroupBox(QStringLiteral("Pr\u00E9fixe de l'image"), this);
    name(prefixGroup, "GrpPrefixe");
    options::placeAt(prefixGroup, this, 35, 54, 203, 53);
    m_prefix = new QComboBox(prefixGroup);
    name(m_prefix, "ChPrefRed");
    options::makeFreeTextCombo(m_prefix, {noneText(), QStringLiteral("TN-"), QStringLiteral("Rd-")},
                               PrefixTN);
    options::placeAt(m_prefix, this, 99, 79, 69, 20);

    m_size = new QComboBox(sizeGroup);
    name(m_size, "ChTailRed");
    // Row 2 of this list is 100, but Event_Open replaces the text with the stored size before the
    // sheet is returned.
    options::makeFreeTextCombo(m_size,
                               {QStringLiteral("50"), QStringLiteral("80"), QStringLiteral("100"),
                                QStringLiteral("128"), QStringLiteral("150"), QStringLiteral("200"),
                                QStringLiteral("300"), QStringLiteral("400"), QStringLiteral("450"),
                                QStringLiteral("500")},
                               2);
    options::placeAt(m_size, this, 62, 139, 80, 20);

    auto *separator = new QFrame(this);
    name(separator, "Separator1");
    separator->setFrameShape(QFrame::HLine);
    options::placeAt(separator, this, -7, 41, 301, 1);

    auto *folderGroup = new QGroupBox(QStringLiteral("Dossier des Miniatures"), this);
    name(folderGroup, "GrpFolderThumb");
    options::placeAt(folderGroup, this, 35, 243, 203, 53);
    m_folder = new QComboBox(folderGroup);
    name(m_folder, "ChDossierRed");
    options::makeFreeTextCombo(
        m_folder, {noneText(), QStringLiteral("thumbnail"), QStringLiteral("Mini")}, -1);
    options::placeAt(m_folder, this, 49, 267, 175, 20);

    auto button = [&](const char *objectName, const QString &text, int x, int y, int w) {
        auto *b = new QPushButton(text, this);
        name(b, objectName);
        // Push buttons in a QDialog are auto-default, so Return would press the one with the
        // focus. Turned off here, it leaves Valider, made default below, to answer Return.
        b->setAutoDefault(false);
        options::placeAt(b, this, x, y, w, 20);
        return b;
    };
    QPushButton *ok = button("BtnOK", QStringLiteral("Valider"), 173, 408, 80);
    ok->setDefault(true);
    QPushButton *cancel = button("BtnCancel", QStringLiteral("Annuler"), 20, 408, 80);
    QPushButton *piwi = button("BtnDefPiwi", QStringLiteral("D\u00E9faut piwigo"), 43, 309, 181);
    QPushButton *forum = button("BtnDefForum", QStringLiteral("D\u00E9faut Forum Photo"), 43, 341, 181);
    QPushButton *diapo = button("BtnDefDiapo", QStringLiteral("D\u00E9faut Diaporama"), 43, 373, 181);

    // A chosen row, even the one already shown, is handled: choosing
    // "Aucun !" again must empty a field the user has typed into.
    connect(m_prefix, &QComboBox::currentIndexChanged, this, &WReduction::ChPrefRed_Change);
    // Choosing a different row emits both signals and runs the handler twice, which is harmless
    // because it just clears the text again.
    connect(m_prefix, &QComboBox::activated, this, &WReduction::ChPrefRed_Change);
    connect(m_folder, &QComboBox::currentIndexChanged, this, &WReduction::ChDossierRed_Change);
    connect(m_folder, &QComboBox::activated, this, &WReduction::ChDossierRed_Change);
    connect(ok, &QPushButton::clicked, this, &WReduction::BtnOK_Action);
    connect(cancel, &QPushButton::clicked, this, &WReduction::BtnCancel_Action);
    connect(piwi, &QPushButton::clicked, this, &WReduction::BtnDefPiwi_Action);
    connect(forum, &QPushButton::clicked, this, &WReduction::BtnDefForum_Action);
    connect(diapo, &QPushButton::clicked, this, &WReduction::BtnDefDiapo_Action);
}

void WReduction::Event_Open()
{
    App *app = App::instance();
    app->ChangeLangage(this);
    // setEditText changes the text and leaves the current row alone, so stored values outside the
    // lists show as they are.
    m_prefix->setEditText(app->PPRedPrefix);
    m_size->setEditText(app->PPRedTail);
    m_folder->setEditText(app->PPRedDossier);
    // The codes are 1 for the larger side, 2 for the height and 3 for the width, the same as
    // BtnOK_Action writes. Another value, or an empty one, changes no button.
    if (app->PPRedBtRadio == QLatin1String("1"))
        m_largerSide->setChecked(true);
    else if (app->PPRedBtRadio == QLatin1String("2"))
        m_height->setChecked(true);
    else if (app->PPRedBtRadio == QLatin1String("3"))
        m_width->setChecked(true);
}

void WReduction::ChPrefRed_Change(int row)
{
    // Row 0 is a label meaning none; emptying the field makes currentText() return an empty string
    // instead of that label. Other rows keep the text the combo has put in.
    if (row == kNoneRow)
        m_prefix->clearEditText();
}

void WReduction::ChDossierRed_Change(int row)
{
    if (row == kNoneRow)
        m_folder->clearEditText();
}

// Row 0 empties whichever combo is passed. In the size list row 0 is 50, so use this for that
// field with other rows only, as the piwigo preset does with row 3.
void WReduction::chooseRow(QComboBox *combo, int row)
{
    combo->setCurrentIndex(row);
    // The row may already be the current one, under a text typed since.
    combo->setEditText(row == kNoneRow ? QString() : combo->itemText(row));
}

// Reports one problem at a time: the folder is examined only when the prefix has none. Returns
// true when no message was chosen.
bool WReduction::checkFields()
{
    using thumbnails::Problem;
    App *app = App::instance();
    QString message;
    const Problem prefix = thumbnails::prefixProblem(m_prefix->currentText());
    if (prefix == Problem::ControlCharacter)
        message = app->Dico(QStringLiteral("KMsgPrefixControl"),
                            QStringLiteral("Le préfixe des miniatures ne peut contenir ni retour à la ligne ni caractère de contrôle."));
    else if (prefix == Problem::PathCharacter)
        message = app->Dico(QStringLiteral("KMsgPrefixPath"),
                            QStringLiteral("Le préfixe des miniatures ne peut contenir ni « / », ni « \\ », ni « .. »."));
    else if (thumbnails::folderProblem(m_folder->currentText()) != Problem::None)
        message = app->Dico(QStringLiteral("KMsgFolderControl"),
                            QStringLiteral("Le dossier des miniatures ne peut contenir ni retour à la ligne ni caractère de contrôle."));
    if (message.isEmpty())
        return true;
    platform::msgBox(message, this);
    return false;
}

void WReduction::BtnOK_Action()
{
    // On a refused field the sheet stays open and App is still unchanged.
    if (!checkFields())
        return;
    App *app = App::instance();
    app->PPRedPrefix = m_prefix->currentText();
    app->PPRedTail = m_size->currentText();
    app->PPRedDossier = m_folder->currentText();
    // Checking the first two is enough, as the remaining case is the width.
    app->PPRedBtRadio = m_largerSide->isChecked() ? QStringLiteral("1")
                        : m_height->isChecked()   ? QStringLiteral("2")
                                                  : QStringLiteral("3");
    // Saves after the four values are in App, and before accept(), which closes the sheet.
    app->MPrefEcritureDaWeb();
    accept();
}

void WReduction::BtnCancel_Action()
{
    reject();
}

void WReduction::setMainWindowSize(const QString &size)
{
    // The setter is optional, and calling an empty std::function would throw.
    if (m_setSize)
        m_setSize(size);
}

// Gives TN-, 128 and thumbnail, and sends 1024 to the main window at once, without waiting for
// Valider. The limited side is left as it is, and App changes only when Valider is pressed.
void WReduction::BtnDefPiwi_Action()
{
    chooseRow(m_prefix, PrefixTN);
    chooseRow(m_size, kTail128Row);
    chooseRow(m_folder, FolderThumbnail);
    setMainWindowSize(QStringLiteral("1024"));
}

void WReduction::BtnDefForum_Action()
{
    chooseRow(m_prefix, PrefixRd);
    // 250 is not in the list, so it goes in as free text and the current row does not move.
    m_size->setEditText(QStringLiteral("250"));
    chooseRow(m_folder, kNoneRow);
    setMainWindowSize(QStringLiteral("800"));
}

void WReduction::BtnDefDiapo_Action()
{
    // Leaves the prefix empty, since row 0 stands for none.
    chooseRow(m_prefix, kNoneRow);
    m_size->setEditText(QStringLiteral("200"));
    chooseRow(m_folder, FolderMini);
    setMainWindowSize(QStringLiteral("1024"));
}

void WReduction::done(int result)
{
    // accept(), reject() and the closing of the window lead here. The flag is set first so that
    // code run by the base class's signals already gets a new sheet from instance().
    m_closed = true;
    QDialog::done(result);
}
