/*
 * Reads the one-file-per-site folders into SiteAccount values and later deletes what was taken
 * over. read keeps each file's path beside its account, so that the caller can hand the paths to
 * removeImported after the sites are stored elsewhere.
 */
#include "sites/OldSiteFiles.h"

#include "platform/Files.h"
#include "platform/Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace OldSiteFiles {

QString folderPath(const QString &folderName)
{
    return platform::preferencesFolder() + QLatin1Char('/') + folderName;
}

QList<OldSite> read(const QString &folderPath, qint32 type)
{
    QList<OldSite> sites;
    const QDir dir(folderPath);
    if (!dir.exists())
        return sites;
    const QFileInfoList items = dir.entryInfoList(
        QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDir::Name | QDir::IgnoreCase);
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    for (const QFileInfo &item : items) {
        if (item.fileName().startsWith(QLatin1Char('.')))
            continue;
        QByteArray content;
        if (!platform::readWholeFile(item.absoluteFilePath(), content))
            continue;
        const QStringList lines = QString::fromUtf8(content).split(lineEnd);
        // Lines count from 0 here; one past the end reads as empty.
        auto line = [&](int n) { return n < lines.size() ? lines.at(n) : QString(); };

        OldSite site;
        site.filePath = item.absoluteFilePath();
        SiteAccount &a = site.account;
        a.name = item.fileName();
        a.Identifiant = line(0);
        a.baseUrl = line(1);
        int next = 2;
        if (type == 1)
            a.Directory = line(next++);
        a.Mdp = PassCodage::MDecodePassword(line(next));
        a.TypeSite = type;
        sites.append(site);
    }
    return sites;
}

bool removeImported(const QStringList &files, const QStringList &folders)
{
    bool ok = true;
    // A file that is already gone counts as removed. After a failure the loop goes on with the
    // rest.
    for (const QString &file : files)
        if (QFileInfo(file).exists() && !QFile::remove(file))
            ok = false;
    for (const QString &folder : folders) {
        const QDir dir(folder);
        if (!dir.exists())
            continue;
        // Hidden entries are not asked for, so they do not keep a folder alive. The files must be
        // removed first, or they would be listed here.
        const QStringList left =
            dir.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        // Items of other kinds than what was imported (hidden ones aside) are
        // not ours to delete: the folder stays.
        if (!left.isEmpty())
            continue;
        // rmdir only removes an empty directory, so the hidden items have to go first.
        if (!platform::emptyFolder(folder) || !QDir().rmdir(folder))
            ok = false;
    }
    return ok;
}

} // namespace OldSiteFiles
