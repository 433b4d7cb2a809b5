#pragma once
// A thread of its own that runs jobs one after the other, in the order they
// were given, so that the thread that owns it (a window's) never waits for
// them. Each job's `done` part then runs on the owner's thread, from its
// event loop (never during run()), in the same order.
//
// The thread starts with the object: a thread started while photos are being
// prepared waits for the memory those threads hand back to the system, and so
// would whoever starts it. The destructor quits the thread and waits for it:
// the job under way ends first, and no `done` part runs afterwards. Jobs that
// must not run once their owner goes are told so by their owner (a flag they
// look at), not by this object.

#include <QObject>
#include <QThread>

#include <functional>

namespace platform {

class JobThread : public QObject {
    Q_OBJECT
public:
    // `name`: the thread's name, as debuggers show it.
    explicit JobThread(const QString &name, QObject *parent = nullptr);
    ~JobThread() override;

    // Queues `job` for the thread; `done` runs afterwards on the owner's
    // thread. Called on the owner's thread, as are busy() and waitForDone().
    void run(std::function<void()> job, std::function<void()> done = {});
    // Whether some job (with its `done` part) has not ended yet.
    bool busy() const { return m_pending > 0; }
    // Waits here until every job given has run (their `done` parts come
    // later, from the event loop).
    void waitForDone();

signals:
    // Busy from the first job given until the last one's `done` has run.
    void busyChanged(bool busy);

private:
    QThread m_thread;
    QObject *m_context = nullptr; // lives in m_thread
    int m_pending = 0;
};

} // namespace platform
