#include "TestSupport.h"

#include "about/UpdateCheck.h"
#include "about/WHelp.h"
#include "about/WNewVersion.h"
#include "app/App.h"
#include "app/FichierPreference.h"
#include "platform/Addresses.h"
#include "platform/Folders.h"
#include "platform/HttpGet.h"
#include "platform/ListBox.h"
#include "sites/WGestionnaireSite.h"

#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {

// A one-page HTTP server on loopback: every request gets the same body,
// after `delayMs` (or never, when silent).
class VersionServer : public QObject {
public:
    explicit VersionServer(QByteArray body, bool silent = false, int delayMs = 0)
        : m_body(std::move(body)), m_silent(silent), m_delayMs(delayMs)
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                ++connections;
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    m_request += s->readAll();
                    if (!m_request.contains("\r\n\r\n") || m_silent)
                        return;
                    ++requests;
                    path = m_request.split(' ').value(1);
                    m_request.clear();
                    QTimer::singleShot(m_delayMs, s, [this, s] {
                        s->write("HTTP/1.0 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: "
                                 + QByteArray::number(m_body.size()) + "\r\n\r\n" + m_body);
                        s->disconnectFromHost();
                    });
                });
            }
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    QString host() const { return "127.0.0.1:" + QString::number(m_server.serverPort()); }
    QString url() const { return "http://" + host() + "/x"; }
    int connections = 0;
    int requests = 0;
    QByteArray path;

private:
    QTcpServer m_server;
    QByteArray m_body;
    QByteArray m_request;
    bool m_silent;
    int m_delayMs;
};

// The real update check through the application object, against a server.
struct CheckOutcome {
    bool done = false;
    bool newer = false;
    QString reply;
};

} // namespace

class TestAbout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        mvtest::dialogs().reset();
        FichierPreference::store().clear();
        App::instance()->DicoLang.clear();
    }

    void judgement_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("longVersion");
        QTest::addColumn<bool>("newer");
        QTest::newRow("nothing received") << "" << "MirvaneMac 1.5" << false;
        QTest::newRow("same version") << "MirvaneMac;1.5;2009-04-01\rOther;3;x" << "MirvaneMac 1.5" << false;
        QTest::newRow("newer") << "MirvaneMac;1.6;d" << "MirvaneMac 1.5" << true;
        QTest::newRow("older") << "MirvaneMac;1.4;d" << "MirvaneMac 1.5" << false;
        QTest::newRow("same number written differently") << "MirvaneMac;1.50;d" << "MirvaneMac 1.5" << true;
        QTest::newRow("equal numbers, other text") << "MirvaneMac;1.5.1;d" << "MirvaneMac 1.5.2" << true;
        QTest::newRow("two fields run into next line") << "MirvaneMac;1.5\rOther;2;d" << "MirvaneMac 1.5" << true;
        QTest::newRow("two fields, nothing after") << "MirvaneMac;1.5" << "MirvaneMac 1.5" << false;
        QTest::newRow("two fields, line end after") << "MirvaneMac;1.5\r" << "MirvaneMac 1.5" << true;
        QTest::newRow("long version without blank") << "" << "MirvaneMac" << true;
        QTest::newRow("long version without number") << "X;0;d" << "MirvaneMac beta" << true;
        QTest::newRow("error page") << "<html>not found</html>" << "MirvaneMac 1.5" << false;
    }
    void judgement()
    {
        QFETCH(QString, reply);
        QFETCH(QString, longVersion);
        QFETCH(bool, newer);
        QCOMPARE(UpdateCheck::announcesNewer(reply, longVersion), newer);
    }

    void lineEndsAndNumbers()
    {
        QCOMPARE(UpdateCheck::normalizeLineEnds("a\r\nb\nc\rd"), QString("a\rb\rc\rd"));
        QCOMPARE(UpdateCheck::leadingNumber("1.5.2"), 1.5);
        QCOMPARE(UpdateCheck::leadingNumber("2\rmore"), 2.0);
        QCOMPARE(UpdateCheck::leadingNumber("v2"), 0.0);
        QCOMPARE(UpdateCheck::leadingNumber(""), 0.0);
    }

    // The answer comes later, by a queued signal: never during start(), and
    // the event loop runs on while the server takes its time.
    void getReportsLaterWithoutBlocking()
    {
        VersionServer server("MirvaneMac;2.0;d\r\n", false, 300);
        platform::HttpGet get;
        QSignalSpy spy(&get, &platform::HttpGet::finished);
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(10);
        get.start(server.url(), 15);
        QCOMPARE(spy.count(), 0);
        QVERIFY(get.isRunning());
        QVERIFY(spy.wait(10000));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy[0][0].toByteArray(), QByteArray("MirvaneMac;2.0;d\r\n"));
        QCOMPARE(spy[0][1].toBool(), false);
        QVERIFY(!get.isRunning());
        QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks))); // 300 ms of a 10 ms timer
    }

    void getAnswerSizes_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("tooLarge");
        QTest::newRow("at the limit") << int(platform::HttpGet::kDefaultLimit) << false;
        QTest::newRow("one byte more") << int(platform::HttpGet::kDefaultLimit) + 1 << true;
        QTest::newRow("50 MB") << 50 * 1024 * 1024 << true;
    }
    void getAnswerSizes()
    {
        QFETCH(int, size);
        QFETCH(bool, tooLarge);
        const QByteArray body(size, 'v');
        VersionServer server(body);
        platform::HttpGet get;
        QSignalSpy spy(&get, &platform::HttpGet::finished);
        get.start(server.url(), 15);
        QVERIFY(spy.wait(20000));
        QCOMPARE(spy[0][1].toBool(), tooLarge);
        QCOMPARE(spy[0][0].toByteArray().size(), tooLarge ? 0 : size);
    }

    void unreachableOrSilentServerGivesEmptyReply()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        platform::HttpGet refused;
        QSignalSpy refusedSpy(&refused, &platform::HttpGet::finished);
        refused.start("http://127.0.0.1:" + QString::number(port) + "/x", 2);
        QCOMPARE(refusedSpy.count(), 0);
        QVERIFY(refusedSpy.wait(10000));
        QCOMPARE(refusedSpy[0][0].toByteArray(), QByteArray());

        VersionServer silent("", true);
        platform::HttpGet idle;
        QSignalSpy idleSpy(&idle, &platform::HttpGet::finished);
        QElapsedTimer timer;
        timer.start();
        idle.start(silent.url(), 1);
        QVERIFY(idleSpy.wait(10000));
        QCOMPARE(idleSpy[0][0].toByteArray(), QByteArray());
        QVERIFY(timer.elapsed() < 10000);
    }

    // Destroying a request that runs cancels it; nothing is reported.
    void getDestroyedWhileRunning()
    {
        VersionServer silent("", true);
        auto *get = new platform::HttpGet;
        QSignalSpy spy(get, &platform::HttpGet::finished);
        get->start(silent.url(), 15);
        QTRY_COMPARE(silent.connections, 1);
        delete get;
        QCOMPARE(spy.count(), 0);
    }

    void realCheckFromLocalServer_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("newer");
        QTest::addColumn<QString>("reply");
        QTest::newRow("newer") << QByteArray("MirvaneMac;99.0;2026-01-01\r\nOther;1.0;2020\n") << true
                               << "MirvaneMac;99.0;2026-01-01\rOther;1.0;2020\r";
        QTest::newRow("older") << QByteArray("MirvaneMac;0.9;2001\n") << false << "MirvaneMac;0.9;2001\r";
        // A newer version announced in an answer beyond 64 KiB is not believed.
        QTest::newRow("too large") << QByteArray("MirvaneMac;99.0;d\r\n").append(QByteArray(70 * 1024, 'x'))
                                   << false << "";
    }
    void realCheckFromLocalServer()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, newer);
        QFETCH(QString, reply);
        VersionServer server(body);
        FichierPreference::PrefItemEcriture("PPUpdateHost", server.host());
        App *app = App::instance();
        app->setVersionCheck(nullptr);
        QObject context;
        CheckOutcome outcome;
        app->MTestNewVersion(&context, [&](bool n, const QString &r) {
            outcome = {true, n, r};
        });
        app->setVersionCheck([](QString &r) { r.clear(); return false; });
        QVERIFY(!outcome.done);
        QTRY_VERIFY_WITH_TIMEOUT(outcome.done, 20000);
        QCOMPARE(outcome.newer, newer);
        QCOMPARE(outcome.reply, reply);
        QCOMPARE(server.path, QByteArray("/Veltrason/Telecharg/mirvaneversion.txt"));
    }

    // The site manager's opening runs the check and opens the update window
    // when a newer version is announced, and only then.
    void siteManagerOpensUpdateWindow_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("opens");
        QTest::newRow("newer") << QByteArray("MirvaneMac;99.0;d\n") << true;
        QTest::newRow("the running one") << QByteArray("RUNNING;d\n") << false;
    }
    void siteManagerOpensUpdateWindow()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, opens);
        // "RUNNING" stands for the running program's name and version.
        body.replace("RUNNING", App::LongVersion().replace(u' ', u';').toUtf8());
        VersionServer server(body);
        FichierPreference::PrefItemEcriture("PPUpdateHost", server.host());
        App::instance()->setVersionCheck(nullptr);
        QVERIFY(!WNewVersion::isOpen());
        WGestionnaireSite *w = WGestionnaireSite::instance();
        QVERIFY(!WNewVersion::isOpen()); // not during the opening
        // The check's request goes once its outcome has been handled.
        QTRY_VERIFY_WITH_TIMEOUT(server.requests >= 1 && w->findChildren<platform::HttpGet *>().isEmpty(), 20000);
        QCOMPARE(WNewVersion::isOpen(), opens);
        if (opens) {
            auto *mess = WNewVersion::instance()->findChild<QLabel *>("ChMess");
            QTRY_COMPARE_WITH_TIMEOUT(mess->text(), QString("UNE NOUVELLE VERSION EST DISPONIBLE : \n"), 20000);
            QPointer<WNewVersion> guard(WNewVersion::instance());
            WNewVersion::instance()->findChild<QPushButton *>("BtnSortir")->click();
            QTRY_VERIFY(guard.isNull());
        }
        App::instance()->setVersionCheck([](QString &r) { r.clear(); return false; });
        QPointer<WGestionnaireSite> manager(w);
        delete w;
        QVERIFY(manager.isNull());
    }

    void updateWindowShowsTheCheck()
    {
        App *app = App::instance();
        QString answer = "MirvaneMac;9.0;2026\r\rNoField\rA;1;2;3;4\r";
        bool newer = true;
        app->setVersionCheck([&](QString &r) { r = answer; return newer; });
        WNewVersion *w = WNewVersion::instance();
        QVERIFY(w->isVisible());
        QCOMPARE(w->findChild<QLabel *>("ChApplic")->text(), App::LongVersion());
        auto *mess = w->findChild<QLabel *>("ChMess");
        QTRY_COMPARE(mess->text(), QString("UNE NOUVELLE VERSION EST DISPONIBLE : \n"));
        QCOMPARE(mess->palette().color(QPalette::WindowText), QColor(255, 0, 0));
        auto *list = w->findChild<ListBox *>("LBApplic");
        QCOMPARE(list->ListCount(), 3);
        QCOMPARE(list->cell(0, 1), QString("9.0"));
        QCOMPARE(list->cell(1, 0), QString("NoField"));
        QCOMPARE(list->cell(1, 1), QString());
        QCOMPARE(list->cell(2, 2), QString("2"));
        QCOMPARE(list->headerItem()->text(2), QString("Date"));

        answer.clear();
        newer = false;
        QSignalSpy checked(w, &WNewVersion::checked);
        w->findChild<QPushButton *>("BtnNewControle")->click();
        QVERIFY(checked.wait());
        QCOMPARE(mess->text(), QString("VOUS AVEZ LA DERNIERE VERSION !\n"));
        QCOMPARE(mess->palette().color(QPalette::WindowText), QColor(0, 0, 0));
        QCOMPARE(list->ListCount(), 0);
        QCOMPARE(WNewVersion::instance(), w);

        QPointer<WNewVersion> guard(w);
        w->findChild<QPushButton *>("BtnSortir")->click();
        QTRY_VERIFY(guard.isNull());
        app->setVersionCheck([](QString &r) { r.clear(); return false; });
    }

    // Closing the window while its check waits for the server cancels the
    // check; its outcome goes nowhere.
    void windowClosedDuringCheckDropsTheOutcome()
    {
        VersionServer silent("", true);
        FichierPreference::PrefItemEcriture("PPUpdateHost", silent.host());
        App *app = App::instance();
        app->setVersionCheck(nullptr);
        WNewVersion *w = WNewVersion::instance();
        app->setVersionCheck([](QString &r) { r.clear(); return false; });
        QPointer<WNewVersion> guard(w);
        QSignalSpy checked(w, &WNewVersion::checked);
        QTRY_COMPARE(silent.connections, 1);
        QVERIFY(w->findChild<platform::HttpGet *>());
        w->findChild<QPushButton *>("BtnSortir")->click();
        QTRY_VERIFY(guard.isNull());
        QCOMPARE(checked.count(), 0);
    }

    void helpWindowTextsAndLinks()
    {
        QList<QUrl> opened;
        platform::setAddressOpener([&](const QUrl &u) { opened << u; });
        QVERIFY(platform::ensureDataFolder());
        QFile f(platform::dataFolder() + "/MirvaneMac_French.lng");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("KTApplic;Version traduite\rKStatUrlmKelt;page").toBase64());
        f.close();
        App::instance()->LoadDictionnary("French");

        WHelp *w = WHelp::instance();
        QCOMPARE(WHelp::instance(), w);
        QCOMPARE(w->findChild<QLabel *>("TApplic")->text(), QString("Version traduite"));
        auto *link = w->findChild<QLabel *>("StatUrlmKelt");
        QCOMPARE(link->text(), QString("page"));
        QTest::mouseClick(link, Qt::LeftButton);
        QTest::mouseClick(w->findChild<QLabel *>("StatmailKelt"), Qt::LeftButton);
        QTest::mouseClick(w->findChild<QWidget *>("Ham1"), Qt::LeftButton);
        QCOMPARE(opened, (QList<QUrl>{WHelp::personPage(), WHelp::personMail(), WHelp::personSite()}));
        QCOMPARE(WHelp::personMail().scheme(), QString("mailto"));

        QPointer<WHelp> guard(w);
        QTest::mouseClick(w->findChild<QLabel *>("StatHelp1"), Qt::LeftButton);
        QVERIFY(!guard.isNull());
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(540, 5));
        QTRY_VERIFY(guard.isNull());

        w = WHelp::instance();
        QCOMPARE(w->findChild<QLabel *>("TApplic")->text(), QString("Version traduite"));
        guard = w;
        w->findChild<QPushButton *>("BtnQuit")->click();
        QTRY_VERIFY(guard.isNull());
        platform::setAddressOpener({});
    }
};

MV_TEST_MAIN(TestAbout)
#include "tst_about.moc"
