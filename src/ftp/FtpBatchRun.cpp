/*
 * Takes the selected rows through three stages: the look-ahead's workers prepare each picture, a
 * pool runs FtpBatch::storePhoto on the result, and stored() gathers commands and outcomes back on
 * this object's thread. store() hands one photo to the pool and then asks the look-ahead for the
 * next, which keeps the list's order. m_done marks the end or a cancel, after which stored() adds
 * nothing more.
 */
#include "ftp/FtpBatchRun.h"

#include "platform/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

std::atomic<int> FtpBatchRun::s_inWorkers{0};

FtpBatchRun::FtpBatchRun(QList<Row> rows, FtpBatch::Options options,
                         const PhotoPreparation::Settings &preparation, QString folder,
                         QObject *parent)
    : QObject(parent), m_rows(std::move(rows)), m_options(std::move(options)),
      m_preparation(preparation), m_folder(std::move(folder))
{
    // One thread only: storePhoto() picks a name by looking at the folder, and two at once could
    // find the same name free.
    m_storer.setMaxThreadCount(1);
    connect(&m_ahead, &PhotoLookAhead::idle, this, &FtpBatchRun::endedIfIdle);
}

FtpBatchRun::~FtpBatchRun()
{
    // A storing job still uses this object to post its result, so the pool has to be empty before
    // the members go.
    m_storer.waitForDone();
}

void FtpBatchRun::endedIfIdle()
{
    if (!preparing())
        emit preparationsEnded();
}

void FtpBatchRun::start()
{
    QStringList sources;
    for (qsizetype row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row).selected) {
            m_selected << row;
            sources << m_rows.at(row).path;
        }
    }
    if (m_selected.isEmpty()) {
        finish();
        return;
    }
    // Unselected rows at the head of the list count as done at once.
    reportUpTo(m_selected.first());
    const PhotoPreparation::Settings preparation = m_preparation;
    const QString folder = m_folder;
    QThread *starter = thread();
    m_ahead.start<PhotoPreparation::Result>(
        sources,
        [preparation, folder, starter](const PhotoLookAhead::Job &job, const std::atomic<bool> &) {
            // The counter covers only work done off the starting thread; the look-ahead may also
            // run a job on it.
            if (QThread::currentThread() != starter)
                ++s_inWorkers;
            // Hidden names of the job's own: no photo's name can be one.
            const QString stage = QDir(folder).filePath(QStringLiteral(".job-%1-").arg(job.index));
            PhotoPreparation::Result prepared = PhotoPreparation::prepare(
                {job.source, QImage()}, FtpBatch::workerSettings(preparation, stage));
            // Only the encoded files are kept until the photo's turn.
            prepared.picture = QImage();
            prepared.thumbnail = QImage();
            return prepared;
        },
        [this](const PhotoLookAhead::Job &job, PhotoPreparation::Result &&prepared) {
            store(job.index, prepared);
        });
    m_ahead.next();
}

void FtpBatchRun::cancel()
{
    m_done = true;
    m_ahead.cancel();
}

void FtpBatchRun::reportUpTo(qsizetype row)
{
    const qsizetype n = m_rows.size();
    // m_next only moves forward, so no row is reported twice. With four rows of which 0 and 2 are
    // selected, storing row 0 reports 25 and then 50 for the skipped row 1; row 2 reports 75 and
    // finish() 100.
    for (; m_next < row; ++m_next) {
        if (onProgress)
            onProgress(platform::toInt32((m_next + 1) * 100.0 / double(n)));
    }
}

void FtpBatchRun::store(qsizetype index, const PhotoPreparation::Result &prepared)
{
    const QString source = m_rows.at(m_selected.at(index)).path;
    ++m_storing;
    // Folder, options and source are captured as copies, so the job reads no member while this
    // thread goes on. The queued call brings the result back to this object's thread.
    m_storer.start([this, index, source, prepared, folder = m_folder, options = m_options] {
        Stored result;
        result.left = FtpBatch::storePhoto(source, prepared, folder, options, result.commands);
        // What the storing left of the job's own files (a failed one).
        for (const PhotoPreparation::File *f : {&prepared.photo, &prepared.thumbnailFile}) {
            if (!f->path.isEmpty() && QFileInfo::exists(f->path))
                QFile::remove(f->path);
        }
        QMetaObject::invokeMethod(
            this, [this, index, result] { stored(index, result); }, Qt::QueuedConnection);
    });
    // The next photo is handed over as soon as it is prepared.
    if (index + 1 < m_selected.size())
        m_ahead.next();
}

void FtpBatchRun::stored(qsizetype index, const Stored &result)
{
    --m_storing;
    if (m_done) {
        endedIfIdle();
        return;
    }
    const qsizetype rowIndex = m_selected.at(index);
    const QString name = QFileInfo(m_rows.at(rowIndex).path).fileName();
    // storePhoto() queues the photo's own PUT first, so the first command's PFichier is the
    // prepared photo and not its thumbnail.
    if (result.left)
        m_dropped << Dropped{name, *result.left, rowIndex};
    else if (!result.commands.isEmpty())
        m_photos << Photo{name, result.commands.first().PFichier, rowIndex};
    m_commands << result.commands;
    reportUpTo(rowIndex + 1);
    if (index + 1 < m_selected.size())
        reportUpTo(m_selected.at(index + 1));
    else
        finish();
}

void FtpBatchRun::finish()
{
    reportUpTo(m_rows.size());
    // Read after the last progress call, because a callback may have called cancel(), and then
    // onFinished must stay silent.
    if (m_done)
        return;
    m_done = true;
    if (onFinished)
        onFinished(m_commands, m_photos, m_dropped);
}
