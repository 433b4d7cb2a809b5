#include "gallery/GalleryBatch.h"

#include "gallery/GalleryWorker.h"

#include "platform/Folders.h"
#include "platform/Text.h"

#include <QFile>
#include <QFileInfo>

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

GalleryBatch::GalleryBatch(QObject *parent) : QObject(parent)
{
    connect(&m_ahead, &PhotoLookAhead::idle, this, [this] {
        m_cancelledFolders.clear();
        emit preparationsEnded();
    });
}

GalleryBatch::~GalleryBatch() = default;

GalleryBatch::Outcome GalleryBatch::preparePhoto(const QString &source,
                                                 PhotoPreparation::Settings settings,
                                                 const QString &stage,
                                                 const std::atomic<bool> &cancelled)
{
    using PhotoPreparation::Status;
    Outcome out;
    if (cancelled.load())
        return out;
    if (stage.isEmpty()) {
        // No folder of its own could be made: as a full-size copy that
        // cannot be written.
        out.messages.append({QStringLiteral("KSaufOff"), QStringLiteral("Sauvegarde plantée !"), {}});
        return out;
    }
    const PreparedPhoto staged{stage + QStringLiteral("/high.jpg"), stage + QStringLiteral("/web.jpg"),
                               stage + QStringLiteral("/thumb.jpg"), {}, {}, {}};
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

PreparedPhoto GalleryBatch::filesFor(const QString &folder, const QString &webName) const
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
    m_ahead.cancel();
    // The batch's files go once no preparation writes in its folder any more.
    if (m_batchFolder.isSet()) {
        if (m_ahead.busy())
            m_cancelledFolders.push_back(std::move(m_batchFolder));
        else
            m_batchFolder.remove();
    }
    if (!m_running)
        return;
    m_running = false;
    m_rows.clear();
    m_plan.clear();
    if (setBusy)
        setBusy(false);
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
    // The batch's own folder, which no other batch writes in.
    m_batchFolder = WDaFTPRoutines::BatchFolder(folder, QStringLiteral("galerie"));
    if (!m_batchFolder.isSet()) {
        show(text(QStringLiteral("KerrCreatFolder"), QStringLiteral("ERREUR CREATION REPERTOIRE...")));
        emit finished();
        return;
    }
    m_rows = rows;
    m_running = true;
    m_options = batch.options;
    m_settings = batch.preparation;
    m_settings.folder = m_batchFolder.path();
    // Each row's name first: a name that would leave the working folder is
    // reported in its turn, and that photo is not prepared.
    m_plan.clear();
    m_preparedRows.clear();
    QStringList sources;
    for (qsizetype row = 0; row < m_rows.size(); ++row) {
        Row plan;
        if (m_rows.at(row).selected) {
            const QString source = m_rows.at(row).path;
            plan.webName = m_options.newName ? m_options.newNameText.trimmed() + QStringLiteral(".jpg")
                                             : QFileInfo(source).fileName();
            if (!plainFileName(plan.webName) || !plainFileName(thumbnailPrefix + plan.webName)) {
                plan.messages.append({QStringLiteral("KErrNomFichier"),
                                      QStringLiteral("Nom de fichier impossible : "), plan.webName});
            } else {
                plan.prepared = sources.size();
                sources << source;
                m_preparedRows << row;
            }
        }
        m_plan << plan;
    }
    if (setProgress)
        setProgress(-1);
    if (setBusy)
        setBusy(true);
    // Photos prepared ahead under the same names never meet before their
    // turn: each has a folder of its own in the batch's folder.
    m_ahead.setStagingFolder(m_batchFolder.path());
    const PhotoPreparation::Settings settings = m_settings;
    const quint64 run = m_run;
    m_ahead.start<Outcome>(
        sources,
        [settings](const PhotoLookAhead::Job &job, const std::atomic<bool> &cancelled) {
            return preparePhoto(job.source, settings, job.stage, cancelled);
        },
        [this, run](const PhotoLookAhead::Job &job, Outcome &&outcome) {
            if (run == m_run && m_running)
                sendPrepared(m_preparedRows.at(job.index), outcome);
        });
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
    const Row &plan = m_plan.at(row);
    if (plan.prepared < 0) {
        sendPrepared(row, Outcome{std::nullopt, plan.messages});
        return;
    }
    // Its result comes back through sendPrepared, once it is prepared.
    m_ahead.next();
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

void GalleryBatch::sendPrepared(qsizetype row, const Outcome &outcome)
{
    const quint64 run = m_run;
    for (const Message &m : outcome.messages) {
        show(text(m.key, m.frenchDefault) + m.detail);
        if (run != m_run || !m_running)
            return; // the window went while the message was shown
    }
    if (!outcome.photo) {
        afterPhoto(row, 0);
        return;
    }
    // The photo's turn: its files take their names, replacing those of an
    // earlier photo of the same names. What is left of its own folder goes
    // with it once this returns.
    PreparedPhoto files = filesFor(m_batchFolder.path(), m_plan.at(row).webName);
    const bool placed = moveInPlace(*outcome.photo, files);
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
        m_ahead.cancel();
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
    m_plan.clear();
    m_ahead.cancel();
    // The batch's files go with it.
    if (m_ahead.busy())
        m_cancelledFolders.push_back(std::move(m_batchFolder));
    else
        m_batchFolder.remove();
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
