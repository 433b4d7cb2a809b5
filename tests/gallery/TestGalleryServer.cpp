#include "TestGalleryServer.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>

#include <chrono>
#include <utility>

namespace {

// Called without an argument, the result is JSON null, which is how the methods with nothing to
// return answer.
QJsonObject ok(const QJsonValue &result = QJsonValue())
{
    return QJsonObject{{QStringLiteral("stat"), QStringLiteral("ok")},
                       {QStringLiteral("result"), result}};
}

// The failure lives in the JSON body only: run() sends it under HTTP status 200 like the other
// answers.
QJsonObject fail(int err, const QString &message)
{
    return QJsonObject{{QStringLiteral("stat"), QStringLiteral("fail")},
                       {QStringLiteral("err"), err},
                       {QStringLiteral("message"), message}};
}

// Gives lower-case hex. The sums a client sends are compared with it as text, so upper-case digits
// would not match.
QString md5(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}

// The fields of a multipart/form-data body, in order.
QList<QPair<QString, QString>> formFields(const QByteArray &contentType, const QByteArray &body)
{
    QList<QPair<QString, QString>> fields;
    const int b = contentType.indexOf("boundary=");
    if (b < 0)
        return fields;
    // In the body each delimiter is the header's boundary with two dashes in front. Quotes around
    // the header value are not part of it: for --"abc" (7 characters) mid(3, 3) leaves abc.
    QByteArray boundary = "--" + contentType.mid(b + 9).trimmed();
    if (boundary.startsWith("--\"") && boundary.endsWith('"'))
        boundary = "--" + boundary.mid(3, boundary.size() - 4);
    qsizetype pos = body.indexOf(boundary);
    while (pos >= 0) {
        // Two dashes straight after a delimiter mark the end of the body; otherwise a line break
        // and the part's own header follow.
        pos += boundary.size();
        if (body.mid(pos, 2) == "--")
            break;
        pos += 2; // CRLF
        const qsizetype headEnd = body.indexOf("\r\n\r\n", pos);
        // The line break before the next delimiter is searched for with it, so it does not end up
        // in the value. A part cut short ends the loop, and the fields read so far are returned.
        const qsizetype next = body.indexOf("\r\n" + boundary, headEnd);
        if (headEnd < 0 || next < 0)
            break;
        const QByteArray head = body.mid(pos, headEnd - pos);
        // The first match is taken, and filename=" contains the same text, so a part must give its
        // name before any file name.
        const int n = head.indexOf("name=\"");
        const QByteArray name = head.mid(n + 6, head.indexOf('"', n + 6) - n - 6);
        fields.append({QString::fromUtf8(name),
                       QString::fromUtf8(body.mid(headEnd + 4, next - headEnd - 4))});
        // Skips only the line break, leaving pos on the delimiter as the top of the loop expects.
        pos = next + 2;
    }
    return fields;
}

} // namespace

// Tells a field sent empty from one not sent at all, which field() alone does not make plain.
bool TestGalleryServer::Request::hasField(const QString &name) const
{
    for (const auto &f : fields)
        if (f.first == name)
            return true;
    return false;
}

// With a repeated name the first one wins; an absent name gives a null string.
QString TestGalleryServer::Request::field(const QString &name) const
{
    for (const auto &f : fields)
        if (f.first == name)
            return f.second;
    return QString();
}

QStringList TestGalleryServer::Request::fieldNames() const
{
    QStringList names;
    for (const auto &f : fields)
        names << f.first;
    return names;
}

// run() releases m_ready once the port and m_context are set, so port(), host() and sendHeld() can
// be used as soon as the constructor returns.
TestGalleryServer::TestGalleryServer(const Tls &tls) : m_tls(tls)
{
    start();
    m_ready.acquire();
}

// The wait is needed because run() uses the members, which are destroyed right after this body.
TestGalleryServer::~TestGalleryServer()
{
    quit();
    wait();
}

QString TestGalleryServer::host() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_port);
}

// Port 0 lets the system pick a free port. It is read before close(), after which the server no
// longer reports it. Nothing reserves the number afterwards, so use it soon.
quint16 TestGalleryServer::closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// The steps run in order and stop at the first failure, since the later ones read files the
// earlier ones wrote. The three certificates signed by the CA come from one request, good.csr, and
// therefore share good.key.
QString TestGalleryServer::makeTestCertificates(const QString &folder)
{
    // -nodes leaves the keys unencrypted: run() loads them as EC keys without a passphrase.
    const QStringList ec{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    auto openssl = [&](const QStringList &args) {
        QProcess tool;
        tool.setWorkingDirectory(folder);
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(QStringLiteral("openssl"), args);
        // Covers a tool that cannot be started, one that runs longer than 60 seconds and one that
        // reports an error. The merged channels put its error text into the warning.
        if (!tool.waitForFinished(60000) || tool.exitCode() != 0) {
            qWarning("openssl %s: %s", qPrintable(args.join(' ')), tool.readAll().constData());
            return false;
        }
        return true;
    };
    auto text = [&](const QString &name, const QByteArray &content) {
        QFile f(folder + '/' + name);
        return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
    };
    // The alternative names are passed through -extfile at signing, as the request carries none.
    // Each bad certificate differs in one respect: wrong.pem in its name, expired.pem in its dates
    // (-days -1), rogue.pem in its signer, so a test can tell which check refused it.
    const bool made =
        openssl(QStringList{"req", "-x509"} + ec
                + QStringList{"-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj",
                              "/CN=Mirvane Test CA"})
        && openssl(QStringList{"req"} + ec
                   + QStringList{"-keyout", "good.key", "-out", "good.csr", "-subj", "/CN=127.0.0.1"})
        && text("good.ext", "subjectAltName=IP:127.0.0.1\n")
        && text("wrong.ext", "subjectAltName=DNS:wrong.example\n")
        && openssl({"x509", "-req", "-in", "good.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                    "-set_serial", "2", "-days", "2", "-extfile", "good.ext", "-out", "good.pem"})
        && openssl({"x509", "-req", "-in", "good.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                    "-set_serial", "3", "-days", "2", "-extfile", "wrong.ext", "-out", "wrong.pem"})
        && openssl({"x509", "-req", "-in", "good.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                    "-set_serial", "4", "-days", "-1", "-extfile", "good.ext", "-out",
                    "expired.pem"})
        && openssl(QStringList{"req", "-x509"} + ec
                   + QStringList{"-keyout", "rogue.key", "-out", "rogue.pem", "-days", "2", "-subj",
                                 "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
    return made ? folder : QString();
}

void TestGalleryServer::run()
{
    QSslServer tlsServer;
    QTcpServer plainServer;
    QTcpServer &server = m_tls.certificateFile.isEmpty() ? plainServer : tlsServer;
    if (!m_tls.certificateFile.isEmpty()) {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificateChain(QSslCertificate::fromPath(m_tls.certificateFile));
        QFile keyFile(m_tls.keyFile);
        keyFile.open(QIODevice::ReadOnly);
        config.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Ec));
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        tlsServer.setSslConfiguration(config);
    }
    server.listen(QHostAddress::LocalHost, 0);
    m_port = server.serverPort();
    // After the TLS handshake for the TLS server; at once for the plain one.
    QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, &server, [this, &server] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                buffer->append(socket->readAll());
                // As a web server does with bytes that are no HTTP request
                // (a TLS greeting on a plain port): refused at once.
                if (!buffer->isEmpty() && !(buffer->at(0) >= 'A' && buffer->at(0) <= 'Z')) {
                    socket->write("HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n");
                    socket->disconnectFromHost();
                    buffer->clear();
                    return;
                }
                for (;;) {
                    const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
                    if (headEnd < 0)
                        return;
                    const QByteArray head = buffer->left(headEnd);
                    qsizetype length = 0;
                    QByteArray contentType, cookie;
                    for (const QByteArray &line : head.split('\n')) {
                        const int colon = line.indexOf(':');
                        if (colon < 0)
                            continue;
                        const QByteArray key = line.left(colon).trimmed().toLower();
                        const QByteArray value = line.mid(colon + 1).trimmed();
                        if (key == "content-length")
                            length = value.toLongLong();
                        else if (key == "content-type")
                            contentType = value;
                        else if (key == "cookie")
                            cookie = value;
                    }
                    if (buffer->size() < headEnd + 4 + length)
                        return;
                    const QByteArray body = buffer->mid(headEnd + 4, length);
                    buffer->remove(0, headEnd + 4 + length);

                    Request request;
                    request.arrivedNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                            std::chrono::steady_clock::now().time_since_epoch())
                                            .count();
                    request.fields = formFields(contentType, body);
                    if (!request.fields.isEmpty() && request.fields.first().first == "method")
                        request.method = request.fields.takeFirst().second;
                    request.cookie = QString::fromUtf8(cookie);
                    if (hangsUp(request)) {
                        socket->disconnectFromHost();
                        buffer->clear();
                        return;
                    }
                    QByteArray setCookie;
                    const QByteArray reply = answer(request, &setCookie);
                    QByteArray out = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                     "Content-Length: "
                                     + QByteArray::number(reply.size()) + "\r\n";
                    if (!setCookie.isEmpty())
                        out += "Set-Cookie: " + setCookie + "; path=/\r\n";
                    {
                        QMutexLocker lock(&m_lock);
                        if (!m_extraHeader.isEmpty())
                            out += m_extraHeader + "\r\n";
                    }
                    out += "\r\n" + reply;
                    bool hold;
                    {
                        QMutexLocker lock(&m_lock);
                        hold = m_hold;
                    }
                    if (hold)
                        m_held.append({QPointer<QTcpSocket>(socket), out});
                    else
                        socket->write(out);
                }
            });
        }
    });
    m_context = &server;
    m_ready.release();
    exec();
    m_context = nullptr;
}

bool TestGalleryServer::hangsUp(const Request &request)
{
    QMutexLocker lock(&m_lock);
    if (m_hangUpMethod.isEmpty() || request.method != m_hangUpMethod)
        return false;
    if (m_hangUpAfter > 0) {
        --m_hangUpAfter;
        return false;
    }
    m_requests.append(request);
    m_recorded.wakeAll();
    return true;
}

void TestGalleryServer::setHangUp(const QString &method, int after)
{
    QMutexLocker lock(&m_lock);
    m_hangUpMethod = method;
    m_hangUpAfter = after;
}

QByteArray TestGalleryServer::answer(const Request &request, QByteArray *setCookie)
{
    QMutexLocker lock(&m_lock);
    m_requests.append(request);
    m_recorded.wakeAll();
    if (!m_rawReply.isEmpty())
        return m_rawReply;

    const QString &method = request.method;
    auto reply = [](const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); };
    if (m_refused.contains(method))
        return reply(fail(999, QStringLiteral("refused by the test")));

    if (method == "pwg.session.login") {
        if (request.field("username") != user || request.field("password") != password)
            return reply(fail(999, QStringLiteral("Invalid username/password")));
        const QString id = QString::number(QRandomGenerator::global()->generate64(), 16);
        m_sessions << id;
        *setCookie = "pwg_id=" + id.toLatin1();
        return reply(ok(true));
    }
    const QString cookie = request.cookie;
    const bool inSession = cookie.startsWith("pwg_id=") && m_sessions.contains(cookie.mid(7));
    if (method == "pwg.session.getStatus")
        return reply(ok(QJsonObject{
            {QStringLiteral("username"), inSession ? user : QStringLiteral("guest")}}));
    if (method == "pwg.session.logout") {
        if (inSession)
            m_sessions.removeAll(cookie.mid(7));
        return reply(ok(true));
    }
    if (!inSession)
        return reply(fail(401, QStringLiteral("Access denied")));

    if (method == "pwg.categories.getAdminList") {
        QJsonArray list;
        for (const Category &c : std::as_const(m_categories))
            list.append(QJsonObject{{QStringLiteral("id"), c.id},
                                    {QStringLiteral("name"), c.name},
                                    {QStringLiteral("uppercats"), c.uppercats}});
        return reply(ok(QJsonObject{{QStringLiteral("categories"), list}}));
    }
    if (method == "pwg.categories.add") {
        const int id = m_nextId++;
        QString upper = QString::number(id);
        for (const Category &c : std::as_const(m_categories))
            if (QString::number(c.id) == request.field("parent"))
                upper = c.uppercats + "," + upper;
        m_categories.append({id, request.field("name"), upper});
        return reply(ok(QJsonObject{{QStringLiteral("info"), QStringLiteral("Virtual category added")},
                                    {QStringLiteral("id"), id}}));
    }
    if (method == "pwg.images.exist") {
        const QString sum = request.field("md5sum_list");
        QJsonObject result;
        result.insert(sum, m_known.contains(sum) ? QJsonValue(m_known.value(sum)) : QJsonValue());
        return reply(ok(result));
    }
    if (method == "pwg.images.addChunk") {
        m_pieces[request.field("original_sum") + "/" + request.field("type")]
                [request.field("position").toInt()] = request.field("data");
        return reply(ok());
    }
    auto rebuilt = [this](const QString &sum, const QString &type) {
        QString all;
        for (const QString &piece : m_pieces.value(sum + "/" + type))
            all += piece;
        return QByteArray::fromBase64(all.toLatin1());
    };
    if (method == "pwg.images.add") {
        // As the real gallery: the file type comes from the extension of
        // the original file name, which must be there and be that of the
        // original's content.
        static const QStringList pictureTypes{"jpg", "jpeg", "png", "gif", "webp"};
        const QString original = request.field("original_filename");
        const QString extension = original.section('.', -1).toLower();
        if (!request.hasField("original_filename") || !original.contains('.')
            || !pictureTypes.contains(extension))
            return reply(fail(415, QStringLiteral("forbidden file type")));
        if (m_addErr)
            return reply(fail(m_addErr, m_addMessage));
        const QString sum = request.field("original_sum");
        Image image{m_nextId++, request.field("name"), request.field("categories"),
                    rebuilt(sum, "file"), rebuilt(sum, "thumb"), rebuilt(sum, "high")};
        const QByteArray &kept = image.high.isEmpty() ? image.file : image.high;
        const QString type = kept.startsWith("\xFF\xD8\xFF") ? QStringLiteral("image/jpeg")
                             : kept.startsWith("\x89PNG")    ? QStringLiteral("image/png")
                             : kept.startsWith("GIF8")        ? QStringLiteral("image/gif")
                             : kept.mid(8, 4) == "WEBP"       ? QStringLiteral("image/webp")
                                                              : QStringLiteral("application/octet-stream");
        const QString expected = extension == "jpg" || extension == "jpeg"
                                     ? QStringLiteral("image/jpeg")
                                     : QStringLiteral("image/") + extension;
        if (type != expected)
            return reply(fail(415, QStringLiteral("File extension \"%1\" for file \"%2\" does not "
                                                  "match file MIME type \"%3\"")
                                       .arg(extension, original, type)));
        if (md5(image.file) != request.field("file_sum")
            || md5(image.thumb) != request.field("thumbnail_sum"))
            return reply(fail(500, QStringLiteral("file sums do not match the pieces")));
        m_images.append(image);
        m_known.insert(sum, image.id);
        return reply(ok(QJsonObject{{QStringLiteral("image_id"), image.id}}));
    }
    if (method == "pwg.images.setInfo")
        return reply(ok());
    return reply(fail(501, QStringLiteral("unknown method")));
}

QList<TestGalleryServer::Request> TestGalleryServer::requests() const
{
    QMutexLocker lock(&m_lock);
    return m_requests;
}

// Takes no lock of its own: requests() does, and locking twice in one thread would deadlock.
QStringList TestGalleryServer::methods() const
{
    QStringList out;
    for (const Request &r : requests())
        out << r.method;
    return out;
}

// Needed before waiting for a repeated call, since waitForMethod() also accepts requests recorded
// earlier.
void TestGalleryServer::clearRequests()
{
    QMutexLocker lock(&m_lock);
    m_requests.clear();
}

QList<TestGalleryServer::Request> TestGalleryServer::takeRequests()
{
    QMutexLocker lock(&m_lock);
    return std::exchange(m_requests, {});
}

void TestGalleryServer::addCategory(int id, const QString &name, const QString &uppercats)
{
    QMutexLocker lock(&m_lock);
    m_categories.append({id, name, uppercats});
}

QList<TestGalleryServer::Category> TestGalleryServer::categories() const
{
    QMutexLocker lock(&m_lock);
    return m_categories;
}

// Affects only the answer to pwg.images.exist; the photo does not appear in images().
void TestGalleryServer::addKnownImage(const QString &sum, int id)
{
    QMutexLocker lock(&m_lock);
    m_known.insert(sum, id);
}

QList<TestGalleryServer::Image> TestGalleryServer::images() const
{
    QMutexLocker lock(&m_lock);
    return m_images;
}

// Ordered by position, not by arrival; a missing position leaves no gap in the list.
QStringList TestGalleryServer::pieces(const QString &sum, const QString &type) const
{
    QMutexLocker lock(&m_lock);
    return m_pieces.value(sum + "/" + type).values();
}

// Removing first keeps at most one entry per method, however often a refusal is set.
void TestGalleryServer::setRefuse(const QString &method, bool refuse)
{
    QMutexLocker lock(&m_lock);
    m_refused.removeAll(method);
    if (refuse)
        m_refused << method;
}

// An err of 0 turns the failure off. The file type check still comes before it.
void TestGalleryServer::setAddFailure(int err, const QString &message)
{
    QMutexLocker lock(&m_lock);
    m_addErr = err;
    m_addMessage = message;
}

// Give the line without its line break, which run() adds; an empty one sends no extra header.
void TestGalleryServer::setExtraHeader(const QByteArray &line)
{
    QMutexLocker lock(&m_lock);
    m_extraHeader = line;
}

// The flag is cleared before the sending is queued. A request being handled at that moment is
// either held and then sent by the queued call, or answered directly, so no reply is left behind.
void TestGalleryServer::setHold(bool hold)
{
    {
        QMutexLocker lock(&m_lock);
        m_hold = hold;
    }
    if (!hold)
        sendHeld();
}

// From a test's thread the call is queued to the server's thread, where the sockets and m_held
// belong, and returns before the replies are written.
void TestGalleryServer::sendHeld()
{
    QMetaObject::invokeMethod(m_context, [this] {
        for (const auto &held : std::as_const(m_held))
            if (held.first)
                held.first->write(held.second);
        m_held.clear();
    });
}

// Only the body is replaced, the status and headers stay; an empty body brings back the normal
// answers.
void TestGalleryServer::setRawReply(const QByteArray &body)
{
    QMutexLocker lock(&m_lock);
    m_rawReply = body;
}

bool TestGalleryServer::waitForMethod(const QString &method, int timeoutMs)
{
    // One deadline covers all the waits: with 1000 ms, a different method recorded after 400 ms
    // leaves 600 ms, not a fresh 1000.
    QDeadlineTimer deadline(timeoutMs);
    QMutexLocker lock(&m_lock);
    for (;;) {
        for (const Request &r : std::as_const(m_requests))
            if (r.method == method)
                return true;
        // The wait gives up the lock while sleeping, so that answer() can record, and holds it
        // again before the list is searched once more.
        if (!m_recorded.wait(&m_lock, deadline))
            return false;
    }
}
