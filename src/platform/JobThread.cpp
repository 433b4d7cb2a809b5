#include "platform/JobThread.h"

#include <QSemaphore>

namespace platform {

JobThread::JobThread(const QString &name, QObject *parent) : QObject(parent)
{
    m_thread.setObjectName(name);
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    m_thread.start();
}

JobThread::~JobThread()
{
    m_thread.quit();
    m_thread.wait();
    delete m_context; // its thread has ended: nothing runs in it any more
}

void JobThread::run(std::function<void()> job, std::function<void()> done)
{
    if (m_pending++ == 0)
        emit busyChanged(true);
    QMetaObject::invokeMethod(
        m_context,
        [this, job = std::move(job), done = std::move(done)] {
            job();
            // The destructor waits for this job: the object is still there,
            // and the call goes with it if it goes before the call is made.
            QMetaObject::invokeMethod(
                this,
                [this, done] {
                    if (done)
                        done();
                    if (--m_pending == 0)
                        emit busyChanged(false);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void JobThread::waitForDone()
{
    // After everything given before it.
    QSemaphore ran;
    QMetaObject::invokeMethod(m_context, [&ran] { ran.release(); }, Qt::QueuedConnection);
    ran.acquire();
}

} // namespace platform
