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

#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {

// A one-page HTTP server on loopback: every request gets the same body.
class VersionServer : public QObject {
public:
    explicit VersionServer(QByteArray body, bool silent = false)
        : m_body(std::move(body)), m_silent(silent)
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    m_request += s->readAll();
                    if (!m_request.contains("\r\n\r\n") || m_silent)
                        return;
                    ++requests;
                    path = m_request.split(' ').value(1);
                    s->write("HTTP/1.0 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: "
                             + QByteArray::number(m_body.size()) + "\r\n\r\n" + m_body);
                    s->disconnectFromHost();
                    m_request.clear();
                });
            }
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    QString host() const { return "127.0.0.1:" + QString::number(m_server.serverPort()); }
    int requests = 0;
    QByteArray path;

private:
    QTcpServer m_server;
    QByteArray m_body;
    QByteArray m_request;
    bool m_silent;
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

    void realFetchFromLocalServer()
    {
        VersionServer server("MirvaneMac;99.0;2026-01-01\r\nOther;1.0;2020\n");
        FichierPreference::PrefItemEcriture("PPUpdateHost", server.host());
        App *app = App::instance();
        app->setVersionCheck(nullptr);
        QString reply = "old content";
        const bool newer = app->MTestNewVersion(reply);
        app->setVersionCheck([](QString &r) { r.clear(); return false; });
        QVERIFY(newer);
        QCOMPARE(reply, QString("MirvaneMac;99.0;2026-01-01\rOther;1.0;2020\r"));
        QCOMPARE(server.path, QByteArray("/Veltrason/Telecharg/mirvaneversion.txt"));
    }

    void unreachableOrSilentServerGivesEmptyReply()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        QCOMPARE(platform::httpGet("http://127.0.0.1:" + QString::number(port) + "/x", 2), QByteArray());

        VersionServer silent("", true);
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(platform::httpGet("http://" + silent.host() + "/x", 1), QByteArray());
        QVERIFY(timer.elapsed() < 10000);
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
        QCOMPARE(mess->text(), QString("UNE NOUVELLE VERSION EST DISPONIBLE : \n"));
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
        w->findChild<QPushButton *>("BtnNewControle")->click();
        QCOMPARE(mess->text(), QString("VOUS AVEZ LA DERNIERE VERSION !\n"));
        QCOMPARE(mess->palette().color(QPalette::WindowText), QColor(0, 0, 0));
        QCOMPARE(list->ListCount(), 0);
        QCOMPARE(WNewVersion::instance(), w);

        QPointer<WNewVersion> guard(w);
        w->findChild<QPushButton *>("BtnSortir")->click();
        QTRY_VERIFY(guard.isNull());
        app->setVersionCheck([](QString &r) { r.clear(); return false; });
    }

    void windowClosedDuringCheckDropsTheOutcome()
    {
        App *app = App::instance();
        WNewVersion *w = WNewVersion::instance();
        QPointer<WNewVersion> guard(w);
        app->setVersionCheck([&](QString &r) {
            r = "X;1;2";
            w->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return true;
        });
        w->MOuvrir();
        QVERIFY(guard.isNull());
        app->setVersionCheck([](QString &r) { r.clear(); return false; });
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
