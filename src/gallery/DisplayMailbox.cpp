/*
 * Gathers steps and replies under one lock, then crosses to the owner's thread by a queued call,
 * where a single-shot timer paces the signal that tells receivers to take them.
 */
#include "gallery/DisplayMailbox.h"

#include <QMutexLocker>

namespace gallery {

DisplayMailbox::DisplayMailbox(QObject *parent) : QObject(parent), m_timer(this)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &DisplayMailbox::deliver);
}

void DisplayMailbox::addSteps(int steps)
{
    QMutexLocker lock(&m_lock);
    m_steps += steps;
    schedule();
}

void DisplayMailbox::setReply(const QString &reply)
{
    QMutexLocker lock(&m_lock);
    m_reply = reply;
    schedule();
}

int DisplayMailbox::takeSteps()
{
    QMutexLocker lock(&m_lock);
    return std::exchange(m_steps, 0);
}

std::optional<QString> DisplayMailbox::takeReply()
{
    QMutexLocker lock(&m_lock);
    return std::exchange(m_reply, std::nullopt);
}

void DisplayMailbox::schedule()
{
    if (m_scheduled)
        return;
    // Stays set until deliver() runs, so additions meanwhile queue no second timer start.
    m_scheduled = true;
    // The timer belongs to the owner's thread: started there.
    QMetaObject::invokeMethod(this, &DisplayMailbox::startTimer, Qt::QueuedConnection);
}

void DisplayMailbox::startTimer()
{
    // Nothing delivered for a frame: at once; otherwise when the frame ends.
    const qint64 since = m_sinceDelivery.isValid() ? m_sinceDelivery.elapsed() : kFrameMs;
    // 5 ms after a delivery this waits 11 ms; after 16 ms or more, 0.
    m_timer.start(int(qBound(qint64(0), qint64(kFrameMs) - since, qint64(kFrameMs))));
}

void DisplayMailbox::deliver()
{
    {
        QMutexLocker lock(&m_lock);
        // Cleared before the signal, so a value added while receivers run schedules another
        // delivery.
        m_scheduled = false;
    }
    m_sinceDelivery.restart();
    emit arrived();
}

} // namespace gallery
