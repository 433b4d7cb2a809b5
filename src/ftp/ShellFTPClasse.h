#pragma once
// Drives the system's command-line ftp client: one session per request, with
// the queued commands between the login and a closing listing. The client
// runs on a pseudo-terminal; its output becomes the trace (line ends made
// uniform, the password masked), from which the remote list and the path
// menu rows are read when the client has ended.

#include "ftp/CommandeFTPClasse.h"
#include "ftp/FtpListing.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

class PtyProcess;
class QTimer;

class ShellFTPClasse : public QObject {
    Q_OBJECT
public:
    // Why a session did not go as written; shown to the user by the window.
    enum class Problem { ClientMissing, ConnectionLost, ClientStopped, NoAnswer };
    Q_ENUM(Problem)

    explicit ShellFTPClasse(QObject *parent = nullptr);
    ~ShellFTPClasse() override;

    // The one host that gets text transfers for its web files.
    static QString specialServer();
    // The program that is started; "ftp" unless a test names another.
    QString PProgramme = QStringLiteral("ftp");

    QString PAdresseFTP;
    QString PUserFTP;
    QString PPasswordFTP;
    // Port given to "open"; 0 leaves the client's default.
    int PPortFTP = 0;
    QString PDossierActuelFTP;
    // A client silent for this long is ended (a server that stopped
    // answering), so that the next sessions can run.
    int PDelaiSilenceMs = 120000;
    bool PBlocage = false;
    QList<CommandeFTPClasse> PCommandeAPasser;
    bool PTransfertStart = false;

    // One session with the whole queue; returns once the script is written
    // (or kept until the running client has ended). The queue is empty
    // afterwards in every case.
    void mTraiterCommandesFTP();
    // The folder less one leading and one trailing "/".
    static QString MTraitRepertoire(const QString &folder);
    // Appends the client lines of one record (false when the record is
    // refused because a field cannot be written safely).
    bool mTraduitCommande(QStringList &script, const CommandeFTPClasse &record);
    // Builds the script of one session from the queue and empties the queue.
    // Empty when no session can run (no host, or unsafe connection values).
    QStringList mConstruireScript();

    // The popup's rows were chosen: row `selected` of the rows last given
    // through pathRowsReady. Does nothing while PBlocage is set.
    void mNavigDansChemin(int selected);

    // The folder one level up ("a/b/c" gives "a/b", "/c" and "c" the root).
    static QString parentFolder(const QString &folder);
    // The folder `name` inside `folder`.
    static QString childFolder(const QString &folder, const QString &name);

    QString trace() const { return m_trace; }
    QStringList pathRows() const { return m_pathRows; }
    bool isRunning() const;
    // Texts refused by the last mConstruireScript (printable form).
    QStringList refusedTexts() const { return m_refused; }
    // Ends a running client and drops the sessions waiting behind it.
    void stop();

signals:
    void traceChanged(const QString &trace);
    void listCleared();
    void listingReady(const QList<FtpListEntry> &rows);
    void pathRowsReady(const QStringList &rows);
    void parserError(const QString &error);
    void mAccesEffectue();
    void recordsRefused(const QStringList &texts);
    void sessionProblem(ShellFTPClasse::Problem problem, const QString &detail);
    // The end of a batch session; `sent` is false when the session had a
    // problem (or none could run), so that no success is reported.
    void batchFinished(bool sent);
    void Completed();

private:
    bool mTraiterCommandesFTPLancer(const QStringList &script);
    void MReceptionResult();
    void onFinished();
    void appendOutput(const QString &text);
    void maskPassword();
    void startNext();
    bool refuse(const QString &text);

    PtyProcess *m_process = nullptr;
    QList<QStringList> m_waiting;
    QString m_trace;
    QStringList m_pathRows;
    QStringList m_refused;
    QString m_passwordMask; // the password as the login line wrote it
    QString m_sessionPassword;
    QStringDecoder m_decoder{QStringDecoder::Utf8};
    bool m_pendingCR = false;
    bool m_running = false;
    bool m_startFailed = false;
    bool m_silent = false;
    QTimer *m_silence = nullptr;
    QString PDernierLCD;
    bool PTopTranslate = false;
};
