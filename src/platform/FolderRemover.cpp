/*
 * Each removal becomes a job of the JobThread, and the owner hears of it through that object's
 * queued calls; one stop flag, shared with the jobs, spans them all.
 */
#include "platform/FolderRemover.h"

namespace platform {

FolderRemover::FolderRemover(QObject *parent) : QObject(parent)
{
    connect(&m_jobs, &JobThread::busyChanged, this, [this](bool busy) {
        if (!busy)
            emit idle();
    });
}

FolderRemover::~FolderRemover()
{
    // Set before m_jobs is destroyed, whose destructor waits for the job under way.
    m_stop->store(true);
}

void FolderRemover::queue(Removal removal, std::function<void(bool removed)> done)
{
    // Written in the job's thread, read afterwards on the owner's; stays false for a skipped
    // removal.
    auto removed = std::make_shared<bool>(false);
    m_jobs.run(
        [removal = std::move(removal), removed, stop = m_stop] {
            if (!stop->load())
                *removed = removal(*stop);
        },
        [removed, done = std::move(done)] {
            if (done)
                done(*removed);
        });
}

void FolderRemover::waitForDone()
{
    m_jobs.waitForDone();
}

} // namespace platform
