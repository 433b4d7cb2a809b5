#include "TestGalleryServer.h"
#include "TestSupport.h"

#include "gallery/GalleryClient.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace gallery;

namespace {

// A server on 127.0.0.1 that takes each connection and closes it at once, in
// a thread of its own (the client's calls block the test's thread).
class ClosingServer {
public:
    ClosingServer()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_fd, reinterpret_cast<sockaddr *>(&address), length) == 0
            && ::listen(m_fd, 8) == 0
            && ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
        m_thread = std::thread([fd = m_fd] {
            for (int c; (c = ::accept(fd, nullptr, nullptr)) >= 0;)
                ::close(c);
        });
    }
    ~ClosingServer()
    {
        ::shutdown(m_fd, SHUT_RDWR); // ends the accept
        m_thread.join();
        ::close(m_fd);
    }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

private:
    int m_fd = -1;
    quint16 m_port = 0;
    std::thread m_thread;
};

} // namespace

// The gallery over HTTPS: a test CA handed to the client by the tests' TLS
// setting, servers on 127.0.0.1 with certificates made for the run.
class TestGalleryTls : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString certs;
    QStringList shown;

    QString file(const char *name) const { return certs + '/' + QLatin1String(name); }
    TestGalleryServer::Tls identity(const char *cert, const char *key) const
    {
        return {file(cert), file(key)};
    }
    std::unique_ptr<GalleryClient> clientFor(GalleryCurl &curl, const QString &host)
    {
        auto client = std::make_unique<GalleryClient>(curl);
        client->site = {host, QStringLiteral("alice"), QStringLiteral("s3cret")};
        client->message = [this](const QString &t) { shown << t; };
        return client;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        certs = TestGalleryServer::makeTestCertificates(dir.path());
        QVERIFY2(!certs.isEmpty(), "the openssl tool could not make the test certificates");
    }
    void init() { shown.clear(); }
    void cleanup() { GalleryCurl::setTestTls({}); }

    void trustedGalleryOverHttps()
    {
        TestGalleryServer tls(identity("good.pem", "good.key"));
        GalleryCurl::setTestTls({file("ca.pem"), 0});
        GalleryCurl curl;
        auto client = clientFor(curl, tls.host());
        const auto probe = client->ProbeSecurity();
        QVERIFY(probe);
        QCOMPARE(*probe, GalleryCurl::Security::Encrypted);
        QCOMPARE(client->SendLogin(), 0);
        QVERIFY(client->GetCategories()); // the session cookie went over TLS
        QCOMPARE(tls.methods(), QStringList({"pwg.session.getStatus", "pwg.session.login",
                                             "pwg.categories.getAdminList"}));
        QVERIFY(tls.requests().first().fields.isEmpty());
        QVERIFY(!tls.requests().last().cookie.isEmpty());
        QCOMPARE(curl.security(), GalleryCurl::Security::Encrypted);
        QVERIFY(shown.isEmpty());

        // Once spoken to over HTTPS, a lost HTTPS port is an error, never
        // HTTP, even with the user's leave.
        TestGalleryServer plain;
        curl.setPlainAllowed(true);
        GalleryCurl::setTestTls({file("ca.pem"), TestGalleryServer::closedPort()});
        QCOMPARE(client->Status().code(), 7);
        QVERIFY(plain.requests().isEmpty());
    }

    // Any TLS failure stops the probe and the login before anything is sent,
    // and no plain HTTP is tried instead, even with the user's leave.
    void tlsFailureSendsNothing_data()
    {
        QTest::addColumn<QString>("cert");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("code"); // libcurl's
        QTest::newRow("untrusted certificate") << "rogue.pem" << "rogue.key" << 60;
        QTest::newRow("wrong host name") << "wrong.pem" << "good.key" << 60;
        QTest::newRow("expired certificate") << "expired.pem" << "good.key" << 60;
        QTest::newRow("no TLS on the HTTPS port") << "" << "" << 35;
    }
    void tlsFailureSendsNothing()
    {
        QFETCH(QString, cert);
        QFETCH(QString, key);
        QFETCH(int, code);
        TestGalleryServer::Tls tls;
        if (!cert.isEmpty())
            tls = {certs + '/' + cert, certs + '/' + key};
        TestGalleryServer httpsPort(tls); // plain HTTP when no identity
        TestGalleryServer plain;
        GalleryCurl::setTestTls({file("ca.pem"), httpsPort.port()});
        GalleryCurl curl;
        curl.setPlainAllowed(true);
        auto client = clientFor(curl, plain.host());
        QCOMPARE(client->ProbeSecurity().code(), code);
        QCOMPARE(client->SendLogin(), code);
        QVERIFY(GalleryCurl::tlsFailure(code));
        QCOMPARE(shown, QStringList("Connection Impossible, Vérifier vos paramètres"));
        QVERIFY(httpsPort.requests().isEmpty());
        QVERIFY(plain.requests().isEmpty());
        QVERIFY(curl.security() != GalleryCurl::Security::Plain);
    }

    // Nothing on the HTTPS port: the probe finds plain HTTP with a request
    // that carries nothing secret; nothing else goes over plain HTTP until
    // the user has accepted it.
    void plainHttpOnlyWithLeave()
    {
        TestGalleryServer plain;
        GalleryCurl::setTestTls({file("ca.pem"), TestGalleryServer::closedPort()});
        GalleryCurl curl;
        auto client = clientFor(curl, plain.host());
        const auto probe = client->ProbeSecurity();
        QVERIFY(probe);
        QCOMPARE(*probe, GalleryCurl::Security::Plain);
        QCOMPARE(plain.methods(), QStringList("pwg.session.getStatus"));
        QVERIFY(plain.requests().first().fields.isEmpty());
        QVERIFY(plain.requests().first().cookie.isEmpty());

        QCOMPARE(client->SendLogin(), 1); // libcurl refuses "http" on the handle
        QCOMPARE(plain.requests().size(), 1);

        curl.setPlainAllowed(true);
        QCOMPARE(client->SendLogin(), 0);
        QCOMPARE(plain.methods(), QStringList({"pwg.session.getStatus", "pwg.session.login"}));

        // Without a probe, a login without leave stops at the closed HTTPS port.
        plain.clearRequests();
        GalleryCurl fresh;
        auto direct = clientFor(fresh, plain.host());
        QCOMPARE(direct->SendLogin(), 7);
        QVERIFY(plain.requests().isEmpty());

        // A host known to answer over HTTPS never gets plain HTTP, not even
        // the probe.
        GalleryCurl remembered;
        remembered.setHttpsRequired(true);
        remembered.setPlainAllowed(true);
        auto again = clientFor(remembered, plain.host());
        QCOMPARE(again->ProbeSecurity().code(), 7);
        QCOMPARE(again->SendLogin(), 7);
        QVERIFY(plain.requests().isEmpty());
    }

    // A host written with a port of its own is spoken to over HTTPS first,
    // on that port. Plain HTTP goes there only when the server took the
    // connection and failed the handshake and then answers plain HTTP; never
    // after a refused certificate, nor to a server that answers neither.
    void hostWithItsOwnPort_data()
    {
        QTest::addColumn<QString>("server"); // "tls", "plain" or "closes"
        QTest::addColumn<bool>("trusted");   // the test CA trusted
        QTest::addColumn<int>("probe");      // libcurl's code, 0: answered
        QTest::addColumn<int>("security");   // GalleryCurl::Security after the probe
        QTest::newRow("HTTPS gallery") << "tls" << true << 0 << int(GalleryCurl::Security::Encrypted);
        QTest::newRow("HTTPS gallery, certificate refused")
            << "tls" << false << 60 << int(GalleryCurl::Security::Unknown);
        QTest::newRow("plain HTTP gallery") << "plain" << true << 0 << int(GalleryCurl::Security::Plain);
        QTest::newRow("plain HTTP gallery, no test CA")
            << "plain" << false << 0 << int(GalleryCurl::Security::Plain);
        QTest::newRow("closes at once") << "closes" << true << 35 << int(GalleryCurl::Security::Unknown);
    }
    void hostWithItsOwnPort()
    {
        QFETCH(QString, server);
        QFETCH(bool, trusted);
        QFETCH(int, probe);
        QFETCH(int, security);
        std::unique_ptr<TestGalleryServer> gallery;
        std::unique_ptr<ClosingServer> closing;
        QString host;
        if (server == "closes") {
            closing = std::make_unique<ClosingServer>();
            host = closing->host();
        } else {
            gallery = std::make_unique<TestGalleryServer>(
                server == "tls" ? identity("good.pem", "good.key") : TestGalleryServer::Tls{});
            host = gallery->host();
        }
        if (trusted)
            GalleryCurl::setTestTls({file("ca.pem"), 0});
        GalleryCurl curl;
        auto client = clientFor(curl, host);
        QCOMPARE(client->ProbeSecurity().code(), probe);
        QCOMPARE(int(curl.security()), security);
        if (gallery)
            QCOMPARE(gallery->methods(), probe == 0 ? QStringList("pwg.session.getStatus") : QStringList());

        // The password goes only over HTTPS, or once plain HTTP is accepted.
        const bool plain = security == int(GalleryCurl::Security::Plain);
        const int refusedLogin = plain ? 1 : (probe ? probe : 0);
        QCOMPARE(client->SendLogin(), refusedLogin);
        if (plain) {
            QCOMPARE(gallery->methods(), QStringList("pwg.session.getStatus"));
            curl.setPlainAllowed(true);
            QCOMPARE(client->SendLogin(), 0);
        } else if (probe) {
            // Not even with the user's leave.
            curl.setPlainAllowed(true);
            QCOMPARE(client->SendLogin(), probe);
            if (gallery)
                QVERIFY(gallery->requests().isEmpty());
        }
        if (gallery && probe == 0)
            QCOMPARE(gallery->methods().last(), QStringLiteral("pwg.session.login"));
    }
};

MV_TEST_MAIN(TestGalleryTls)
#include "tst_gallerytls.moc"
