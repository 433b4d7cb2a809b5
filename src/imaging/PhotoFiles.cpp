#include "imaging/PhotoFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

#include <algorithm>

namespace PhotoFiles {

namespace {

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

QString readError(const QString &path, const QString &cause)
{
    return QStringLiteral("Impossible de lire l'image %1 : %2")
        .arg(QDir::toNativeSeparators(path), cause);
}

QImage readWith(QImageReader &reader, const QString &path, QString *error)
{
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        setError(error, readError(path, reader.errorString()));
        return {};
    }
    return image;
}

} // namespace

void prepareReader(QImageReader &reader)
{
    if (QImageReader::allocationLimit() != 0 && QImageReader::allocationLimit() < kAllocationLimitMB)
        QImageReader::setAllocationLimit(kAllocationLimitMB);
    reader.setAutoTransform(false);
}

QImage readPhoto(const QString &path, QString *error)
{
    QImageReader reader(path);
    prepareReader(reader);
    return readWith(reader, path, error);
}

QImage readPhotoScaled(const QString &path, QSize size, QString *error)
{
    QImageReader reader(path);
    prepareReader(reader);
    const QSize stored = reader.size();
    if (size.isValid() && !size.isEmpty() && stored.isValid() && size != stored
        && size.width() <= stored.width() && size.height() <= stored.height()) {
        reader.setScaledSize(size);
    }
    QImage image = readWith(reader, path, error);
    // Formats without their own scaling, or a stored size that differed.
    if (!image.isNull() && size.isValid() && !size.isEmpty() && image.size() != size
        && size.width() <= image.width() && size.height() <= image.height())
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

QSize photoSize(const QString &path)
{
    QImageReader reader(path);
    prepareReader(reader);
    return reader.size();
}

int jpegQuality(int quality1024)
{
    return std::clamp(qRound(quality1024 * 100.0 / 1024.0), 0, 100);
}

bool writeJpeg(const QImage &image, const QString &path, int quality1024, QString *error)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (image.isNull()) {
        setError(error, QStringLiteral("Aucune image à enregistrer dans %1").arg(shown));
        return false;
    }
    // A device, a pipe or a folder in the way is never replaced by a file.
    const QFileInfo target(path);
    if ((target.exists() || target.isSymLink()) && !target.isFile()) {
        setError(error, QStringLiteral("Impossible d'écrire %1 : ce n'est pas un fichier ordinaire")
                            .arg(shown));
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        setError(error, QStringLiteral("Impossible d'écrire %1 : %2").arg(shown, file.errorString()));
        return false;
    }
    QImageWriter writer(&file, "jpeg");
    writer.setQuality(jpegQuality(quality1024));
    if (!writer.write(image)) {
        const QString cause = file.error() != QFileDevice::NoError ? file.errorString()
                                                                  : writer.errorString();
        file.cancelWriting();
        setError(error, QStringLiteral("Impossible d'écrire %1 : %2").arg(shown, cause));
        return false;
    }
    if (!file.commit()) {
        setError(error, QStringLiteral("Impossible d'écrire %1 : %2").arg(shown, file.errorString()));
        return false;
    }
    return true;
}

} // namespace PhotoFiles
