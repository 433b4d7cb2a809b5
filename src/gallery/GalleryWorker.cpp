/*
 * Ties each job to the generation number current when it was given, so that raising the counter
 * once drops all work queued before. run() carries the number into the job and its done part; the
 * worker thread also keeps it in a thread-local, from which post() and callHere() stamp their
 * calls. Queued work compares its number with m_generation just before it runs.
 */
#include "gallery/GalleryWorker.h"

#include <QMutexLocker>
#include <QSemaphore>

#include <memory>

namespace gallery {

namespace {

// Generation of the job running on the worker thread.
thread_local quint64 t_jobGeneration = 0;

} // namespace

GalleryWorker::GalleryWorker(QObject *parent) : QObject(parent)
{
    connect(&m_jobs, &platform::JobThread::busyChanged, this, &GalleryWorker::busyChanged);
}

GalleryWorker::~GalleryWorker()
{
    cancel();
}

bool GalleryWorker::current(quint64 generation) const
{
    QMutexLocker lock(&m_lock);
    return generation == m_generation;
}

void GalleryWorker::run(std::function<void()> job, std::function<void()> done)
{
    quint64 generation;
    {
        QMutexLocker lock(&m_lock);
        generation = m_generation;
    }
    m_jobs.run(
        [this, generation, job = std::move(job)] {
            bool wanted;
            {
                // Checked and cleared under the lock: a cancel cannot slip in
                // between and be forgotten.
                QMutexLocker lock(&m_lock);
                wanted = generation == m_generation;
                if (wanted && aborting)
                    aborting(false);
            }
            if (wanted) {
                t_jobGeneration = generation;
                job();
            }
        },
        [this, generation, done = std::move(done)] {
            // Checked again here, since a cancel can come after the job has ended but before this
            // runs.
            if (done && current(generation))
                done();
        });
}

void GalleryWorker::cancel()
{
    QMutexLocker lock(&m_lock);
    // A job given at generation 4 now meets 5 and is skipped. The hook runs with the lock held, so
    // it must not call back into this class's locking methods: QMutex is not recursive by default.
    ++m_generation;
    if (aborting)
        aborting(true);
}

void GalleryWorker::post(std::function<void()> call)
{
    if (QThread::currentThread() == thread()) {
        call();
        return;
    }
    // Read on the job's thread: inside the lambda, the owner's thread would see its own copy of
    // the thread-local.
    const quint64 generation = t_jobGeneration;
    QMetaObject::invokeMethod(
        this,
        [this, generation, call = std::move(call)] {
            if (current(generation))
                call();
        },
        Qt::QueuedConnection);
}

void GalleryWorker::callHere(std::function<void()> call)
{
    if (QThread::currentThread() == thread()) {
        call();
        return;
    }
    const quint64 generation = t_jobGeneration;
    // Shared, because a cancel can end the wait below while the queued call still has to release
    // it.
    auto ended = std::make_shared<QSemaphore>();
    QMetaObject::invokeMethod(
        this,
        [this, generation, ended, call = std::move(call)] {
            if (current(generation))
                call();
            ended->release();
        },
        Qt::QueuedConnection);
    // A cancel (or the worker's end) lets the job go on without the answer.
    while (!ended->tryAcquire(1, 20)) {
        if (!current(generation))
            return;
    }
}

} // namespace gallery
