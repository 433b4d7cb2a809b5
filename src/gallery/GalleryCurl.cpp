#include "gallery/GalleryCurl.h"

#include <QRegularExpression>

#include <curl/curl.h>

namespace gallery {

namespace {

CURL *easyOf(void *p)
{
    return static_cast<CURL *>(p);
}

size_t writePiece(char *data, size_t size, size_t count, void *handle)
{
    return size_t(static_cast<GalleryCurl *>(handle)->appendPiece(data, qsizetype(size * count)));
}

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
    static GlobalInit once;
    m_easy = curl_easy_init();
    CURL *easy = easyOf(m_easy);
    if (!easy)
        return;
    curl_easy_setopt(easy, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &writePiece);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &progress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    // The cookie engine, in memory only: nothing is written to disk.
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
    setIdleTimeout(kDefaultIdleTimeoutSeconds);
}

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
CURLU *entryUrl(const QString &host, const char *scheme)
{
    QString name;
    int port = 0;
    if (!GalleryCurl::hostParts(host, &name, &port))
        return nullptr;
    CURLU *url = curl_url();
    if (!url)
        return nullptr;
    const QByteArray hostBytes = name.toLatin1();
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
    return url;
}

} // namespace

QString GalleryCurl::entryPoint(const QString &host)
{
    CURLU *url = entryUrl(host, "http");
    if (!url)
        return QString();
    char *text = nullptr;
    QString out;
    if (curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK)
        out = QString::fromLatin1(text);
    curl_free(text);
    curl_url_cleanup(url);
    return out;
}

void GalleryCurl::newCookieSession()
{
    if (m_easy)
        curl_easy_setopt(easyOf(m_easy), CURLOPT_COOKIELIST, "ALL");
}

QString GalleryCurl::reply() const
{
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
    if (length > kMaxReplyBytes - m_reply.size())
        return 0;
    m_reply.append(data, length);
    return length;
}

int GalleryCurl::post(const QString &host, const QString &method, const QList<FormField> &fields,
                      bool header)
{
    m_reply.clear();
    CURL *easy = easyOf(m_easy);
    if (!easy)
        return CURLE_FAILED_INIT;
    if (m_aborting)
        return CURLE_ABORTED_BY_CALLBACK;
    // One request at a time on the handle.
    if (m_busy.exchange(true))
        return CURLE_AGAIN;

    CURLU *url = entryUrl(host, "http");
    if (!url) {
        m_busy = false;
        return CURLE_URL_MALFORMAT;
    }
    curl_easy_setopt(easy, CURLOPT_CURLU, url);
    curl_easy_setopt(easy, CURLOPT_HEADER, header ? 1L : 0L);

    curl_mime *form = curl_mime_init(easy);
    auto addPart = [form](const QString &name, const QString &value) {
        curl_mimepart *part = curl_mime_addpart(form);
        curl_mime_name(part, name.toUtf8().constData());
        const QByteArray bytes = value.toUtf8();
        curl_mime_data(part, bytes.constData(), size_t(bytes.size()));
    };
    addPart(QStringLiteral("method"), method);
    for (const FormField &field : fields)
        addPart(field.name, field.value);
    curl_easy_setopt(easy, CURLOPT_MIMEPOST, form);

    // No "Expect: 100-continue" round trip before large bodies.
    curl_slist *headers = curl_slist_append(nullptr, "Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);

    const int result = int(curl_easy_perform(easy));

    curl_easy_setopt(easy, CURLOPT_MIMEPOST, static_cast<curl_mime *>(nullptr));
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, static_cast<curl_slist *>(nullptr));
    curl_easy_setopt(easy, CURLOPT_CURLU, static_cast<CURLU *>(nullptr));
    curl_url_cleanup(url);
    curl_mime_free(form);
    curl_slist_free_all(headers);
    m_busy = false;
    return result;
}

} // namespace gallery
