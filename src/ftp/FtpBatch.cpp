/*
 * Turns one prepared photo into files in the working folder and the queued commands that upload
 * them. workerSettings() tells a worker where to write its staging files; later storePhoto() picks
 * the free name, moves photo and thumbnail into place and queues the commands only once both are
 * there. Names are chosen by looking at what the folder already holds, so storePhoto() must run
 * for one photo at a time, in list order.
 */
#include "ftp/FtpBatch.h"

#include "platform/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace FtpBatch {

namespace {
CommandeFTPClasse command(const QString &kind, const QString &file, const QString &name)
{
    return CommandeFTPClasse(kind, file, name, false, QString());
}
} // namespace

bool isPlainNamePart(const QString &text)
{
    return !text.contains(QLatin1Char('/')) && !text.contains(QLatin1Char('\\'))
           && !text.contains(QLatin1String("..")) && !platform::hasControlCharacter(text);
}

QString firstBadName(const Options &options)
{
    // The new name counts only when it is switched on. An empty return can stand for "all pass"
    // because an empty text is itself a valid part.
    if (options.image.newName && !isPlainNamePart(options.image.newNameText))
        return options.image.newNameText;
    for (const QString *text : {&options.redPrefix, &options.redDossier}) {
        if (!isPlainNamePart(*text))
            return *text;
    }
    return QString();
}

QString baseName(const QString &name)
{
    QString base = name;
    // The usual three-letter suffix is tried first, so "a.b.jpg" gives "a.b"; "photo.jpeg" finds
    // its dot only at k = 5 and gives "photo". A name shorter than k is looked at from its first
    // character.
    for (int k : {4, 3, 2, 1, 5, 6}) {
        const int at = qMax(0, int(name.size()) - k);
        if (name.size() > 0 && name.at(at) == QLatin1Char('.')) {
            base = name.left(qMax(0, int(name.size()) - k));
            break;
        }
    }
    if (base.size() > 23)
        base = base.left(23);
    if (base.isEmpty())
        base = QStringLiteral("Image");
    return base;
}

QString MTraitNouveauNom(const QString &name, const QString &folder, const QString &ext,
                         bool numbered)
{
    const QString base = baseName(name);
    const QDir dir(folder);
    const QString plain = base + QLatin1Char('.') + ext;
    // With numbering on, the plain name is not even tried: "Beach" starts at "Beach001.jpg". With
    // it off, the numbers serve only when the plain name is taken.
    if (!numbered && !QFileInfo::exists(dir.filePath(plain)))
        return dir.filePath(plain);
    for (int i = 1; i <= 999; ++i) {
        const QString candidate =
            base + QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')) + QLatin1Char('.') + ext;
        if (!QFileInfo::exists(dir.filePath(candidate)))
            return dir.filePath(candidate);
    }
    return QString();
}

QString unprefixedThumbnailFolder(const QString &workingFolder)
{
    return QDir(workingFolder).filePath(QStringLiteral("Vignettes"));
}

QString thumbnailPath(const QString &photoPath, const Options &options)
{
    const QFileInfo photo(photoPath);
    // For "/w/a.jpg", the prefix "TN-" gives "/w/TN-a.jpg"; an empty prefix gives
    // "/w/Vignettes/a.jpg", or nothing if the remote folder is empty too.
    if (!options.redPrefix.isEmpty())
        return photo.dir().filePath(options.redPrefix + photo.fileName());
    if (options.redDossier.isEmpty())
        return QString();
    return QDir(unprefixedThumbnailFolder(photo.absolutePath())).filePath(photo.fileName());
}

PhotoPreparation::Settings workerSettings(PhotoPreparation::Settings batch, const QString &stage)
{
    // The stage is a path prefix, not a folder: "/w/.job-3-" gives "/w/.job-3-photo.jpg", and
    // batch.folder becomes "/w".
    batch.photo = {true, stage.isEmpty() ? QString() : stage + QStringLiteral("photo.jpg")};
    batch.thumbnail = true;
    batch.thumbnailFile = {true, stage.isEmpty() ? QString() : stage + QStringLiteral("thumb.jpg")};
    if (!stage.isEmpty())
        batch.folder = QFileInfo(stage + QStringLiteral("photo.jpg")).absolutePath();
    batch.fullSize = PhotoPreparation::FullSize::Source;
    return batch;
}

namespace {

// A prepared file at `path`: moved there when the worker wrote it, written
// from its bytes otherwise.
PhotoPreparation::File place(const PhotoPreparation::File &prepared, const QString &path,
                             const QString &folder)
{
    // No path means that the worker kept the encoded bytes, which are still to be written.
    if (prepared.path.isEmpty())
        return PhotoPreparation::store(prepared, path, folder);
    PhotoPreparation::File file = prepared;
    if (!prepared.ok) {
        // Said of the photo's file, not of the worker's staging one.
        file.error.replace(QDir::toNativeSeparators(prepared.path), QDir::toNativeSeparators(path));
        file.path = path;
        return file;
    }
    // A rename does not create folders, and the one for thumbnails without a prefix may not exist
    // yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!QFile::rename(prepared.path, path)) {
        file.ok = false;
        file.error = QStringLiteral("Impossible d'écrire %1").arg(QDir::toNativeSeparators(path));
    }
    file.path = path;
    return file;
}

} // namespace

std::optional<LeftOut> storePhoto(const QString &sourcePath, const PhotoPreparation::Result &prepared,
                                  const QString &workingFolder, const Options &options,
                                  QList<CommandeFTPClasse> &queue)
{
    const ImageOptions &o = options.image;
    // Checked before a name is looked for, so an unreadable photo leaves no gap in the numbering.
    if (!prepared.prepared())
        return LeftOut{LeftOut::Why::Unreadable, prepared.error};
    const QFileInfo sourceInfo(sourcePath);
    const QString photoPath = MTraitNouveauNom(o.newName ? o.newNameText : sourceInfo.fileName(),
                                               workingFolder, QStringLiteral("jpg"), o.newName);
    if (photoPath.isEmpty())
        return LeftOut{LeftOut::Why::NoFreeName, QString()};
    // From here on the name is taken on disk, which is what makes the next photo's search move on
    // to another one.
    const PhotoPreparation::File photo = place(prepared.photo, photoPath, workingFolder);
    if (!photo.ok) {
        QFile::remove(photoPath);
        return LeftOut{LeftOut::Why::NotStored, photo.error};
    }
    const QString thumbPath = thumbnailPath(photoPath, options);
    if (!thumbPath.isEmpty()) {
        const PhotoPreparation::File thumb = place(prepared.thumbnailFile, thumbPath, workingFolder);
        if (!thumb.ok) {
            // Sent whole or not at all: the photo goes with its thumbnail.
            QFile::remove(thumbPath);
            QFile::remove(photoPath);
            return LeftOut{LeftOut::Why::NotStored, thumb.error};
        }
    }
    queue << command(QStringLiteral("PUT"), photoPath, QFileInfo(photoPath).fileName());
    if (!thumbPath.isEmpty()) {
        // Each mkdir must be directly followed by its cd: FtpConversation::report() forgives a
        // refused mkdir when the very next record is a cd that worked. The closing cd is also
        // where skipping stops if the folder was refused, so the next photo is still sent.
        queue << command(QStringLiteral("mkdir"), QString(), options.redDossier)
              << command(QStringLiteral("cd"), QString(), options.redDossier)
              << command(QStringLiteral("PUT"), thumbPath, QFileInfo(thumbPath).fileName())
              << command(QStringLiteral("cd"), QString(), QString());
    }
    if (o.highResol) {
        // The untouched source, under its own name.
        const QString &fullSize = prepared.fullSize.path;
        queue << command(QStringLiteral("mkdir"), QString(), QStringLiteral("pwg_high"))
              << command(QStringLiteral("cd"), QString(), QStringLiteral("pwg_high"))
              << command(QStringLiteral("PUT"), fullSize, QFileInfo(fullSize).fileName())
              << command(QStringLiteral("cd"), QString(), QString());
    }
    return std::nullopt;
}

} // namespace FtpBatch
