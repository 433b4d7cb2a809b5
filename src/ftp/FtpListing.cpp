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

namespace {

bool isRightsCharacter(QChar c)
{
    return c == QLatin1Char('d') || c == QLatin1Char('r') || c == QLatin1Char('w')
           || c == QLatin1Char('x') || c == QLatin1Char('-');
}

// What listingPattern() matches, without a regular expression: ten of
// "drwx-", one blank, and three last characters none of which is "-".
bool isListingLine(QStringView line)
{
    const qsizetype n = line.size();
    if (n < 14 || line.at(10) != QLatin1Char(' '))
        return false;
    bool allDashes = true;
    for (int i = 0; i < 10; ++i) {
        if (!isRightsCharacter(line.at(i)))
            return false;
        allDashes = allDashes && line.at(i) == QLatin1Char('-');
    }
    if (allDashes)
        return false;
    for (qsizetype i = n - 3; i < n; ++i) {
        if (line.at(i) == QLatin1Char('-'))
            return false;
    }
    return true;
}

} // namespace

bool parseLine(QStringView line, FtpListEntry &e)
{
    if (!isListingLine(line))
        return false;
    // The end blanks of fields 4, 5 and 8, as MPositionColonne finds them.
    // Each line is cut at its own fields: servers pad the owner and the
    // group to a width that a longer name (or number) goes past, so the
    // columns of one line are not those of the next.
    qsizetype e4 = -1, e5 = -1, e8 = -1;
    int count = 1;
    for (qsizetype i = 1; i < line.size() && e8 < 0; ++i) {
        if (line.at(i) == QLatin1Char(' ') && line.at(i - 1) != QLatin1Char(' ')) {
            ++count;
            if (count == 5)
                e4 = i;
            else if (count == 6)
                e5 = i;
            else if (count == 9)
                e8 = i;
        }
    }
    if (e8 < 0)
        return false; // fewer than eight fields before the name
    // The name starts after the one blank that ends the date: blanks that
    // follow it are the name's own.
    const QStringView name = line.mid(e8 + 1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    e.name = name.toString();
    e.permissions = line.left(10).toString();
    e.date = line.mid(e5, e8 - e5).trimmed().toString();
    e.size = formatSize(line.mid(e4, e5 - e4).trimmed().toString());
    e.sortKey = (e.isFolder() ? QStringLiteral(" a") : QStringLiteral(" b")) + e.name;
    e.kind = kindOf(e.name, e.permissions);
    return true;
}

QList<FtpListEntry> parseLines(QStringView text)
{
    QList<FtpListEntry> rows;
    qsizetype from = 0;
    const qsizetype n = text.size();
    FtpListEntry e;
    while (from < n) {
        qsizetype to = from;
        while (to < n && text.at(to) != QLatin1Char('\n') && text.at(to) != QLatin1Char('\r'))
            ++to;
        if (parseLine(text.mid(from, to - from), e))
            rows << e;
        from = to + 1;
    }
    return rows;
}

void sortRows(QList<FtpListEntry> &rows)
{
    // The keys are folded once, not at every comparison.
    struct Keyed {
        QString folded;
        qsizetype index;
    };
    QList<Keyed> keys;
    keys.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        keys.append({rows.at(i).sortKey.toCaseFolded(), i});
    std::stable_sort(keys.begin(), keys.end(), [&rows](const Keyed &a, const Keyed &b) {
        if (a.folded != b.folded)
            return a.folded < b.folded;
        return rows.at(a.index).sortKey < rows.at(b.index).sortKey;
    });
    QList<FtpListEntry> sorted;
    sorted.reserve(rows.size());
    for (const Keyed &k : std::as_const(keys))
        sorted.append(std::move(rows[k.index]));
    rows = std::move(sorted);
}

QList<FtpListEntry> MAfficheListe(const QString &text, QString *)
{
    QList<FtpListEntry> rows = parseLines(text);
    sortRows(rows);
    return rows;
}

QString shownName(const QString &name)
{
    static const QChar blank(0x2423); // OPEN BOX
    QString out = platform::printable(name);
    for (qsizetype i = 0; i < out.size() && out.at(i) == QLatin1Char(' '); ++i)
        out[i] = blank;
    for (qsizetype i = out.size() - 1; i >= 0 && out.at(i) == QLatin1Char(' '); --i)
        out[i] = blank;
    return out;
}

bool currentPath(const QString &text, QString &path)
{
    // The client's own report after its prompt comes before the bare 257
    // reply: a 257 reply of a folder created in the same session would
    // otherwise be taken for the current folder.
    static const QRegularExpression patterns[] = {
        QRegularExpression(QStringLiteral("257 *\"/(.*)\" *is.* directory.*")),
        QRegularExpression(QStringLiteral("(?:^|ftp> )Remote directory: /(.*)"),
                           QRegularExpression::MultilineOption),
        QRegularExpression(QStringLiteral("257 *\"/(.*)\".*")),
    };
    const QString subject = withLineFeeds(text);
    for (const QRegularExpression &re : patterns) {
        const QRegularExpressionMatch m = re.match(subject);
        if (m.hasMatch()) {
            path = m.captured(1);
            return true;
        }
    }
    return false;
}

QString MRegExRechChemin(const QString &text, QString *)
{
    QString path;
    return currentPath(text, path) ? path : QString();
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
