#include "imaging/PhotoLookAhead.h"

#include "imaging/PhotoFiles.h"

#include <QDir>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>

struct PhotoLookAhead::Slot {
    Job job;
    quint64 run = 0;
    qint64 cost = 0;
    bool done = false; // its end was seen (owner's thread only)
    std::any result;   // written by the worker before its end is posted
};

PhotoLookAhead::PhotoLookAhead(QObject *parent)
    : QObject(parent), m_threads(qMax(1, QThread::idealThreadCount()))
{
    m_pool.setMaxThreadCount(m_threads);
    m_measures.setMaxThreadCount(1);
}

void PhotoLookAhead::setStagingFolder(const QString &folder)
{
    m_staging = folder;
    if (m_staging.isEmpty() || m_removals)
        return;
    m_removals = std::make_unique<platform::FolderRemover>();
    connect(m_removals.get(), &platform::FolderRemover::idle, this, [this] {
        if (!busy())
            emit idle();
    });
}

PhotoLookAhead::~PhotoLookAhead()
{
    cancel();
    m_measures.waitForDone();
    m_pool.waitForDone();
    // These ended while their ends were still to be seen here.
    for (const auto &slot : std::as_const(m_runningSlots))
        removeStage(slot->job.stage);
    m_runningSlots.clear();
    // Destroyed from inside `ready`: that job's folder goes too.
    if (m_handing)
        removeStage(m_handing->job.stage);
    if (m_removals)
        m_removals->waitForDone();
}

void PhotoLookAhead::setThreads(int threads)
{
    m_threads = qMax(1, threads);
    m_pool.setMaxThreadCount(m_threads);
}

void PhotoLookAhead::setAhead(int ahead)
{
    m_ahead = ahead > 0 ? qMax(ahead, m_threads) : 0;
}

qint64 PhotoLookAhead::decodedSize(const QString &path)
{
    const QSize size = PhotoFiles::headerSize(path);
    if (!size.isValid())
        return 0;
    return qint64(size.width()) * size.height() * 4;
}

void PhotoLookAhead::measure(qsizetype index)
{
    if (m_measuring)
        return; // its end launches again
    m_measuring = true;
    m_measures.start([this, run = m_run, index, source = m_sources.at(index), cost = m_cost] {
        const qint64 bytes =
            cost ? cost(source) : qint64(double(decodedSize(source)) * kCopiesPerPhoto);
        // The destructor waits for this: the look-ahead is still there.
        QMetaObject::invokeMethod(
            this,
            [this, run, index, bytes] {
                m_measuring = false;
                if (run == m_run && index == m_launched) {
                    m_nextCost = bytes;
                    m_nextCostIndex = index;
                }
                launch();
                if (!busy())
                    emit idle();
            },
            Qt::QueuedConnection);
    });
}

void PhotoLookAhead::removeStage(const QString &stage)
{
    // An empty path would make QDir mean the current directory, and that would be deleted.
    if (!stage.isEmpty())
        QDir(stage).removeRecursively();
}

void PhotoLookAhead::removeStageLater(const QString &stage)
{
    if (stage.isEmpty())
        return;
    m_removals->queue([stage](const std::atomic<bool> &) {
        removeStage(stage);
        return true;
    });
}

void PhotoLookAhead::start(const QStringList &sources, Work work, Ready ready)
{
    cancel();
    m_sources = sources;
    m_work = std::move(work);
    m_ready = std::move(ready);
    // A new flag for each run: jobs of the previous one hold their own, which stays true.
    m_cancelled = std::make_shared<std::atomic<bool>>(false);
    launch();
}

void PhotoLookAhead::cancel()
{
    if (m_cancelled)
        m_cancelled->store(true);
    m_cancelled.reset();
    ++m_run;
    // Prepared and waiting: their folders go now. Those still running are
    // cleaned up when they end.
    for (const auto &slot : std::as_const(m_slots)) {
        if (slot->done)
            removeStageLater(slot->job.stage);
    }
    m_slots.clear();
    m_sources.clear();
    m_work = {};
    m_ready = {};
    m_launched = 0;
    m_handed = 0;
    m_asked = false;
    m_nextCostIndex = -1;
}

void PhotoLookAhead::launch()
{
    m_pool.setMaxThreadCount(m_threads);
    while (m_cancelled && m_launched < m_sources.size() && m_running < m_threads
           && m_launched - m_handed < ahead()) {
        const qsizetype index = m_launched;
        const QString &source = m_sources.at(index);
        if (m_nextCostIndex != index) {
            // Its cost is read in a thread of its own (its file's header:
            // no file is read on this thread); launched once it is known.
            measure(index);
            break;
        }
        // One photo always runs, however large.
        if (m_running > 0 && m_runningCost + m_nextCost > m_budget)
            break;
        auto slot = std::make_shared<Slot>();
        slot->job = {index, source, QString()};
        slot->run = m_run;
        slot->cost = m_nextCost;
        if (!m_staging.isEmpty()) {
            QTemporaryDir stage(m_staging + QStringLiteral("/.preparation-XXXXXX"));
            stage.setAutoRemove(false);
            if (stage.isValid())
                slot->job.stage = stage.path();
        }
        ++m_launched;
        m_slots.insert(index, slot);
        m_runningSlots.insert(slot.get(), slot);
        ++m_running;
        m_runningCost += slot->cost;
        m_peakRunning = qMax(m_peakRunning, m_running);
        m_pool.start([this, slot, work = m_work, cancelled = m_cancelled] {
            if (!cancelled->load()) {
                try {
                    slot->result = work(slot->job, *cancelled);
                } catch (...) {
                    slot->result.reset();
                }
            }
            // The destructor waits for this job: the look-ahead is still there.
            QMetaObject::invokeMethod(
                this, [this, slot] { finished(slot); }, Qt::QueuedConnection);
        });
    }
}

void PhotoLookAhead::finished(const std::shared_ptr<Slot> &slot)
{
    m_runningSlots.remove(slot.get());
    --m_running;
    m_runningCost -= slot->cost;
    slot->done = true;
    const QPointer<PhotoLookAhead> self(this);
    if (slot->run != m_run) {
        removeStageLater(slot->job.stage); // its run was cancelled
        slot->result.reset();
        launch();
    } else {
        launch();
        deliver();
        if (!self)
            return;
    }
    if (!busy())
        emit idle();
}

void PhotoLookAhead::next()
{
    if (!m_cancelled || m_handed >= m_sources.size())
        return;
    m_asked = true;
    queueDelivery();
}

void PhotoLookAhead::queueDelivery()
{
    if (m_deliveryQueued)
        return;
    m_deliveryQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_deliveryQueued = false;
            deliver();
        },
        Qt::QueuedConnection);
}

void PhotoLookAhead::deliver()
{
    if (!m_asked)
        return;
    if (m_handing) {
        // Asked again from inside `ready`: after it returns.
        return;
    }
    const auto it = m_slots.constFind(m_handed);
    if (it == m_slots.constEnd() || !(*it)->done)
        return; // its end comes back here
    const std::shared_ptr<Slot> slot = *it;
    m_slots.erase(it);
    ++m_handed;
    m_asked = false;
    launch();
    m_handing = slot;
    const QPointer<PhotoLookAhead> self(this);
    const Ready ready = m_ready; // `ready` may start another run
    if (ready)
        ready(slot->job, slot->result);
    if (!self)
        return;
    m_handing.reset();
    // What the receiver kept it has moved out; even an empty folder's
    // removal waits for the disk (its blocks discarded), so not here.
    removeStageLater(slot->job.stage);
    if (m_asked)
        queueDelivery();
}
