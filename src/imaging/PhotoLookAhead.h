#pragma once
// Photos prepared ahead in worker threads and handed over in list order.
//
// start() is given the photos' paths and the work to do on each; the work
// runs in the look-ahead's own threads, several photos at a time, while the
// results are handed over one by one, in the list's order, on the thread
// that owns the look-ahead: next() asks for the next result, and `ready`
// gets it from a later turn of the event loop, as soon as it is prepared
// (never from inside next()).
//
// How many photos are in flight (being prepared, or prepared and waiting for
// their turn) follows the machine: as many run at once as there are cores,
// as long as their decoded pictures fit the memory budget together (the
// size of a photo is read from its header before it is decoded, in a thread
// of the look-ahead's: nothing is read on the owner's thread), and at most
// twice that many are in flight. A job begins once its photo's cost is
// known, from a later turn of the event loop than start().
//
// With a staging folder, each job gets a folder of its own inside it
// (".preparation-" and a unique suffix), made before the job runs, for the
// files it writes; that folder is removed once its result has been handed
// over (after `ready` returns: what the receiver keeps it moves out), and
// the folder of a job whose result is never handed over (cancelled, or the
// look-ahead destroyed) is removed once the job has ended, with the files in
// it. Those removals run in a thread of the look-ahead's, started with the
// staging folder (a cancelled run may leave many prepared photos: the
// owner's thread never waits for their removal); the destructor's own are
// the exception.
//
// cancel() drops the run at once: no further job begins, no result of it is
// handed over, and the jobs under way are told to stop (`cancelled`, which a
// job may look at) and cleaned up behind when they end; it does not wait.
// idle() follows once no job runs and no job's folder is being removed any
// more. The destructor cancels and waits for the jobs under way and those
// removals, so that nothing of a job outlives the look-ahead.

#include "platform/FolderRemover.h"

#include <QList>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <any>
#include <atomic>
#include <functional>
#include <memory>

class PhotoLookAhead : public QObject {
    Q_OBJECT
public:
    // What a job is given.
    struct Job {
        qsizetype index = 0; // in the list given to start()
        QString source;
        QString stage; // the job's own folder; empty without a staging folder
    };
    // Runs in a worker thread; touches nothing but its job, its stage and
    // what it was given.
    using Work = std::function<std::any(const Job &job, const std::atomic<bool> &cancelled)>;
    // Runs on the owner's thread, in list order.
    using Ready = std::function<void(const Job &job, std::any &result)>;

    // The memory that the photos being prepared may take together, by
    // default. With 24-megapixel photos (96 MB decoded, about 115 MB each
    // while the gallery's preparation runs) that is 7 at a time, about 0.8 GB.
    static constexpr qint64 kDefaultBudget = qint64(1) << 30;
    // A photo's cost: its decoded picture (4 bytes a pixel) times this, for
    // what the preparation holds beside it (the encoded full-size copy, the
    // resized picture), with a margin.
    static constexpr double kCopiesPerPhoto = 1.5;

    explicit PhotoLookAhead(QObject *parent = nullptr);
    ~PhotoLookAhead() override;

    // Settings; each takes effect for the jobs begun after it.
    // Photos prepared at once at most (at least 1); by default the cores.
    void setThreads(int threads);
    int threads() const { return m_threads; }
    // Photos in flight at most (at least threads()); by default 2 x threads().
    void setAhead(int ahead);
    int ahead() const { return m_ahead > 0 ? m_ahead : 2 * m_threads; }
    void setMemoryBudget(qint64 bytes) { m_budget = bytes; }
    qint64 memoryBudget() const { return m_budget; }
    // The estimated memory one photo's preparation takes; by default
    // decodedSize() x kCopiesPerPhoto. Called in a worker thread.
    void setCost(std::function<qint64(const QString &source)> cost) { m_cost = std::move(cost); }
    // Where the jobs' own folders are made; empty (the default): none.
    void setStagingFolder(const QString &folder);

    // The size of a photo's decoded picture from its file's header, 4 bytes
    // a pixel; 0 when the header cannot be read (no regular file, say).
    static qint64 decodedSize(const QString &path);

    // Starts a run over `sources` (cancelling the one under way, if any).
    void start(const QStringList &sources, Work work, Ready ready);
    // The same, with the result's type named: `ready` gets it moved out.
    template <typename Result>
    void start(const QStringList &sources,
               std::function<Result(const Job &, const std::atomic<bool> &)> work,
               std::function<void(const Job &, Result &&)> ready)
    {
        start(
            sources,
            [work = std::move(work)](const Job &job, const std::atomic<bool> &cancelled) {
                return std::any(work(job, cancelled));
            },
            [ready = std::move(ready)](const Job &job, std::any &result) {
                // A job that threw gives none.
                Result *given = std::any_cast<Result>(&result);
                ready(job, given ? std::move(*given) : Result());
            });
    }

    // Asks for the next result of the run; ignored once all were asked for.
    void next();
    void cancel();

    // Results not handed over yet in the run.
    qsizetype remaining() const { return m_sources.size() - m_handed; }
    // Whether some job (of this run or a cancelled one) still runs, a
    // photo's cost is being read, or a job's folder is being removed.
    bool busy() const { return m_running > 0 || m_measuring || (m_removals && m_removals->busy()); }
    // The most jobs that ran at once since the look-ahead was made.
    int peakRunning() const { return m_peakRunning; }

signals:
    // No job runs any more (busy() has become false).
    void idle();

private:
    struct Slot;
    void launch();
    void finished(const std::shared_ptr<Slot> &slot);
    void deliver();
    void queueDelivery();
    static void removeStage(const QString &stage);
    // The same in m_removals' thread.
    void removeStageLater(const QString &stage);
    // Reads the cost of the photo at `index` in m_measures, then launches.
    void measure(qsizetype index);

    QThreadPool m_pool;
    QThreadPool m_measures; // one thread: the photos' costs
    std::unique_ptr<platform::FolderRemover> m_removals; // the jobs' folders
    bool m_measuring = false;
    int m_threads = 1;
    int m_ahead = 0;
    qint64 m_budget = kDefaultBudget;
    std::function<qint64(const QString &)> m_cost;
    QString m_staging;

    // The run.
    quint64 m_run = 0;
    std::shared_ptr<std::atomic<bool>> m_cancelled;
    QStringList m_sources;
    Work m_work;
    Ready m_ready;
    qsizetype m_launched = 0; // the next photo given to a worker
    qsizetype m_handed = 0;   // the next photo handed over
    bool m_asked = false;     // next() called for m_handed
    bool m_deliveryQueued = false;
    qsizetype m_nextCostIndex = -1; // the photo whose cost m_nextCost is
    qint64 m_nextCost = 0;
    QMap<qsizetype, std::shared_ptr<Slot>> m_slots; // begun, not handed over
    std::shared_ptr<Slot> m_handing;                // the one in `ready` now

    // Every job running, this run's and those of cancelled runs.
    QHash<Slot *, std::shared_ptr<Slot>> m_runningSlots;
    int m_running = 0;
    qint64 m_runningCost = 0;
    int m_peakRunning = 0;
};
