#pragma once
// The gallery request handle: one libcurl handle that sends every request of
// the HTTP transfer window to the gallery's web API, one after the other.
//
// Each request is one HTTP POST of a multipart form to
// "http://" + host + "/ws.php?format=json", its first field "method". The
// whole reply (status line and header lines too when asked) is collected in
// reply(). Options stay on the handle from one request to the next, as
// libcurl's do: the cookies the login reply sets are kept in memory and sent
// with every later request.
//
// post() blocks until the transfer ends: the window runs it on its worker
// thread (GalleryWorker), never on its own. A handle serves one thread at a
// time; only setAborting may be called from another.
//
// Nothing is traced: libcurl's verbose mode stays off, so neither the
// password nor the session cookie ever reaches an output.

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <exception>

namespace gallery {

// One plain text part of the form.
struct FormField {
    QString name;
    QString value;
};

// A request that did not reach its end: libcurl's error code (CURLcode).
class TransportError : public std::exception {
public:
    explicit TransportError(int code) : m_code(code) {}
    int code() const { return m_code; }
    const char *what() const noexcept override { return "gallery transfer failed"; }

private:
    int m_code;
};

class GalleryCurl {
public:
    GalleryCurl();
    ~GalleryCurl();
    GalleryCurl(const GalleryCurl &) = delete;
    GalleryCurl &operator=(const GalleryCurl &) = delete;

    // The web-API entry point of a gallery whose stored address is `host` (a
    // bare host name, as typed in the site manager); empty when the host is
    // refused (see hostParts). Built with libcurl's URL API.
    static QString entryPoint(const QString &host);

    // A host the client speaks to: letters, digits, '-' and '.' only,
    // optionally followed by ':' and a port from 1 to 65535 (the loopback
    // test galleries are reached that way). Anything else (a user part '@',
    // a path, a query, a fragment, a blank) is refused, so the text can never
    // send the request elsewhere.
    static bool hostParts(const QString &host, QString *name = nullptr, int *port = nullptr);

    // While on (from any thread), the transfer under way stops and every
    // request ends at once with CURLE_ABORTED_BY_CALLBACK (42), sending
    // nothing more.
    void setAborting(bool on) { m_aborting.store(on); }
    bool aborting() const { return m_aborting.load(); }

    // A request that has sent and received nothing for this many seconds
    // (or could not connect within them) ends with libcurl's time-out error,
    // so a gallery that stops answering never blocks the window for good.
    static constexpr int kDefaultIdleTimeoutSeconds = 60;
    void setIdleTimeout(int seconds);

    // Whether a request is waiting for its reply.
    bool busy() const { return m_busy; }

    // A new cookie session: every cookie the handle holds is dropped.
    void newCookieSession();

    // Sends one request and waits for its end. Empties the reply first. With
    // `header` on, the status line and header lines come ahead of the body in
    // reply(). Returns 0 when the transfer succeeded (whatever the gallery
    // answered), otherwise libcurl's error code, a positive number. A host
    // that hostParts refuses sends nothing and gives CURLE_URL_MALFORMAT (3).
    int post(const QString &host, const QString &method, const QList<FormField> &fields,
             bool header);

    // The last reply as text (UTF-8), possibly cut by setReply.
    QString reply() const;
    void setReply(const QString &text);
    void clearReply();

    // The largest reply kept, header lines included: a reply that grows past
    // it stops the transfer with CURLE_WRITE_ERROR (23).
    static constexpr qsizetype kMaxReplyBytes = qsizetype(64) * 1024 * 1024;

    // Appends one received piece to the reply; returns its length in bytes
    // (libcurl's write-callback contract: any other count aborts, which is
    // how a reply past kMaxReplyBytes ends).
    qsizetype appendPiece(const char *data, qsizetype length);

private:
    void *m_easy = nullptr; // CURL *
    QByteArray m_reply;
    std::atomic<bool> m_busy = false;
    std::atomic<bool> m_aborting = false;
};

} // namespace gallery
