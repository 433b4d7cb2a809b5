#include "gallery/GalleryBatch.h"

#include "gallery/GalleryWorker.h"
#include "imaging/BatchReport.h"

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
    connect(m_ahead.get(), &PhotoLookAhead::idle, this, [this] {
        for (WDaFTPRoutines::BatchFolder &folder : m_cancelledFolders)
            folder.removeIn(removerInUse());
        m_cancelledFolders.clear();
        emit preparationsEnded();
    });
}

GalleryBatch::~GalleryBatch()
{
    m_ahead.reset();
    m_cancelledFolders.push_back(std::move(m_batchFolder));
    for (WDaFTPRoutines::BatchFolder &folder : m_cancelledFolders) {
        if (folder.isSet())
            folder.removeIn(removerInUse());
    }
    if (m_ownRemover)
        m_ownRemover->waitForDone();
}

platform::FolderRemover &GalleryBatch::removerInUse()
{
    if (remover)
        return *remover;
    if (!m_ownRemover)
        m_ownRemover = std::make_unique<platform::FolderRemover>();
    return *m_ownRemover;
}

void GalleryBatch::letGo(WDaFTPRoutines::BatchFolder &&folder)
{
    if (!folder.isSet())
        return;
    if (m_ahead->busy())
        m_cancelledFolders.push_back(std::move(folder));
    else
        folder.removeIn(removerInUse());
}

void GalleryBatch::removeSent(const QString &madeAt, const PreparedPhoto &files)
{
    for (const QString &file : {files.high, files.web, files.thumb})
        WDaFTPRoutines::removeFileInside(madeAt, file);
}

GalleryBatch::Message GalleryBatch::notWritten()
{
    return {QStringLiteral("KRaisonEcriture"),
            QStringLiteral("fichiers préparés impossibles à écrire (disque plein ?)"), {}};
}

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
        // No folder of its own could be made.
        out.reason = notWritten();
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
    switch (prepared.status) {
    case Status::SourceUnreadable:
        // Not read, or (the copy written) no web-size picture made of it.
        out.reason = Message{QStringLiteral("KRaisonIllisible"), QStringLiteral("photo illisible"), {}};
        return out;
    case Status::CopyFailed:
        // No copy, hence no web-size picture read back from it.
        out.reason = notWritten();
        return out;
    case Status::Prepared:
        break;
    }
    if (!prepared.photo.ok || !prepared.thumbnailFile.ok) {
        out.reason = notWritten();
        return out;
    }
    PreparedPhoto written = staged;
    written.highSum = QString::fromLatin1(prepared.fullSize.md5);
    written.webSum = QString::fromLatin1(prepared.photo.md5);
    written.thumbSum = QString::fromLatin1(prepared.thumbnailFile.md5);
    out.photo = written;
    return out;
}

QString GalleryBatch::webNameFor(const QString &source) const
{
    if (m_options.newName)
        return m_options.newNameText.trimmed() + QStringLiteral(".jpg");
    // The files are JPEG whatever the source: a JPEG keeps its name, any
    // other photo gets its name with ".jpg" (the gallery takes the type
    // from the name).
    const QFileInfo info(source);
    const QString suffix = info.suffix().toLower();
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return info.fileName();
    QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    if (base.isEmpty())
        base = QStringLiteral("Image");
    return base + QStringLiteral(".jpg");
}

QString GalleryBatch::text(const QString &key, const QString &frenchDefault) const
{
    return platform::translate(dico, key, frenchDefault);
}

QString GalleryBatch::text(const Message &message) const
{
    return text(message.key, message.frenchDefault) + message.detail;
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
    m_ahead->cancel();
    // The batch's files go once no preparation writes in its folder any more.
    letGo(std::move(m_batchFolder));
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
    m_missing.clear();
    m_filed.clear();
    m_selected = 0;
    // Each row's name first: a photo whose name would leave the working
    // folder is not prepared, and is named in the end among those not sent.
    m_plan.clear();
    m_preparedRows.clear();
    QStringList sources;
    for (qsizetype row = 0; row < m_rows.size(); ++row) {
        Row plan;
        if (m_rows.at(row).selected) {
            ++m_selected;
            const QString source = m_rows.at(row).path;
            plan.name = QFileInfo(source).fileName();
            plan.webName = webNameFor(source);
            if (!plainFileName(plan.webName) || !plainFileName(thumbnailPrefix + plan.webName)) {
                plan.reason = Message{QStringLiteral("KErrNomFichier"),
                                      QStringLiteral("Nom de fichier impossible : "), plan.webName};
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
    m_ahead->setStagingFolder(m_batchFolder.path());
    const PhotoPreparation::Settings settings = m_settings;
    const quint64 run = m_run;
    m_ahead->start<Outcome>(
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
        end(QString());
        return;
    }
    if (!m_rows.at(row).selected) {
        afterPhoto(row);
        return;
    }
    const Row &plan = m_plan.at(row);
    if (plan.prepared < 0) {
        sendPrepared(row, Outcome{std::nullopt, plan.reason});
        return;
    }
    // Its result comes back through sendPrepared, once it is prepared.
    m_ahead->next();
}

bool GalleryBatch::moveInPlace(const PreparedPhoto &staged, PreparedPhoto &files)
{
    auto move = [&](const QString &from, const QString &to) {
        QFile::remove(to);
        return platform::makeOwnerOnlyFolder(QFileInfo(to).absolutePath()) && QFile::rename(from, to);
    };
    // All three, or the photo is not sent: none of an earlier photo's files
    // of the same names may pass for one of this photo's.
    const bool high = move(staged.high, files.high);
    const bool web = move(staged.web, files.web);
    const bool thumb = move(staged.thumb, files.thumb);
    files.highSum = staged.highSum;
    files.webSum = staged.webSum;
    files.thumbSum = staged.thumbSum;
    return high && web && thumb;
}

void GalleryBatch::notSent(qsizetype row, const QString &reason)
{
    m_missing.append({m_plan.at(row).name, reason});
}

void GalleryBatch::sendPrepared(qsizetype row, const Outcome &outcome)
{
    if (!outcome.photo) {
        // A preparation that gave no reason failed in its thread (out of memory).
        const Message reason = outcome.reason.value_or(
            Message{QStringLiteral("KRaisonPreparation"), QStringLiteral("photo impossible à préparer"), {}});
        notSent(row, text(reason));
        afterPhoto(row);
        return;
    }
    // The photo's turn: its files take their names, replacing those of an
    // earlier photo of the same names. What is left of its own folder goes
    // with it once this returns.
    PreparedPhoto files = filesFor(m_batchFolder.path(), m_plan.at(row).webName);
    if (!moveInPlace(*outcome.photo, files)) {
        notSent(row, text(notWritten()));
        afterPhoto(row);
        return;
    }
    if (!send) {
        afterPhoto(row);
        return;
    }
    // Once sent (or refused), the photo's files are of no more use: they go
    // on the thread that sent them, before the next photo takes its turn
    // (its files may bear the same names).
    const QString madeAt = m_batchFolder.madeAt();
    if (!worker) {
        const Result<ImageSent> result = send(files);
        removeSent(madeAt, files);
        sent(row, result);
        return;
    }
    auto outcomeOfSend = std::make_shared<Result<ImageSent>>(ImageSent{});
    const quint64 run = m_run;
    worker->run(
        [send = send, files, outcomeOfSend, madeAt] {
            *outcomeOfSend = send(files);
            removeSent(madeAt, files);
        },
        [this, row, outcomeOfSend, run] {
            if (run == m_run && m_running)
                sent(row, *outcomeOfSend);
        });
}

void GalleryBatch::sent(qsizetype row, const Result<ImageSent> &result)
{
    if (!result) {
        // The connection failed: this photo and every one after it are not
        // sent, and the batch ends there.
        m_ahead->cancel();
        const QString stopped = text(QStringLiteral("KRaisonArret"),
                                     QStringLiteral("transfert interrompu"));
        for (qsizetype later = row; later < m_rows.size(); ++later) {
            if (m_rows.at(later).selected)
                notSent(later, stopped);
        }
        end(transportErrorText(result.error(), dico) + QLatin1Char('.'));
        return;
    }
    switch (result->outcome) {
    case ImageSent::Outcome::Added:
        break;
    case ImageSent::Outcome::Filed:
        m_filed << m_plan.at(row).name;
        break;
    case ImageSent::Outcome::Refused:
        notSent(row, result->reason);
        break;
    }
    afterPhoto(row);
}

void GalleryBatch::afterPhoto(qsizetype row)
{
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

void GalleryBatch::end(const QString &failure)
{
    m_running = false;
    m_rows.clear();
    m_plan.clear();
    m_ahead->cancel();
    // The batch's folder goes with it, in the remover's thread.
    letGo(std::move(m_batchFolder));
    if (beep)
        beep();
    if (setBusy)
        setBusy(false);
    if (setProgress)
        setProgress(0);
    // One message for the whole batch, once its state is final.
    show(lastWord(failure));
    emit finished();
}

QString GalleryBatch::lastWord(const QString &failure) const
{
    if (!failure.isEmpty() || !m_missing.isEmpty())
        return BatchReport::notSent(dico, failure, m_missing, m_selected);
    if (!m_filed.isEmpty() && m_filed.size() == m_selected)
        return text(QStringLiteral("KSendDejaLa"),
                    QStringLiteral("Les photos étaient déjà dans la galerie : elles sont "
                                   "maintenant dans les catégories choisies."));
    QString done = text(QStringLiteral("KSendOK"), QStringLiteral("Opération de transfert des Photos Terminée"));
    if (!m_filed.isEmpty())
        done += QLatin1Char('\n')
                + text(QStringLiteral("KSendDejaLaCertaines"),
                       QStringLiteral("Déjà dans la galerie, maintenant dans les catégories "
                                      "choisies : "))
                + m_filed.join(QStringLiteral(", "));
    return done;
}

} // namespace gallery
