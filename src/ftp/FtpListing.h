#pragma once
// Reading the client's output: the lines of the remote long listing
// ("ls -l") and the server's current path.

#include <QList>
#include <QString>
#include <QStringList>

enum class FtpEntryKind { Folder, WebFile, PdfFile, ImageFile, Document };

// One row of the remote list.
struct FtpListEntry {
    // Exactly as the listing gives it: from the one blank after the date
    // column to the end of the line, blanks at either end included.
    QString name;        // cell 0
    QString permissions; // cell 1, ten characters, "d..." for a folder
    QString date;        // cell 2
    QString size;        // cell 3, digits grouped by three
    QString sortKey;     // cell 4, never shown: " a"+name for folders, " b"+name else
    FtpEntryKind kind = FtpEntryKind::Document;

    bool isFolder() const { return permissions.startsWith(QLatin1Char('d'), Qt::CaseInsensitive); }
};

namespace FtpListing {

// A listing line: ten of "drwx-", one blank, and three last characters none
// of which is "-".
QString listingPattern();

// Appends the text of `group` of every successive match of `pattern` in
// `text`, leaving out the matches whose first ten characters are only "-".
// "^" and "$" match at every line, whatever the line ends. On a pattern the
// regular-expression service refuses, returns false and sets *error.
bool MRegExRecherche(const QString &text, const QString &pattern, int group,
                     QStringList &results, QString *error = nullptr);

// Appends the four column starts (1-based) and lengths: permissions, size,
// date, name, from the end blanks of fields 4, 5 and 8 of `line`. Fewer
// values are appended when the line has fewer fields.
void MPositionColonne(const QString &line, QList<int> &starts, QList<int> &lengths);

// The rows of the listing found in `text`, sorted folders first, each group
// by name. Every line is cut at its own fields (MPositionColonne of that
// line); a line with fewer than eight fields before its name is left out.
QList<FtpListEntry> MAfficheListe(const QString &text, QString *error = nullptr);

// One line of a listing (without its line end) as a row; false when it is
// no listing line (listingPattern), has fewer than eight fields before its
// name, or names "." or "..".
bool parseLine(QStringView line, FtpListEntry &entry);
// The rows of every listing line of `text` (any line ends), in its order.
QList<FtpListEntry> parseLines(QStringView text);
// Folders first, each group by name (letter case ignored, then exact).
void sortRows(QList<FtpListEntry> &rows);

// The name as the list shows it: each blank at its start or end as a
// visible "␣", control characters as "?"; the name itself stays in the row.
QString shownName(const QString &name);

// The server's current path without its leading "/"; empty when none. The
// client's report ("Remote directory: /...") counts at the start of a line
// or after the client's prompt.
QString MRegExRechChemin(const QString &text, QString *error = nullptr);
// The same, false when the text gives no path at all.
bool currentPath(const QString &text, QString &path);

// The path menu rows for a path: deepest folder first, then "/"; none for
// the root.
QStringList pathRows(const QString &path);

// "###,###,###,##0" of the number the text starts with.
QString formatSize(const QString &sizeText);

FtpEntryKind kindOf(const QString &name, const QString &permissions);

} // namespace FtpListing
