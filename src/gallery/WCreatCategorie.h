#pragma once
// The sheet in which the user types the name of a new gallery category. It
// only collects and cleans the name: OK hands it back trimmed in
// WDaPOST::PNomCat, Cancel (or Escape) hands back the empty text.

#include <QDialog>
#include <QPointer>

class QLabel;
class QLineEdit;
class QPushButton;

class WCreatCategorie : public QDialog {
    Q_OBJECT
public:
    // The open sheet, or a new one over `parent` (built and opened, not shown).
    static WCreatCategorie *instance(QWidget *parent = nullptr);

    // The longest name the field takes.
    static constexpr int kMaxLength = 30;

    void BtnOK_Action();
    void BtnCancel_Action();
    void ChNomCat_TextChange();

    QPushButton *BtnOK = nullptr;
    QPushButton *BtnCancel = nullptr;
    QLabel *StatNewCat = nullptr;
    QLineEdit *ChNomCat = nullptr;

protected:
    void reject() override;

private:
    explicit WCreatCategorie(QWidget *parent);
    void Event_Open();
    void handBack(const QString &name);

    static QPointer<WCreatCategorie> s_instance;
};
