#pragma once
// The site manager: the program's first window. It shows the stored sites,
// grouped in folders, edits their connection settings, keeps them in the
// account file and hands the validated site to the application object before
// the main window shows.

#include "app/MenuImage.h"
#include "sites/AccountFile.h"
#include "sites/SiteStore.h"
#include "treelist/ListBoxes.h"

#include <QWidget>

#include <functional>

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class WGestionnaireSite : public QWidget {
    Q_OBJECT
public:
    // The open site manager, or a new one (created, opened and shown).
    static WGestionnaireSite *instance();
    // Whether a site manager is open, without creating one.
    static bool isOpen();
    ~WGestionnaireSite() override;

    // How Quitter ends the program (exit code 0); tests replace it.
    static std::function<void()> endProgram;

    // Host check: false, after its message, for a host holding a double
    // quote, a slash, a backslash or a colon.
    bool ControleURL(const QString &host);
    // Adds a site after the selected site, or as the last child of the
    // selected folder; false (after a message) with no row selected.
    bool AddSite(const QString &name);
    // Takes the old per-site files of one preferences folder into the tree.
    void RecupOldFile(const QString &folderName, qint32 type);
    // Writes the tree to the account file; false when nothing was written.
    bool SauvegardeListeSite();

    // Handlers, also run by code.
    void ChHote_LostFocus();
    void TypeSite_Change();
    void ChIdent_LostFocus();
    void ChMdp_LostFocus();
    void ChDirectory_LostFocus();
    bool ChCommentaire_KeyDown(const QString &key);
    void ChCommentaire_LostFocus();
    void lb_ErrMsg(int code);
    void lb_Change();
    void lb_CellLostFocus(int row, int column);
    bool lb_CellKeyDown(int row, int column, const QString &key);
    void BtnDel_Action();
    void BtnNewDossier_Action();
    void BtnNewSite_Action();
    void BtnQuit_Action();
    void BtnValid_Action();
    void BtnRen_Action();

    // The folders and sites of the tree, depth first, as the account file holds them.
    QList<AccountRecord> treeRecords() const;

    QGroupBox *GrpParam;
    QLineEdit *ChHote;
    QLabel *StatHote;
    QLabel *StatType;
    QComboBox *TypeSite;
    QLabel *StatUser;
    QLabel *StatPassword;
    QLineEdit *ChIdent;
    QLineEdit *ChMdp;
    QLabel *StatRep;
    QLineEdit *ChDirectory;
    QLabel *StatComment;
    QFrame *Line1;
    QLineEdit *ChCommentaire;
    vy_ListBox *lb;
    QPushButton *BtnDel;
    QPushButton *BtnNewDossier;
    QPushButton *BtnNewSite;
    QPushButton *BtnQuit;
    QLabel *StatSel;
    QPushButton *BtnValid;
    QPushButton *BtnRen;
    QFrame *Line2;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    WGestionnaireSite();
    void Layout();
    void CreateControls();
    void AddMenuHandlers();
    void Event_Open();
    void readAccountFile();
    vy_LBNodePtr selectedNode() const;
    // False, after its message, for a password the account file cannot keep.
    bool passwordStorable(const QString &password);
    QString passwordRefusalText(PassCodage::Refusal why) const;
    // The message for a host (or a site's name) holding a refused character.
    QString refusedCharacterText(QChar bad) const;

    MenuHandlers m_handlers;
    bool m_loadingRow = false;
    SiteStore m_store;
};
