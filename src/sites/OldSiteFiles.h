#pragma once
// Sites kept in the older format: one text file per site, in two folders of
// the user's preferences folder, one folder per site type. They are taken into
// the site manager's tree when it opens; each file is removed only once an
// account file holding its site has been written.

#include "sites/AccountFile.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace OldSiteFiles {

inline constexpr char kGalleryFolder[] = "Dossier MirvaneMac CNT"; // sites of type 0
inline constexpr char kFtpFolder[] = "Dossier MirvaneMac FTP";     // sites of type 1

// The folder of that name in the preferences folder.
QString folderPath(const QString &folderName);

struct OldSite {
    QString filePath;
    SiteAccount account;
};

// The sites of one folder, in the folder's name order. The file name is the
// site's name; for type 0 the lines are user, host, password; for type 1 user,
// host, remote folder, password. Items whose name begins with "." and items
// that are not readable files are left out. A missing folder gives nothing.
QList<OldSite> read(const QString &folderPath, qint32 type);

// Removes the given site files, then every folder among `folders` that holds
// nothing else but items whose name begins with "." (emptied in one pass,
// following no link). Folders with other items stay. False when a file or a
// folder could not be removed.
bool removeImported(const QStringList &files, const QStringList &folders);

} // namespace OldSiteFiles
