/*
 * Builds one modal sheet around a name field and keeps OK disabled while the field holds nothing
 * but blanks. Both ways out write PNomCat in the transfer window before the dialog ends, so the
 * caller can read it as soon as exec returns. The sheet deletes itself once closed and the guarded
 * pointer then turns null, which lets the next call build a fresh, empty one.
 */
#include "gallery/WCreatCategorie.h"

#include "app/App.h"
#include "gallery/WDaPOST.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

QPointer<WCreatCategorie> WCreatCategorie::s_instance;

WCreatCategorie *WCreatCategorie::instance(QWidget *parent)
{
    if (!s_instance) {
        s_instance = new WCreatCategorie(parent);
        s_instance->Event_Open();
    }
    return s_instance;
}

WCreatCategorie::WCreatCategorie(QWidget *parent)
    : QDialog(parent, Qt::Sheet)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("WCreatCategorie"));
    setWindowTitle(QStringLiteral("Création de Dossier"));
    setFixedSize(268, 113);
    setModal(true);

    BtnOK = new QPushButton(QStringLiteral("OK"), this);
    BtnOK->setObjectName(QStringLiteral("BtnOK"));
    BtnOK->setGeometry(168, 73, 80, 20);
    BtnOK->setDefault(true);
    BtnOK->setEnabled(false);

    BtnCancel = new QPushButton(QStringLiteral("Annuler"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnCancel->setGeometry(76, 73, 80, 20);
    BtnCancel->setAutoDefault(false);

    StatNewCat = new QLabel(QStringLiteral("Nouvelle Catégorie :"), this);
    StatNewCat->setObjectName(QStringLiteral("StatNewCat"));
    StatNewCat->setGeometry(20, 14, 228, 20);

    ChNomCat = new QLineEdit(this);
    ChNomCat->setObjectName(QStringLiteral("ChNomCat"));
    ChNomCat->setGeometry(20, 39, 228, 22);
    ChNomCat->setMaxLength(kMaxLength);
    // "/", ":" and "\" never reach the field, typed or pasted.
    ChNomCat->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^/:\\\\]*")), ChNomCat));

    setTabOrder(ChNomCat, BtnCancel);
    setTabOrder(BtnCancel, BtnOK);
    ChNomCat->setFocus();

    connect(BtnOK, &QPushButton::clicked, this, &WCreatCategorie::BtnOK_Action);
    connect(BtnCancel, &QPushButton::clicked, this, &WCreatCategorie::BtnCancel_Action);
    connect(ChNomCat, &QLineEdit::textChanged, this, &WCreatCategorie::ChNomCat_TextChange);
}

void WCreatCategorie::Event_Open()
{
    App::instance()->ChangeLangage(this);
}

void WCreatCategorie::ChNomCat_TextChange()
{
    // Three blanks leave OK disabled; " a " enables it and is handed back as "a".
    BtnOK->setEnabled(!ChNomCat->text().trimmed().isEmpty());
}

void WCreatCategorie::handBack(const QString &name)
{
    // A transfer window that is closing is no longer given by existing(), and the name is then
    // dropped.
    if (WDaPOST *window = WDaPOST::existing())
        window->PNomCat = name;
}

void WCreatCategorie::BtnOK_Action()
{
    if (!BtnOK->isEnabled())
        return;
    handBack(ChNomCat->text().trimmed());
    accept();
}

void WCreatCategorie::BtnCancel_Action()
{
    reject();
}

// Qt brings Escape and the title bar's close here as well. Without the empty text, a name left
// from an earlier sheet would be taken as the new answer.
void WCreatCategorie::reject()
{
    handBack(QString());
    QDialog::reject();
}
