#pragma once
// Drives the system's command-line ftp client: one session per request, with
// the queued commands between the login and a closing listing. The client
// runs on a pseudo-terminal; its output becomes the trace (line ends made
// uniform, the password masked). Each line is written once the client has
// answered the one before (its prompt shows again), so that what follows
// can depend on that answer (FtpConversation); each answer is read as it
// ends, the closing listing and the path included. The client is given a
// prompt of the session's own (FTPPROMPT), which no name or reply can
// hold, so that an answer ends exactly where that prompt shows; the trace
// shows the usual "ftp> " in its place. A client that keeps "ftp> " is
// read as before: that prompt ends an answer when it starts its line, or
// when no more output follows it for a moment.
//
// A session's end is worked out whole before anything is said about it: a
// slot may open a box (and so run an event loop) or ask for the next
// session, and neither can change what the ended session reports.

#include "ftp/CommandeFTPClasse.h"
#include "ftp/FtpConversation.h"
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
    // After this long without output the trace says that the program waits.
    int PDelaiAttenteMs = 10000;
    bool PBlocage = false;
    QList<CommandeFTPClasse> PCommandeAPasser;
    // Set by the batch upload just before it asks for its session: the next
    // session asked for is the batch's, and its end is reported through
    // batchFinished. Taken (cleared) by that one request, so a session asked
    // for later, while the batch's still waits or runs, is no batch.
    bool PTransfertStart = false;
    // Translates what a session says of a line the server did not carry out.
    platform::Dico dico;

    // One session with the whole queue; returns once the script is written
    // (or kept until the running client has ended). The queue is empty
    // afterwards in every case.
    void mTraiterCommandesFTP();
    // The folder less one leading and one trailing "/".
    static QString MTraitRepertoire(const QString &folder);
    // Appends the client lines of record `index` (false when the record is
    // refused because a field cannot be written safely). An upload is sent
    // under ftpargs::partialName, and renamed to its name only once the
    // server says it is complete; a download is written to a partial file
    // beside its target. The first upload into each folder of a session is
    // preceded by a listing that finds the partial files left there.
    bool mTraduitCommande(QList<FtpLine> &script, const CommandeFTPClasse &record, int index);
    // Builds the script of one session from the queue and empties the queue:
    // its lines as written when every answer is the expected one (an
    // upload's rename is written only after its upload's answer). Empty
    // when no session can run (no host, or unsafe connection values).
    QStringList mConstruireScript();
    // The lines of the last script built, with their roles; the first is
    // the client's command line.
    QList<FtpLine> lastLines() const { return m_lastLines; }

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

    // Ends a running client and drops the sessions waiting behind it. A
    // download under way loses its partial file; its remote name is
    // returned (none when no download was under way).
    QStringList stop();

signals:
    // The whole trace was replaced: when a client starts, by the trace's
    // heading (and the session's notes).
    void traceChanged(const QString &trace);
    // Text added at the end of the trace: the client's output as it comes,
    // then the end line once the client has ended.
    void traceAppended(const QString &text);
    void listCleared();
    void listingReady(const QList<FtpListEntry> &rows);
    void pathRowsReady(const QStringList &rows);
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
    // One session as written: its lines, the records, the notes shown in its
    // trace, whether it ends a batch.
    struct Session {
        QList<FtpLine> lines;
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
    // Hands each answer that has ended (the client's prompt shows) to the
    // conversation and writes the next line. `promptAnywhere`: the usual
    // prompt ends the answer even where it does not start its line.
    void answerIfPrompted(bool promptAnywhere);
    void writeNext();
    // Masks and shows what came since the last call; a tail that may be the
    // start of the password waits for the next output unless `all`.
    void publish(bool all);
    QString masked(const QString &text) const;
    void startNext();
    bool refuse(const QString &text);

    PtyProcess *m_process = nullptr;
    QList<Session> m_waiting;
    Session m_current;
    FtpConversation m_conversation;
    QString m_answer; // the client's output since the last line written
    bool m_anyOutput = false;
    bool m_lostSeen = false; // an answer said that the connection is gone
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
    // A prompt that does not start its line is taken as one when no more
    // output follows it for a moment (a client that keeps "ftp> ").
    QTimer *m_promptGuess = nullptr;
    // The prompt the session's client is given, and whether it has shown it.
    QString m_sessionPrompt;
    bool m_ownPrompt = false;
    QList<FtpLine> m_lastLines;
    QStringList m_buildNotes;
    QString PDernierLCD;
    bool PTopTranslate = false;
    // The remote folder the next line works in, as the script names it, and
    // the folders whose partial files the session has looked for.
    QString m_folderKey;
    QStringList m_cleaned;
};
