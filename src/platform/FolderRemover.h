#pragma once
// Removals of files and folders away from the thread that asks for them: a
// batch's prepared photos (hundreds of megabytes) take a while to delete,
// and the thread that owns the remover (a window's) never waits for that.
// The removals run one after another, in the order they were given, in a
// thread of the remover's own; each one's outcome, and the remover's idle()
// once none is left, come back on the owner's thread from the event loop
// (JobThread).

#include "platform/JobThread.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

namespace platform {

class FolderRemover : public QObject {
    Q_OBJECT
public:
    // One removal, run in the remover's thread; true when everything it had
    // to remove is gone. `stop` is set when the remover goes: the removal
    // stops at its next item and gives false.
    using Removal = std::function<bool(const std::atomic<bool> &stop)>;

    explicit FolderRemover(QObject *parent = nullptr);
    // The removal under way stops at its next item and those not begun never
    // run (what they would have removed stays); the thread is joined.
    ~FolderRemover() override;

    // Runs `removal` after those given before it; `done` then gets its
    // outcome on this thread, from the event loop (never during this call),
    // unless the remover has gone.
    void queue(Removal removal, std::function<void(bool removed)> done = {});
    // Waits here until every removal given has run (their outcomes come
    // later, from the event loop).
    void waitForDone();
    // Whether a removal is given and its outcome not yet back.
    bool busy() const { return m_jobs.busy(); }

signals:
    // Every removal given has run and its outcome is back (busy() is false).
    void idle();

private:
    std::shared_ptr<std::atomic<bool>> m_stop = std::make_shared<std::atomic<bool>>(false);
    // Last: its thread ends before the rest goes.
    JobThread m_jobs{QStringLiteral("folder remover")};
};

} // namespace platform
