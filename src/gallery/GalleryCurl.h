#pragma once
// The gallery request handle: one libcurl handle that sends every request of
// the HTTP transfer window to the gallery's web API, one after the other.
//
// Each request is one HTTP POST of a multipart form to
// "https://" + host + "/ws.php?format=json", its first field "method". The
// certificate and the host name are checked against libcurl's own store; any
// TLS failure (untrusted or expired certificate, wrong name, handshake) ends
// the request with libcurl's code before anything is sent.
//
// Every host is tried over HTTPS first: on port 443, or on the host's own
// port when it is written with one (a form only tests use now; the site
// editor refuses it). Plain "http://" is tried only when HTTPS could not be
// had: nothing accepts a connection on port 443 (plain HTTP then goes to port
// 80), or, on a port of the host's own, the server there took the connection
// but the TLS handshake failed (plain HTTP then goes to that same port, and
// is kept only when the server answers it). A refused certificate never
// leads to plain HTTP. And plain HTTP carries only what the handle is allowed
// to send that way: probe() (a status request with no form data and no
// cookie) always, every other request only once the user has accepted plain
// HTTP for the host (setPlainAllowed), and nothing for a host that has
// answered over HTTPS before (setHttpsRequired). libcurl itself refuses the
// "http" scheme on the handle otherwise.
//
// The whole reply (status line and header lines too when asked) is collected
// in reply(), up to kMaxReplyBytes. Options stay on the handle from one
// request to the next, as libcurl's do: the cookies the login reply sets are
// kept in memory and sent with every later request.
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
#include <type_traits>
#include <variant>

namespace gallery {

// One plain text part of the form; text values are sent as UTF-8.
struct FormField {
    FormField(const QString &n, const QString &v) : name(n), value(v.toUtf8()) {}
    FormField(const QString &n, const QByteArray &v) : name(n), value(v) {}
    QString name;
    QByteArray value;
};

// A request that did not reach its end: libcurl's error code (CURLcode), a
// positive number.
struct TransportError {
    int code = 0;
};

// What an operation that sends requests gives back: its value, or the
// transport error that stopped it there. Result<> carries no value.
template <typename T = std::monostate>
class [[nodiscard]] Result {
public:
    Result()
        requires std::is_same_v<T, std::monostate>
    {
    }
    Result(T value) : m_outcome(std::in_place_index<0>, std::move(value)) {}
    Result(TransportError error) : m_outcome(std::in_place_index<1>, error) {}

    bool ok() const { return m_outcome.index() == 0; }
    explicit operator bool() const { return ok(); }
    // The value; only when ok().
    const T &value() const { return std::get<0>(m_outcome); }
    T &value() { return std::get<0>(m_outcome); }
    const T &operator*() const { return value(); }
    const T *operator->() const { return &value(); }
    // The error; only when !ok().
    TransportError error() const { return std::get<1>(m_outcome); }
    // 0 when ok(), else libcurl's code.
    int code() const { return ok() ? 0 : error().code; }

private:
    std::variant<T, TransportError> m_outcome;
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
    // The user has accepted that this host be spoken to over plain HTTP.
    void setPlainAllowed(bool allowed) { m_plainAllowed = allowed; }
    // Whether libcurl's code is a TLS failure.
    static bool tlsFailure(int code);
    // What happened to the connection, for a libcurl code: the dictionary
    // key of the words and their French (UTF-8).
    struct Words {
        const char *key;
        const char *french;
    };
    static Words transportWords(int code);

    // Finds out how the host answers without sending anything secret: a new
    // cookie session, then pwg.session.getStatus with no other form data,
    // over HTTPS, and over plain HTTP only as said above (and never for a
    // host that is required to use HTTPS). Gives security() as it then
    // stands, or the transfer's error (HTTPS's, when plain HTTP did not
    // answer either).
    Result<Security> probe(const QString &host);

    // For the tests only: trust this CA file instead of libcurl's own store;
    // and, with an HTTPS port, treat a loopback host written with a port as
    // a host without one whose port 443 is `httpsPort` and port 80 the
    // host's own (0: the host's port is its own, for both).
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
    // reply(). Succeeds when the transfer did (whatever the gallery
    // answered), otherwise gives libcurl's error code. A host that hostParts
    // refuses sends nothing and gives CURLE_URL_MALFORMAT (3); a request that
    // would have to go over plain HTTP without leave sends nothing and gives
    // HTTPS's error (CURLE_COULDNT_CONNECT (7), or a failed handshake,
    // CURLE_SSL_CONNECT_ERROR (35)).
    Result<> post(const QString &host, const QString &method, const QList<FormField> &fields,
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
    // Whether plain HTTP may answer where HTTPS gave this code.
    static bool plainMayAnswer(int httpsResult, bool portOfItsOwn);
    Result<> send(const QString &host, const QString &method, const QList<FormField> &fields,
                  bool header, bool plainPermitted);

    void *m_easy = nullptr; // CURL *
    Security m_security = Security::Unknown;
    std::atomic<bool> m_httpsRequired = false;
    std::atomic<bool> m_plainAllowed = false;
    bool m_testCaSet = false; // the tests' CA file is on the handle
    QByteArray m_defaultCaFile, m_defaultCaPath;
    QByteArray m_reply;
    std::atomic<bool> m_busy = false;
    std::atomic<bool> m_aborting = false;
};

} // namespace gallery
