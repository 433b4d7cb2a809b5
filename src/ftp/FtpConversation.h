#pragma once
// One session of the command-line ftp client as a conversation: the driver
// writes one line, reads the client's whole answer to it (all it prints up
// to its next prompt) and only then takes the next line. What comes next
// may depend on that answer:
// - an upload is sent under its partial name; only when the server says it
//   took the file whole (226 or 250) is it renamed to its name, otherwise
//   the partial file is deleted, and so it is when the rename is refused;
// - a download is written under a partial name beside its target and given
//   the target's name only once the client says it is complete and the
//   file has every byte the client received; otherwise it is removed;
// - a folder that cannot be entered stops the lines that would work in it
//   (the session's own folder: every queued line), so that nothing acts on
//   a file of the folder the server left the client in; a local folder that
//   cannot be entered stops the transfers from or into it;
// - before the first upload into a folder, the partial files left there by
//   an earlier interrupted upload are listed and deleted.
// It knows nothing of processes or of the event loop: the driver feeds it.

#include "ftp/CommandeFTPClasse.h"
#include "ftp/FtpListing.h"
#include "platform/Text.h"

#include <QList>
#include <QString>
#include <QStringList>

// One line written to the client.
struct FtpLine {
    enum class Role {
        Plain,      // a setting: its answer is not checked
        Local,      // carried out by the client itself (lcd, ascii, binary)
        Open,       // the connection
        Login,
        Folder,     // the session's folder
        Command,    // a record's line answered by the server
        Cd,         // a record's move to another folder
        Put,        // an upload under its partial name
        Rename,     // the partial name of a complete upload to its name
        Get,        // a download into its local partial file
        Clean,      // the listing of a folder before its first upload
        CleanDelete, // the deletion of a partial file
        Listing,    // the closing listing
        Pwd,
        Bye,
    };
    QString text;
    Role role = Role::Plain;
    // The queued record the line comes from; -1 for the session's own lines.
    int record = -1;
    // Put and rename: the remote name and the partial name, the local file
    // (put); get: the remote name, the local partial file and the local
    // target; lcd: the local folder.
    QString name;
    QString partial;
    QString target;
};

// A client line that the server (or the client) did not carry out.
struct FtpRefusal {
    enum class Kind {
        Refused,        // the server or the client said no (reply says why)
        RenameRefused,  // a complete upload could not take its name
        Incomplete,     // a download that did not arrive whole
        FolderRefused,  // a folder that cannot be entered
    };
    // The queued record the line came from; -1 for the connection, the
    // login and the session's folder.
    int record = -1;
    // The line as written to the client (the login line without its password).
    QString command;
    // The answer that says why: the server's reply line, the client's own
    // message, or a note that no answer came.
    QString reply;
    Kind kind = Kind::Refused;
    // The file or folder concerned (the remote name; a folder as written).
    QString subject;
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
    // Records not sent because the folder they work in could not be entered.
    QList<int> skippedRecords;
    bool connected = false; // the server greeted the client
    bool loggedIn = false;  // the server accepted the login
    bool batch = false;     // the session that sends a batch upload
    // The closing listing, sorted, and the server's folder (its "pwd"
    // answer, without the leading "/"); pathKnown is false without one.
    QList<FtpListEntry> rows;
    QString path;
    bool pathKnown = false;
};

class FtpConversation {
public:
    FtpConversation() = default;
    // `lines`: the script after its first line (the client's command line);
    // `dico` translates what the conversation says of a line not carried out.
    FtpConversation(QList<FtpLine> lines, QList<CommandeFTPClasse> records,
                    platform::Dico dico = {});

    // Takes the next line to write; false when none is left. The line stays
    // current until answer() or end().
    bool next(FtpLine &line);
    // The client's answer to the current line, its prompt left out.
    void answer(const QString &text);
    // The client has ended: `rest` is what it printed after the current
    // line (if one was written); the lines never written get no answer.
    void end(const QString &rest);
    // Ends a session that is stopped from outside: a download under way
    // loses its partial file. The names of such downloads.
    QStringList abandon();

    FtpSessionReport report() const;
    // The lines written so far, in order.
    const QStringList &written() const { return m_written; }

    // Whether a line of an answer says that the command was not carried out.
    static bool isFailureLine(QStringView line);
    // A free name for a local file in `folder`: the name itself, else
    // "a (2).txt", "a (3).txt"... skipping `taken`.
    static QString freeLocalName(const QString &folder, const QString &name,
                                 const QStringList &taken = {});

private:
    struct Result {
        FtpLine line;
        bool ok = true;
        QString why;
        FtpRefusal::Kind kind = FtpRefusal::Kind::Refused;
    };
    Result judge(const FtpLine &line, const QString &answer) const;
    void followUp(Result &result, const QString &answer);
    void skipFrom(int record);
    void skipAll();
    static void removeLocal(const QString &path);
    QString say(const char *key, const QString &frenchDefault) const;

    platform::Dico m_dico;

    QList<FtpLine> m_pending; // in order, the first one next
    qsizetype m_at = 0;       // the first of m_pending not taken
    QList<CommandeFTPClasse> m_records;
    FtpLine m_current;
    bool m_hasCurrent = false;
    QList<Result> m_results;
    QStringList m_written;
    QList<int> m_skipped;
    QList<bool> m_cdOk; // per record: its move was carried out
    QString m_badLocal; // the local folder the client could not enter
    QList<FtpListEntry> m_rows;
    QString m_path;
    bool m_pathKnown = false;
    bool m_connected = false;
    bool m_loggedIn = false;
};
