#pragma once
// The FTP transfer window: the remote folder's files and folders, the path
// of the current remote folder, the trace of the ftp client and the remote
// operations, each of which queues commands and runs one client session.

#include "ftp/FtpBatch.h"
#include "ftp/FtpListing.h"
#include "ftp/ShellFTPClasse.h"
#include "imaging/BatchReport.h"
#include "imaging/PhotoBatch.h"
#include "imaging/WorkingFolder.h"

#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class MenuHandlers;
class QComboBox;
class QDialog;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class QTreeWidget;

class WDaFTP : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kWidth = 674;
    static constexpr int kHeight = 594;

    // The open FTP window, or a new one (shown at once, its open handler run:
    // working folder, the chosen site, the first session).
    static WDaFTP *instance();
    // The main window's transfer button: the window brought to the front
    // when open (no new session), else a new one as instance() makes it.
    static void showOrRaise();
    // The open window, or null; creates nothing.
    static WDaFTP *existing();
    // How the sheets are shown: modal within this window, returning once the
    // sheet is hidden or closed. Tests replace it.
    static std::function<void(QDialog *sheet)> &sheetRunner();
    // Where the batch upload gets its photos, options and preparation
    // settings when it starts (the main window's, handed over when it opens
    // this window); unset, the batch has no photos.
    void setPhotoBatchSource(PhotoBatchSource source) { m_photoBatchSource = std::move(source); }

    ~WDaFTP() override;

    QString PCompte;
    QString PListeLastChemin = QStringLiteral("%%%%%%%%%");

    ShellFTPClasse *ShellFTP = nullptr;
    QLabel *StatChemin = nullptr;
    QComboBox *PopChemin = nullptr;
    QPushButton *BtnUpDir = nullptr;
    QPushButton *BtnRefreshDirchir = nullptr;
    QTreeWidget *LBListeFTP = nullptr;
    QPushButton *BtnDelDir = nullptr;
    QPushButton *BtnRenDir = nullptr;
    QPushButton *BtnCreerFolder = nullptr;
    QPushButton *BtnCopierSurBureau = nullptr;
    QPushButton *BtnAutorisation = nullptr;
    QPlainTextEdit *ChTrace = nullptr;
    QProgressBar *PGExec = nullptr;
    QPushButton *BtnRetour = nullptr;
    QPushButton *BtnTransfertPict = nullptr;

    // Handlers.
    void PopChemin_Change();
    bool PopChemin_MouseDown(int x, int y);
    void BtnUpDir_Action();
    void BtnRefreshDirchir_Action();
    void LBListeFTP_DoubleClick();
    void LBListeFTP_Change();
    void BtnDelDir_Action();
    void BtnRenDir_Action();
    void BtnCreerFolder_Action();
    void BtnCopierSurBureau_Action();
    void BtnAutorisation_Action();
    void ShellFTP_mAccesEffectue();
    void ShellFTP_Completed();
    void BtnRetour_Action();
    void BtnTransfertPict_Action();
    void Event_Open();
    void Event_DropObject(const QStringList &paths);
    void Event_Close();
    void mLanceFTP();
    void mTraitSousRepertoir(const QString &folder, const QString &rel);
    void MTraiterToutLePaquet();

    // The title after a session, from the long version, PCompte and the
    // current remote folder.
    static QString titleFor(const QString &longVersion, const QString &account,
                            const QString &folder);

    // Rows of the remote list, for the sheets.
    int rowCount() const;
    QString cell(int row, int column) const;
    bool isRowSelected(int row) const;
    // The first selected row, -1 when none is selected.
    int selectedRow() const;
    // Queues one record on the driver.
    void queue(const QString &kind, const QString &file, const QString &name,
               const QString &newName = QString());
    // The batch's progress, shown with the next frame (the latest value).
    void setProgress(int percent);
    // The trace and the progress are shown at most once per this period.
    static constexpr int kScreenFrameMs = 16;
    // The trace or the progress waits for the next frame.
    bool screenPending() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    WDaFTP();
    void buildControls();
    // Deleted now, or once the batch's preparations have ended.
    void leaveWhenIdle();
    void fitColumns();
    void fillList(const QList<FtpListEntry> &rows);
    void fillPath(const QStringList &rows);
    void showProblem(ShellFTPClasse::Problem problem, const QString &detail, bool batch);
    // A message box opened from the event loop, after the current update.
    void showLater(const QString &text);
    void scheduleScreen();
    void updateScreen();
    void showRefused(const QStringList &texts);
    void batchFinished(bool sent);
    void sessionChecked(const FtpSessionReport &report);
    // The first refusal of a session, as the messages name it.
    static QString describe(const FtpRefusal &refusal);
    // Why a photo was left out of the batch, as the last message says it.
    static QString leftOutReason(const FtpBatch::LeftOut &left);

    std::unique_ptr<MenuHandlers> m_menuHandlers;
    // What the next frame shows: the trace replaced whole, text added at its
    // end, the progress.
    QTimer *m_screen = nullptr;
    QString m_traceWhole;
    bool m_traceReplaced = false;
    QString m_traceAdded;
    std::optional<int> m_progress;
    bool m_closed = false;
    bool m_quitting = false; // closed because the program ends
    // The checked working folder (empty: none could be made).
    QString m_workingFolder;
    // The folder of the batch under way inside it: its prepared files, which
    // go when the batch ends or the window closes (App::folderRemover).
    WDaFTPRoutines::BatchFolder m_batchFolder;
    // The photos of the batch being sent: the source's name and the
    // prepared file whose upload starts the photo's commands.
    struct BatchPhoto {
        QString name;
        QString photoFile;
        qsizetype row = 0; // in the main window's list
    };
    QList<BatchPhoto> m_batchPhotos;
    QString m_batchProblem;    // a session problem of the batch session
    // The photos that did not arrive, by their row: those left out before
    // the session, those the session did not send.
    QMap<qsizetype, BatchReport::Missing> m_batchDropped;
    QMap<qsizetype, BatchReport::Missing> m_batchMissing;
    QString m_batchFailure;     // what failed first
    bool m_problemShown = false;
    QString m_sessionProblem; // said once the session's report has come
    QPointer<QObject> m_batchRun; // the batch whose photos are being prepared
    PhotoBatchSource m_photoBatchSource;
    static QPointer<WDaFTP> s_instance;
};
