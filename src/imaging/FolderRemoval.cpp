/*
 * Deletes folders one at a time on a worker thread, then queues the decrement of m_pending back to
 * this object's thread, so the count needs no lock.
 */
#include "imaging/FolderRemoval.h"

#include <memory>

FolderRemoval::FolderRemoval(QObject *parent) : QObject(parent)
{
    m_pool.setMaxThreadCount(1);
}

FolderRemoval::~FolderRemoval()
{
    // A running task still uses this object, so it must end first.
    m_pool.waitForDone();
}

void FolderRemoval::remove(WDaFTPRoutines::BatchFolder &folder)
{
    if (!folder.isSet())
        return;
    auto taken = std::make_shared<WDaFTPRoutines::BatchFolder>(std::move(folder));
    ++m_pending;
    m_pool.start([this, taken] {
        taken->remove();
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (--m_pending == 0)
                    emit idle();
            },
            Qt::QueuedConnection);
    });
}
