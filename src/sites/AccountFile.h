#pragma once
// The account file "FichierCompte": the site manager's folders and sites, one
// line per folder or site, eight fields separated by ";", passwords scrambled.
// This is the file format alone; the site manager moves it into and out of its
// tree list.

#include "sites/PassCodage.h"

#include <QByteArray>
#include <QList>
#include <QString>

// What a folder or a site carries. In memory every field is in clear.
struct SiteAccount {
    QString name;
    QString baseUrl;     // host
    QString Identifiant; // user
    QString Mdp;         // password
    QString Directory;   // remote folder
    QString Commentaire; // comment
    qint32 TypeSite = 0; // 0 gallery over HTTP, 1 FTP server

    bool operator==(const SiteAccount &) const = default;
};

// One line of the file: a folder (container) or a site.
struct AccountRecord {
    bool container = false;
    SiteAccount account;

    bool operator==(const AccountRecord &) const = default;
};

// A top-level folder with its sites, as the reader builds the tree.
struct AccountFolder {
    SiteAccount folder;
    QList<SiteAccount> sites;

    bool operator==(const AccountFolder &) const = default;
};

namespace FichierCompte {

inline constexpr char kFileName[] = "FichierCompte";
// The folder that receives the sites found before any folder line, and the
// single folder of a new user.
inline constexpr char kDefaultFolder[] = "Mes Sites";

// The account file in the data folder.
QString path();

// A field as stored: ";" and line breaks written as tags so that they can
// never split or shift a record. A field without them is left as it is.
QString escapeField(const QString &value);
QString unescapeField(const QString &stored);

// The folders and sites of a file's text, in file order. Empty lines are
// skipped; a site line before any folder line goes into a new folder
// "Mes Sites"; missing fields are empty, a missing or non-numeric type is 0.
QList<AccountFolder> parse(const QByteArray &content);

enum class ReadStatus { Read, NoFile, Unreadable };
ReadStatus read(const QString &filePath, QList<AccountFolder> &folders);

// The records of a tree of folders, depth first.
QList<AccountRecord> records(const QList<AccountFolder> &folders);

struct Refused {
    QString siteName; // the folder or site whose password cannot be stored
    PassCodage::Refusal why = PassCodage::Refusal::None;
};

// The file's text for the records: names, hosts, users, folders and comments
// trimmed, passwords scrambled untrimmed. False (and *refused set) when a
// password cannot be stored unchanged; nothing is produced then.
bool format(const QList<AccountRecord> &records, QByteArray &content, Refused *refused = nullptr);

enum class WriteResult {
    Written,
    NothingToWrite,  // no record: the file is left as it was
    PasswordRefused, // see Refused; the file is left as it was
    WriteFailed,     // the file is left as it was
};

// Writes the whole file atomically, readable by its owner only. Creates no folder.
WriteResult write(const QString &filePath, const QList<AccountRecord> &records,
                  Refused *refused = nullptr);

} // namespace FichierCompte
