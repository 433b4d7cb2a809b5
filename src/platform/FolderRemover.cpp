#include "platform/FolderRemover.h"

#include <QSemaphore>

namespace platform {

FolderRemover::FolderRemover(QObject *parent) : QObject(parent)
{
    m_thread.setObjectName(QStringLiteral("folder remover"));
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    m_thread.start();
}

FolderRemover::~FolderRemover()
{
    m_stop->store(true);
    m_thread.quit();
    m_thread.wait();
    delete m_context; // its thread has ended: nothing runs in it any more
}

void FolderRemover::queue(Removal removal, std::function<void(bool removed)> done)
{
    ++m_pending;
    QMetaObject::invokeMethod(
        m_context,
        [this, removal = std::move(removal), done = std::move(done), stop = m_stop] {
            if (stop->load())
                return;
            const bool removed = removal(*stop);
            // The destructor waits for this: the remover is still there.
            QMetaObject::invokeMethod(
                this,
                [this, removed, done] {
                    --m_pending;
                    if (done)
                        done(removed);
                    if (m_pending == 0)
                        emit idle();
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void FolderRemover::waitForDone()
{
    // After everything given before it.
    QSemaphore ran;
    QMetaObject::invokeMethod(m_context, [&ran] { ran.release(); }, Qt::QueuedConnection);
    ran.acquire();
}

} // namespace platform
