#pragma once
// What the gallery's worker thread has for the window to show: progress
// steps and the reply text as it now stands. The worker leaves them here as
// often as it likes (every request changes the reply, every Base64 piece the
// progress); the window is told at most once per frame, and then takes the
// sum of the steps and the latest reply only.

#include <QElapsedTimer>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

namespace gallery {

class DisplayMailbox : public QObject {
    Q_OBJECT
public:
    // One frame of a 60 Hz screen.
    static constexpr int kFrameMs = 16;

    explicit DisplayMailbox(QObject *parent = nullptr);

    // From any thread.
    void addSteps(int steps);
    void setReply(const QString &reply);

    // On the owner's thread: what came since it was last taken, emptied.
    int takeSteps();
    std::optional<QString> takeReply();

signals:
    // On the owner's thread when something came, at most once per frame.
    void arrived();

private:
    void schedule(); // with m_lock held
    void startTimer();
    void deliver();

    QMutex m_lock;
    int m_steps = 0;                 // guarded by m_lock
    std::optional<QString> m_reply;  // guarded by m_lock
    bool m_scheduled = false;        // guarded by m_lock
    QElapsedTimer m_sinceDelivery;   // owner's thread
    QTimer m_timer;                  // owner's thread
};

} // namespace gallery
