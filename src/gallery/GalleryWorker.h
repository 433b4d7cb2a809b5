#pragma once
// One worker thread that runs the gallery requests of a window, one job after
// the other in the order they were given, so that the window never waits for
// the network. Each job's `done` part then runs on the thread that owns the
// worker (the window's), in the same order.
//
// Jobs may talk back to the owner's thread: post() hands it a call without
// waiting (progress, the reply text), callHere() runs a call there and waits
// for its end (a modal message, which holds the job up until it is closed).
//
// cancel() drops every job given so far: the one under way is told to stop
// (through the `aborting` hook, which the request handle watches), those not
// begun yet are skipped, and none of their `done` parts or calls runs. Jobs
// given after the cancel run normally. The destructor cancels and waits for
// the thread, so nothing of a job outlives the worker.

#include "platform/JobThread.h"

#include <QMutex>
#include <QObject>

#include <functional>

namespace gallery {

class GalleryWorker : public QObject {
    Q_OBJECT
public:
    explicit GalleryWorker(QObject *parent = nullptr);
    ~GalleryWorker() override;

    // Told true by cancel() (on the owner's thread) and false as a job that
    // is still wanted begins (on the worker thread).
    std::function<void(bool aborting)> aborting;

    // Queues `job` for the worker thread; `done` runs afterwards on the
    // owner's thread unless the job was cancelled meanwhile. Called on the
    // owner's thread, as are busy() and cancel().
    void run(std::function<void()> job, std::function<void()> done = {});
    // Whether some job (with its `done` part) has not ended yet.
    bool busy() const { return m_jobs.busy(); }
    void cancel();

    // From a job: runs `call` on the owner's thread, without waiting / and
    // waits for it. From the owner's thread itself both run `call` at once.
    void post(std::function<void()> call);
    void callHere(std::function<void()> call);

signals:
    // Busy from the first job given until the last one's `done` has run.
    void busyChanged(bool busy);

private:
    bool current(quint64 generation) const;

    mutable QMutex m_lock;
    quint64 m_generation = 0; // guarded by m_lock
    // Last: its thread ends before the rest goes.
    platform::JobThread m_jobs{QStringLiteral("gallery requests")};
};

} // namespace gallery
