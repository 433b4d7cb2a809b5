#pragma once
// What the site manager keeps on disk, apart from its window: the account
// file in the data folder and the older per-site files it takes over. An old
// file is removed only after an account file holding its site was written.

#include "sites/AccountFile.h"
#include "sites/OldSiteFiles.h"

#include <QList>
#include <QStringList>

class SiteStore {
public:
    enum class LoadStatus { Read, NoFile, Unreadable, NoDataFolder };

    // Creates the data folder (owner only) when missing, then reads the file.
    LoadStatus load(QList<AccountFolder> &folders);

    // The sites of one old folder of the preferences folder (by its name).
    QList<OldSiteFiles::OldSite> oldSites(const QString &folderName, qint32 type) const;
    // The file of an old site that went into the tree.
    void noteImported(const QString &filePath);
    const QStringList &importedFiles() const { return m_imported; }

    // Writes the account file; once written, removes the old files taken
    // into the tree (and their folders when nothing else is left in them).
    FichierCompte::WriteResult save(const QList<AccountRecord> &records,
                                    FichierCompte::Refused *refused = nullptr);

private:
    QStringList m_imported;
};
