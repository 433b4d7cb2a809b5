#include "ftp/FtpBatchRun.h"

#include "platform/Text.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QPromise>
#include <QThread>

#include <memory>

std::atomic<int> FtpBatchRun::s_inWorkers{0};

FtpBatchRun::FtpBatchRun(QList<Row> rows, FtpBatch::Options options,
                         const PhotoPreparation::Settings &preparation, QString workingFolder,
                         QObject *parent)
    : QObject(parent), m_rows(std::move(rows)), m_options(std::move(options)),
      m_preparation(FtpBatch::workerSettings(preparation)), m_folder(std::move(workingFolder))
{
    m_pool.setMaxThreadCount(kWorkers);
}

FtpBatchRun::~FtpBatchRun()
{
    // Photos not begun are dropped; those being prepared are waited for.
    m_pool.clear();
    m_pool.waitForDone();
}

void FtpBatchRun::start()
{
    dispatch();
    advance();
}

void FtpBatchRun::dispatch()
{
    while (m_dispatched < m_rows.size() && m_jobs.size() < kAhead) {
        const int row = m_dispatched++;
        if (!m_rows.at(row).selected)
            continue;
        auto promise = std::make_shared<QPromise<PhotoPreparation::Result>>();
        QFuture<PhotoPreparation::Result> future = promise->future();
        promise->start();
        const QString path = m_rows.at(row).path;
        const PhotoPreparation::Settings preparation = m_preparation;
        QThread *starter = thread();
        m_pool.start([promise, path, preparation, starter] {
            if (QThread::currentThread() != starter)
                ++s_inWorkers;
            PhotoPreparation::Result prepared = PhotoPreparation::prepare({path, QImage()}, preparation);
            // Only the encoded files are kept until the photo's turn.
            prepared.picture = QImage();
            prepared.thumbnail = QImage();
            promise->addResult(std::move(prepared));
            promise->finish();
        });
        auto *watcher = new QFutureWatcher<PhotoPreparation::Result>(this);
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
            watcher->deleteLater();
            advance();
        });
        watcher->setFuture(future);
        m_jobs.insert(row, future);
    }
}

void FtpBatchRun::advance()
{
    // A message shown while a photo is stored lets the event loop run; the
    // photos that get ready meanwhile wait for the loop below.
    if (m_advancing || m_done)
        return;
    m_advancing = true;
    const int n = int(m_rows.size());
    while (m_next < n) {
        const Row &row = m_rows.at(m_next);
        if (row.selected) {
            const auto job = m_jobs.constFind(m_next);
            if (job == m_jobs.constEnd() || !job->isFinished())
                break;
            const PhotoPreparation::Result prepared = job->result();
            m_jobs.remove(m_next);
            const qsizetype before = m_commands.size();
            FtpBatch::storePhoto(row.path, prepared, m_folder, m_options, m_commands,
                                 [this](FtpBatch::Message m) {
                                     if (onMessage)
                                         onMessage(m);
                                 });
            if (m_commands.size() > before)
                m_photos << Photo{QFileInfo(row.path).fileName(), m_commands.at(before).PFichier};
        }
        ++m_next;
        if (onProgress)
            onProgress(platform::toInt32(m_next * 100.0 / n));
        dispatch();
    }
    m_advancing = false;
    if (m_next >= n && !m_done) {
        m_done = true;
        if (onFinished)
            onFinished(m_commands, m_photos);
    }
}
