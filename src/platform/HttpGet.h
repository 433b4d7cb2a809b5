#pragma once
// An HTTP GET that never blocks the event loop: libcurl's multi interface
// runs the request on this object's thread, driven by its event loop (a
// notifier on each socket and libcurl's timer), with no thread of its own.
// Destroying the object, or cancel(), ends the request there and then: its
// connection is closed and nothing of it runs afterwards.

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

    // How a request ended.
    enum class Result {
        Complete, // a whole answer with a success status (2xx) came
        TooLarge, // the answer was longer than the limit
        Failed,   // no whole answer (unreachable, refused, silent, not HTTP)
                  // or an error status
    };
    Q_ENUM(Result)

    // Fetches an address. finished() follows once, from the event loop, never
    // during this call. The wait ends when nothing more has arrived for
    // idleTimeoutSeconds (connecting included). The body is what had arrived
    // (empty when nothing came); an answer longer than maxBytes is dropped as
    // it arrives, and the body is then empty. Only plain HTTP is spoken and
    // redirections are not followed. A request already running is cancelled
    // first.
    void start(const QString &url, int idleTimeoutSeconds, qsizetype maxBytes = kDefaultLimit);
    void cancel();
    bool isRunning() const { return bool(m_request); }

    // The running request: libcurl's handles and the notifiers of its sockets.
    struct Request;

signals:
    // The body of the answer, whatever its status, and how the request ended.
    void finished(const QByteArray &body, platform::HttpGet::Result result);

private:
    void complete();

    std::unique_ptr<Request> m_request;
};

} // namespace platform
