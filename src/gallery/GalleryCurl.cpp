#include "gallery/GalleryCurl.h"

#include <QFile>
#include <QRegularExpression>

#include <curl/curl.h>

namespace gallery {

namespace {

CURL *easyOf(void *p)
{
    return static_cast<CURL *>(p);
}

// libcurl compares the returned count with the one it passed and ends the transfer with a write
// error when they differ, so the 0 that appendPiece gives for an oversized reply stops the
// download.
size_t writePiece(char *data, size_t size, size_t count, void *handle)
{
    return size_t(static_cast<GalleryCurl *>(handle)->appendPiece(data, qsizetype(size * count)));
}

// A non-zero return makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK, the same code
// send gives when the abort came before the transfer began.
int progress(void *handle, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<GalleryCurl *>(handle)->aborting() ? 1 : 0;
}

struct GlobalInit {
    GlobalInit() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

} // namespace

GalleryCurl::GalleryCurl()
{
    // The global initialisation must come before the first handle is created. A local static runs
    // it once for the whole process, even when several objects are constructed from different
    // threads.
    static GlobalInit once;
    m_easy = curl_easy_init();
    CURL *easy = easyOf(m_easy);
    // The object stays usable without a handle: the other methods test m_easy, and send answers
    // CURLE_FAILED_INIT.
    if (!easy)
        return;
    curl_easy_setopt(easy, CURLOPT_VERBOSE, 0L);
    // Requests may run on a worker thread, where libcurl must not use signals for its timeouts.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Certificates and host names are checked against libcurl's own store.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 demands that the certificate carries the name of the host.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &writePiece);
    // The callbacks get this object's address, so it must not move while the handle lives.
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    // libcurl does not call the progress function unless this option is 0, and aborting depends on
    // that call.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &progress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    // The cookie engine, in memory only: nothing is written to disk.
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
    setIdleTimeout(kDefaultIdleTimeoutSeconds);
    // libcurl's own CA file and folder, put back when the tests' one goes.
    char *caFile = nullptr;
    // The defaults have to be read now, before a request puts another CA file on the handle.
    if (curl_easy_getinfo(easy, CURLINFO_CAINFO, &caFile) == CURLE_OK && caFile)
        m_defaultCaFile = caFile;
    char *caPath = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_CAPATH, &caPath) == CURLE_OK && caPath)
        m_defaultCaPath = caPath;
}

// There is no limit on the total time. The same number of seconds bounds the connection and then
// any stretch in which less than one byte per second moves, so a long upload goes on as long as
// data flows.
void GalleryCurl::setIdleTimeout(int seconds)
{
    CURL *easy = easyOf(m_easy);
    if (!easy)
        return;
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, long(seconds));
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, long(seconds));
}

GalleryCurl::~GalleryCurl()
{
    if (m_easy)
        curl_easy_cleanup(easyOf(m_easy));
}

// "gallery:8080" gives the name "gallery" and port 8080, while "gallery" alone gives port 0,
// meaning none written. A slash, a space or a user part does not fit the pattern and is refused.
// Either pointer may be null, and both outputs are written only on success.
bool GalleryCurl::hostParts(const QString &host, QString *name, int *port)
{
    static const QRegularExpression form(
        QStringLiteral("^([A-Za-z0-9.-]+)(?::([0-9]{1,5}))?$"));
    const QRegularExpressionMatch match = form.match(host);
    if (!match.hasMatch())
        return false;
    const QString hostName = match.captured(1);
    // No empty label: "a..b", ".a" and "." name no host.
    if (hostName.startsWith(QLatin1Char('.')) || hostName.contains(QLatin1String("..")))
        return false;
    int portNumber = 0;
    if (match.hasCaptured(2)) {
        portNumber = match.captured(2).toInt();
        // The pattern admits up to five digits, so 0 and 70000 get this far and are refused by the
        // range.
        if (portNumber < 1 || portNumber > 65535)
            return false;
    }
    if (name)
        *name = hostName;
    if (port)
        *port = portNumber;
    return true;
}

namespace {

// The entry point as a libcurl URL handle; null when the host is refused.
// `port` 0 keeps the host's own port (or the scheme's default).
CURLU *entryUrl(const QString &host, const char *scheme, int overridePort = 0)
{
    QString name;
    int port = 0;
    if (!GalleryCurl::hostParts(host, &name, &port))
        return nullptr;
    if (overridePort > 0)
        port = overridePort;
    CURLU *url = curl_url();
    if (!url)
        return nullptr;
    const QByteArray hostBytes = name.toLatin1();
    // The address is put together part by part, so the host text can change neither the path nor
    // the query.
    bool ok = curl_url_set(url, CURLUPART_SCHEME, scheme, 0) == CURLUE_OK
              && curl_url_set(url, CURLUPART_HOST, hostBytes.constData(), 0) == CURLUE_OK
              && curl_url_set(url, CURLUPART_PATH, "/ws.php", 0) == CURLUE_OK
              && curl_url_set(url, CURLUPART_QUERY, "format=json", 0) == CURLUE_OK;
    if (ok && port > 0)
        ok = curl_url_set(url, CURLUPART_PORT, QByteArray::number(port).constData(), 0)
             == CURLUE_OK;
    if (!ok) {
        curl_url_cleanup(url);
        return nullptr;
    }
    // The caller owns the handle and frees it with curl_url_cleanup.
    return url;
}

} // namespace

QString GalleryCurl::entryPoint(const QString &host, bool https)
{
    CURLU *url = entryUrl(host, https ? "https" : "http");
    if (!url)
        return QString();
    char *text = nullptr;
    QString out;
    if (curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK)
        out = QString::fromLatin1(text);
    // The text was allocated by libcurl and has to be released by its own function; null is
    // accepted when no text came.
    curl_free(text);
    curl_url_cleanup(url);
    return out;
}

void GalleryCurl::newCookieSession()
{
    // "ALL" erases the cookies held in memory; the handle and its other options stay as they are.
    if (m_easy)
        curl_easy_setopt(easyOf(m_easy), CURLOPT_COOKIELIST, "ALL");
}

QString GalleryCurl::reply() const
{
    // The bytes are decoded only here, from the gathered reply, because a piece may end in the
    // middle of a UTF-8 character.
    return QString::fromUtf8(m_reply);
}

void GalleryCurl::setReply(const QString &text)
{
    m_reply = text.toUtf8();
}

void GalleryCurl::clearReply()
{
    m_reply.clear();
}

qsizetype GalleryCurl::appendPiece(const char *data, qsizetype length)
{
    if (length <= 0)
        return length;
    // Subtracting from the limit avoids a sum that could overflow. A piece that fills the reply
    // exactly to kMaxReplyBytes is still taken.
    if (length > kMaxReplyBytes - m_reply.size())
        return 0;
    m_reply.append(data, length);
    return length;
}

GalleryCurl::TestTls &GalleryCurl::testTlsSetting()
{
    // One setting serves all the objects of the process; send takes a copy of it for each request.
    static TestTls setting;
    return setting;
}

void GalleryCurl::setTestTls(const TestTls &tls)
{
    testTlsSetting() = tls;
}

// CURLE_COULDNT_CONNECT is not in this list: it is the one result that lets send fall back to
// plain HTTP.
bool GalleryCurl::tlsFailure(int code)
{
    switch (code) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
        return true;
    default:
        return false;
    }
}

GalleryCurl::Words GalleryCurl::transportWords(int code)
{
    if (tlsFailure(code))
        return {"KCurlTLS", "la connexion sécurisée a été refusée (certificat ou échange TLS)"};
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL:
        return {"KCurlClair", "la connexion en clair n'est pas permise avec cette galerie"};
    case CURLE_URL_MALFORMAT:
        return {"KCurlAdresse", "l'adresse de la galerie n'est pas valable"};
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
        return {"KCurlIntrouvable", "l'adresse de la galerie est introuvable"};
    case CURLE_COULDNT_CONNECT:
        return {"KCurlRefus", "la galerie refuse la connexion ou ne peut pas être jointe"};
    case CURLE_OPERATION_TIMEDOUT:
        return {"KCurlDelai", "la galerie ne répond plus (délai dépassé)"};
    case CURLE_GOT_NOTHING:
        return {"KCurlVide", "la galerie a fermé la connexion sans répondre"};
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        return {"KCurlCoupure", "la connexion avec la galerie a été coupée"};
    case CURLE_PARTIAL_FILE:
        return {"KCurlIncomplet", "la réponse de la galerie est arrivée incomplète"};
    case CURLE_WRITE_ERROR:
        return {"KCurlTropLong", "la réponse de la galerie est trop longue"};
    case CURLE_ABORTED_BY_CALLBACK:
        return {"KCurlInterrompu", "le transfert a été interrompu"};
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_TOO_MANY_REDIRECTS:
        return {"KCurlReponse", "la galerie a répondu de façon incompréhensible"};
    default:
        return {"KCurlAutre", "le transfert a échoué"};
    }
}

bool GalleryCurl::plainMayAnswer(int httpsResult, bool portOfItsOwn)
{
    // Nothing takes a connection on the HTTPS port: plain HTTP may be on its
    // own port. On a port of the host's own, a server that took the
    // connection but whose handshake failed may be speaking plain HTTP there
    // (what it answers to plain HTTP tells); a certificate that was refused
    // is a TLS server's, never that.
    if (portOfItsOwn)
        return httpsResult == CURLE_SSL_CONNECT_ERROR;
    return httpsResult == CURLE_COULDNT_CONNECT;
}

Result<> GalleryCurl::post(const QString &host, const QString &method,
                           const QList<FormField> &fields, bool header)
{
    return send(host, method, fields, header, m_plainAllowed && !m_httpsRequired);
}

Result<GalleryCurl::Security> GalleryCurl::probe(const QString &host)
{
    newCookieSession();
    // This request carries neither user nor password, and the cookies are gone, so plain HTTP is
    // permitted without m_plainAllowed; m_httpsRequired still forbids it.
    const Result<> sent = send(host, QStringLiteral("pwg.session.getStatus"), {}, true,
                               !m_httpsRequired);
    if (!sent)
        return sent.error();
    // After a successful send this is no longer Unknown, since each branch there records the
    // scheme that worked.
    return m_security;
}

Result<> GalleryCurl::send(const QString &host, const QString &method,
                           const QList<FormField> &fields, bool header, bool plainPermitted)
{
    m_reply.clear();
    CURL *easy = easyOf(m_easy);
    if (!easy)
        return TransportError{CURLE_FAILED_INIT};
    if (m_aborting)
        return TransportError{CURLE_ABORTED_BY_CALLBACK};
    int hostPort = 0;
    if (!hostParts(host, nullptr, &hostPort))
        return TransportError{CURLE_URL_MALFORMAT};
    // One request at a time on the handle.
    if (m_busy.exchange(true))
        return TransportError{CURLE_AGAIN};

    // The tests' setting: their CA file, and maybe an HTTPS port apart.
    const TestTls tls = testTlsSetting();
    const bool testCa = !tls.caFile.isEmpty();
    const int httpsPort = tls.httpsPort > 0 ? tls.httpsPort : 0;
    // A host with a port of its own speaks HTTPS, or else plain HTTP, on that
    // one port; any other host has a port for each.
    const bool portOfItsOwn = hostPort > 0 && httpsPort == 0;

    // libcurl refuses the "http" scheme itself unless this request may use it.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, plainPermitted ? "http,https" : "https");
    curl_easy_setopt(easy, CURLOPT_HEADER, header ? 1L : 0L);
    // Real galleries are checked against libcurl's own default store; only
    // the tests' setting names a CA file (and then no CA folder).
    if (testCa) {
        const QByteArray caFile = QFile::encodeName(tls.caFile);
        curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.constData());
        curl_easy_setopt(easy, CURLOPT_CAPATH, static_cast<const char *>(nullptr));
        m_testCaSet = true;
    } else if (m_testCaSet) {
        auto orNull = [](const QByteArray &text) {
            return text.isEmpty() ? nullptr : text.constData();
        };
        curl_easy_setopt(easy, CURLOPT_CAINFO, orNull(m_defaultCaFile));
        curl_easy_setopt(easy, CURLOPT_CAPATH, orNull(m_defaultCaPath));
        m_testCaSet = false;
    }

    curl_mime *form = curl_mime_init(easy);
    auto addPart = [form](const QString &name, const QByteArray &value) {
        curl_mimepart *part = curl_mime_addpart(form);
        curl_mime_name(part, name.toUtf8().constData());
        curl_mime_data(part, value.constData(), size_t(value.size()));
    };
    addPart(QStringLiteral("method"), method.toUtf8());
    for (const FormField &field : fields)
        addPart(field.name, field.value);
    curl_easy_setopt(easy, CURLOPT_MIMEPOST, form);

    // No "Expect: 100-continue" round trip before large bodies.
    curl_slist *headers = curl_slist_append(nullptr, "Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);

    auto transfer = [&](const char *scheme, int port) {
        m_reply.clear();
        CURLU *url = entryUrl(host, scheme, port);
        if (!url)
            return int(CURLE_URL_MALFORMAT);
        curl_easy_setopt(easy, CURLOPT_CURLU, url);
        const int result = int(curl_easy_perform(easy));
        curl_easy_setopt(easy, CURLOPT_CURLU, static_cast<CURLU *>(nullptr));
        curl_url_cleanup(url);
        return result;
    };

    int result;
    if (m_security == Security::Plain) {
        result = transfer("http", 0);
    } else {
        // HTTPS first, always.
        result = transfer("https", httpsPort);
        if (result == CURLE_OK && m_security == Security::Unknown) {
            m_security = Security::Encrypted;
        } else if (m_security == Security::Unknown && !m_httpsRequired && plainPermitted
                   && plainMayAnswer(result, portOfItsOwn)) {
            // Plain HTTP, which the window then shows; kept only when it
            // answers. A refused certificate never comes here.
            const int plain = transfer("http", 0);
            if (plain == CURLE_OK) {
                m_security = Security::Plain;
                result = plain;
            }
        }
    }

    curl_easy_setopt(easy, CURLOPT_MIMEPOST, static_cast<curl_mime *>(nullptr));
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, static_cast<curl_slist *>(nullptr));
    curl_mime_free(form);
    curl_slist_free_all(headers);
    m_busy = false;
    if (result != CURLE_OK)
        return TransportError{result};
    return {};
}

} // namespace gallery
