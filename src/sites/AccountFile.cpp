/*
 * Converts the account file between its text form and lists of folders and sites. Reading goes
 * from read to parse, which splits lines and fields and attaches each site to the folder line
 * before it. Writing goes the other way: records flattens the tree, format turns it into text, and
 * write stores that text. Both directions depend on the same field order, and passwords pass
 * through PassCodage on the way in and out.
 */
#include "sites/AccountFile.h"

#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Text.h"

#include <QFile>
#include <QRegularExpression>

namespace FichierCompte {

namespace {

const QString kSemicolonTag = QStringLiteral("<PointVirgule />");
const QString kLineBreakTag = QStringLiteral("<SautDeLigne />");
const QString kTrue = QStringLiteral("True");
const QString kFalse = QStringLiteral("False");

// The lines of a text, whatever its line ends (LF, CR LF or CR).
QStringList splitLines(const QString &text)
{
    // CR LF stands first in the alternation so that it counts as one break, not two.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    return text.split(lineEnd);
}

SiteAccount accountFromFields(const QStringList &fields)
{
    // A short line is accepted: with three fields, field(4) fails the size test and gives an empty
    // text.
    auto field = [&](int n) { // fields counted from 1
        return n <= fields.size() ? unescapeField(fields.at(n - 1)) : QString();
    };
    SiteAccount a;
    a.name = field(2);
    a.baseUrl = field(3);
    a.Identifiant = field(4);
    a.Mdp = PassCodage::MDecodePassword(field(5));
    a.Directory = field(6);
    a.Commentaire = field(7);
    a.TypeSite = platform::numberInText(field(8));
    return a;
}

} // namespace

QString path()
{
    return platform::dataFolder() + QLatin1Char('/') + QLatin1String(kFileName);
}

// All three kinds of line end become the same tag, so a comment holding "a\r\nb" comes back as
// "a\nb".
QString escapeField(const QString &value)
{
    QString out = value;
    out.replace(QLatin1Char(';'), kSemicolonTag);
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    out.replace(lineEnd, kLineBreakTag);
    return out;
}

QString unescapeField(const QString &stored)
{
    QString out = stored;
    out.replace(kSemicolonTag, QStringLiteral(";"));
    out.replace(kLineBreakTag, QStringLiteral("\n"));
    return out;
}

QList<AccountFolder> parse(const QByteArray &content)
{
    QList<AccountFolder> folders;
    for (const QString &line : splitLines(QString::fromUtf8(content))) {
        // The "\n" that ends the last record leaves an empty last line, which is dropped here.
        if (line.isEmpty())
            continue;
        const QStringList fields = line.split(QLatin1Char(';'));
        const SiteAccount account = accountFromFields(fields);
        // The first field alone decides the kind of line: any text other than "True", in whatever
        // letter case, makes it a site.
        if (platform::textEquals(fields.at(0), kTrue)) {
            folders.append({account, {}});
        } else {
            if (folders.isEmpty()) {
                AccountFolder orphans;
                orphans.folder.name = QLatin1String(kDefaultFolder);
                folders.append(orphans);
            }
            // A site belongs to the latest folder seen, so the order of lines carries the tree.
            folders.last().sites.append(account);
        }
    }
    return folders;
}

ReadStatus read(const QString &filePath, QList<AccountFolder> &folders)
{
    // Cleared before any test, so a failed read never leaves earlier folders in the caller's list.
    folders.clear();
    if (!QFile::exists(filePath))
        return ReadStatus::NoFile;
    QByteArray content;
    if (!platform::readWholeFile(filePath, content))
        return ReadStatus::Unreadable;
    folders = parse(content);
    return ReadStatus::Read;
}

QList<AccountRecord> records(const QList<AccountFolder> &folders)
{
    QList<AccountRecord> out;
    for (const AccountFolder &f : folders) {
        // The folder must come before its sites, because parse attaches each site to the last
        // folder line.
        out.append({true, f.folder});
        for (const SiteAccount &s : f.sites)
            out.append({false, s});
    }
    return out;
}

bool format(const QList<AccountRecord> &records, QByteArray &content, Refused *refused)
{
    QString text;
    for (const AccountRecord &r : records) {
        const SiteAccount &a = r.account;
        // Checked before encoding, since MEncodePassword gives a null text for a refused password.
        const PassCodage::Refusal why = PassCodage::checkStorable(a.Mdp);
        if (why != PassCodage::Refusal::None) {
            if (refused)
                *refused = {a.name, why};
            return false;
        }
        // The order must match the field numbers in accountFromFields. The password needs no
        // escaping: its encoded form holds only the marker and hexadecimal digits.
        const QStringList fields = {
            r.container ? kTrue : kFalse,
            escapeField(a.name.trimmed()),
            escapeField(a.baseUrl.trimmed()),
            escapeField(a.Identifiant.trimmed()),
            PassCodage::MEncodePassword(a.Mdp),
            escapeField(a.Directory.trimmed()),
            escapeField(a.Commentaire.trimmed()),
            QString::number(a.TypeSite),
        };
        text += fields.join(QLatin1Char(';'));
        text += QLatin1Char('\n');
    }
    // Assigned only once all records have passed, so a refusal leaves the caller's content
    // untouched.
    content = text.toUtf8();
    return true;
}

WriteResult write(const QString &filePath, const QList<AccountRecord> &records, Refused *refused)
{
    // An empty list must not replace an existing file with an empty one.
    if (records.isEmpty())
        return WriteResult::NothingToWrite;
    QByteArray content;
    if (!format(records, content, refused))
        return WriteResult::PasswordRefused;
    if (!platform::writeFileAtomically(filePath, content, platform::FileAccess::OwnerOnly))
        return WriteResult::WriteFailed;
    return WriteResult::Written;
}

} // namespace FichierCompte
