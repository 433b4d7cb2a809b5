#pragma once
// The HTTP transfer window: logs in to the Piwigo gallery of the current
// site, shows its categories as a tree, creates categories under the selected
// one, and sends the photos selected in the main window's list, prepared with
// the main window's options, into the selected categories. "Trace" shows the
// gallery's last raw reply. One instance at a time: WDaPOST::instance().
//
// The gallery work itself is window-free (GalleryClient, GalleryBatch); this
// window wires it to its controls. The photos and their options come from
// the batch source set by the owner of the picture list (the main window),
// asked once when a batch starts; the window reads no other window.
//
// Every request runs on the window's worker thread (GalleryWorker): the
// operations below start their requests and return at once; their outcome
// reaches the controls when the replies are in, in the order they were
// asked for. While requests or the batch run, busy() is true and the
// buttons that cannot be used are disabled; idle() is emitted when all is
// over. Closing the window cancels what runs, logs out when a session is
// open, and the window goes once the logout is answered and the batch's
// preparations have ended (existing() is null from the close on), taking its
// batch's files with it, and the working folder when nothing else is in it
// (both removed by the program's folder remover, App::folderRemover).
//
// Before its first login to a host, the window asks the host how it answers
// with a request that carries nothing secret (GalleryCurl::probe). A host
// that answers over HTTPS is stored at once; when only plain HTTP answers,
// the user is asked (once per host: a "Oui" is stored) whether the password
// may go in clear, and on "Annuler" nothing more is sent.
//
// The worker's progress steps and replies reach the controls through a
// DisplayMailbox: the bar and the trace show their latest state at most once
// per frame, and the hidden trace is only filled when "Trace" shows it.

#include "gallery/DisplayMailbox.h"
#include "gallery/GalleryBatch.h"
#include "gallery/GalleryClient.h"
#include "gallery/GalleryWorker.h"
#include "imaging/PhotoBatch.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class MenuHandlers;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class zovy_ListBox;

class WDaPOST : public QWidget {
    Q_OBJECT
public:
    // The open window (brought to the front), or a new one: built, shown,
    // then opened (working folder, login, categories).
    static WDaPOST *instance();
    // The open window or null, without creating one.
    static WDaPOST *existing();

    // Where the batch takes its photos, options and preparation settings
    // from (asked with Use::GalleryBatch when it starts); none: no photos.
    void setPhotoBatchSource(PhotoBatchSource source) { m_photoBatchSource = std::move(source); }

    ~WDaPOST() override;

    static constexpr int kWidth = 596;
    static constexpr int kHeight = 415;

    // Properties.
    bool PLogin = false;
    QString PNomCat;
    std::unique_ptr<gallery::GalleryCurl> MySock;

    // Controls, in their creation order.
    QGroupBox *GroupBtn = nullptr;
    QPushButton *BtnTransfertFile = nullptr;
    QPushButton *BtnRetour = nullptr;
    QPlainTextEdit *MyText = nullptr;
    zovy_ListBox *lb = nullptr;
    QGroupBox *GroupBox2 = nullptr;
    QPushButton *BtnStatus = nullptr;
    QPushButton *BtnCreerCat = nullptr;
    QPushButton *BtnTrace = nullptr;
    QProgressBar *PGExec = nullptr;
    // How the gallery is reached, once known: shown when it is plain HTTP,
    // when TLS was refused or plain HTTP declined, in a row of its own above
    // the buttons (DoCalcPos) as high as its text.
    QLabel *StatSecurite = nullptr;

    // The hosts that have answered over HTTPS, kept in the preference file
    // under this key (separated by ";"): they are never spoken to over plain
    // HTTP again.
    static constexpr const char *kHttpsHostsKey = "PPGalerieHttps";
    static bool httpsRemembered(const QString &host);
    static void rememberHttps(const QString &host);
    // The hosts that only answer over plain HTTP and whose user has accepted
    // that the password go in clear (asked once per host, before anything
    // secret is sent; a "no" is not kept, the next opening asks again).
    static constexpr const char *kPlainHostsKey = "PPGalerieHttpClair";
    static bool plainAccepted(const QString &host);
    static void acceptPlain(const QString &host);
    // The question asked for such a host.
    static QString plainQuestion(const QString &host);

    // What the security label says.
    enum class SecurityNote { None, Plain, TlsRefused, PlainDeclined };
    static QString securityText(SecurityNote note);
    // Shows the note (none hides the label) and lays the window out again.
    void showSecurityNote(SecurityNote note);

    // The gallery's last raw reply, which "Trace" shows (the first
    // kShownReplyChars characters of it, a longer one cut there).
    QString lastReply() const { return m_lastReply; }
    static constexpr qsizetype kShownReplyChars = 65536;
    static QString shownReply(const QString &reply);

    // A control's top in window coordinates (group boxes' buttons included).
    int windowTop(const QWidget *control) const;

    // Buttons and list events.
    void BtnTransfertFile_Action();
    void BtnRetour_Action();
    void lb_ErrMsg(int code);
    void BtnStatus_Action();
    void BtnCreerCat_Action();
    void BtnTrace_Action();

    // Gallery operations, each started on the worker thread.
    gallery::GalleryClient &client() { return *m_client; }
    bool busy() const;
    void SendLogin();
    void SendLogout();
    void GetShowCat();
    void AppendCat(const QString &name);
    // The ids of the selected categories, in row order, joined by ";".
    QString FindListIDSelected() const;
    void Do_TraitePaquet();
    void DoCalcPos();

    // The message for an error code of the category list.
    static QString errMsgText(int code);

signals:
    // No request and no batch is under way any more.
    void idle();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    WDaPOST();
    void Layout();
    void CreateControls();
    void AddMenuHandlers();
    void Event_Open();
    // Closing: the window goes once its batch's preparations have ended.
    void leaveWhenIdle();
    void advanceProgress(int steps);
    void setProgress(int value);
    void showProgress(int value);
    // What the worker left in the mailbox, shown.
    void showArrived();
    void setReplyText(const QString &reply);
    void showReply();
    void startLogin();
    // Runs `operation` on the worker thread; then `after` here, or, when a
    // transfer failed, the message that says what happened to the connection.
    void runRequest(std::function<gallery::Result<>()> operation,
                    std::function<void()> after = {});
    void updateControls();
    void showSecurity(int loginResult);

    std::unique_ptr<MenuHandlers> m_handlers;
    std::unique_ptr<gallery::GalleryClient> m_client;
    QWidget *m_content = nullptr;
    bool m_closing = false;
    // The checked working folder (empty: none could be made), handed to the batch.
    QString m_workingFolder;
    gallery::GalleryBatch *m_batch = nullptr; // child of the window
    PhotoBatchSource m_photoBatchSource;
    QString m_lastReply;
    bool m_replyShown = false; // MyText holds m_lastReply
    // Outlives the worker, whose thread leaves values in it.
    std::unique_ptr<gallery::DisplayMailbox> m_display;
    // Declared last so that it goes first: its thread ends before the client
    // and the handle it uses.
    std::unique_ptr<gallery::GalleryWorker> m_worker;

    static QPointer<WDaPOST> s_instance;
};
