#include "TestGalleryServer.h"
#include "TestSupport.h"

#include "gallery/GalleryClient.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace gallery;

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

    void portWithoutTheTestSettingIsPlainHttp()
    {
        TestGalleryServer plain;
        GalleryCurl curl;
        auto client = clientFor(curl, plain.host());
        QCOMPARE(client->SendLogin(), 1);
        QVERIFY(plain.requests().isEmpty());
        curl.setPlainAllowed(true);
        QCOMPARE(client->SendLogin(), 0);
        QCOMPARE(curl.security(), GalleryCurl::Security::Plain);
    }
};

MV_TEST_MAIN(TestGalleryTls)
#include "tst_gallerytls.moc"
