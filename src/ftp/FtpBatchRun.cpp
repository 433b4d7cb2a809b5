#include "ftp/FtpBatchRun.h"

#include "platform/Text.h"

#include <QFileInfo>
#include <QThread>

std::atomic<int> FtpBatchRun::s_inWorkers{0};

FtpBatchRun::FtpBatchRun(QList<Row> rows, FtpBatch::Options options,
                         const PhotoPreparation::Settings &preparation, QString folder,
                         QObject *parent)
    : QObject(parent), m_rows(std::move(rows)), m_options(std::move(options)),
      m_preparation(FtpBatch::workerSettings(preparation)), m_folder(std::move(folder))
{
}

FtpBatchRun::~FtpBatchRun() = default;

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
    reportUpTo(m_selected.first());
    const PhotoPreparation::Settings preparation = m_preparation;
    QThread *starter = thread();
    m_ahead.start<PhotoPreparation::Result>(
        sources,
        [preparation, starter](const PhotoLookAhead::Job &job, const std::atomic<bool> &) {
            if (QThread::currentThread() != starter)
                ++s_inWorkers;
            PhotoPreparation::Result prepared =
                PhotoPreparation::prepare({job.source, QImage()}, preparation);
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
    for (; m_next < row; ++m_next) {
        if (onProgress)
            onProgress(platform::toInt32((m_next + 1) * 100.0 / double(n)));
    }
}

void FtpBatchRun::store(qsizetype index, const PhotoPreparation::Result &prepared)
{
    const qsizetype rowIndex = m_selected.at(index);
    const Row &row = m_rows.at(rowIndex);
    const qsizetype before = m_commands.size();
    const std::optional<FtpBatch::LeftOut> left =
        FtpBatch::storePhoto(row.path, prepared, m_folder, m_options, m_commands);
    if (left)
        m_dropped << Dropped{QFileInfo(row.path).fileName(), *left, rowIndex};
    else if (m_commands.size() > before)
        m_photos << Photo{QFileInfo(row.path).fileName(), m_commands.at(before).PFichier, rowIndex};
    reportUpTo(rowIndex + 1);
    if (index + 1 < m_selected.size()) {
        reportUpTo(m_selected.at(index + 1));
        m_ahead.next();
    } else {
        finish();
    }
}

void FtpBatchRun::finish()
{
    reportUpTo(m_rows.size());
    if (m_done)
        return;
    m_done = true;
    if (onFinished)
        onFinished(m_commands, m_photos, m_dropped);
}
