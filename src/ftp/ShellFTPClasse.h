#pragma once
// Drives the system's command-line ftp client: one session per request, with
// the queued commands between the login and a closing listing. The client
// runs on a pseudo-terminal; its output becomes the trace (line ends made
// uniform, the password masked), from which the remote list and the path
// menu rows are read when the client has ended.
//
// A session's end is worked out whole before anything is said about it: a
// slot may open a box (and so run an event loop) or ask for the next
// session, and neither can change what the ended session reports.

#include "ftp/CommandeFTPClasse.h"
#include "ftp/FtpListing.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

class PtyProcess;
class QTimer;

// A client line that the server (or the client) did not carry out.
struct FtpRefusal {
    // The queued record the line came from; -1 for the connection and the login.
    int record = -1;
    // The line as written to the client (the login line without its password).
    QString command;
    // The answer that says why: the server's reply line, the client's own
    // message, or a note that no answer came.
    QString reply;
};

// What the client answered to each line of one session.
struct FtpSessionReport {
    // The session's records, in queue order, and whether each was carried out.
    QList<CommandeFTPClasse> records;
    QList<bool> recordOk;
    // In the order of the script; empty when every checked line succeeded.
    QList<FtpRefusal> refusals;
    // Records that the program left out of the script (a name the client
    // line cannot carry), in queue order; each is also marked not done in
    // recordOk. refusedTexts says what was refused, in printable form.
    QList<int> refusedRecords;
    QStringList refusedTexts;
    bool connected = false; // the server greeted the client
    bool loggedIn = false;  // the server accepted the login
    bool batch = false;     // the session that sends a batch upload
};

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
    // After this long without output the trace says that the program waits.
    int PDelaiAttenteMs = 10000;
    bool PBlocage = false;
    QList<CommandeFTPClasse> PCommandeAPasser;
    // Set by the batch upload just before it asks for its session: the next
    // session asked for is the batch's, and its end is reported through
    // batchFinished. Taken (cleared) by that one request, so a session asked
    // for later, while the batch's still waits or runs, is no batch.
    bool PTransfertStart = false;

    // One session with the whole queue; returns once the script is written
    // (or kept until the running client has ended). The queue is empty
    // afterwards in every case.
    void mTraiterCommandesFTP();
    // The folder less one leading and one trailing "/".
    static QString MTraitRepertoire(const QString &folder);
    // Appends the client lines of one record (false when the record is
    // refused because a field cannot be written safely). An upload is sent
    // under ftpargs::partialName and renamed to its name once complete, so
    // that an interrupted upload never leaves a short file under that name.
    bool mTraduitCommande(QStringList &script, const CommandeFTPClasse &record);
    // Builds the script of one session from the queue and empties the queue.
    // Empty when no session can run (no host, or unsafe connection values).
    QStringList mConstruireScript();
    // For each line of the last script built, the owner checkReplies takes.
    QList<int> lastOwners() const { return m_lastOwners; }

    // The popup's rows were chosen: row `selected` of the rows last given
    // through pathRowsReady. Does nothing while PBlocage is set.
    void mNavigDansChemin(int selected);

    // The folder one level up ("a/b/c" gives "a/b", "/c" and "c" the root).
    static QString parentFolder(const QString &folder);
    // The folder `name` inside `folder`.
    static QString childFolder(const QString &folder, const QString &name);

    // The trace as shown: what traceChanged set and traceAppended added.
    QString trace() const { return m_trace; }
    QStringList pathRows() const { return m_pathRows; }
    bool isRunning() const;
    // Texts refused by the last mConstruireScript (printable form).
    QStringList refusedTexts() const { return m_refused; }

    // Where a script line's answer is to be checked: a queued record's
    // index, or one of these.
    enum LineOwner { NotChecked = -1, OpenLine = -2, LoginLine = -3 };
    // Reads, from the client's output (each answer after the client's
    // prompt), how each checked line of the script was answered.
    static FtpSessionReport checkReplies(const QString &output, const QStringList &script,
                                         const QList<int> &owners,
                                         const QList<CommandeFTPClasse> &records);
    // Ends a running client and drops the sessions waiting behind it.
    void stop();

signals:
    // The whole trace was replaced: emptied when a client starts, framed
    // when it has ended.
    void traceChanged(const QString &trace);
    // Text added at the end of the trace while the client runs.
    void traceAppended(const QString &text);
    void listCleared();
    void listingReady(const QList<FtpListEntry> &rows);
    void pathRowsReady(const QStringList &rows);
    void parserError(const QString &error);
    void mAccesEffectue();
    // Texts refused while a session that is no batch was built; a batch
    // session's refusals come in its report (refusedTexts).
    void recordsRefused(const QStringList &texts);
    // `batch`: the session is the batch's (its end reports the problem).
    void sessionProblem(ShellFTPClasse::Problem problem, const QString &detail, bool batch);
    // The end of a batch session; `sent` is false when the session had a
    // problem, a refused line or a record left out (or none could run), so
    // that no success is reported.
    void batchFinished(bool sent);
    // Every session's answers, line by line; raised before batchFinished.
    void sessionChecked(const FtpSessionReport &report);
    void Completed();

private:
    // One session as written: its script, whose record each line came from,
    // the records, the notes shown in its trace, whether it ends a batch.
    struct Session {
        QStringList script;
        QList<int> owners;
        QList<CommandeFTPClasse> records;
        QStringList notes;
        QList<int> refusedRecords;
        QStringList refusedTexts;
        bool batch = false;
    };
    Session buildSession();
    bool launch(const Session &session);
    void note(const QString &text);
    void MReceptionResult();
    void onFinished();
    void appendOutput(const QString &text);
    // Masks and shows what came since the last call; a tail that may be the
    // start of the password waits for the next output unless `all`.
    void publish(bool all);
    QString masked(const QString &text) const;
    void startNext();
    bool refuse(const QString &text);

    PtyProcess *m_process = nullptr;
    QList<Session> m_waiting;
    Session m_current;
    QString m_output; // the client's output as it came, for the parsers
    QString m_shown;  // the output with the program's notes not yet in m_trace
    QString m_trace;  // what the trace shows: m_shown with the password masked
    QStringList m_pathRows;
    QStringList m_refused;
    QString m_passwordMask; // the password as the login line wrote it
    QString m_sessionPassword;
    QStringDecoder m_decoder{QStringDecoder::Utf8};
    bool m_pendingCR = false;
    bool m_running = false;
    bool m_startFailed = false;
    QString m_startError;
    bool m_silent = false;
    QTimer *m_silence = nullptr;
    QTimer *m_waitNote = nullptr;
    QList<int> m_lastOwners;
    QStringList m_buildNotes;
    QString PDernierLCD;
    bool PTopTranslate = false;
};
