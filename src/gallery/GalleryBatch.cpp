#include "gallery/GalleryBatch.h"

#include "gallery/GalleryWorker.h"

#include "imaging/ModulePrepPhoto.h"
#include "imaging/PhotoFiles.h"
#include "imaging/WatermarkRendering.h"
#include "platform/Dialogs.h"
#include "platform/Folders.h"
#include "platform/Text.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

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

// The threads that prepare the photos of every batch.
QThreadPool &preparationPool()
{
    static QThreadPool pool;
    static const bool sized = [] {
        pool.setMaxThreadCount(qBound(1, QThread::idealThreadCount(), kPreparedAhead));
        return true;
    }();
    Q_UNUSED(sized);
    return pool;
}

// Hands what is written on to a file and keeps the MD5 sum of it.
class SummingDevice : public QIODevice {
public:
    explicit SummingDevice(QIODevice *out) : m_out(out) { open(QIODevice::WriteOnly); }
    QString sum() const { return QString::fromLatin1(m_hash.result().toHex()); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 length) override
    {
        const qint64 written = m_out->write(data, length);
        if (written > 0)
            m_hash.addData(QByteArrayView(data, written));
        return written;
    }

private:
    QIODevice *m_out;
    QCryptographicHash m_hash{QCryptographicHash::Md5};
};

// Writes a JPEG file (replaced only once whole) and gives its sum, computed
// as it is written.
bool writeJpegSummed(const QImage &picture, const QString &path, qint32 quality1024, QString *sum)
{
    if (picture.isNull() || !platform::makeOwnerOnlyFolder(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    SummingDevice summing(&file);
    QImageWriter writer(&summing, "jpeg");
    writer.setQuality(PhotoFiles::jpegQuality(quality1024));
    if (!writer.write(picture)) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        return false;
    *sum = summing.sum();
    return true;
}

void removeStage(const PreparedPhoto &staged)
{
    for (const QString &file : {staged.high, staged.web, staged.thumb})
        QFile::remove(file);
    QDir().rmdir(QFileInfo(staged.web).absolutePath());
}

} // namespace

PreparedOutcome preparePhotoFiles(const PhotoJob &job)
{
    PreparedOutcome out;
    auto cancelled = [&job] { return job.cancelled && job.cancelled->load(); };
    if (cancelled())
        return out;
    const ImageOptions &options = job.options;
    const PreparedPhoto &files = job.files;
    const auto saveFailed = [&out] {
        out.messages.append({QStringLiteral("KSaufOff"), QStringLiteral("Sauvegarde plantée !"), {}});
    };

    QImage picture = PhotoFiles::readPhoto(job.source);
    if (picture.isNull()) {
        out.messages.append({QStringLiteral("KErrLectImage"),
                             QStringLiteral("Lecture impossible de l'image : "),
                             QFileInfo(job.source).fileName()});
        return out;
    }
    if (options.watermark && job.watermark && !job.watermark->mark.isNull()) {
        const QPoint at = job.watermark->place ? job.watermark->place(picture) : QPoint();
        WatermarkRendering::drawWatermark(picture, job.watermark->mark, at.x(), at.y());
    }

    PreparedPhoto written = files;
    if (!writeJpegSummed(picture, files.high, 1024, &written.highSum))
        saveFailed();
    picture = QImage();
    if (cancelled())
        return out;

    // The web-size picture from the full-size copy as written, decoded
    // straight at the size it gets.
    QImage web = ModulePrepPhoto::MTraitFichier(files.high, options.size,
                                                options.resize && options.byMaxSide,
                                                options.resize && options.byHeight,
                                                options.resize && options.byWidth, false, job.frame);
    if (options.rotation && !web.isNull())
        web = ModulePrepPhoto::mRotate(web, options.angle);
    if (web.isNull())
        return out;

    const qint32 quality = platform::toInt32(options.quality * 1024.0 / 100.0);
    const bool webWritten = writeJpegSummed(web, files.web, quality, &written.webSum);
    if (!webWritten)
        saveFailed();
    const QImage thumb =
        ModulePrepPhoto::MTraitImage(web, kThumbnailSize, true, false, false, true, job.frame);
    web = QImage();
    const bool thumbWritten = writeJpegSummed(thumb, files.thumb, quality, &written.thumbSum);
    if (!thumbWritten)
        saveFailed();
    if (!webWritten || !thumbWritten) {
        out.messages.append({QStringLiteral("KNoFileToSend"),
                             QStringLiteral("PB : Rien à transférer !"), {}});
        return out;
    }
    out.photo = written;
    return out;
}

QString GalleryBatch::text(const QString &key, const QString &frenchDefault) const
{
    return dico ? dico(key, frenchDefault) : frenchDefault;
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

void GalleryBatch::cancel()
{
    ++m_run;
    dropPending();
    if (!m_running)
        return;
    m_running = false;
    m_rows.clear();
    if (setBusy)
        setBusy(false);
}

void GalleryBatch::dropPending()
{
    if (m_cancelled)
        m_cancelled->store(true);
    for (const Pending &pending : std::as_const(m_pending)) {
        if (!pending.watcher)
            continue;
        // A preparation still running cleans up behind itself when it ends.
        QFuture<PreparedOutcome> future = pending.watcher->future();
        const PreparedPhoto staged = pending.staged;
        pending.watcher->disconnect();
        if (future.isFinished())
            removeStage(staged);
        else
            future.then(QtFuture::Launch::Inherit, [staged](const PreparedOutcome &) {
                removeStage(staged);
            });
    }
    m_pending.clear();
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
        show(text(QStringLiteral("KNoFiles"), QStringLiteral("Pas de fichier à traiter !")));
        emit finished();
        return;
    }
    if (folder.isEmpty()) {
        show(text(QStringLiteral("KerrCreatFolder"), QStringLiteral("ERREUR CREATION REPERTOIRE...")));
        emit finished();
        return;
    }
    m_rows = rows;
    m_running = true;
    m_options = readOptions ? readOptions() : ImageOptions();
    m_frame = ModulePrepPhoto::FrameSettings{m_options.frame, m_options.border, m_options.shadow,
                                             m_options.frameSize,
                                             frameColour ? frameColour()
                                                         : ModulePrepPhoto::PCouleurCadre};
    m_watermark.reset();
    if (m_options.watermark && makeWatermark)
        m_watermark = makeWatermark();
    m_cancelled = std::make_shared<std::atomic<bool>>(false);
    m_nextToLaunch = 0;
    m_waitingFor = -1;
    m_pending.clear();
    if (setProgress)
        setProgress(-1);
    if (setBusy)
        setBusy(true);
    launchAhead();
    step(0);
}

void GalleryBatch::launchAhead()
{
    while (m_pending.size() < kPreparedAhead && m_nextToLaunch < m_rows.size()) {
        const qsizetype row = m_nextToLaunch++;
        if (!m_rows.at(row).selected)
            continue;
        Pending pending;
        pending.row = row;
        const QString source = m_rows.at(row).path;
        pending.webName = m_options.newName ? m_options.newNameText.trimmed() + QStringLiteral(".jpg")
                                            : QFileInfo(source).fileName();
        if (!plainFileName(pending.webName) || !plainFileName(thumbnailPrefix + pending.webName)) {
            pending.messages.append({QStringLiteral("KErrNomFichier"),
                                     QStringLiteral("Nom de fichier impossible : "),
                                     pending.webName});
            m_pending.append(pending);
            continue;
        }
        // A folder of its own: photos prepared ahead under the same names
        // never meet before their turn.
        static std::atomic<int> stages = 0; // unique in the run, over every batch
        const QString stage = folder + QStringLiteral("/.preparation-%1").arg(++stages);
        pending.staged = {stage + QStringLiteral("/high.jpg"), stage + QStringLiteral("/web.jpg"),
                          stage + QStringLiteral("/thumb.jpg"), {}, {}, {}};
        PhotoJob job{source, m_options, m_frame, m_watermark, pending.staged, m_cancelled};
        pending.watcher = std::make_shared<QFutureWatcher<PreparedOutcome>>();
        const quint64 run = m_run;
        connect(pending.watcher.get(), &QFutureWatcherBase::finished, this, [this, row, run] {
            // Only when the batch waits for this photo: otherwise its turn
            // comes from the photo before it.
            if (run == m_run && m_running && m_waitingFor == row) {
                m_waitingFor = -1;
                step(row);
            }
        });
        pending.watcher->setFuture(QtConcurrent::run(&preparationPool(), preparePhotoFiles, job));
        m_pending.append(pending);
    }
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
    if (m_pending.isEmpty() || m_pending.first().row != row)
        launchAhead();
    Q_ASSERT(!m_pending.isEmpty() && m_pending.first().row == row);
    Pending &pending = m_pending.first();
    if (pending.watcher && !pending.watcher->isFinished()) {
        m_waitingFor = row; // its end comes back here
        return;
    }
    const Pending taken = m_pending.takeFirst();
    launchAhead();
    PreparedOutcome outcome;
    if (taken.watcher)
        outcome = taken.watcher->result();
    else
        outcome.messages = taken.messages;
    sendPrepared(row, outcome, taken);
}

bool GalleryBatch::moveInPlace(const PreparedPhoto &staged, PreparedPhoto &files)
{
    bool ok = true;
    auto move = [&](const QString &from, const QString &to) {
        QFile::remove(to);
        const bool moved = platform::makeOwnerOnlyFolder(QFileInfo(to).absolutePath())
                           && QFile::rename(from, to);
        if (!moved) {
            show(text(QStringLiteral("KSaufOff"), QStringLiteral("Sauvegarde plantée !")));
            ok = false;
        }
        return moved;
    };
    const bool high = move(staged.high, files.high);
    const bool web = move(staged.web, files.web);
    const bool thumb = move(staged.thumb, files.thumb);
    if (high && (!web || !thumb))
        show(text(QStringLiteral("KNoFileToSend"), QStringLiteral("PB : Rien à transférer !")));
    files.highSum = staged.highSum;
    files.webSum = staged.webSum;
    files.thumbSum = staged.thumbSum;
    return ok;
}

void GalleryBatch::sendPrepared(qsizetype row, const PreparedOutcome &outcome,
                                const Pending &pending)
{
    const quint64 run = m_run;
    for (const BatchMessage &m : outcome.messages) {
        show(text(m.key, m.frenchDefault) + m.detail);
        if (run != m_run || !m_running)
            return; // the window went while the message was shown
    }
    if (!outcome.photo) {
        if (pending.watcher)
            removeStage(pending.staged);
        afterPhoto(row, 0);
        return;
    }
    // The photo's turn: its files take their names, replacing those of an
    // earlier photo of the same names.
    PreparedPhoto files = filesFor(pending.webName);
    const bool placed = moveInPlace(*outcome.photo, files);
    removeStage(pending.staged);
    if (!placed || !send || run != m_run || !m_running) {
        if (run == m_run && m_running)
            afterPhoto(row, 0);
        return;
    }
    if (!worker) {
        int code = 0;
        try {
            send(files);
        } catch (const TransportError &error) {
            code = error.code();
        }
        afterPhoto(row, code);
        return;
    }
    auto code = std::make_shared<int>(0);
    worker->run(
        [send = send, files, code] {
            try {
                send(files);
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
        dropPending();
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
    dropPending();
    // A batch stopped by a failed transfer has been reported already.
    if (!stopped && beep)
        beep();
    if (setBusy)
        setBusy(false);
    if (setProgress)
        setProgress(0);
    if (!stopped)
        show(text(QStringLiteral("KSendOK"), QStringLiteral("Opération de transfert des Photos Terminée")));
    emit finished();
}

} // namespace gallery
