#pragma once
// Reading the client's output: the lines of the remote long listing
// ("ls -l") and the server's current path.

#include <QList>
#include <QString>
#include <QStringList>

enum class FtpEntryKind { Folder, WebFile, PdfFile, ImageFile, Document };

// One row of the remote list.
struct FtpListEntry {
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

// The server's current path without its leading "/"; empty when none.
QString MRegExRechChemin(const QString &text, QString *error = nullptr);

// The path menu rows for a path: deepest folder first, then "/"; none for
// the root.
QStringList pathRows(const QString &path);

// "###,###,###,##0" of the number the text starts with.
QString formatSize(const QString &sizeText);

FtpEntryKind kindOf(const QString &name, const QString &permissions);

} // namespace FtpListing
