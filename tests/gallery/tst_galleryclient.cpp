/*
 * Drives a gallery client against a local test gallery and compares three things: what the calls
 * return, what reaches the client's callbacks, and which requests the gallery recorded. Qt Test
 * runs init() before and cleanup() after each test function and each data row, so server, client,
 * messages and progress start fresh, while the temporary folder is shared by the whole run.
 * Results have two layers: a transport failure carries a numeric code, whereas a refusal by the
 * gallery arrives in a transfer that itself succeeded. Functions ending in _data supply the rows
 * that the function of the same name fetches.
 */
#include "TestGalleryServer.h"
#include "TestSupport.h"

#include "gallery/GalleryClient.h"
#include "gallery/GalleryReply.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QtTest>

#include <memory>
#include <optional>
#include <thread>

using namespace gallery;

namespace {

// Gives back the path so that a call can stand directly as an argument; an empty string means that
// the file could not be opened.
QString writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    // The QFile is closed when it goes out of scope, so the content is on disk before the caller
    // opens the path.
    f.write(content);
    return path;
}

// Fills n bytes with a repeatable pattern. From 'h' (104) it runs 104, 111, 118 and so on, cut to
// one byte; as 7 and 256 share no factor, all 256 values appear before it repeats. Different seeds
// give different contents, so mixed-up files show.
QByteArray bytes(qsizetype n, char seed)
{
    QByteArray out(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        out[i] = char(seed + i * 7);
    return out;
}

// Works out the expected sum apart from the client's own CalMD5File, in the same lowercase
// hexadecimal form.
QString md5(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}

} // namespace

class TestGalleryClient : public QObject {
    Q_OBJECT

    std::unique_ptr<TestGalleryServer> server;
    // Must outlive client, which is built on a reference to it. Members are destroyed in reverse
    // order, so it has to stay declared ahead of client.
    std::unique_ptr<GalleryCurl> curl;
    std::unique_ptr<GalleryClient> client;
    // Texts passed to the client's message callback, oldest first. An empty list is how tests
    // prove that nothing was reported to the user.
    QStringList shown;
    // Sum of the steps announced through advanceProgress, not the number of calls.
    int progress = 0;
    // Translation keys to texts. A key left out makes the client use its own fallback, which is
    // why many expected messages are the built-in ones.
    QMap<QString, QString> translations;
    // Shared by all tests of the run: a file written again under the same name replaces the
    // earlier one.
    QTemporaryDir dir;

    // Also called by tests that need another host in mid-run. It leaves shown, progress and
    // translations as they are, so those tests clear what they need to.
    void newClient(const QString &host)
    {
        // The old client goes first, because the next line destroys the handle it refers to.
        client.reset();
        curl = std::make_unique<GalleryCurl>();
        curl->setPlainAllowed(true); // the test gallery is plain HTTP on its port
        client = std::make_unique<GalleryClient>(*curl);
        client->site = {host, QStringLiteral("alice"), QStringLiteral("s3cret")};
        client->message = [this](const QString &t) { shown << t; };
        client->advanceProgress = [this](int steps) { progress += steps; };
        client->dico = [this](const QString &key, const QString &fallback) {
            return translations.value(key, fallback);
        };
    }

    // A photo's three files, bytes that begin as a JPEG file does; the web
    // file is named web.jpg.
    struct Photo {
        QString high, web, thumb;
        QByteArray highData, webData, thumbData;
    };
    // webSize counts the four leading JPEG bytes too, so it must be at least 4: the default 1000
    // is 4 + 996. The other two files have fixed sizes, 3004 and 304 bytes.
    Photo photo(qsizetype webSize = 1000)
    {
        // Built from a C string, which ends at the first zero byte; none of these four is zero, so
        // all are kept.
        const QByteArray jpegStart("\xFF\xD8\xFF\xE0");
        Photo p;
        p.highData = jpegStart + bytes(3000, 'h');
        p.webData = jpegStart + bytes(webSize - jpegStart.size(), 'w');
        p.thumbData = jpegStart + bytes(300, 't');
        p.high = writeFile(dir.filePath("HD-web.jpg"), p.highData);
        p.web = writeFile(dir.filePath("web.jpg"), p.webData);
        p.thumb = writeFile(dir.filePath("TN-web.jpg"), p.thumbData);
        return p;
    }

private slots:
    void init()
    {
        server = std::make_unique<TestGalleryServer>();
        newClient(server->host());
        shown.clear();
        progress = 0;
        translations.clear();
    }
    void cleanup()
    {
        // Taken down in the reverse order of their making: the client before its handle, and both
        // before the server they talk to.
        client.reset();
        curl.reset();
        server.reset();
    }

    void eraseHeader_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("cut");
        QTest::newRow("headers then object")
            << "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n{\"stat\":\"ok\"}"
            << "{\"stat\":\"ok\"}";
        QTest::newRow("object only") << "{\"a\":{}}" << "{\"a\":{}}";
        // The cut falls at the first brace, not at the blank line that ends the headers, so a
        // brace inside a header wins and the rest of that header stays.
        QTest::newRow("brace in a header") << "HTTP/1.1 200 OK\r\nX-A: {b}\r\n\r\n{}"
                                           << "{b}\r\n\r\n{}";
        QTest::newRow("no brace") << "HTTP/1.1 500 Oops\r\n\r\n" << "HTTP/1.1 500 Oops\r\n\r\n";
    }
    void eraseHeader()
    {
        QFETCH(QString, reply);
        QFETCH(QString, cut);
        QCOMPARE(EraseHeader(reply), cut);
    }

    // The reply is joined across pieces split in the middle of a word. The count given back is
    // what libcurl expects of a write callback: any number other than the size offered aborts the
    // transfer.
    void replyPieces()
    {
        GalleryCurl handle;
        QCOMPARE(handle.appendPiece("{\"st", 4), qsizetype(4));
        // Zero is the full size of an empty piece, so here it means success, unlike the zero for a
        // piece over the cap.
        QCOMPARE(handle.appendPiece("", 0), qsizetype(0));
        QCOMPARE(handle.appendPiece("at\":1}", 6), qsizetype(6));
        QCOMPARE(handle.reply(), QStringLiteral("{\"stat\":1}"));
    }

    void loginKeepsSessionCookie()
    {
        QCOMPARE(client->SendLogin(), 0);
        QVERIFY(client->replyText().startsWith('{'));
        auto first = server->requests().first();
        QCOMPARE(first.method, QStringLiteral("pwg.session.login"));
        QCOMPARE(first.fieldNames(), QStringList({"username", "password"}));
        QCOMPARE(first.field("password"), QStringLiteral("s3cret"));

        QVERIFY(client->GetCategories());
        // The test gallery records the cookie sent with each request, so this shows that the
        // login's cookie came back with the next call.
        const QString cookie = server->requests().last().cookie;
        QVERIFY(cookie.startsWith("pwg_id="));

        // A second login starts a new cookie session: the old cookie is not sent.
        QCOMPARE(client->SendLogin(), 0);
        QVERIFY(server->requests().last().cookie.isEmpty());
        QVERIFY(client->GetCategories());
        QVERIFY(!server->requests().last().cookie.isEmpty());
        QVERIFY(server->requests().last().cookie != cookie);
        QVERIFY(shown.isEmpty());
    }

    void loginRefused()
    {
        // Only the gallery's side changes; the client still sends "s3cret". The -1 that results
        // means refused, and cannot be confused with libcurl's codes, which are positive.
        server->password = QStringLiteral("other");
        QCOMPARE(client->SendLogin(), -1);
        QCOMPARE(shown, QStringList("Erreur de Login , Vérifier vos paramètres"));
    }

    void unreachableGallery()
    {
        // Nothing listens on this port, so the connection is refused at once and libcurl reports
        // its code 7.
        newClient(QStringLiteral("127.0.0.1:%1").arg(TestGalleryServer::closedPort()));
        QCOMPARE(client->SendLogin(), 7);
        QCOMPARE(shown, QStringList("Connection Impossible, Vérifier vos paramètres"));

        // Any other request stops its operation and gives back the code,
        // which the caller reports in words.
        shown.clear();
        const auto categories = client->GetCategories();
        QCOMPARE(categories.code(), 7);
        QVERIFY(shown.isEmpty());
        client->reportTransportError(categories.error());
        QCOMPARE(shown, QStringList("Échec de l'échange avec la galerie : la galerie refuse la "
                                    "connexion ou ne peut pas être jointe (erreur 7)."));
        // The sentence is put together from three separately translated parts, a prefix, a reason
        // and a code pattern, with a full stop added at the end.
        translations["KErrEchange"] = QStringLiteral("Exchange failed: ");
        translations["KCurlRefus"] = QStringLiteral("connection refused");
        translations["KCurlCode"] = QStringLiteral(" (code %1)");
        client->reportTransportError(client->Status().error());
        QCOMPARE(shown.last(), QStringLiteral("Exchange failed: connection refused (code 7)."));

        // A photo stops at its first request: no piece is tried after it.
        const Photo p = photo();
        // The transport code goes through SendImage unchanged and without a message: the two texts
        // counted below are those of the two reportTransportError calls above.
        QCOMPARE(client->SendImage(p.high, p.web, p.thumb, "3", false).code(), 7);
        QCOMPARE(progress, 0);
        QCOMPARE(shown.size(), 2);
    }

    // Rows are suffixes because the server's port is known only at run time; the word PORT is
    // replaced by it in the test itself.
    void hostShapesNothingButTheHost_data()
    {
        QTest::addColumn<QString>("suffix"); // after the test gallery's "127.0.0.1"
        QTest::addColumn<bool>("accepted");
        QTest::newRow("host and port") << ":PORT" << true;
        // In a URL, what stands before the @ is user information, so the real host would be the
        // part after it.
        QTest::newRow("user part") << "@127.0.0.1:PORT" << false;
        QTest::newRow("query") << ":PORT?x" << false;
        QTest::newRow("fragment") << ":PORT#x" << false;
        QTest::newRow("path") << ":PORT/ws.php" << false;
        QTest::newRow("blank") << " :PORT" << false;
        // Ports are 16-bit numbers, so 65535 is the highest.
        QTest::newRow("port out of range") << ":99999" << false;
        QTest::newRow("empty port") << ":" << false;
        // Has the same suffix as the accepted row; the test recognises this one by its tag.
        QTest::newRow("scheme") << ":PORT" << false; // with "http://" ahead
    }
    void hostShapesNothingButTheHost()
    {
        QFETCH(QString, suffix);
        QFETCH(bool, accepted);
        QString host = "127.0.0.1" + QString(suffix).replace("PORT", QString::number(
                                                                     server->host().section(':', 1).toInt()));
        // Tied to the row's name: if the row is renamed, the prefix is no longer added and the
        // host becomes an acceptable one.
        if (QByteArray(QTest::currentDataTag()) == "scheme")
            host.prepend("http://");
        QCOMPARE(GalleryCurl::hostParts(host), accepted);
        newClient(host);
        if (accepted) {
            QCOMPARE(client->SendLogin(), 0);
            QCOMPARE(server->methods(), QStringList("pwg.session.login"));
            return;
        }
        // A refused host is a failed connection: nothing leaves the program.
        QCOMPARE(client->SendLogin(), 3);
        QCOMPARE(shown, QStringList("Connection Impossible, Vérifier vos paramètres"));
        QVERIFY(server->requests().isEmpty());
        // Code 3 is libcurl's for a malformed URL. Login and other requests give the same code for
        // a refused host, and the empty request lists prove that neither reached the gallery.
        QCOMPARE(client->Status().code(), 3);
        QVERIFY(server->requests().isEmpty());
    }

    // Without a second argument the address is HTTPS; plain HTTP has to be asked for with false. A
    // host that is not acceptable gives an empty string.
    void entryPoint()
    {
        QCOMPARE(GalleryCurl::entryPoint("gallery.example.org"),
                 QStringLiteral("https://gallery.example.org/ws.php?format=json"));
        QCOMPARE(GalleryCurl::entryPoint("my-host:8080", false),
                 QStringLiteral("http://my-host:8080/ws.php?format=json"));
        QVERIFY(GalleryCurl::entryPoint("a..b").isEmpty());
        QVERIFY(GalleryCurl::entryPoint("").isEmpty());
    }

    void silentGalleryEndsWithTimeOut()
    {
        // A gallery that takes the connection and never answers.
        QTcpServer silent;
        // Port 0 lets the system pick a free one. The system completes incoming connections for a
        // listening socket by itself, so the client connects although nothing here accepts or
        // answers.
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        gallery::GalleryCurl handle;
        handle.setIdleTimeout(1);
        QElapsedTimer timer;
        timer.start();
        handle.setPlainAllowed(true);
        const int code = handle.post(QStringLiteral("127.0.0.1:%1").arg(silent.serverPort()),
                                     QStringLiteral("pwg.session.getStatus"), {}, false)
                             .code();
        QCOMPARE(code, 28); // libcurl's time-out
        // A wide bound in milliseconds, so that a slow machine does not fail the test while a
        // timeout setting that had no effect still would.
        QVERIFY(timer.elapsed() < 20000);
    }

    void replyIsCappedAt64MiB()
    {
        GalleryCurl handle;
        const QByteArray piece(1024 * 1024, 'x');
        // 64 pieces of 1 MiB make 67,108,864 bytes, and each is taken whole: the limit itself is
        // still allowed.
        for (int i = 0; i < 64; ++i)
            QCOMPARE(handle.appendPiece(piece.constData(), piece.size()), piece.size());
        QCOMPARE(handle.appendPiece("x", 1), qsizetype(0)); // one byte more stops it

        // A gallery that answers more: the transfer stops with libcurl's code 23.
        QCOMPARE(client->SendLogin(), 0);
        // Two bytes over the limit. Leading blanks are valid in JSON, so the size alone is what
        // makes this reply fail.
        server->setRawReply(QByteArray(GalleryCurl::kMaxReplyBytes, ' ') + "{}");
        QCOMPARE(client->Status().code(), 23);
        QVERIFY(client->replyText().size() <= GalleryCurl::kMaxReplyBytes);
    }

    void statusReplyIsCut()
    {
        // The header holds no brace, so the cut must land on the body's first one. No login came
        // before, hence the "guest" looked for below.
        server->setExtraHeader("X-Trace: no brace here");
        QVERIFY(client->Status());
        QVERIFY(client->replyText().startsWith("{\"result\""));
        QVERIFY(client->replyText().contains("guest"));
    }

    void replyThatIsNoObject()
    {
        server->setRawReply("<html>Maintenance</html>");
        // A page without an object counts as a refused login, not as a transport failure, because
        // the exchange itself went through.
        QCOMPARE(client->SendLogin(), -1);
        QVERIFY(!client->VerifSend());
        server->setRawReply("{\"stat\":\"fail\",\"err\":1,\"message\":\"x\"}");
        // The request succeeds because a reply came back; VerifSend then judges the content of
        // that last reply and finds a "stat" that is not ok.
        QVERIFY(client->request("pwg.session.getStatus"));
        QVERIFY(!client->VerifSend());
    }

    void categories()
    {
        server->addCategory(3, "Voyages", "3");
        server->addCategory(12, "Rome", "3,12");
        QCOMPARE(client->SendLogin(), 0);
        const auto reply = client->GetCategories();
        // The outer test asks whether the transfer worked, the inner one whether the gallery
        // granted the request.
        QVERIFY(reply && reply->has_value());
        const auto result = memberObject(**reply, "result");
        QVERIFY(result);
        QCOMPARE(result->value("categories").toList().size(), 2);

        server->setRefuse("pwg.categories.getAdminList", true);
        const auto refused = client->GetCategories();
        // A refusal leaves the outer result good and the inner one empty, and unlike a transport
        // failure it is shown by GetCategories itself.
        QVERIFY(refused && !refused->has_value());
        QCOMPARE(shown, QStringList("Erreur lecture Catégories sur le serveur"));
    }

    void createCategory()
    {
        server->addCategory(3, "Voyages", "3");
        QCOMPARE(client->SendLogin(), 0);
        QVERIFY(client->SendCreatCat("Été 2026", "3"));
        const auto sent = server->requests().last();
        QCOMPARE(sent.fieldNames(), QStringList({"name", "parent"}));
        QCOMPARE(sent.field("name"), QStringLiteral("Été 2026"));
        // The new category got the number 100 from the test gallery, and its path is the parent's
        // followed by its own: "3" becomes "3,100".
        QCOMPARE(server->categories().last().uppercats, QStringLiteral("3,100"));
        QCOMPARE(shown, QStringList("Virtual category added"));

        translations["KMsgAddCatVirt"] = QStringLiteral("Catégorie créée");
        server->setRefuse("pwg.categories.add", true);
        // Still true although the gallery refuses: the return value speaks for the transfer, and
        // the refusal reaches the user as a message. That message stays untranslated because the
        // key set above belongs to the success text.
        QVERIFY(client->SendCreatCat("X", "3"));
        QCOMPARE(shown.last(), QStringLiteral("Erreur de création de la catégorie virtuelle"));
        server->setRefuse("pwg.categories.add", false);
        QVERIFY(client->SendCreatCat("Y", "3"));
        QCOMPARE(shown.last(), QStringLiteral("Catégorie créée"));
    }

    void nameShown_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("shown");
        QTest::newRow("same") << "Rome" << true;
        QTest::newRow("other case") << "rOME" << true;
        QTest::newRow("blanks around") << "  Rome \t" << true;
        QTest::newRow("different") << "Romes" << false;
    }
    // Names match whole, ignoring case and surrounding blanks, so "Romes" does not pass for
    // "Rome". The local variable shown hides the message list of the same name here.
    void nameShown()
    {
        QFETCH(QString, name);
        QFETCH(bool, shown);
        QCOMPARE(GalleryClient::nameShown({"Voyages", "Rome"}, name), shown);
    }

    void md5Sums()
    {
        QCOMPARE(*GalleryClient::CalMD5File(writeFile(dir.filePath("abc"), "abc")),
                 QStringLiteral("900150983cd24fb0d6963f7d28e17f72")); // "01": leading zero
        // An empty file has a sum of its own, so it can be told apart from the missing file below,
        // which yields no value.
        QCOMPARE(*GalleryClient::CalMD5File(writeFile(dir.filePath("empty"), "")),
                 QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
        QVERIFY(!GalleryClient::CalMD5File(dir.filePath("missing")));
        QCOMPARE(GalleryClient::FindListIDSelected({"3", "12"}), QStringLiteral("3;12"));
        QCOMPARE(GalleryClient::FindListIDSelected({}), QString());
    }

    // A piece holds 150000 bytes of the file, which base64 turns into 200000 characters, four for
    // every three bytes. Sizes in the rows are in characters, and an incomplete last group is
    // padded to four, so one, two or three extra bytes all add 4.
    void chunks_data()
    {
        QTest::addColumn<int>("fileSize");
        QTest::addColumn<QList<int>>("pieceSizes");
        QTest::newRow("empty file") << 0 << QList<int>{};
        QTest::newRow("exactly one piece") << 150000 << QList<int>{200000};
        QTest::newRow("four characters more") << 150003 << QList<int>{200000, 4};
        QTest::newRow("one byte more") << 150001 << QList<int>{200000, 4};
        QTest::newRow("two bytes more") << 150002 << QList<int>{200000, 4};
        // After two full pieces 100000 bytes remain: 33334 groups of three, the last one padded,
        // times 4 gives 133336.
        QTest::newRow("three pieces") << 400000 << QList<int>{200000, 200000, 133336};
    }
    void chunks()
    {
        QFETCH(int, fileSize);
        QFETCH(QList<int>, pieceSizes);
        QCOMPARE(client->SendLogin(), 0);
        // Drops the login from the record, so that the number of requests equals the number of
        // pieces.
        server->clearRequests();
        const QByteArray content = bytes(fileSize, 'c');
        const auto sent = client->SendChunks(writeFile(dir.filePath("f.jpg"), content), "thumb", "SUM");
        QVERIFY(sent);
        // An empty string means that the file went through; otherwise the string is the reason it
        // did not.
        QCOMPARE(*sent, QString());
        const auto requests = server->requests();
        QCOMPARE(requests.size(), pieceSizes.size());
        QString all;
        for (int i = 0; i < requests.size(); ++i) {
            QCOMPARE(requests[i].method, QStringLiteral("pwg.images.addChunk"));
            QCOMPARE(requests[i].fieldNames(),
                     QStringList({"data", "original_sum", "type", "position"}));
            QCOMPARE(requests[i].field("data").size(), pieceSizes[i]);
            // Positions count from 1, not from 0.
            QCOMPARE(requests[i].field("position"), QString::number(i + 1));
            QCOMPARE(requests[i].field("type"), QStringLiteral("thumb"));
            all += requests[i].field("data");
        }
        // Joining works because 150000 is divisible by 3: no piece but the last can carry padding,
        // so the pieces together are exactly the base64 of the whole file.
        QCOMPARE(all.toLatin1(), content.toBase64());
        // Two steps for each piece and five once per file: 11 for three pieces, and still 5 for an
        // empty file that sends none.
        QCOMPARE(progress, 2 * int(pieceSizes.size()) + 5);
    }

    // A file cut or rewritten by another program while its pieces are on
    // their way (they are read as they go) does not go as if whole: the file
    // is unreadable, and no piece of it goes after its reading failed.
    void fileChangedWhileSent_data()
    {
        QTest::addColumn<QString>("change");
        // A cut shows at the next read; a rewrite of the same size by the
        // file's time, once its last piece has been read.
        QTest::addColumn<bool>("stopsEarly");
        QTest::newRow("cut to one piece") << "cut" << true;
        QTest::newRow("rewritten, same size") << "rewrite" << false;
    }
    void fileChangedWhileSent()
    {
        QFETCH(QString, change);
        QFETCH(bool, stopsEarly);
        constexpr int pieces = 6;
        const QString path = writeFile(dir.filePath("big.jpg"), bytes(pieces * 150000, 'c'));
        {
            // Written long ago: a rewrite changes its time whatever the clock's grain.
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                  QFileDevice::FileModificationTime));
        }
        QCOMPARE(client->SendLogin(), 0);
        server->clearRequests();
        server->setHold(true); // the first piece's reply waits for the change
        // Written by the sending thread and read only after join(), which makes the access orderly
        // without a lock.
        std::optional<Result<QString>> sent;
        // SendChunks blocks while the gallery holds its reply, so it needs a thread of its own for
        // this one to change the file meanwhile.
        std::thread sender([&] { sent = client->SendChunks(path, "high", "SUM"); });
        // Kept for later instead of being checked here: a failing QVERIFY returns from the
        // function, and destroying a thread that has not been joined ends the program. The file is
        // opened under a plain if for the same reason.
        const bool first = server->waitForMethod("pwg.images.addChunk", 30000);
        {
            QFile f(path);
            if (f.open(QIODevice::ReadWrite)) {
                // Leaves exactly the bytes of the first piece, which has already been read, so the
                // failure shows when the second is wanted.
                if (change == "cut")
                    f.resize(150000);
                else
                    f.write(bytes(pieces * 150000, 'd'));
            }
        }
        // Has to come before join(), since the sender is waiting for this reply, and after the
        // block above, whose end closes the changed file.
        server->setHold(false);
        sender.join();
        QVERIFY(first);
        QVERIFY(sent && *sent);
        QCOMPARE(**sent, QStringLiteral("Lecture du fichier impossible : big.jpg"));
        // Not asked of the rewritten file, whose change is noticed only after its sixth piece has
        // been read.
        if (stopsEarly)
            QVERIFY(server->requests().size() < pieces);
    }

    void newPhotoIsUploaded_data()
    {
        QTest::addColumn<bool>("high");
        QTest::newRow("without the original") << false;
        QTest::newRow("with the original") << true;
    }
    void newPhotoIsUploaded()
    {
        QFETCH(bool, high);
        const Photo p = photo(250000); // the web file takes two pieces
        QCOMPARE(client->SendLogin(), 0);
        server->clearRequests();
        const auto sent = client->SendImage(p.high, p.web, p.thumb, "3;12", high);
        QVERIFY(sent);
        QCOMPARE(sent->outcome, ImageSent::Outcome::Added);
        QVERIFY2(shown.isEmpty(), qPrintable(shown.join('\n')));

        // One existence check, then two pieces for the web file and one for the thumbnail; the
        // original, when sent, adds one more, and the registration closes the list.
        QStringList expected{"pwg.images.exist", "pwg.images.addChunk", "pwg.images.addChunk",
                             "pwg.images.addChunk"};
        if (high)
            expected << "pwg.images.addChunk";
        expected << "pwg.images.add";
        QCOMPARE(server->methods(), expected);
        const auto add = server->requests().last();
        QStringList fields{"original_sum", "file_sum", "thumbnail_sum"};
        if (high)
            fields << "high_sum";
        fields << "categories" << "name" << "original_filename";
        QCOMPARE(add.fieldNames(), fields);
        QCOMPARE(add.field("original_filename"), QStringLiteral("web.jpg"));
        // The photo is identified by the sum of its original, even in the row where the original
        // itself is not uploaded.
        QCOMPARE(add.field("original_sum"), md5(p.highData));
        QCOMPARE(add.field("name"), QStringLiteral("web.jpg"));
        if (high)
            QCOMPARE(add.field("high_sum"), md5(p.highData));

        const auto images = server->images();
        QCOMPARE(images.size(), 1);
        QCOMPARE(images[0].categories, QStringLiteral("3;12"));
        QCOMPARE(images[0].file, p.webData);
        QCOMPARE(images[0].thumb, p.thumbData);
        QCOMPARE(images[0].high, high ? p.highData : QByteArray());
        // Pieces of all the photo's files carry the original's sum, not the sum of the file they
        // belong to.
        for (const auto &r : server->requests())
            if (r.method == "pwg.images.addChunk")
                QCOMPARE(r.field("original_sum"), md5(p.highData));
    }

    // The test gallery refuses a registration as the real one does when the
    // original file name is missing, is no picture's, or is not the type of
    // the photo's content. Nothing is shown: the refusal comes back.
    void registrationNeedsAPictureFileName_data()
    {
        QTest::addColumn<QString>("webName");
        QTest::addColumn<QString>("reason");
        QTest::newRow("jpg") << "web.jpg" << QString();
        QTest::newRow("JPEG") << "web.JPEG" << QString();
        QTest::newRow("png holding JPEG data")
            << "photo.PNG" << "Erreur : 415  File extension \"png\" for file \"photo.PNG\" does "
                              "not match file MIME type \"image/jpeg\"";
        QTest::newRow("no extension") << "photo" << "Erreur : 415  forbidden file type";
        QTest::newRow("text file") << "notes.txt" << "Erreur : 415  forbidden file type";
    }
    void registrationNeedsAPictureFileName()
    {
        QFETCH(QString, webName);
        QFETCH(QString, reason);
        Photo p = photo();
        // A folder of its own keeps these copies apart from the files that photo() writes.
        const QString web = dir.filePath("named/" + webName);
        QDir().mkpath(dir.filePath("named"));
        // QFile::copy does not overwrite, so a file left under this name would make the copy fail.
        QFile::remove(web);
        QVERIFY(QFile::copy(p.web, web));
        QCOMPARE(client->SendLogin(), 0);
        const auto sent = client->SendImage(p.high, web, p.thumb, "3", false);
        QVERIFY(sent);
        QCOMPARE(server->requests().last().field("original_filename"), webName);
        QCOMPARE(sent->outcome,
                 reason.isEmpty() ? ImageSent::Outcome::Added : ImageSent::Outcome::Refused);
        // A refusal's reason joins the gallery's error code and its words, with two blanks between
        // them.
        QCOMPARE(sent->reason, reason);
        QVERIFY(shown.isEmpty());
        QCOMPARE(server->images().size(), reason.isEmpty() ? 1 : 0);
    }

    void knownPhotoOnlyGetsCategories()
    {
        const Photo p = photo();
        // The test gallery now knows the original's sum under the number 42, which the client must
        // pick up from the existence check and send on as image_id.
        server->addKnownImage(md5(p.highData), 42);
        QCOMPARE(client->SendLogin(), 0);
        server->clearRequests();
        // With no category chosen, the field is still sent, but empty; hasField below tells this
        // from a field left out.
        const auto filed = client->SendImage(p.high, p.web, p.thumb, "", false);
        QVERIFY(filed);
        QCOMPARE(filed->outcome, ImageSent::Outcome::Filed);
        QCOMPARE(server->methods(), QStringList({"pwg.images.exist", "pwg.images.setInfo"}));
        QCOMPARE(server->requests().last().field("image_id"), QStringLiteral("42"));
        QVERIFY(server->requests().last().hasField("categories"));
        QCOMPARE(server->requests().last().field("categories"), QString());
        // Progress comes from sending pieces, and a known photo sends none.
        QCOMPARE(progress, 0);

        server->setRefuse("pwg.images.setInfo", true);
        const auto notFiled = client->SendImage(p.high, p.web, p.thumb, "3", false);
        QVERIFY(notFiled);
        QCOMPARE(notFiled->outcome, ImageSent::Outcome::Refused);
        QCOMPARE(notFiled->reason, QStringLiteral("Erreur de mise à jour Informations image"));
        QVERIFY(shown.isEmpty());
    }

    void refusals()
    {
        const Photo p = photo();
        QCOMPARE(client->SendLogin(), 0);
        // A failed existence check treats the photo as new; a refused piece
        // stops the photo there: no more pieces, no registration.
        server->setRefuse("pwg.images.exist", true);
        server->setRefuse("pwg.images.addChunk", true);
        server->clearRequests();
        const auto sent = client->SendImage(p.high, p.web, p.thumb, "3", false);
        QVERIFY(sent);
        QCOMPARE(sent->outcome, ImageSent::Outcome::Refused);
        QCOMPARE(sent->reason, QStringLiteral("Erreur de transmission"));
        QVERIFY(shown.isEmpty());
        // The three files would need three pieces; the single addChunk shows that the first
        // refusal ended the photo.
        QCOMPARE(server->methods(), QStringList({"pwg.images.exist", "pwg.images.addChunk"}));

        // Once the existence check answers again, the photo goes whole.
        server->setRefuse("pwg.images.exist", false);
        server->setRefuse("pwg.images.addChunk", false);
        // The same photo is accepted now, so the earlier refusal left nothing behind in the client
        // that would block it.
        const auto again = client->SendImage(p.high, p.web, p.thumb, "3", false);
        QVERIFY(again);
        QCOMPARE(again->outcome, ImageSent::Outcome::Added);
    }

    void registrationFailure_data()
    {
        QTest::addColumn<int>("err");
        QTest::addColumn<QString>("translation");
        QTest::addColumn<QString>("expected");
        QTest::newRow("500, gallery's words") << 500 << QString()
                                              << "Erreur : 500  Image already exists";
        // The translation replaces the gallery's words for code 500 alone; the row with 403 sets
        // it too and still gets the gallery's own text.
        QTest::newRow("500, translated") << 500 << "Déjà là"
                                         << "Erreur : 500  Déjà là";
        QTest::newRow("other code") << 403 << "Déjà là"
                                    << "Erreur : 403  Image already exists";
    }
    void registrationFailure()
    {
        QFETCH(int, err);
        QFETCH(QString, translation);
        QFETCH(QString, expected);
        // An empty entry would be found and used as the text, so the key is set only when there is
        // something to put in it.
        if (!translation.isEmpty())
            translations["KMsgFileExist"] = translation;
        const Photo p = photo();
        server->setAddFailure(err, "Image already exists");
        QCOMPARE(client->SendLogin(), 0);
        const auto sent = client->SendImage(p.high, p.web, p.thumb, "3", false);
        QVERIFY(sent);
        QCOMPARE(sent->outcome, ImageSent::Outcome::Refused);
        QCOMPARE(sent->reason, expected);
    }

    void unreadableFileStopsThePhoto()
    {
        Photo p = photo();
        QCOMPARE(client->SendLogin(), 0);
        // Removed after photo() wrote it, so the original can still be summed and only the
        // thumbnail is unreadable.
        QFile::remove(p.thumb);
        server->clearRequests();
        const auto sent = client->SendImage(p.high, p.web, p.thumb, "3", false);
        QVERIFY(sent);
        QCOMPARE(sent->outcome, ImageSent::Outcome::Refused);
        // The message names the file without its folder, which keeps the expected text independent
        // of the temporary path.
        QCOMPARE(sent->reason, QStringLiteral("Lecture du fichier impossible : TN-web.jpg"));
        QVERIFY(!server->methods().contains("pwg.images.add"));
    }
};

// The .moc include after this is needed because a class with Q_OBJECT is declared in a .cpp file,
// so its generated code has to be compiled here.
MV_TEST_MAIN(TestGalleryClient)
#include "tst_galleryclient.moc"
