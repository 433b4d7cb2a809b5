/*
 * Drives a libcurl multi handle from Qt's event loop. start() builds a Request, and adding its
 * easy handle makes libcurl ask for a timer; from then on timer and socket events go through
 * act(), during which libcurl calls back collect() with bytes, watch() about sockets and wake()
 * about its next timeout. Once the transfer is over, end() records the outcome and queues
 * complete(), which drops the Request and emits finished(). All of this runs on one thread, so the
 * Request needs no lock.
 */
#include "platform/HttpGet.h"

#include <QMetaObject>
#include <QSocketNotifier>
#include <QTimer>

#include <curl/curl.h>

#include <map>
#include <mutex>

namespace platform {

// The state of one request, made anew by each start(). libcurl and the lambdas hold its address,
// so it must stay where it was allocated until its destructor has run.
struct HttpGet::Request {
    explicit Request(HttpGet *get) : owner(get)
    {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &timer, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
    }
    // The easy handle leaves the multi handle before either is freed. The notifiers go last,
    // because watch() may still look them up in the map while libcurl cleans up.
    ~Request()
    {
        // libcurl may still call back while it closes the connection: every
        // member is alive until it has returned.
        if (multi && easy)
            curl_multi_remove_handle(multi, easy);
        if (easy)
            curl_easy_cleanup(easy);
        if (multi)
            curl_multi_cleanup(multi);
        for (auto &entry : sockets)
            for (QSocketNotifier *notifier : {entry.second.read, entry.second.write})
                delete notifier;
    }

    // What libcurl wants to hear of a socket (CURL_POLL_IN, _OUT, _INOUT,
    // _REMOVE).
    void watch(curl_socket_t socket, int what)
    {
        if (what == CURL_POLL_REMOVE) {
            const auto found = sockets.find(socket);
            if (found == sockets.end())
                return;
            // This may run from the notifier's own signal: it goes later,
            // with its owner at the latest, and hears nothing more.
            for (QSocketNotifier *notifier : {found->second.read, found->second.write}) {
                notifier->disconnect();
                notifier->setEnabled(false);
                notifier->deleteLater();
            }
            sockets.erase(found);
            return;
        }
        // Creates an empty entry the first time a socket is seen. Both notifiers are made
        // together, which is why the other loops use the pair without testing for null.
        Watch &entry = sockets[socket];
        if (!entry.read) {
            entry.read = notifier(socket, QSocketNotifier::Read, CURL_CSELECT_IN);
            entry.write = notifier(socket, QSocketNotifier::Write, CURL_CSELECT_OUT);
        }
        // CURL_POLL_IN enables reading alone, CURL_POLL_INOUT both. After end() neither is enabled
        // again, whatever libcurl still asks for.
        entry.read->setEnabled(!ended && (what == CURL_POLL_IN || what == CURL_POLL_INOUT));
        entry.write->setEnabled(!ended && (what == CURL_POLL_OUT || what == CURL_POLL_INOUT));
    }

    QSocketNotifier *notifier(curl_socket_t socket, QSocketNotifier::Type type, int event)
    {
        auto *notifier = new QSocketNotifier(qintptr(socket), type, owner);
        notifier->setEnabled(false);
        QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                         [this, socket, event] { act(socket, event); });
        return notifier;
    }

    // When libcurl wants to be called without a socket's event: -1 never.
    void wake(long milliseconds)
    {
        // The timer takes an int, so the wait is capped at 24 hours (86,400,000 ms) before the
        // conversion. A wait of 0 fires on a coming pass of the event loop, not inside this
        // callback.
        if (milliseconds < 0 || ended)
            timer.stop();
        else
            timer.start(int(qMin<long>(milliseconds, 24L * 3600 * 1000)));
    }

    void act(curl_socket_t socket, int events)
    {
        if (ended)
            return;
        int running = 0;
        // libcurl may call collect(), watch() and wake() before this returns, so the socket map
        // and the timer can change underneath. The running count is not used: the end of the
        // transfer is read from the messages below.
        curl_multi_socket_action(multi, socket, events, &running);
        int left = 0;
        while (const CURLMsg *message = curl_multi_info_read(multi, &left))
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
                end(message->data.result);
    }

    // The answer is told from the event loop, once this call and libcurl's
    // are over.
    void end(CURLcode code)
    {
        // Stays 0 when no status line came, which the 2xx test then refuses.
        long status = 0;
        if (easy)
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        const bool whole = code == CURLE_OK && status >= 200 && status < 300;
        // The limit is looked at first: a transfer aborted by collect() arrives here as a plain
        // write error and would otherwise count as Failed. A 404 received in full is Failed too,
        // but keeps its body.
        result = tooLarge ? Result::TooLarge : whole ? Result::Complete : Result::Failed;
        ended = true;
        timer.stop();
        for (auto &entry : sockets) {
            entry.second.read->setEnabled(false);
            entry.second.write->setEnabled(false);
        }
        // Queued because complete() destroys this Request, and with it the multi handle that act()
        // is still reading messages from.
        QMetaObject::invokeMethod(owner, &HttpGet::complete, Qt::QueuedConnection);
    }

    struct Watch {
        QSocketNotifier *read = nullptr;
        QSocketNotifier *write = nullptr;
    };

    HttpGet *owner;
    CURLM *multi = nullptr;
    CURL *easy = nullptr;
    QTimer timer;
    std::map<curl_socket_t, Watch> sockets;
    QByteArray body;
    qsizetype limit = 0;
    bool tooLarge = false;
    // Set by end() and never cleared; from then on act() returns at once, and wake() and watch()
    // start nothing more.
    bool ended = false;
    Result result = Result::Failed;
};

namespace {

using Request = HttpGet::Request;

size_t collect(char *data, size_t size, size_t count, void *target)
{
    auto *request = static_cast<Request *>(target);
    const size_t length = size * count;
    // The limit itself is still accepted: with 65,536 allowed and 65,000 held, a piece of 536
    // bytes is kept and one of 537 drops the whole body.
    if (request->body.size() + qsizetype(length) > request->limit) {
        request->tooLarge = true;
        request->body.clear();
        return 0; // aborts the transfer
    }
    request->body.append(data, qsizetype(length));
    return length;
}

int onSocket(CURL *, curl_socket_t socket, int what, void *target, void *)
{
    static_cast<Request *>(target)->watch(socket, what);
    return 0;
}

int onTimer(CURLM *, long milliseconds, void *target)
{
    static_cast<Request *>(target)->wake(milliseconds);
    return 0;
}

void initialiseCurlOnce()
{
    // Threads that arrive together wait here until the one initialisation has finished.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

HttpGet::HttpGet(QObject *parent) : QObject(parent) {}

HttpGet::~HttpGet()
{
    cancel();
}

void HttpGet::cancel()
{
    m_request.reset();
}

void HttpGet::complete()
{
    // A queued call can outlive its request: after cancel() there is none, and after a new start()
    // the current one has usually not ended. If that one has ended as well, this call reports it
    // and its own call then finds nothing, so finished() is still emitted once.
    if (!m_request || !m_request->ended)
        return;
    const Result result = m_request->result;
    const QByteArray body = result == Result::TooLarge ? QByteArray() : m_request->body;
    // Gone before the answer is told: a receiver may delete this object.
    m_request.reset();
    emit finished(body, result);
}

void HttpGet::start(const QString &url, int idleTimeoutSeconds, qsizetype maxBytes)
{
    cancel();
    initialiseCurlOnce();
    m_request = std::make_unique<Request>(this);
    Request &request = *m_request;
    request.limit = maxBytes;
    request.multi = curl_multi_init();
    request.easy = curl_easy_init();
    if (!request.multi || !request.easy) {
        // Either handle may be null here; end() and the destructor both test for that. The failure
        // reaches the receiver through the event loop, like any other outcome.
        request.end(CURLE_FAILED_INIT);
        return;
    }
    // Set before the easy handle is added, since adding it already calls onTimer(); without that
    // callback nothing would start the transfer.
    curl_multi_setopt(request.multi, CURLMOPT_SOCKETFUNCTION, onSocket);
    curl_multi_setopt(request.multi, CURLMOPT_SOCKETDATA, &request);
    curl_multi_setopt(request.multi, CURLMOPT_TIMERFUNCTION, onTimer);
    curl_multi_setopt(request.multi, CURLMOPT_TIMERDATA, &request);

    CURL *easy = request.easy;
    // May go when start() returns, although the transfer goes on: libcurl keeps its own copy of
    // the string.
    const QByteArray address = url.toUtf8();
    curl_easy_setopt(easy, CURLOPT_URL, address.constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_HTTP09_ALLOWED, 0L); // an answer without a status line is none
    // Keeps libcurl from using signals for its timeouts, as they would concern the whole process.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &request);
    // Zero does not mean giving up at once: libcurl then uses its own default for connecting and
    // turns the low-speed check off.
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, long(idleTimeoutSeconds));
    // The time-out runs anew whenever more of the answer arrives.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, long(idleTimeoutSeconds));
    // libcurl asks for its first call through the timer: from the event loop.
    if (curl_multi_add_handle(request.multi, easy) != CURLM_OK)
        request.end(CURLE_FAILED_INIT);
}

} // namespace platform
