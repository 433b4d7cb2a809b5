/*
 * Turns the text printed by the FTP client into rows for the remote list and into the current
 * path. For the list, MRegExRecherche extracts the lines that match listingPattern,
 * MPositionColonne finds the columns of each, and MAfficheListe cuts out the fields, adds size
 * text, kind and sort key, and sorts. The path is read separately by MRegExRechChemin and split
 * for the menu by pathRows. The functions keep no state between calls.
 */
#include "ftp/FtpListing.h"

#include "platform/Text.h"

#include <QRegularExpression>

#include <algorithm>

namespace FtpListing {

namespace {

// One line end for the searches, whatever the text came with.
QString withLineFeeds(const QString &text)
{
    QString t = text;
    // Pairs go first: replacing the single "\r" first would turn each "\r\n" into two line ends.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

bool onlyDashes(const QString &text)
{
    const QString head = text.left(10);
    // all_of is true for an empty text, so empty captures are left out of the results as well.
    return std::all_of(head.begin(), head.end(), [](QChar c) { return c == QLatin1Char('-'); });
}

} // namespace

QString listingPattern()
{
    // The one group spans the whole line, and MAfficheListe asks for group 1 to get it.
    return QStringLiteral("(^[drwx-][drwx-][drwx-][drwx-][drwx-][drwx-][drwx-][drwx-][drwx-][drwx-]"
                          " .*[^-][^-][^-]$)");
}

bool MRegExRecherche(const QString &text, const QString &pattern, int group,
                     QStringList &results, QString *error)
{
    const QRegularExpression re(pattern, QRegularExpression::MultilineOption);
    if (!re.isValid()) {
        if (error)
            *error = re.errorString();
        return false;
    }
    const QString subject = withLineFeeds(text);
    QRegularExpressionMatchIterator it = re.globalMatch(subject);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString found = m.captured(group);
        if (!onlyDashes(found))
            results << found;
    }
    return true;
}

// A field ends at a blank that follows a non-blank, so a run of blanks counts once. "-rw-r--r-- 1
// bob web 1234 Jan 05 10:30 a.txt" gives starts 1, 21, 26, 39 and lengths 10, 5, 13, 9999. Blanks
// after the eighth field's end are ignored, so a name with blanks stays whole.
void MPositionColonne(const QString &line, QList<int> &starts, QList<int> &lengths)
{
    starts << 1;
    int count = 1;
    QList<int> ends; // end blanks of fields 4, 5 and 8
    for (int i = 1; i < line.size(); ++i) {
        if (line.at(i) == QLatin1Char(' ') && line.at(i - 1) != QLatin1Char(' ')) {
            ++count;
            if (count == 5 || count == 6 || count == 9)
                ends << i + 1; // positions count from 1
        }
    }
    starts << ends;
    lengths << 10;
    // Each length needs the end of its column, so a short line yields fewer than four values;
    // MAfficheListe relies on that to drop it.
    if (ends.size() >= 2)
        lengths << ends.at(1) - ends.at(0);
    if (ends.size() >= 3) {
        lengths << ends.at(2) - ends.at(1);
        lengths << 9999;
    }
}

QString formatSize(const QString &sizeText)
{
    QString digits;
    for (QChar c : sizeText) {
        // isDigit also accepts digits of other scripts; the second test keeps to ASCII.
        if (!c.isDigit() || c.unicode() > 127)
            break;
        digits += c;
    }
    while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    if (digits.isEmpty())
        return QStringLiteral("0");
    QString out;
    const int n = digits.size();
    for (int i = 0; i < n; ++i) {
        // A comma goes in where the digits left are a multiple of three: "0012345" is first
        // stripped to "12345", then becomes "12,345" with the comma at i = 2.
        if (i > 0 && (n - i) % 3 == 0)
            out += QLatin1Char(',');
        out += digits.at(i);
    }
    return out;
}

FtpEntryKind kindOf(const QString &name, const QString &permissions)
{
    // Tested before the suffix, so a folder called "site.html" stays a folder.
    if (permissions.startsWith(QLatin1Char('d'), Qt::CaseInsensitive))
        return FtpEntryKind::Folder;
    // Without a "." the section is the whole name, so a file named just "pdf" counts as a PDF.
    const QString suffix = name.section(QLatin1Char('.'), -1);
    auto is = [&](const char *s) { return platform::textEquals(suffix, QLatin1String(s)); };
    if (is("html") || is("htm") || is("css") || is("php") || is("php3"))
        return FtpEntryKind::WebFile;
    if (is("pdf"))
        return FtpEntryKind::PdfFile;
    if (is("jpg") || is("gif") || is("png"))
        return FtpEntryKind::ImageFile;
    return FtpEntryKind::Document;
}

QList<FtpListEntry> MAfficheListe(const QString &text, QString *error)
{
    QStringList lines;
    MRegExRecherche(text, listingPattern(), 1, lines, error);
    QList<FtpListEntry> rows;
    for (const QString &line : std::as_const(lines)) {
        // Each line is cut at its own fields: servers pad the owner and the
        // group to a width that a longer name (or number) goes past, so the
        // columns of one line are not those of the next.
        QList<int> starts, lengths;
        MPositionColonne(line, starts, lengths);
        if (starts.size() < 4 || lengths.size() < 4)
            continue; // fewer than eight fields before the name
        const int sizeStart = starts.at(1), dateStart = starts.at(2), nameStart = starts.at(3);
        FtpListEntry e;
        // The starts count from 1 and mid from 0, hence the - 1. Each start is the blank before
        // its field, which trimmed() removes.
        e.name = line.mid(nameStart - 1).trimmed();
        if (e.name.isEmpty() || e.name == QLatin1String(".") || e.name == QLatin1String(".."))
            continue;
        e.permissions = line.left(10).trimmed();
        e.date = line.mid(dateStart - 1, lengths.at(2)).trimmed();
        e.size = formatSize(line.mid(sizeStart - 1, lengths.at(1)).trimmed());
        e.sortKey = (e.isFolder() ? QStringLiteral(" a") : QStringLiteral(" b")) + e.name;
        e.kind = kindOf(e.name, e.permissions);
        rows << e;
    }
    // Case is ignored first and decides only between names that are otherwise equal, so "A.txt"
    // always comes before "a.txt".
    std::stable_sort(rows.begin(), rows.end(), [](const FtpListEntry &a, const FtpListEntry &b) {
        const int c = QString::compare(a.sortKey, b.sortKey, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.sortKey < b.sortKey;
    });
    return rows;
}

QString MRegExRechChemin(const QString &text, QString *error)
{
    // The client's own report after its prompt comes before the bare 257
    // reply: a 257 reply of a folder created in the same session would
    // otherwise be taken for the current folder.
    static const char *const patterns[] = {
        "257 *\"/(.*)\" *is.* directory.*",
        "ftp> Remote directory: /(.*)",
        "257 *\"/(.*)\".*",
    };
    const QString subject = withLineFeeds(text);
    for (const char *p : patterns) {
        // Without the option for dots to match line ends, "(.*)" stays within one line. `257
        // "/www/img" is the current directory.` gives "www/img"; the root gives an empty path, the
        // same result as no match.
        const QRegularExpression re(QString::fromLatin1(p));
        if (!re.isValid()) {
            if (error)
                *error = re.errorString();
            return {};
        }
        const QRegularExpressionMatch m = re.match(subject);
        if (m.hasMatch())
            return m.captured(1);
    }
    return {};
}

QStringList pathRows(const QString &path)
{
    QStringList rows;
    if (path.isEmpty())
        return rows;
    const QStringList fields = path.split(QLatin1Char('/'));
    // "www/img" gives "img", "www", "/"; empty parts from doubled or outer slashes are dropped.
    for (int k = fields.size() - 1; k >= 0; --k) {
        if (!fields.at(k).isEmpty())
            rows << fields.at(k);
    }
    rows << QStringLiteral("/");
    return rows;
}

} // namespace FtpListing
