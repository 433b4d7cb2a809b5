#include "gallery/GalleryBatch.h"

#include "gallery/GalleryWorker.h"

#include "platform/Folders.h"
#include "platform/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

void removeStage(const PreparedPhoto &staged)
{
    for (const QString &file : {staged.high, staged.web, staged.thumb})
        QFile::remove(file);
    QDir().rmdir(QFileInfo(staged.web).absolutePath());
}

} // namespace

GalleryBatch::Outcome GalleryBatch::preparePhoto(const QString &source,
                                                 PhotoPreparation::Settings settings,
                                                 const PreparedPhoto &staged,
                                                 const std::shared_ptr<std::atomic<bool>> &cancelled)
{
    using PhotoPreparation::Status;
    Outcome out;
    if (cancelled && cancelled->load())
        return out;
    settings.fullSize = PhotoPreparation::FullSize::MarkedCopy;
    settings.fullSizeCopy = {true, staged.high};
    settings.photo = {true, staged.web};
    settings.thumbnail = true;
    settings.thumbnailFile = {true, staged.thumb};
    const PhotoPreparation::Result prepared = PhotoPreparation::prepare({source, QImage()}, settings);
    const auto saveFailed = [&out] {
        out.messages.append({QStringLiteral("KSaufOff"), QStringLiteral("Sauvegarde plantée !"), {}});
    };
    switch (prepared.status) {
    case Status::SourceUnreadable:
        // The copy written but no web-size picture made of it (a canvas too
        // large): the photo ends there without a message.
        if (!prepared.fullSize.ok)
            out.messages.append({QStringLiteral("KErrLectImage"),
                                 QStringLiteral("Lecture impossible de l'image : "),
                                 QFileInfo(source).fileName()});
        return out;
    case Status::CopyFailed:
        // No copy, hence no web-size picture read back from it.
        saveFailed();
        return out;
    case Status::Prepared:
        break;
    }
    if (!prepared.photo.ok)
        saveFailed();
    if (!prepared.thumbnailFile.ok)
        saveFailed();
    if (!prepared.photo.ok || !prepared.thumbnailFile.ok) {
        out.messages.append({QStringLiteral("KNoFileToSend"),
                             QStringLiteral("PB : Rien à transférer !"), {}});
        return out;
    }
    PreparedPhoto written = staged;
    written.highSum = QString::fromLatin1(prepared.fullSize.md5);
    written.webSum = QString::fromLatin1(prepared.photo.md5);
    written.thumbSum = QString::fromLatin1(prepared.thumbnailFile.md5);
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
        qWarning("%s", qUtf8Printable(text));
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
        QFuture<Outcome> future = pending.watcher->future();
        const PreparedPhoto staged = pending.staged;
        pending.watcher->disconnect();
        if (future.isFinished())
            removeStage(staged);
        else
            future.then(QtFuture::Launch::Inherit, [staged](const Outcome &) {
                removeStage(staged);
            });
    }
    m_pending.clear();
}

void GalleryBatch::Do_TraitePaquet(const PhotoBatch &batch)
{
    const QList<PhotoRow> &rows = batch.rows;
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
    m_options = batch.options;
    m_settings = batch.preparation;
    m_settings.folder = folder;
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
        pending.watcher = std::make_shared<QFutureWatcher<Outcome>>();
        const quint64 run = m_run;
        connect(pending.watcher.get(), &QFutureWatcherBase::finished, this, [this, row, run] {
            // Only when the batch waits for this photo: otherwise its turn
            // comes from the photo before it.
            if (run == m_run && m_running && m_waitingFor == row) {
                m_waitingFor = -1;
                step(row);
            }
        });
        pending.watcher->setFuture(QtConcurrent::run(&preparationPool(), &GalleryBatch::preparePhoto,
                                                     source, m_settings, pending.staged,
                                                     m_cancelled));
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
    Outcome outcome;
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

void GalleryBatch::sendPrepared(qsizetype row, const Outcome &outcome,
                                const Pending &pending)
{
    const quint64 run = m_run;
    for (const Message &m : outcome.messages) {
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
        afterPhoto(row, send(files).code());
        return;
    }
    auto code = std::make_shared<int>(0);
    worker->run(
        [send = send, files, code] { *code = send(files).code(); },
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
            transportError(TransportError{transportCode});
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
