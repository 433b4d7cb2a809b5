#pragma once
// The small sheets of the FTP window, each made anew for one use: the delete
// confirmation and the folder warning, the new-folder and rename sheets and
// the permissions sheet.

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class WDaFTP;

// "Vous validez la suppression des fichiers ?"; OK sets PRetour and hides.
class WValider : public QDialog {
    Q_OBJECT
public:
    explicit WValider(QWidget *parent = nullptr);
    bool PRetour = false;
    QPushButton *BtnOK = nullptr;
    QPushButton *BtnCancel = nullptr;
    QLabel *StatValSupFile = nullptr;
    void BtnOK_Action();
    void BtnCancel_Action();
};

// Only an empty folder can be deleted; OK or a click on the sheet closes it.
class WAlerteDir : public QDialog {
    Q_OBJECT
public:
    explicit WAlerteDir(QWidget *parent = nullptr);
    QLabel *StatWarningFile = nullptr;
    QPushButton *BtnOK = nullptr;
    void BtnOK_Action();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};

// The new-folder and rename sheets: one name field whose typed keys "/",
// ":" and "\" are refused, tested against the remote list before the
// command is queued.
class FtpNameSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxTyped = 30;
    QPointer<WDaFTP> PWDaFTP;
    QLabel *Stat = nullptr;
    QLineEdit *ChNomDossier = nullptr;
    QPushButton *BtnCancel = nullptr;
    QPushButton *BtnOK = nullptr;

    // True refuses the key.
    bool ChNomDossier_KeyDown(const QString &key);
    void ChNomDossier_TextChange();
    void BtnOK_Action();
    void BtnCancel_Action();

protected:
    FtpNameSheet(QWidget *parent, const QString &title, const char *labelName,
                 const QString &labelText);
    virtual bool nameAcceptable(const QString &trimmed) const = 0;
    virtual QString existsDefault() const = 0;
    virtual void queueCommand(const QString &trimmed) = 0;
    bool eventFilter(QObject *watched, QEvent *event) override;
};

class WCreatDossier : public FtpNameSheet {
    Q_OBJECT
public:
    explicit WCreatDossier(QWidget *parent = nullptr);

protected:
    bool nameAcceptable(const QString &trimmed) const override;
    QString existsDefault() const override;
    void queueCommand(const QString &trimmed) override;
};

class WRenommerFichier : public FtpNameSheet {
    Q_OBJECT
public:
    explicit WRenommerFichier(QWidget *parent = nullptr);
    QString pOldNom;
    // Sets pOldNom and puts it, whole, into the field.
    void setOldName(const QString &name);

protected:
    bool nameAcceptable(const QString &trimmed) const override;
    QString existsDefault() const override;
    void queueCommand(const QString &trimmed) override;
};

// Nine boxes for read, write and execute of owner, group and all users, the
// mode they make and three presets; OK or a preset queues one chmod per
// selected row.
class WAutor : public QDialog {
    Q_OBJECT
public:
    explicit WAutor(QWidget *parent = nullptr);
    QPointer<WDaFTP> PWDaFTP;
    QCheckBox *BtPrR = nullptr, *BtPrW = nullptr, *BtPrX = nullptr;
    QCheckBox *BtGrR = nullptr, *BtGrW = nullptr, *BtGrX = nullptr;
    QCheckBox *BtAllR = nullptr, *BtAllW = nullptr, *BtAllX = nullptr;
    QLineEdit *ChResult = nullptr;
    QPushButton *BtDirect[3] = {};
    QPushButton *BtnCancel = nullptr;
    QPushButton *BtnOK = nullptr;

    void mTransformAutorisation(const QString &permissions);
    void mCalculResultat();
    void BtnOK_Action();
    void BtDirect_Action(int index);
    void BtnCancel_Action();

private:
    void apply(const QString &mode);
    QCheckBox *box(int position) const; // position 2..10 of the permission text
};
