#include "gallery/GalleryBatch.h"

#include "gallery/GalleryWorker.h"

#include "imaging/ModulePrepPhoto.h"
#include "imaging/PhotoFiles.h"
#include "platform/Dialogs.h"
#include "platform/Folders.h"
#include "platform/Text.h"

#include <QFile>
#include <QFileInfo>

#include <memory>

namespace gallery {

namespace {

// A file name that stays inside its folder.
bool plainFileName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

// A folder name inside the working folder that is neither of these files.
QString subfolder(const QString &base, const QString &webName, const QString &thumbName)
{
    QString name = base;
    for (int n = 1; platform::textEquals(name, webName) || platform::textEquals(name, thumbName);
         ++n)
        name = base + QString::number(n);
    return name;
}

} // namespace

QString GalleryBatch::text(const char *key, const QString &frenchDefault) const
{
    return dico ? dico(QString::fromLatin1(key), frenchDefault) : frenchDefault;
}

void GalleryBatch::show(const QString &text) const
{
    if (message)
        message(text);
    else
        platform::msgBox(text);
}

PreparedPhoto GalleryBatch::filesFor(const QString &webName) const
{
    PreparedPhoto files;
    const QString thumbName = thumbnailPrefix + webName;
    files.web = folder + QLatin1Char('/') + webName;
    files.high = folder + QLatin1Char('/') + subfolder(QStringLiteral("HD"), webName, thumbName)
                 + QLatin1Char('/') + webName;
    files.thumb = thumbnailPrefix.isEmpty()
                      ? folder + QLatin1Char('/') + subfolder(QStringLiteral("TN"), webName, thumbName)
                            + QLatin1Char('/') + webName
                      : folder + QLatin1Char('/') + thumbName;
    return files;
}

bool GalleryBatch::save(const QImage &picture, const QString &path, qint32 quality1024) const
{
    // An older file of the same name must not pass for this photo's.
    QFile::remove(path);
    const bool written = platform::makeOwnerOnlyFolder(QFileInfo(path).absolutePath())
                         && PhotoFiles::writeJpeg(picture, path, quality1024);
    if (!written)
        show(text("KSaufOff", QStringLiteral("Sauvegarde plantée !")));
    return written;
}

std::optional<PreparedPhoto> GalleryBatch::preparePhoto(const QString &source,
                                                        const ImageOptions &options)
{
    const QString webName = options.newName ? options.newNameText.trimmed() + QStringLiteral(".jpg")
                                            : QFileInfo(source).fileName();
    if (!plainFileName(webName) || !plainFileName(thumbnailPrefix + webName)) {
        show(text("KErrNomFichier", QStringLiteral("Nom de fichier impossible : ")) + webName);
        return std::nullopt;
    }
    const PreparedPhoto files = filesFor(webName);

    QImage picture = PhotoFiles::readPhoto(source);
    if (picture.isNull()) {
        show(text("KErrLectImage", QStringLiteral("Lecture impossible de l'image : "))
             + QFileInfo(source).fileName());
        return std::nullopt;
    }
    if (options.watermark && drawWatermark)
        drawWatermark(picture);

    save(picture, files.high, 1024);
    picture = PhotoFiles::readPhoto(files.high);

    ModulePrepPhoto::MReglagCadre(options.frame, options.border, options.shadow, options.frameSize);
    QImage web = ModulePrepPhoto::MTraitImage(picture, options.size,
                                              options.resize && options.byMaxSide,
                                              options.resize && options.byHeight,
                                              options.resize && options.byWidth, false);
    picture = QImage();
    if (options.rotation && !web.isNull())
        web = ModulePrepPhoto::mRotate(web, options.angle);
    if (web.isNull())
        return std::nullopt;

    const qint32 quality = platform::toInt32(options.quality * 1024.0 / 100.0);
    const bool webWritten = save(web, files.web, quality);
    const QImage thumb = ModulePrepPhoto::MTraitImage(web, kThumbnailSize, true, false, false, true);
    const bool thumbWritten = save(thumb, files.thumb, quality);
    if (!webWritten || !thumbWritten) {
        show(text("KNoFileToSend", QStringLiteral("PB : Rien à transférer !")));
        return std::nullopt;
    }
    return files;
}

void GalleryBatch::cancel()
{
    ++m_run;
    if (!m_running)
        return;
    m_running = false;
    if (setBusy)
        setBusy(false);
}

void GalleryBatch::Do_TraitePaquet(const QList<BatchRow> &rows)
{
    if (m_running)
        return;
    if (clearReply)
        clearReply();
    if (rows.isEmpty()) {
        if (beep)
            beep();
        show(text("KNoFiles", QStringLiteral("Pas de fichier à traiter !")));
        emit finished();
        return;
    }
    if (folder.isEmpty()) {
        show(text("KerrCreatFolder", QStringLiteral("ERREUR CREATION REPERTOIRE...")));
        emit finished();
        return;
    }
    m_rows = rows;
    m_running = true;
    if (setProgress)
        setProgress(-1);
    if (setBusy)
        setBusy(true);
    step(0);
}

void GalleryBatch::step(qsizetype row)
{
    if (row == m_rows.size()) {
        end(false);
        return;
    }
    if (!m_rows.at(row).selected) {
        afterPhoto(row, 0);
        return;
    }
    const ImageOptions options = readOptions ? readOptions() : ImageOptions();
    const auto photo = preparePhoto(m_rows.at(row).path, options);
    if (!photo || !send) {
        afterPhoto(row, 0);
        return;
    }
    if (!worker) {
        int code = 0;
        try {
            send(*photo);
        } catch (const TransportError &error) {
            code = error.code();
        }
        afterPhoto(row, code);
        return;
    }
    auto code = std::make_shared<int>(0);
    const quint64 run = m_run;
    worker->run(
        [send = send, photo = *photo, code] {
            try {
                send(photo);
            } catch (const TransportError &error) {
                *code = error.code();
            }
        },
        [this, row, code, run] {
            if (run == m_run && m_running)
                afterPhoto(row, *code);
        });
}

void GalleryBatch::afterPhoto(qsizetype row, int transportCode)
{
    if (transportCode != 0) {
        if (setBusy)
            setBusy(false);
        if (transportError)
            transportError(TransportError(transportCode));
        end(true);
        return;
    }
    if (setProgress)
        setProgress(platform::toInt32(double(row + 1) * 100.0 / double(m_rows.size())));
    // The next row on a later turn of the event loop: the window repaints and
    // takes the user's clicks between two photos.
    const quint64 run = m_run;
    QMetaObject::invokeMethod(
        this,
        [this, row, run] {
            if (run == m_run && m_running)
                step(row + 1);
        },
        Qt::QueuedConnection);
}

void GalleryBatch::end(bool stopped)
{
    m_running = false;
    m_rows.clear();
    // A batch stopped by a failed transfer has been reported already.
    if (!stopped && beep)
        beep();
    if (setBusy)
        setBusy(false);
    if (setProgress)
        setProgress(0);
    if (!stopped)
        show(text("KSendOK", QStringLiteral("Opération de transfert des Photos Terminée")));
    emit finished();
}

} // namespace gallery
