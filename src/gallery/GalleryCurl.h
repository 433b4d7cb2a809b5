#pragma once
// The gallery request handle: one libcurl handle that sends every request of
// the HTTP transfer window to the gallery's web API, one after the other.
//
// Each request is one HTTP POST of a multipart form to
// "https://" + host + "/ws.php?format=json", its first field "method". The
// certificate and the host name are checked against the system's store; any
// TLS failure (untrusted or expired certificate, wrong name, handshake) ends
// the request with libcurl's code before anything is sent. Only when nothing
// accepts a connection on the HTTPS port does the handle turn to plain
// "http://" (security() tells it, and the window shows it), and never for a
// host that has answered over HTTPS before (setHttpsRequired). A host written
// with a port of its own (a form only tests use) is plain HTTP on that port
// unless the tests' TLS setting is given.
//
// The whole reply (status line and header lines too when asked) is collected
// in reply(), up to kMaxReplyBytes. Options stay on the handle from one request to the next, as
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
#include <functional>
#include <exception>

namespace gallery {

// One plain text part of the form; text values are sent as UTF-8.
struct FormField {
    FormField(const QString &n, const QString &v) : name(n), value(v.toUtf8()) {}
    FormField(const QString &n, const QByteArray &v) : name(n), value(v) {}
    QString name;
    QByteArray value;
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
    static QString entryPoint(const QString &host, bool https = true);

    // How the handle reaches its host: not known before the first request
    // that got through; then for the rest of the handle's life.
    enum class Security { Unknown, Encrypted, Plain };
    Security security() const { return m_security; }
    // The host has answered over HTTPS before: no plain HTTP, ever.
    void setHttpsRequired(bool required) { m_httpsRequired = required; }
    // Called (on the request's thread) when the host first answers over HTTPS.
    std::function<void()> httpsConfirmed;
    // Whether libcurl's code is a TLS failure.
    static bool tlsFailure(int code);

    // For the tests only: trust this CA file instead of the system's store,
    // and try HTTPS on this port (0: the host's own) before the host's port,
    // so that loopback test galleries with a port of their own use TLS.
    struct TestTls {
        QString caFile;
        int httpsPort = 0;
    };
    static void setTestTls(const TestTls &tls);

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
    static TestTls &testTlsSetting();

    void *m_easy = nullptr; // CURL *
    Security m_security = Security::Unknown;
    bool m_httpsRequired = false;
    QByteArray m_reply;
    std::atomic<bool> m_busy = false;
    std::atomic<bool> m_aborting = false;
};

} // namespace gallery
