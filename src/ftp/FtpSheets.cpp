/*
 * Builds the small sheets of the FTP window: delete confirmation, folder warning, new folder,
 * rename and permissions. Each constructor places its widgets and connects its buttons to the
 * _Action methods. The name and permission sheets act through PWDaFTP: they queue commands there,
 * call mTraiterCommandesFTP once and then close, so the opener has to set that pointer first. The
 * delete confirmation sends nothing itself and leaves its answer in PRetour.
 */
#include "ftp/FtpSheets.h"

#include "app/App.h"
#include "ftp/WDaFTP.h"
#include "platform/Controls.h"
#include "platform/Dialogs.h"
#include "platform/Text.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

using platform::place;

void sheetWindow(QDialog *sheet, const char *name, const QString &title, int w, int h)
{
    sheet->setObjectName(QLatin1String(name));
    sheet->setWindowTitle(title);
    sheet->setFixedSize(w, h);
    // Makes the dialog a sheet on macOS. Changing a window flag hides a window that is already
    // shown, so this belongs before show().
    sheet->setWindowFlag(Qt::Sheet, true);
}

} // namespace

// --- Delete confirmation and folder warning ---------------------------------

WValider::WValider(QWidget *parent) : QDialog(parent)
{
    sheetWindow(this, "WValider", QStringLiteral("Validation"), 343, 88);
    BtnOK = place(new QPushButton(QStringLiteral("OK")), "BtnOK", this, {243, 48, 80, 20});
    BtnOK->setDefault(true);
    BtnCancel = place(new QPushButton(QStringLiteral("Annuler")), "BtnCancel", this, {151, 48, 80, 20});
    StatValSupFile = place(new QLabel(QStringLiteral("Vous validez la suppression des fichiers ?")),
                           "StatValSupFile", this, {20, 14, 303, 22});
    StatValSupFile->setAlignment(Qt::AlignCenter);
    connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOK_Action(); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { BtnCancel_Action(); });
    // Called last, when the children exist and carry their object names.
    App::instance()->ChangeLangage(this);
}

void WValider::BtnOK_Action()
{
    // Set before accept(), so that the answer is ready when the opener carries on.
    PRetour = true;
    accept(); // hides; the opener reads PRetour and closes the sheet
}

void WValider::BtnCancel_Action()
{
    // PRetour is left as it was; only OK sets it.
    reject();
}

WAlerteDir::WAlerteDir(QWidget *parent) : QDialog(parent)
{
    sheetWindow(this, "WAlerteDir", QStringLiteral("Alerte"), 405, 91);
    StatWarningFile =
        place(new QLabel(QStringLiteral("Attention, seul un dossier vide peut être supprimé !")),
              "StatWarningFile", this, {20, 14, 365, 43});
    StatWarningFile->setAlignment(Qt::AlignCenter);
    StatWarningFile->setWordWrap(true);
    // Lets clicks on the text through to the sheet, whose mouseReleaseEvent closes it; the label
    // covers most of the area above the button.
    StatWarningFile->setAttribute(Qt::WA_TransparentForMouseEvents);
    BtnOK = place(new QPushButton(QStringLiteral("OK")), "BtnOK", this, {162, 51, 80, 20});
    BtnOK->setDefault(true);
    connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOK_Action(); });
    App::instance()->ChangeLangage(this);
}

void WAlerteDir::BtnOK_Action()
{
    accept();
}

void WAlerteDir::mousePressEvent(QMouseEvent *event)
{
    // The press only takes the event; the sheet closes on release.
    event->accept();
}

void WAlerteDir::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // A click on the background or the message closes the sheet just as OK does.
    accept();
}

// --- New folder and rename ---------------------------------------------------

FtpNameSheet::FtpNameSheet(QWidget *parent, const QString &title, const char *labelName,
                           const QString &labelText)
    : QDialog(parent)
{
    setFixedSize(268, 113);
    setWindowTitle(title);
    setWindowFlag(Qt::Sheet, true);
    Stat = place(new QLabel(labelText), labelName, this, {20, 14, 228, 20});
    Stat->setAlignment(Qt::AlignCenter);
    ChNomDossier = place(new QLineEdit, "ChNomDossier", this, {20, 39, 228, 22});
    // Sends the field's key presses through eventFilter before the field sees them, which is how
    // characters can be refused.
    ChNomDossier->installEventFilter(this);
    BtnCancel = place(new QPushButton(QStringLiteral("Annuler")), "BtnCancel", this, {76, 73, 80, 20});
    BtnOK = place(new QPushButton(QStringLiteral("OK")), "BtnOK", this, {168, 73, 80, 20});
    BtnOK->setDefault(true);
    // Off until the text changes. nameAcceptable is not asked here because a virtual call from
    // this constructor would not reach the derived sheet.
    BtnOK->setEnabled(false);
    setTabOrder(ChNomDossier, BtnCancel);
    setTabOrder(BtnCancel, BtnOK);
    connect(ChNomDossier, &QLineEdit::textChanged, this, [this] { ChNomDossier_TextChange(); });
    connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOK_Action(); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { BtnCancel_Action(); });
    App::instance()->ChangeLangage(this);
}

bool FtpNameSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ChNomDossier && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString typed = key->text();
        // Keys without printable text, such as Backspace or the arrows, skip both checks and reach
        // the field.
        if (!typed.isEmpty() && typed.at(0).isPrint()) {
            if (ChNomDossier_KeyDown(typed))
                return true;
            // At most kMaxTyped characters are typed in; a longer text put
            // there by the program stays whole.
            if (ChNomDossier->text().size() - ChNomDossier->selectedText().size() >= kMaxTyped)
                return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool FtpNameSheet::ChNomDossier_KeyDown(const QString &key)
{
    // true means the key is swallowed, which keeps path separators from being typed into a name.
    return key == QLatin1String("/") || key == QLatin1String(":") || key == QLatin1String("\\");
}

void FtpNameSheet::ChNomDossier_TextChange()
{
    // Trimmed just as in BtnOK_Action, so the button's state is judged on the same name that is
    // sent.
    BtnOK->setEnabled(nameAcceptable(ChNomDossier->text().trimmed()));
}

void FtpNameSheet::BtnOK_Action()
{
    const QString name = ChNomDossier->text().trimmed();
    // Without the FTP window nothing is done and the sheet stays open.
    if (!PWDaFTP)
        return;
    bool exists = false;
    // The check covers the names in the list as it is shown (column 0), not a fresh look at the
    // server.
    for (int i = 0; i < PWDaFTP->rowCount(); ++i) {
        if (platform::textEquals(name, PWDaFTP->cell(i, 0)))
            exists = true;
    }
    if (exists) {
        platform::msgBox(App::instance()->Dico(QStringLiteral("KFileExist"), existsDefault()), this);
        // The sheet stays open, so another name can be tried.
        return;
    }
    // The subclass adds its command first, since mTraiterCommandesFTP is what gets the queue
    // processed; the sheet closes after that.
    queueCommand(name);
    PWDaFTP->ShellFTP->mTraiterCommandesFTP();
    accept();
}

void FtpNameSheet::BtnCancel_Action()
{
    reject();
}

WCreatDossier::WCreatDossier(QWidget *parent)
    : FtpNameSheet(parent, QStringLiteral("Création de Dossier"), "StatNewFolder",
                   QStringLiteral("Nouveau Dossier :"))
{
    setObjectName(QStringLiteral("WCreatDossier"));
}

bool WCreatDossier::nameAcceptable(const QString &trimmed) const
{
    return !trimmed.isEmpty();
}

QString WCreatDossier::existsDefault() const
{
    return QStringLiteral("Impossible fichier présent !");
}

void WCreatDossier::queueCommand(const QString &trimmed)
{
    PWDaFTP->queue(QStringLiteral("mkdir"), QString(), trimmed);
}

WRenommerFichier::WRenommerFichier(QWidget *parent)
    : FtpNameSheet(parent, QStringLiteral("Renommer Fichier"), "StatRenFile",
                   QStringLiteral("Renommer le fichier :"))
{
    setObjectName(QStringLiteral("WRenommerFichier"));
}

void WRenommerFichier::setOldName(const QString &name)
{
    // Stored before setText, whose textChanged signal leads to nameAcceptable and its comparison
    // with pOldNom.
    pOldNom = name;
    ChNomDossier->setText(name);
    // setText emits nothing when the text is unchanged, so the OK button is brought up to date
    // explicitly.
    ChNomDossier_TextChange();
}

bool WRenommerFichier::nameAcceptable(const QString &trimmed) const
{
    // The old name itself is refused, so OK stays off until the name is really edited.
    return !trimmed.isEmpty() && trimmed != pOldNom;
}

QString WRenommerFichier::existsDefault() const
{
    return QStringLiteral("Impossible fichier déjà présent !");
}

void WRenommerFichier::queueCommand(const QString &trimmed)
{
    // The old name goes before the new one.
    PWDaFTP->queue(QStringLiteral("rename"), QString(), pOldNom, trimmed);
}

// --- Permissions -------------------------------------------------------------

WAutor::WAutor(QWidget *parent) : QDialog(parent)
{
    sheetWindow(this, "WAutor", QStringLiteral("Autorisations"), 206, 234);
    auto label = [this](const char *name, const QString &text, QRect g, Qt::Alignment a) {
        auto *l = place(new QLabel(text), name, this, g);
        l->setAlignment(a | Qt::AlignVCenter);
    };
    label("StaticText5", QStringLiteral("R"), {94, 14, 27, 20}, Qt::AlignHCenter);
    label("StaticText4", QStringLiteral("W"), {127, 14, 27, 20}, Qt::AlignHCenter);
    label("StaticText6", QStringLiteral("X"), {161, 14, 27, 20}, Qt::AlignHCenter);
    label("StaticText1", QStringLiteral("Prop. :"), {22, 41, 63, 20}, Qt::AlignRight);
    label("StatGroup", QStringLiteral("Groupe :"), {22, 65, 63, 20}, Qt::AlignRight);
    label("StatAll", QStringLiteral("Tous :"), {22, 89, 63, 20}, Qt::AlignRight);
    auto check = [this](const char *name, int left, int top) {
        auto *c = place(new QCheckBox, name, this, {left, top, 24, 20});
        // Any change of a box, by the user or by mTransformAutorisation, recomputes the result.
        // The handler writes to ChResult, so no box may be toggled before that field exists.
        connect(c, &QCheckBox::toggled, this, [this] { mCalculResultat(); });
        return c;
    };
    BtPrR = check("BtPrR", 97, 41);
    BtPrW = check("BtPrW", 131, 41);
    BtPrX = check("BtPrX", 165, 41);
    BtGrR = check("BtGrR", 97, 65);
    BtGrW = check("BtGrW", 131, 65);
    BtGrX = check("BtGrX", 165, 65);
    BtAllR = check("BtAllR", 97, 89);
    BtAllW = check("BtAllW", 131, 89);
    BtAllX = check("BtAllX", 165, 89);
    label("StatResultat", QStringLiteral("Résultat :"), {2, 119, 83, 20}, Qt::AlignRight);
    ChResult = place(new QLineEdit, "ChResult", this, {108, 119, 65, 22});
    ChResult->setReadOnly(true);
    ChResult->setAlignment(Qt::AlignCenter);
    const char *captions[] = {"777", "775", "755"};
    const QRect places[] = {{22, 155, 45, 20}, {83, 155, 53, 20}, {148, 155, 45, 20}};
    for (int i = 0; i < 3; ++i) {
        // The three buttons share one object name; they are told apart by the index captured in
        // the lambda.
        BtDirect[i] = place(new QPushButton(QLatin1String(captions[i])), "BtDirect", this, places[i]);
        // Otherwise a preset button holding the focus would take the Enter key from OK.
        BtDirect[i]->setAutoDefault(false);
        connect(BtDirect[i], &QPushButton::clicked, this, [this, i] { BtDirect_Action(i); });
    }
    BtnCancel = place(new QPushButton(QStringLiteral("Annuler")), "BtnCancel", this, {16, 194, 74, 20});
    BtnOK = place(new QPushButton(QStringLiteral("OK")), "BtnOK", this, {112, 194, 77, 20});
    BtnOK->setDefault(true);
    connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOK_Action(); });
    connect(BtnCancel, &QPushButton::clicked, this, [this] { BtnCancel_Action(); });
    QWidget *order[] = {BtPrR, BtPrW, BtPrX, BtGrR, BtGrW, BtGrX, BtAllR, BtAllW, BtAllX,
                        ChResult, BtnCancel, BtnOK, BtDirect[0], BtDirect[1], BtDirect[2]};
    // Chains each widget to the one before it, so the array alone defines the tab order.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    App::instance()->ChangeLangage(this);
    // No box has been toggled yet, so the first "0" has to be written here.
    mCalculResultat();
}

QCheckBox *WAutor::box(int position) const
{
    QCheckBox *const boxes[] = {BtPrR, BtPrW, BtPrX, BtGrR, BtGrW, BtGrX, BtAllR, BtAllW, BtAllX};
    // Positions count from 1 in a text like "drwxr-xr-x": 1 is the type, 2 to 4 the owner, 5 to 7
    // the group, 8 to 10 everyone else. Outside 2 to 10 the result is null, so callers keep to
    // that range.
    return position >= 2 && position <= 10 ? boxes[position - 2] : nullptr;
}

void WAutor::mTransformAutorisation(const QString &permissions)
{
    static const char letters[] = "RWXRWXRWX";
    for (int position = 2; position <= 10; ++position) {
        const QString letter = QString(QLatin1Char(letters[position - 2]));
        // A position past the end of a short text clears its box.
        const bool on = position <= permissions.size()
                        && platform::textEquals(permissions.mid(position - 1, 1), letter);
        box(position)->setChecked(on);
    }
}

void WAutor::mCalculResultat()
{
    // Decimal weights that spell the octal mode: each digit sums to at most 4 + 2 + 1 = 7, so
    // nothing carries over. All three owner boxes with R and X for the others give 400 + 200 + 100
    // + 40 + 10 + 4 + 1 = 755. The number is not padded: 7 for everyone else alone reads "7".
    static const int weights[] = {400, 200, 100, 40, 20, 10, 4, 2, 1};
    int sum = 0;
    for (int position = 2; position <= 10; ++position) {
        if (box(position)->isChecked())
            sum += weights[position - 2];
    }
    // Every box clear: the mode is written "0".
    ChResult->setText(QString::number(sum));
}

void WAutor::apply(const QString &mode)
{
    if (PWDaFTP) {
        for (int i = 0; i < PWDaFTP->rowCount(); ++i) {
            // One chmod is queued for each selected row and all of them are processed together
            // afterwards; with no row selected, nothing is added.
            if (PWDaFTP->isRowSelected(i))
                PWDaFTP->queue(QStringLiteral("chmod"), QString(), PWDaFTP->cell(i, 0), mode);
        }
        PWDaFTP->ShellFTP->mTraiterCommandesFTP();
    }
    accept();
}

void WAutor::BtnOK_Action()
{
    apply(ChResult->text());
}

void WAutor::BtDirect_Action(int index)
{
    // The caption is itself the mode sent, whatever the boxes show, so it has to remain a plain
    // number.
    apply(BtDirect[index]->text());
}

void WAutor::BtnCancel_Action()
{
    reject();
}
