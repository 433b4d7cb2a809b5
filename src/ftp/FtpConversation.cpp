/*
 * Decides what a session says to the command-line client and what the answers mean. next() hands
 * out a line, answer() judges the client's text for it and acts on the verdict, and end() or
 * abandon() closes the dialogue. The queue m_pending, read at m_at, changes on the way: follow-up
 * lines are inserted at m_at, and lines that depend on a refused folder are taken out. Only one
 * line is outstanding at a time, so each next() needs its answer() before another. report()
 * finally folds results and skipped records into one verdict per record.
 */
#include "ftp/FtpConversation.h"

#include "ftp/FtpArguments.h"
#include "platform/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

using Role = FtpLine::Role;

// The first three characters of a line that starts as a server's reply does
// ("226 Transfer complete.", "550-...", a bare "221"): two digits after the
// first character, then a blank, a dash or the line's end; empty otherwise.
QStringView replyCode(QStringView line)
{
    // "226 Transfer complete." gives "226", but "2260 files" gives nothing, as no separator
    // follows the third character. The first character is left to the callers, who compare it
    // themselves.
    if (line.size() < 3 || !line.at(1).isDigit() || !line.at(2).isDigit()
        || (line.size() > 3 && line.at(3) != QLatin1Char(' ') && line.at(3) != QLatin1Char('-')))
        return {};
    return line.left(3);
}

bool isPositiveLine(QStringView line)
{
    return replyCode(line).startsWith(QLatin1Char('2'));
}

bool startsWithCode(QStringView line, const char *code)
{
    return replyCode(line) == QLatin1String(code);
}

// Lines whose failure counts against their record (or the session).
bool isChecked(Role role)
{
    // Lines of these roles are judged too, but judge() forces their result to ok and end() does
    // not report them as unanswered. A role not listed here, such as Local or Rename, is checked.
    switch (role) {
    case Role::Plain:
    case Role::Clean:
    case Role::CleanDelete:
    case Role::Listing:
    case Role::Pwd:
    case Role::Bye:
        return false;
    default:
        return true;
    }
}

// The login line as it may be shown: the user, never the password.
QString shownCommand(const FtpLine &line)
{
    if (line.role == Role::Login && line.text.startsWith(QLatin1String("user ")))
        return line.text.section(QLatin1Char(' '), 0, 1);
    return line.text;
}

FtpLine cleanDelete(const QString &name, int record)
{
    FtpLine line;
    line.text = QStringLiteral("delete ") + ftpargs::quoted(name);
    line.role = Role::CleanDelete;
    line.record = record;
    line.name = name;
    return line;
}

// The number of bytes the client says it received; -1 when it does not say.
qint64 bytesReceived(const QString &answer)
{
    // The multiline option lets ^ match at each line start, since the count may stand below the
    // server's replies.
    static const QRegularExpression re(QStringLiteral("^([0-9]+) bytes? received"),
                                       QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = re.match(answer);
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

} // namespace

// m_cdOk has one flag per record, false until the cd of that record has been accepted.
FtpConversation::FtpConversation(QList<FtpLine> lines, QList<CommandeFTPClasse> records,
                                 platform::Dico dico)
    : m_dico(std::move(dico)), m_pending(std::move(lines)), m_records(std::move(records)),
      m_cdOk(m_records.size(), false)
{
}

QString FtpConversation::say(const char *key, const QString &frenchDefault) const
{
    return platform::translate(m_dico, QLatin1String(key), frenchDefault);
}

bool FtpConversation::isFailureLine(QStringView line)
{
    // Codes starting with 4 or 5 are the server's refusals; the texts below are the client's own
    // errors, which carry no code.
    const QStringView code = replyCode(line);
    if (code.startsWith(QLatin1Char('4')) || code.startsWith(QLatin1Char('5')))
        return true;
    return line.startsWith(QLatin1String("ftp: ")) || line.startsWith(QLatin1String("Not connected."))
           || line.startsWith(QLatin1String("Login failed.")) || line.startsWith(QLatin1Char('?'));
}

QString FtpConversation::freeLocalName(const QString &folder, const QString &name,
                                       const QStringList &taken)
{
    const QDir dir(folder);
    auto isFree = [&](const QString &n) {
        const QFileInfo info(dir.filePath(n));
        // exists() follows links and is false for a dangling one, so the link itself is asked
        // about as well.
        return !info.exists() && !info.isSymLink() && !taken.contains(n);
    };
    if (isFree(name))
        return name;
    // A dot in first place starts no suffix: "photo.jpg" goes on to "photo (2).jpg", but
    // ".profile" to ".profile (2)".
    const int dot = int(name.lastIndexOf(QLatin1Char('.')));
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString suffix = dot > 0 ? name.mid(dot) : QString();
    for (int i = 2;; ++i) {
        const QString candidate = base + QStringLiteral(" (%1)").arg(i) + suffix;
        if (isFree(candidate))
            return candidate;
    }
}

bool FtpConversation::next(FtpLine &line)
{
    // Transfers for a local folder that could not be entered are passed over unwritten and their
    // records marked skipped; the first line of another role or folder ends the loop. The
    // comparison is textual, so the lcd line's target must be spelled as absolutePath() spells it.
    while (m_at < m_pending.size() && !m_badLocal.isEmpty()) {
        const FtpLine &l = m_pending.at(m_at);
        if ((l.role != Role::Put && l.role != Role::Get)
            || QFileInfo(l.target).absolutePath() != m_badLocal)
            break;
        if (!m_skipped.contains(l.record))
            m_skipped << l.record;
        ++m_at;
    }
    if (m_at >= m_pending.size())
        return false;
    // m_at moves past the line before its answer arrives, so whatever followUp() inserts at m_at
    // comes directly after it.
    m_current = m_pending.at(m_at++);
    m_hasCurrent = true;
    m_written << m_current.text;
    line = m_current;
    return true;
}

FtpConversation::Result FtpConversation::judge(const FtpLine &line, const QString &answer) const
{
    Result r;
    r.line = line;
    QString failure;
    bool positive = false, greeted = false, accepted = false, complete = false;
    for (QStringView l : QStringView(answer).split(QLatin1Char('\n'))) {
        // The first failure line becomes the reason shown, and one is enough to fail the line even
        // if a positive reply follows.
        if (failure.isEmpty() && isFailureLine(l))
            failure = l.trimmed().toString();
        positive = positive || isPositiveLine(l);
        greeted = greeted || startsWithCode(l, "220");
        accepted = accepted || startsWithCode(l, "230");
        complete = complete || startsWithCode(l, "226") || startsWithCode(l, "250");
    }
    bool ok = failure.isEmpty();
    // For these roles silence is no success: the expected reply must have been seen. An upload
    // answered only by "150 Opening data connection" fails; with "226 Transfer complete" after it,
    // it passes.
    switch (line.role) {
    case Role::Open:
        ok = ok && greeted;
        break;
    case Role::Login:
        ok = ok && accepted;
        break;
    case Role::Put:
    case Role::Get:
        ok = ok && complete;
        break;
    case Role::Folder:
    case Role::Command:
    case Role::Cd:
    case Role::Rename:
        ok = ok && positive;
        break;
    default:
        break;
    }
    r.ok = ok || !isChecked(line.role);
    if (!r.ok)
        r.why = failure.isEmpty() ? say("KFTPPasDeReponseServeur", QStringLiteral("pas de réponse du serveur"))
                                  : failure;
    if (line.role == Role::Folder || line.role == Role::Cd)
        r.kind = FtpRefusal::Kind::FolderRefused;
    else if (line.role == Role::Rename)
        r.kind = FtpRefusal::Kind::RenameRefused;
    else if (line.role == Role::Get)
        r.kind = FtpRefusal::Kind::Incomplete;
    return r;
}

void FtpConversation::removeLocal(const QString &path)
{
    // A folder at this path is left alone. For a link, the link goes and its target stays.
    const QFileInfo info(path);
    if (info.isFile() || info.isSymLink())
        QFile::remove(path);
}

// Acts on the verdict and may still change it: a download that passed judge() can fail here on its
// size or its final name. That is why answer() records the result only afterwards.
void FtpConversation::followUp(Result &r, const QString &answer)
{
    const FtpLine &line = r.line;
    switch (line.role) {
    case Role::Open:
        m_connected = r.ok;
        break;
    case Role::Login:
        m_loggedIn = r.ok;
        break;
    case Role::Local:
        // A local folder that could not be entered: the transfers from or
        // into it would take another folder's files.
        if (line.text.startsWith(QLatin1String("lcd ")))
            m_badLocal = r.ok ? QString() : line.target;
        break;
    case Role::Folder:
        // Nothing queued may act on the folder the server left the client in.
        if (!r.ok)
            skipAll();
        break;
    case Role::Cd:
        if (line.record >= 0 && line.record < m_cdOk.size())
            m_cdOk[line.record] = r.ok;
        // Starts at the following record, because the cd's own record already fails through its
        // result.
        if (!r.ok)
            skipFrom(line.record + 1);
        break;
    case Role::Put: {
        // Only a file the server took whole gets the photo's name; what it
        // kept of any other is deleted.
        FtpLine after;
        after.record = line.record;
        after.name = line.name;
        after.partial = line.partial;
        if (r.ok) {
            after.role = Role::Rename;
            after.text = QStringLiteral("rename ") + ftpargs::quoted(line.partial) + QLatin1Char(' ')
                         + ftpargs::quoted(line.name);
        } else {
            after = cleanDelete(line.partial, line.record);
        }
        // It has to go out before any later cd: both names are relative to the remote folder the
        // client is in now.
        m_pending.insert(m_at, after);
        break;
    }
    case Role::Rename:
        if (!r.ok)
            m_pending.insert(m_at, cleanDelete(line.partial, line.record));
        break;
    case Role::Get: {
        if (r.ok) {
            // The client's count is compared with the partial file on disk: 2048 announced and
            // 2000 present fails, and so does an answer without a count.
            const qint64 said = bytesReceived(answer);
            const qint64 has = QFileInfo(line.partial).size();
            if (said < 0 || said != has || !QFileInfo(line.partial).isFile()) {
                r.ok = false;
                r.why = said < 0 ? say("KFTPOctetsInconnus",
                                       QStringLiteral("le client n'a pas dit combien d'octets sont arrivés"))
                                 : say("KFTPOctetsRecus", QStringLiteral("%1 octets reçus sur %2 annoncés"))
                                       .arg(has)
                                       .arg(said);
            }
        }
        if (r.ok) {
            // The target's name is taken only now, and never from a file
            // that is there: a file that took it meanwhile stays.
            const QFileInfo target(line.target);
            QString name = target.fileName();
            bool renamed = QFile::rename(line.partial, target.absoluteFilePath());
            // QFile::rename refuses a target that exists, and another file may take the name
            // between the search and the rename, so each attempt searches afresh. The limit ends
            // the loop when the rename fails for another reason, such as a folder that cannot be
            // written.
            for (int attempt = 0; !renamed && attempt < 5; ++attempt) {
                name = freeLocalName(target.absolutePath(), target.fileName());
                renamed = QFile::rename(line.partial, QDir(target.absolutePath()).filePath(name));
            }
            if (!renamed) {
                r.ok = false;
                r.why = say("KFTPNomImpossible", QStringLiteral("le fichier reçu n'a pas pu prendre son nom"));
            }
        }
        if (!r.ok)
            removeLocal(line.partial);
        break;
    }
    case Role::Clean: {
        // Partial files of interrupted uploads: exactly the names listed.
        const QList<FtpListEntry> rows = FtpListing::parseLines(answer);
        QList<FtpLine> deletes;
        // partialName() of an empty name is the bare suffix, so this matches by ending. A name
        // with control characters is passed over, as it could break the delete line.
        for (const FtpListEntry &e : rows) {
            if (!e.isFolder() && e.name.endsWith(ftpargs::partialName(QString()))
                && !platform::hasControlCharacter(e.name))
                deletes << cleanDelete(e.name, line.record);
        }
        // The offset k keeps the listing's order and puts the deletes ahead of the lines still
        // waiting.
        for (qsizetype k = 0; k < deletes.size(); ++k)
            m_pending.insert(m_at + k, deletes.at(k));
        break;
    }
    case Role::Listing:
        m_rows = FtpListing::MAfficheListe(answer);
        break;
    case Role::Pwd:
        m_pathKnown = FtpListing::currentPath(answer, m_path);
        break;
    default:
        break;
    }
}

void FtpConversation::answer(const QString &text)
{
    // Text that arrives with no line outstanding, such as a second answer to the same one, is
    // ignored.
    if (!m_hasCurrent)
        return;
    m_hasCurrent = false;
    Result r = judge(m_current, text);
    followUp(r, text);
    m_results << r;
}

void FtpConversation::end(const QString &rest)
{
    // Judging the last line can queue more: an upload that completed in this text adds its rename,
    // which the loop below then reports as unanswered.
    if (m_hasCurrent)
        answer(rest);
    for (; m_at < m_pending.size(); ++m_at) {
        const FtpLine &line = m_pending.at(m_at);
        if (!isChecked(line.role))
            continue;
        Result r;
        r.line = line;
        r.ok = false;
        r.why = say("KFTPPasDeReponse",
                    QStringLiteral("pas de réponse (la session s'est terminée avant)"));
        m_results << r;
    }
}

QStringList FtpConversation::abandon()
{
    QStringList lost;
    // An interrupted download leaves a partial local file, which is removed and its name returned.
    if (m_hasCurrent && m_current.role == Role::Get) {
        removeLocal(m_current.partial);
        lost << m_current.name;
    }
    m_hasCurrent = false;
    // With the position at the end, next() returns false and a later end() finds nothing to
    // report.
    m_at = m_pending.size();
    return lost;
}

void FtpConversation::skipFrom(int record)
{
    // Up to the next move, which names its folder from the root.
    while (m_at < m_pending.size()) {
        const FtpLine &line = m_pending.at(m_at);
        if (line.record < 0 || line.role == Role::Cd)
            break;
        // Lines of a record below the given one are removed as well, but that record is not listed
        // as skipped.
        if (!m_skipped.contains(line.record) && line.record >= record)
            m_skipped << line.record;
        m_pending.removeAt(m_at);
    }
}

void FtpConversation::skipAll()
{
    // Unlike skipFrom(), this runs past every cd. Lines with a negative record belong to no queued
    // operation and are kept; k advances only over those, since a removal brings the next line to
    // k.
    for (qsizetype k = m_at; k < m_pending.size();) {
        const FtpLine &line = m_pending.at(k);
        if (line.record < 0) {
            ++k;
            continue;
        }
        if (!m_skipped.contains(line.record))
            m_skipped << line.record;
        m_pending.removeAt(k);
    }
}

FtpSessionReport FtpConversation::report() const
{
    FtpSessionReport report;
    report.records = m_records;
    report.recordOk = QList<bool>(m_records.size(), true);
    for (const Result &r : m_results) {
        if (r.ok)
            continue;
        // If record 3 is a mkdir refused with "550 File exists" and the cd of record 4 worked,
        // nothing is reported; if that cd failed too, both refusals are.
        const int record = r.line.record;
        // A folder that cannot be made because it is there already is no
        // failure: the next record enters it.
        if (r.line.role == Role::Command && r.line.text.startsWith(QLatin1String("mkdir "))
            && record >= 0 && record + 1 < m_cdOk.size() && m_cdOk.at(record + 1))
            continue;
        // A failed line with a negative record marks no record but still adds its refusal.
        if (record >= 0 && record < report.recordOk.size())
            report.recordOk[record] = false;
        report.refusals << FtpRefusal{record, shownCommand(r.line), r.why, r.kind, r.line.name};
    }
    // Skipped records fail without a refusal of their own, as their lines were never sent.
    for (int s : m_skipped) {
        if (s >= 0 && s < report.recordOk.size())
            report.recordOk[s] = false;
    }
    report.skippedRecords = m_skipped;
    report.connected = m_connected;
    report.loggedIn = m_loggedIn;
    report.rows = m_rows;
    report.path = m_path;
    report.pathKnown = m_pathKnown;
    return report;
}
