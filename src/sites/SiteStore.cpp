/*
 * Joins the account file with the older per-site files. Paths given to noteImported gather in
 * m_imported, and the next save that succeeds passes them on for removal and empties the list. An
 * old site that was imported but not saved therefore keeps its file.
 */
#include "sites/SiteStore.h"

#include "app/LanguageDictionary.h"
#include "platform/Folders.h"

SiteStore::LoadStatus SiteStore::load(QList<AccountFolder> &folders)
{
    // Cleared before anything can fail, so the caller does not keep rows of an earlier load when
    // no data folder can be made.
    folders.clear();
    if (!platform::ensureDataFolder())
        return LoadStatus::NoDataFolder;
    LanguageFiles::installShipped();
    switch (FichierCompte::read(FichierCompte::path(), folders)) {
    case FichierCompte::ReadStatus::Read:
        return LoadStatus::Read;
    case FichierCompte::ReadStatus::NoFile:
        return LoadStatus::NoFile;
    case FichierCompte::ReadStatus::Unreadable:
        break;
    }
    return LoadStatus::Unreadable;
}

QList<OldSiteFiles::OldSite> SiteStore::oldSites(const QString &folderName, qint32 type) const
{
    return OldSiteFiles::read(OldSiteFiles::folderPath(folderName), type);
}

void SiteStore::noteImported(const QString &filePath)
{
    if (!m_imported.contains(filePath))
        m_imported.append(filePath);
}

FichierCompte::WriteResult SiteStore::save(const QList<AccountRecord> &records,
                                           FichierCompte::Refused *refused)
{
    const auto result = FichierCompte::write(FichierCompte::path(), records, refused);
    // After any other result the list is kept, so a later save can still remove the files.
    if (result == FichierCompte::WriteResult::Written && !m_imported.isEmpty()) {
        OldSiteFiles::removeImported(
            m_imported, {OldSiteFiles::folderPath(QLatin1String(OldSiteFiles::kGalleryFolder)),
                         OldSiteFiles::folderPath(QLatin1String(OldSiteFiles::kFtpFolder))});
        m_imported.clear();
    }
    return result;
}
