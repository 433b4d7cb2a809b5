/*
 * Drives the update check layer by layer: the judgement of a reply text, the HTTP request below
 * it, the check through the application object, and the windows that start a check or show its
 * outcome. The help window is tested too. A small server on loopback plays the update server, and
 * the preference PPUpdateHost points the check at it. The application object, preferences and
 * dictionary are shared by the whole process, so init() resets part of that state and the tests
 * put a canned version check back after using the real one. Outcomes arrive through the event
 * loop, so each test waits for them.
 */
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

// Lets the enum travel in a QVariant, which the QTest column of this type and its QFETCH need. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(UpdateAnswer)

namespace {

// A one-page HTTP server on loopback: every request gets the same answer,
// after `delayMs` (or never, when silent): `body` behind a header of that
// status, or `body` alone when the status is empty (an answer that is not HTTP).
class VersionServer : public QObject {
public:
    explicit VersionServer(QByteArray body, bool silent = false, int delayMs = 0,
                           QByteArray status = "200 OK")
        : m_body(std::move(body)), m_silent(silent), m_delayMs(delayMs), m_status(std::move(status))
    {
        // The lambdas capture this and the socket, so each connection names a context object: Qt
        // drops the connection when that object is destroyed, and no lambda runs on a dead one.
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting connections, so the queue is
            // emptied here.
            while (QTcpSocket *s = m_server.nextPendingConnection()) {
                ++connections;
                QObject::connect(s, &QTcpSocket::disconnected, this, [this] { ++closed; });
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    // A request may arrive in pieces. They are gathered until the blank line that
                    // ends the HTTP header. The buffer belongs to the server, not to the socket,
                    // so requests are expected one after another, not interleaved.
                    m_request += s->readAll();
                    if (!m_request.contains("\r\n\r\n") || m_silent)
                        return;
                    // Reached for an answered request alone: with a silent server, requests stays
                    // 0 and path stays empty, while connections still counts.
                    ++requests;
                    // The second word of the request line: "GET /x HTTP/1.1" gives "/x".
                    path = m_request.split(' ').value(1);
                    m_request.clear();
                    // The socket is the timer's context, so a delayed answer is dropped when the
                    // socket is destroyed before the delay ends.
                    QTimer::singleShot(m_delayMs, s, [this, s] {
                        if (!m_status.isEmpty())
                            s->write("HTTP/1.0 " + m_status + "\r\nContent-Type: text/plain\r\nContent-Length: "
                                     + QByteArray::number(m_body.size()) + "\r\n\r\n");
                        s->write(m_body);
                        // Closes after the pending bytes are written. For an answer without a
                        // header, this close is the one mark of its end.
                        s->disconnectFromHost();
                    });
                });
            }
        });
        // Port 0 lets the system pick a free port, so host() and url() can be asked for after
        // construction but not before.
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    QString host() const { return "127.0.0.1:" + QString::number(m_server.serverPort()); }
    QString url() const { return "http://" + host() + "/x"; }
    int connections = 0;
    int closed = 0; // connections the client has closed
    int requests = 0;
    QByteArray path;

private:
    QTcpServer m_server;
    QByteArray m_body;
    QByteArray m_request;
    bool m_silent;
    int m_delayMs;
    QByteArray m_status;
};

// A loopback port that nothing listens on: connections to it are refused.
quint16 refusingPort()
{
    // The system hands out a free port. The local server gives it up on return, after the port
    // number has been read.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    return closed.serverPort();
}

using Result = platform::HttpGet::Result;

// The real update check through the application object, against a server.
struct CheckOutcome {
    // Tells an outcome that arrived from the initial values: answer starts as Latest, which is
    // also a possible result, so tests look at done first.
    bool done = false;
    UpdateAnswer answer = UpdateAnswer::Latest;
    QString reply;
};

} // namespace

class TestAbout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QTest runs this before each test function and before each data row. It undoes the one-second
    // idle timeout, the server preference and the dictionary entries that an earlier test or row
    // may have left, even one that stopped at a failed check.
    void init()
    {
        mvtest::dialogs().reset();
        FichierPreference::store().clear();
        App::instance()->DicoLang.clear();
        UpdateCheck::setIdleTimeoutSeconds(15);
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
        // Equal numbers do not settle it: 1.50 and 1.5 have the same value but different text, and
        // different text counts as newer.
        QTest::newRow("same number written differently") << "MirvaneMac;1.50;d" << "MirvaneMac 1.5" << true;
        // Both texts have the leading number 1.5, so the differing text decides, although 1.5.1
        // would sort before 1.5.2.
        QTest::newRow("equal numbers, other text") << "MirvaneMac;1.5.1;d" << "MirvaneMac 1.5.2" << true;
        // Fields are split at semicolons, not at line ends. Without a third field the version
        // reads "1.5\rOther": its number is still 1.5, but its text differs from "1.5".
        QTest::newRow("two fields run into next line") << "MirvaneMac;1.5\rOther;2;d" << "MirvaneMac 1.5" << true;
        QTest::newRow("two fields, nothing after") << "MirvaneMac;1.5" << "MirvaneMac 1.5" << false;
        // The line end stays part of the version field, so "1.5\r" differs from "1.5". The row
        // above, without the line end, is not newer.
        QTest::newRow("two fields, line end after") << "MirvaneMac;1.5\r" << "MirvaneMac 1.5" << true;
        // With no number in the running program's own version text, even an empty reply counts as
        // newer; with 1.5 there, the first row expects false.
        QTest::newRow("long version without blank") << "" << "MirvaneMac" << true;
        // The reply's first field is X and the answer is still true: this judgement does not
        // compare program names. The full check does, as the error page rows of
        // realCheckFromLocalServer show.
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
        // The pair "\r\n" becomes one "\r", not two; otherwise each such line would be followed by
        // an empty one.
        QCOMPARE(UpdateCheck::normalizeLineEnds("a\r\nb\nc\rd"), QString("a\rb\rc\rd"));
        // Reading stops at the first character that cannot continue the number: the second point
        // here, the line end in the next case. Text that starts with no number gives 0.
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
        // A failure here would mean that the signal was sent from within start(), before a caller
        // could be ready for it.
        QCOMPARE(spy.count(), 0);
        QVERIFY(get.isRunning());
        QVERIFY(spy.wait(10000));
        QCOMPARE(spy.count(), 1);
        // The bytes come through untouched, line ends included. Turning them into "\r" belongs to
        // the update check, not to the request.
        QCOMPARE(spy[0][0].toByteArray(), QByteArray("MirvaneMac;2.0;d\r\n"));
        QCOMPARE(spy[0][1].value<Result>(), Result::Complete);
        QVERIFY(!get.isRunning());
        // About 30 ticks fit into 300 ms. Asking for 5 leaves room for a slow machine and still
        // fails if the wait blocks the event loop.
        QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks))); // 300 ms of a 10 ms timer
    }

    void getAnswerSizes_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("tooLarge");
        // The limit itself is still allowed; the next row, one byte longer, is the first size
        // refused.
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
        QCOMPARE(spy[0][1].value<Result>(), tooLarge ? Result::TooLarge : Result::Complete);
        // An answer that is too large is handed over as empty, not cut off at the limit, so no
        // caller can take its beginning for the whole.
        QCOMPARE(spy[0][0].toByteArray().size(), tooLarge ? 0 : size);
    }

    // A refused connection, a silent server, an answer that is not HTTP and
    // an error status all end as failed, never as a complete answer.
    void getFailures()
    {
        platform::HttpGet refused;
        QSignalSpy refusedSpy(&refused, &platform::HttpGet::finished);
        refused.start("http://127.0.0.1:" + QString::number(refusingPort()) + "/x", 2);
        QCOMPARE(refusedSpy.count(), 0);
        QVERIFY(refusedSpy.wait(10000));
        QCOMPARE(refusedSpy[0][0].toByteArray(), QByteArray());
        QCOMPARE(refusedSpy[0][1].value<Result>(), Result::Failed);

        VersionServer silent("", true);
        platform::HttpGet idle;
        QSignalSpy idleSpy(&idle, &platform::HttpGet::finished);
        // The idle timeout is one second, well below the ten seconds the spy waits, so it is the
        // request that gives up and not the test.
        idle.start(silent.url(), 1);
        QVERIFY(idleSpy.wait(10000));
        QCOMPARE(idleSpy[0][0].toByteArray(), QByteArray());
        QCOMPARE(idleSpy[0][1].value<Result>(), Result::Failed);

        // The empty status sends the body without any HTTP header, the other a well-formed answer
        // with an error status. Both carry a plausible version line, which must not turn them into
        // a complete answer.
        for (const QByteArray &status : {QByteArray(), QByteArray("404 Not Found")}) {
            VersionServer server("MirvaneMac;2.0;d\r\n", false, 0, status);
            platform::HttpGet get;
            QSignalSpy spy(&get, &platform::HttpGet::finished);
            get.start(server.url(), 5);
            QVERIFY(spy.wait(10000));
            QCOMPARE(spy[0][1].value<Result>(), Result::Failed);
        }
    }

    // Destroying a request that waits on a silent server ends it there: no
    // thread runs for it, before or after, its connection is closed, and
    // nothing is reported.
    void getDestroyedWhileRunning()
    {
        VersionServer silent("", true);
        const QSet<QString> threads = mvtest::threadIds();
        auto *get = new platform::HttpGet;
        QSignalSpy spy(get, &platform::HttpGet::finished);
        get->start(silent.url(), 15);
        // The connection must exist before the delete. Otherwise the request might end before it
        // ever reached the server, and the count of closed connections would stay 0.
        QTRY_COMPARE(silent.connections, 1);
        QCOMPARE(mvtest::newThreads(threads), QStringList());
        delete get;
        QCOMPARE(mvtest::newThreads(threads), QStringList());
        QTRY_COMPARE(silent.closed, 1);
        // The spy holds its own list of signals, so it can still be read after the request is
        // gone.
        QCOMPARE(spy.count(), 0);
    }

    // The real check through the application object: only a whole answer
    // whose first line is this program's tells the version; anything else
    // (a refused connection, a silent server, garbage, an error page, an
    // answer too large) is a check that could not be made.
    void realCheckFromLocalServer_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("status"); // "refused", "silent", or the HTTP status ("" for none)
        QTest::addColumn<UpdateAnswer>("answer");
        QTest::addColumn<QString>("reply");
        // The expected reply has its line ends already turned into "\r". Rows that end as NotMade
        // expect an empty reply, even where the server sent a body.
        QTest::newRow("newer") << QByteArray("MirvaneMac;99.0;2026-01-01\r\nOther;1.0;2020\n") << QByteArray("200 OK")
                               << UpdateAnswer::Newer << "MirvaneMac;99.0;2026-01-01\rOther;1.0;2020\r";
        QTest::newRow("older") << QByteArray("MirvaneMac;0.9;2001\n") << QByteArray("200 OK") << UpdateAnswer::Latest
                               << "MirvaneMac;0.9;2001\r";
        // The program name in the first line is matched without regard to case. Having no line
        // end, this body also comes back unchanged.
        QTest::newRow("name in other case") << QByteArray("mirvanemac;0.9;2001") << QByteArray("200 OK")
                                            << UpdateAnswer::Latest << "mirvanemac;0.9;2001";
        QTest::newRow("refused connection") << QByteArray() << QByteArray("refused") << UpdateAnswer::NotMade << "";
        QTest::newRow("silent server") << QByteArray() << QByteArray("silent") << UpdateAnswer::NotMade << "";
        QTest::newRow("garbage, not HTTP") << QByteArray("\x01\x02\xff garbage\r\n\r\n") << QByteArray()
                                           << UpdateAnswer::NotMade << "";
        QTest::newRow("garbage body") << QByteArray("\x01\x02\xff;;\n") << QByteArray("200 OK")
                                      << UpdateAnswer::NotMade << "";
        QTest::newRow("empty body") << QByteArray() << QByteArray("200 OK") << UpdateAnswer::NotMade << "";
        QTest::newRow("error page") << QByteArray("<html>not found</html>") << QByteArray("200 OK")
                                    << UpdateAnswer::NotMade << "";
        QTest::newRow("version file, error status") << QByteArray("MirvaneMac;0.9;2001\n")
                                                    << QByteArray("404 Not Found") << UpdateAnswer::NotMade << "";
        // A newer version announced in an answer beyond 64 KiB is not believed.
        QTest::newRow("too large") << QByteArray("MirvaneMac;99.0;d\r\n").append(QByteArray(70 * 1024, 'x'))
                                   << QByteArray("200 OK") << UpdateAnswer::NotMade << "";
    }
    void realCheckFromLocalServer()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, status);
        QFETCH(UpdateAnswer, answer);
        QFETCH(QString, reply);
        const bool refused = status == "refused";
        const bool silent = status == "silent";
        VersionServer server(body, silent, 0, status);
        // Keeps the silent row short: its check ends after one idle second instead of the 15 that
        // init() sets.
        UpdateCheck::setIdleTimeoutSeconds(1);
        FichierPreference::PrefItemEcriture(
            "PPUpdateHost", refused ? "127.0.0.1:" + QString::number(refusingPort()) : server.host());
        App *app = App::instance();
        // Null selects the real check, which asks the host in the preference. The preference is
        // written first, since the check below reads it.
        app->setVersionCheck(nullptr);
        QObject context;
        CheckOutcome outcome;
        app->MTestNewVersion(&context, [&](UpdateAnswer a, const QString &r) {
            outcome = {true, a, r};
        });
        // The running check has already chosen its way, so the canned check can go back now. A
        // failed QVERIFY below leaves the function at once and would skip a later reset.
        app->setVersionCheck([](QString &r) { r.clear(); return false; });
        // Even the refused connection must not report from within the call; the outcome is due
        // from the event loop.
        QVERIFY(!outcome.done);
        QTRY_VERIFY_WITH_TIMEOUT(outcome.done, 20000);
        QCOMPARE(outcome.answer, answer);
        QCOMPARE(outcome.reply, reply);
        // One connection per check: a failure is not tried again. In the refused row the server
        // runs but is not the one asked.
        if (!refused)
            QCOMPARE(server.connections, 1);
        // The silent server returns before it records a path, so there is nothing to compare in
        // that row.
        if (!refused && !silent)
            QCOMPARE(server.path, QByteArray("/Veltrason/Telecharg/mirvaneversion.txt"));
    }

    // The program names no update server of its own: until the preference
    // file names one, no check sends a request, and the window says so.
    void noServerSetAsksNothing()
    {
        App *app = App::instance();
        app->setVersionCheck(nullptr);
        QObject context;
        CheckOutcome outcome;
        app->MTestNewVersion(&context, [&](UpdateAnswer a, const QString &r) {
            outcome = {true, a, r};
        });
        // The request of a running check is a child of the context object, so an empty child list
        // shows that none was started. init() has cleared the preference.
        QVERIFY(context.findChildren<platform::HttpGet *>().isEmpty());
        QVERIFY(!outcome.done); // later, from the event loop
        QTRY_VERIFY(outcome.done);
        QCOMPARE(outcome.answer, UpdateAnswer::NoServer);
        QCOMPARE(outcome.reply, QString());

        // Blank counts as not set.
        FichierPreference::PrefItemEcriture("PPUpdateHost", "  ");
        // Creating the window starts its first check by itself; the button further down starts the
        // later ones.
        WNewVersion *w = WNewVersion::instance();
        QVERIFY(w->findChildren<platform::HttpGet *>().isEmpty());
        auto *mess = w->findChild<QLabel *>("ChMess");
        QTRY_COMPARE(mess->text(), QString("Aucun serveur de mise à jour n'est défini.\n"));
        QCOMPARE(w->findChild<ListBox *>("LBApplic")->ListCount(), 0);

        // A check that fails says so, in the dictionary's words when it has them.
        FichierPreference::PrefItemEcriture("PPUpdateHost", "127.0.0.1:" + QString::number(refusingPort()));
        QSignalSpy checked(w, &WNewVersion::checked);
        w->findChild<QPushButton *>("BtnNewControle")->click();
        QVERIFY(checked.wait(20000));
        QCOMPARE(mess->text(), QString("La recherche de mise à jour n'a pas pu être faite.\n"));
        QCOMPARE(mess->palette().color(QPalette::WindowText), QColor(0, 0, 0));
        // Dictionary content is base64 text of "key;text" entries. The window adds the line end
        // itself, as the expected text shows.
        app->DicoLang.addFileContent(QByteArray("KMsgVerNotMade;Check not made").toBase64());
        w->findChild<QPushButton *>("BtnNewControle")->click();
        QVERIFY(checked.wait(20000));
        QCOMPARE(mess->text(), QString("Check not made\n"));

        // The window is destroyed some time after the click, from the event loop. The guarded
        // pointer turns null then, and a fresh window can be made by the next test.
        QPointer<WNewVersion> guard(w);
        w->findChild<QPushButton *>("BtnSortir")->click();
        QTRY_VERIFY(guard.isNull());
        app->setVersionCheck([](QString &r) { r.clear(); return false; });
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
        // Turns the blank between name and version into a semicolon: "Name 1.5" gives the reply
        // line "Name;1.5;d", the same version as the running one.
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
            // The window that opened makes its own check against the same server, so its message
            // needs a wait of its own.
            QTRY_COMPARE_WITH_TIMEOUT(mess->text(), QString("UNE NOUVELLE VERSION EST DISPONIBLE : \n"), 20000);
            QPointer<WNewVersion> guard(WNewVersion::instance());
            WNewVersion::instance()->findChild<QPushButton *>("BtnSortir")->click();
            QTRY_VERIFY(guard.isNull());
        }
        App::instance()->setVersionCheck([](QString &r) { r.clear(); return false; });
        QPointer<WGestionnaireSite> manager(w);
        // Removes the manager, so that the next row's instance() opens a new one and with it
        // starts a new check.
        delete w;
        QVERIFY(manager.isNull());
    }

    void updateWindowShowsTheCheck()
    {
        App *app = App::instance();
        // Five stretches between line ends, one of them empty. The empty one makes no row, so the
        // list has 3: a full line, one with a single field, and one with more than three fields.
        QString answer = "MirvaneMac;9.0;2026\r\rNoField\rA;1;2;3;4\r";
        bool newer = true;
        // The lambda refers to the two locals, so changing them below changes the next answer. It
        // must be replaced before this function returns, which the last line does.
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
        // A new check clears the rows of the one before; with an empty reply nothing takes their
        // place.
        QCOMPARE(list->ListCount(), 0);
        QCOMPARE(WNewVersion::instance(), w);

        QPointer<WNewVersion> guard(w);
        w->findChild<QPushButton *>("BtnSortir")->click();
        QTRY_VERIFY(guard.isNull());
        app->setVersionCheck([](QString &r) { r.clear(); return false; });
    }

    // Closing the window while its check waits on a silent server ends the
    // check with the window, as the end of a run does: nothing of it is left
    // running and its outcome goes nowhere.
    void windowClosedDuringCheckDropsTheOutcome()
    {
        VersionServer silent("", true);
        FichierPreference::PrefItemEcriture("PPUpdateHost", silent.host());
        App *app = App::instance();
        app->setVersionCheck(nullptr);
        const QSet<QString> threads = mvtest::threadIds();
        WNewVersion *w = WNewVersion::instance();
        // The window started its check with the real one while it was created, so this changes
        // nothing for that check and serves the tests that follow.
        app->setVersionCheck([](QString &r) { r.clear(); return false; });
        QPointer<WNewVersion> guard(w);
        QSignalSpy checked(w, &WNewVersion::checked);
        // The close must hit a check that is under way. The idle timeout is 15 seconds here, so
        // the check does not end by itself first.
        QTRY_COMPARE(silent.connections, 1);
        QVERIFY(w->findChild<platform::HttpGet *>());
        w->findChild<QPushButton *>("BtnSortir")->click();
        QTRY_VERIFY(guard.isNull());
        QCOMPARE(mvtest::newThreads(threads), QStringList());
        QTRY_COMPARE(silent.closed, 1);
        QCOMPARE(checked.count(), 0);
    }

    void helpWindowTextsAndLinks()
    {
        QList<QUrl> opened;
        // Collects the addresses in a list instead of opening them. The lambda refers to a local,
        // so the opener is reset at the end.
        platform::setAddressOpener([&](const QUrl &u) { opened << u; });
        QVERIFY(platform::ensureDataFolder());
        QFile f(platform::dataFolder() + "/MirvaneMac_French.lng");
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A dictionary key is "K" followed by the object name of the label: KTApplic sets the text
        // of TApplic. Entries are parted by "\r", and the whole file is base64.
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
        // A click on this label must leave the window open, while the click on the window itself
        // at (540, 5) closes it.
        QTest::mouseClick(w->findChild<QLabel *>("StatHelp1"), Qt::LeftButton);
        QVERIFY(!guard.isNull());
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(540, 5));
        QTRY_VERIFY(guard.isNull());

        // The first window is gone, so this makes a second one, which must take its texts from the
        // dictionary again. This time the button closes it.
        w = WHelp::instance();
        QCOMPARE(w->findChild<QLabel *>("TApplic")->text(), QString("Version traduite"));
        guard = w;
        w->findChild<QPushButton *>("BtnQuit")->click();
        QTRY_VERIFY(guard.isNull());
        platform::setAddressOpener({});
    }
};

// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header; it has to come after the class.
MV_TEST_MAIN(TestAbout)
#include "tst_about.moc"
