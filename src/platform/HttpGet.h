#pragma once
// An HTTP GET that never blocks the event loop: libcurl runs the request on a
// worker thread of its own, and the answer comes back by a queued signal.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

namespace platform {

class HttpGet : public QObject {
    Q_OBJECT
public:
    // The largest answer taken by default.
    static constexpr qsizetype kDefaultLimit = 64 * 1024;

    explicit HttpGet(QObject *parent = nullptr);
    // Cancels a request still running: its answer is never reported.
    ~HttpGet() override;

    // Fetches an address. finished() follows once, from the event loop, never
    // during this call. The wait ends when nothing more has arrived for
    // idleTimeoutSeconds; what had arrived by then is the body (empty when
    // nothing came, or when the host cannot be reached). An answer longer
    // than maxBytes is dropped as it arrives: the body is then empty and
    // tooLarge true. Only plain HTTP is spoken and redirections are not
    // followed. A request already running is cancelled first.
    void start(const QString &url, int idleTimeoutSeconds, qsizetype maxBytes = kDefaultLimit);
    void cancel();
    bool isRunning() const { return bool(m_job); }

    // What a request shares with its worker thread.
    struct Job;

signals:
    // The body of the answer, whatever its status.
    void finished(const QByteArray &body, bool tooLarge);

private:
    std::shared_ptr<Job> m_job;
};

} // namespace platform
