#include "TestGalleryServer.h"
#include "TestSupport.h"

#include "app/App.h"
#include "app/FileTypes.h"
#include "app/FichierPreference.h"
#include "gallery/WCreatCategorie.h"
#include "gallery/WDaPOST.h"
#include "ftp/WDaFTP.h"
#include "imaging/WorkingFolder.h"
#include "imaging/PhotoBatch.h"
#include "imaging/PhotoPreparation.h"
#include "main_window/ARListBox.h"
#include "main_window/MainWindowLinks.h"
#include "main_window/WImage.h"
#include "platform/Folders.h"
#include "treelist/ListBoxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// The picture list and the options a main window would hand over.
struct FakePictureList {
    QList<PhotoRow> rows;
    ImageOptions options;

    FakePictureList() { options.size = 400; }
    void addRow(const QString &path, bool selected) { rows.append({path, selected}); }
    PhotoBatchSource source()
    {
        return [this](PhotoPreparation::Use use) {
            return PhotoBatch{rows, options,
                              PhotoPreparation::settingsFor(use, options, 0xFFFFFF, std::nullopt,
                                                            std::nullopt, {})};
        };
    }
};

// Answers as the test's recorder does, and notes what the gallery had
// received when each question was asked.
struct WatchingDialogs : platform::DialogPresenter {
    TestGalleryServer *server = nullptr;
    QList<QList<TestGalleryServer::Request>> receivedWhenAsked;
    platform::DialogPresenter *previous = platform::setDialogPresenter(this);
    ~WatchingDialogs() override { platform::setDialogPresenter(previous); }
    platform::MessageAnswer message(const platform::MessageRequest &request) override
    {
        receivedWhenAsked << server->requests();
        return mvtest::dialogs().message(request);
    }
    QStringList openFiles(const platform::OpenFilesRequest &r) override
    {
        return mvtest::dialogs().openFiles(r);
    }
    QString saveFile(const platform::SaveFileRequest &r) override
    {
        return mvtest::dialogs().saveFile(r);
    }
    QString folder(const platform::FolderRequest &r) override { return mvtest::dialogs().folder(r); }
};

bool passwordSent(const QList<TestGalleryServer::Request> &requests)
{
    for (const auto &r : requests)
        if (r.hasField(QStringLiteral("password")))
            return true;
    return false;
}

QByteArray preferenceFile()
{
    QFile prefs(FichierPreference::filePath());
    return prefs.open(QIODevice::ReadOnly) ? prefs.readAll() : QByteArray();
}

} // namespace

class TestWDaPOST : public QObject {
    Q_OBJECT

    std::unique_ptr<TestGalleryServer> server;
    std::unique_ptr<FakePictureList> main;
    QTemporaryDir sources;
    QTemporaryDir certDir;
    QString certs; // the test CA and server identities

    // No host is known yet: neither accepted in plain HTTP nor over HTTPS.
    static void forgetHosts()
    {
        FichierPreference::PrefItemEcriture(QLatin1String(WDaPOST::kPlainHostsKey), QString());
        FichierPreference::PrefItemEcriture(QLatin1String(WDaPOST::kHttpsHostsKey), QString());
    }

    void useSite(const QString &host, const QString &password = QStringLiteral("s3cret"))
    {
        App *app = App::instance();
        app->PPbase_BaseUrl = host;
        app->PPBase_User = QStringLiteral("alice");
        app->PPBase_Password = password;
    }
    static QStringList messages() { return mvtest::dialogs().messageTexts(); }
    // `count` photos of a scene, each with a corner of its own colour (so
    // that no two have the same sum), saved as "<prefix>N.jpg".
    QStringList distinctPhotos(const char *prefix, int count, QSize size)
    {
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            const QString path = sources.filePath(QLatin1String(prefix) + QString::number(i) + ".jpg");
            QImage photo = mvtest::scene(size.width(), size.height());
            QPainter(&photo).fillRect(0, 0, size.width() / 6, size.width() / 6,
                                      QColor::fromHsv(i * 360 / count, 200, 200));
            if (photo.save(path, "JPEG"))
                paths << path;
        }
        return paths;
    }
    static QString workingFolder() { return WDaFTPRoutines::expectedWorkingFolder(); }
    // Opens the window with the fake picture list as its source and waits
    // for its login (and category list) to end.
    WDaPOST *openWindow()
    {
        WDaPOST *w = WDaPOST::instance();
        w->setPhotoBatchSource(main->source());
        return waitIdle(w);
    }
    static WDaPOST *waitIdle(WDaPOST *w)
    {
        if (!QTest::qWaitFor([w] { return !w->busy(); }, 30000))
            qWarning("the window's opening requests did not end");
        return w;
    }
    // Runs an action of the window and waits until its requests are over.
    static void andWait(WDaPOST *w, const std::function<void()> &action)
    {
        QSignalSpy idle(w, &WDaPOST::idle);
        action();
        QVERIFY(!idle.isEmpty() || idle.wait(60000));
        QVERIFY(!w->busy());
    }
    // Closes the window and waits until it is gone (after its logout).
    static void closeWindow()
    {
        QPointer<WDaPOST> w = WDaPOST::existing();
        if (w)
            w->close();
        QVERIFY(!WDaPOST::existing());
        QTRY_VERIFY_WITH_TIMEOUT(!w, 30000);
    }

private slots:
    void initTestCase()
    {
        _InitFileTypes();
        certs = TestGalleryServer::makeTestCertificates(certDir.path());
        QVERIFY(!certs.isEmpty());
        QVERIFY(QDir().mkpath(QFileInfo(FichierPreference::filePath()).absolutePath()));
    }

    void init()
    {
        server = std::make_unique<TestGalleryServer>();
        server->addCategory(3, "Voyages", "3");
        server->addCategory(12, "Rome", "3,12");
        server->addCategory(5, "Animaux", "5");
        main = std::make_unique<FakePictureList>();
        useSite(server->host());
        // The test gallery is plain HTTP on its port: accepted beforehand,
        // as the user would have, except where a test asks.
        WDaPOST::acceptPlain(server->host());
        mvtest::dialogs().reset();
    }
    void cleanup()
    {
        closeWindow();
        gallery::GalleryCurl::setTestTls({});
        main.reset();
        server.reset();
    }

    void layoutAndTraceWithoutSession()
    {
        useSite(QStringLiteral("127.0.0.1:%1").arg(TestGalleryServer::closedPort()));
        WDaPOST *w = openWindow();
        QCOMPARE(messages(), QStringList("Connection Impossible, Vérifier vos paramètres"));
        QCOMPARE(w->windowTitle(), QStringLiteral("MirvaneMac -Transfert HTTP"));
        QVERIFY(!w->PLogin);
        QVERIFY(!w->BtnTransfertFile->isEnabled());
        QVERIFY(!w->BtnCreerCat->isEnabled());
        QVERIFY(w->BtnStatus->isVisible());
        QCOMPARE(w->lb->ListCount(), 0);

        struct Expect {
            int lbHeight, group2, status, creer, progress, text;
        };
        auto check = [&](const Expect &e) {
            QCOMPARE(w->lb->height(), e.lbHeight);
            QCOMPARE(w->windowTop(w->GroupBox2), e.group2);
            QCOMPARE(w->windowTop(w->BtnStatus), e.status);
            QCOMPARE(w->windowTop(w->BtnTrace), e.status);
            QCOMPARE(w->windowTop(w->BtnCreerCat), e.creer);
            QCOMPARE(w->windowTop(w->PGExec), e.progress);
            if (e.text >= 0)
                QCOMPARE(w->windowTop(w->MyText), e.text);
            QCOMPARE(w->windowTop(w->GroupBtn), 370);
            QCOMPARE(w->windowTop(w->BtnRetour), 376);
        };
        check({258, 285, 297, 298, 342, -1});
        QVERIFY(w->MyText->isHidden());

        w->BtnTrace->click();
        QVERIFY(w->MyText->isVisible());
        QVERIFY(w->BtnStatus->isVisible());
        check({124, 151, 163, 164, 208, 236});

        w->BtnTrace->click();
        QVERIFY(w->MyText->isHidden());
        QVERIFY(w->BtnStatus->isHidden());
        check({258, 285, 297, 298, 342, -1});

        // Closing without a session sends nothing.
        closeWindow();
        QVERIFY(server->requests().isEmpty());
    }

    void sessionAndCategories()
    {
        WDaPOST *w = WDaPOST::instance();
        // The login runs on the worker thread: the window is already there,
        // with nothing to press but "Retour" and "Trace".
        QVERIFY(w->busy());
        QVERIFY(!w->BtnStatus->isEnabled());
        QVERIFY(!w->BtnTransfertFile->isEnabled());
        QVERIFY(w->BtnRetour->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!w->busy(), 30000);
        QVERIFY(messages().isEmpty());
        QVERIFY(w->PLogin);
        QVERIFY(w->BtnTransfertFile->isEnabled());
        QVERIFY(w->BtnCreerCat->isEnabled());
        QVERIFY(w->BtnStatus->isHidden());
        QCOMPARE(server->methods(),
                 QStringList({"pwg.session.login", "pwg.categories.getAdminList"}));
        QCOMPARE(w->lb->ListCount(), 2);
        QCOMPARE(w->lb->Cell(0, 0), QStringLiteral("Voyages"));
        QCOMPARE(w->lb->Cell(1, 0), QStringLiteral("Animaux"));
        QCOMPARE(w->lb->ListIndex(), 0);
        QCOMPARE(workingFolder(),
                 platform::applicationDataFolder() + QStringLiteral("/MirvanePicts"));
        QVERIFY(QFileInfo(workingFolder()).isDir());

        // The transfer button of the main window only brings it to the front.
        QCOMPARE(WDaPOST::instance(), w);
        QCOMPARE(server->requests().size(), 2);

        w->BtnTrace->click();
        andWait(w, [w] { w->BtnStatus->click(); });
        QVERIFY(w->MyText->toPlainText().startsWith("{"));
        QVERIFY(w->MyText->toPlainText().contains("alice"));

        // Leaving logs out and takes the empty working folder away.
        server->clearRequests();
        QPointer<WDaPOST> gone = w;
        w->BtnRetour->click();
        QVERIFY(!WDaPOST::existing());
        QTRY_VERIFY_WITH_TIMEOUT(!gone, 30000);
        QCOMPARE(server->methods(), QStringList("pwg.session.logout"));
        // The folder goes in the program's remover, after the window.
        QVERIFY(mvtest::waitForRemovals());
        QVERIFY(!QFileInfo::exists(workingFolder()));
    }

    // While the gallery has not answered, the window is there and answers
    // the user; closing it then drops the request and nothing more is sent.
    void windowAnswersWhileTheGalleryWaits()
    {
        server->setHold(true);
        WDaPOST *w = WDaPOST::instance();
        QTRY_COMPARE(server->requests().size(), 1); // the login is at the gallery
        QVERIFY(w->busy());
        w->BtnTrace->click();
        QVERIFY(w->MyText->isVisible());
        server->setHold(false);
        QTRY_VERIFY_WITH_TIMEOUT(!w->busy(), 30000);
        QVERIFY(w->PLogin);
        QCOMPARE(w->lb->ListCount(), 2);

        server->setHold(true);
        server->clearRequests();
        w->BtnStatus->click();
        QTRY_COMPARE(server->requests().size(), 1);
        QPointer<WDaPOST> gone = w;
        w->close();
        QVERIFY(!WDaPOST::existing());
        // The status request, still unanswered, is dropped; then the logout.
        QTRY_COMPARE_WITH_TIMEOUT(server->methods(),
                                  QStringList({"pwg.session.getStatus", "pwg.session.logout"}),
                                  30000);
        server->setHold(false);
        QTRY_VERIFY_WITH_TIMEOUT(!gone, 30000);
        QVERIFY(messages().isEmpty()); // a dropped request is no error
    }

    void wrongPassword()
    {
        useSite(server->host(), QStringLiteral("wrong"));
        WDaPOST *w = openWindow();
        QCOMPARE(messages(), QStringList("Erreur de Login , Vérifier vos paramètres"));
        QCOMPARE(w->lb->ListCount(), 0);
        QVERIFY(!w->BtnTransfertFile->isEnabled());
        QVERIFY(!w->BtnCreerCat->isEnabled());
        QVERIFY(w->BtnStatus->isVisible());
    }

    void createCategories()
    {
        WDaPOST *w = openWindow();
        server->clearRequests();
        w->AppendCat(QStringLiteral("  vOYAGES "));
        QCOMPARE(messages(), QStringList("Impossible Catégorie présente !"));
        QVERIFY(server->requests().isEmpty());

        // A name hidden in a closed category is not a shown row: it is sent.
        w->lb->SetListIndex(1);
        andWait(w, [w] { w->AppendCat(QStringLiteral("Rome")); });
        QCOMPARE(server->methods(),
                 QStringList({"pwg.categories.add", "pwg.categories.getAdminList"}));
        QCOMPARE(server->requests().first().field("parent"), QStringLiteral("5"));
        QCOMPARE(messages().last(), QStringLiteral("Virtual category added"));
        QCOMPARE(w->lb->Cell(1, 0), QStringLiteral("Animaux")); // re-read, closed
        QCOMPARE(w->lb->ListCount(), 2);
        QCOMPARE(w->lb->ListIndex(), 0);

        // Nothing selected: a top-level category.
        server->clearRequests();
        w->lb->SetListIndex(-1);
        andWait(w, [w] { w->AppendCat(QStringLiteral("Fleurs")); });
        QVERIFY(!server->requests().first().hasField("parent"));
        QCOMPARE(w->lb->ListCount(), 3);
    }

    void categoryDialog()
    {
        WDaPOST *w = openWindow();
        server->clearRequests();
        QTimer::singleShot(0, [] {
            WCreatCategorie *sheet = WCreatCategorie::instance();
            QVERIFY(!sheet->BtnOK->isEnabled());
            QTest::keyClicks(sheet->ChNomCat, QStringLiteral("  Ete/2026 "));
            QTest::keyClick(sheet->ChNomCat, Qt::Key_Return);
        });
        andWait(w, [w] { w->BtnCreerCat->click(); });
        QCOMPARE(w->PNomCat, QStringLiteral("Ete2026"));
        QCOMPARE(server->requests().first().field("name"), QStringLiteral("Ete2026"));
        QCOMPARE(server->requests().first().field("parent"), QStringLiteral("3"));

        // Escape hands back nothing, and nothing is sent; the sheet starts empty.
        server->clearRequests();
        QTimer::singleShot(0, [] {
            WCreatCategorie *sheet = WCreatCategorie::instance();
            QVERIFY(sheet->ChNomCat->text().isEmpty());
            QTest::keyClicks(sheet->ChNomCat, QStringLiteral("Autre"));
            QTest::keyClick(sheet->ChNomCat, Qt::Key_Escape);
        });
        w->BtnCreerCat->click();
        QVERIFY(w->PNomCat.isEmpty());
        QVERIFY(server->requests().isEmpty());
    }

    void categoryNameField()
    {
        WCreatCategorie *sheet = WCreatCategorie::instance();
        QLineEdit *field = sheet->ChNomCat;
        QTest::keyClicks(field, QStringLiteral("a/b:c\\d"));
        QCOMPARE(field->text(), QStringLiteral("abcd"));
        field->insert(QStringLiteral("x/y")); // pasted text is held to the same rule
        QCOMPARE(field->text(), QStringLiteral("abcd"));
        field->clear();
        QTest::keyClicks(field, QString(31, QLatin1Char('n')));
        QCOMPARE(field->text().size(), 30);
        field->clear();
        QTest::keyClicks(field, QStringLiteral("   "));
        QVERIFY(!sheet->BtnOK->isEnabled());
        sheet->BtnOK_Action(); // Return with OK disabled does nothing
        QVERIFY(WCreatCategorie::instance() == sheet);
        sheet->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void listErrorMessages_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("-1") << -1 << "Erreur: Duplicate node.  (-1)";
        QTest::newRow("-2") << -2 << "Erreur: Cannot add to non container.  (-2)";
        QTest::newRow("other") << 4 << "Erreur:   (4)";
    }
    void listErrorMessages()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QCOMPARE(WDaPOST::errMsgText(code), text);
    }

    void batchFromTheMainWindow()
    {
        auto jpeg = [this](const QString &name) {
            QImage img(640, 480, QImage::Format_RGB32);
            img.fill(Qt::darkGreen);
            const QString path = sources.filePath(name);
            img.save(path, "JPEG");
            return path;
        };
        main->addRow(jpeg("one.jpg"), false);
        main->addRow(jpeg("two.jpg"), true);
        WDaPOST *w = openWindow();
        // The hidden reply area is never re-set per request.
        QSignalSpy replyShown(w->MyText, &QPlainTextEdit::textChanged);
        w->lb->SetSelected(0, true);
        w->lb->SetSelected(1, true);
        QCOMPARE(w->FindListIDSelected(), QStringLiteral("3;5"));
        andWait(w, [w] {
            w->BtnTransfertFile->click();
            // While it runs, what cannot be used is disabled.
            QVERIFY(w->busy());
            QVERIFY(!w->BtnTransfertFile->isEnabled());
            QVERIFY(!w->BtnCreerCat->isEnabled());
            QVERIFY(!w->lb->isEnabled());
            QVERIFY(w->BtnRetour->isEnabled());
        });
        QVERIFY(w->BtnTransfertFile->isEnabled());
        QCOMPARE(messages(), QStringList("Opération de transfert des Photos Terminée"));
        QCOMPARE(replyShown.size(), 0);
        QVERIFY(w->lastReply().startsWith('{'));
        w->BtnTrace->click();
        QCOMPARE(w->MyText->toPlainText(), w->lastReply());
        const auto images = server->images();
        QCOMPARE(images.size(), 1);
        QCOMPARE(images[0].name, QStringLiteral("two.jpg"));
        QCOMPARE(images[0].categories, QStringLiteral("3;5"));
        QCOMPARE(QImage::fromData(images[0].file).size(), QSize(400, 300));
        QVERIFY(images[0].high.isEmpty());
        QCOMPARE(w->PGExec->value(), 0);
        // The batch's files went with it; leaving takes the empty working
        // folder away.
        QVERIFY(mvtest::waitForRemovals());
        QVERIFY(QDir(workingFolder()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
        closeWindow();
        QVERIFY(mvtest::waitForRemovals());
        QVERIFY(!QFileInfo::exists(workingFolder()));
    }

    // "MirvanePicts" a link to a folder of the user's, before the window
    // opens and again before the batch: the batch never writes through it.
    // The link is replaced by a real folder; the user's files of the same
    // names as the batch's come out untouched and nothing is added there.
    void linkedWorkingFolderIsNeverWrittenThrough()
    {
        QTemporaryDir userFolder;
        const QMap<QString, QByteArray> originals = {
            {"two.jpg", "the user's original photo"}, {"TN-two.jpg", "the user's thumbnail"}};
        for (auto it = originals.begin(); it != originals.end(); ++it) {
            QFile f(userFolder.filePath(it.key()));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(it.value());
        }
        const auto userFiles = [&] {
            QMap<QString, QByteArray> found;
            QDirIterator it(userFolder.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile f(it.next());
                found[QDir(userFolder.path()).relativeFilePath(f.fileName())] =
                    f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(folder)");
            }
            return found;
        };
        const QString folder = workingFolder();
        const auto plantLink = [&] {
            QDir(folder).removeRecursively();
            QFile::remove(folder);
            QVERIFY(QDir().mkpath(platform::applicationDataFolder()));
            QVERIFY(QFile::link(userFolder.path(), folder));
        };
        QImage img(640, 480, QImage::Format_RGB32);
        img.fill(Qt::darkRed);
        QVERIFY(img.save(sources.filePath("two.jpg"), "JPEG"));
        main->addRow(sources.filePath("two.jpg"), true);

        plantLink();
        WDaPOST *w = openWindow();
        QVERIFY(!QFileInfo(folder).isSymLink() && QFileInfo(folder).isDir());
        QCOMPARE(userFiles(), originals);

        plantLink();
        w->lb->SetSelected(0, true);
        andWait(w, [w] { w->BtnTransfertFile->click(); });
        QCOMPARE(messages(), QStringList("Opération de transfert des Photos Terminée"));
        QCOMPARE(server->images().size(), 1);
        QCOMPARE(userFiles(), originals);
        QVERIFY(!QFileInfo(folder).isSymLink());
        closeWindow();
        QCOMPARE(userFiles(), originals);
        QDir(folder).removeRecursively();
    }

    // The Base64 pieces of a photo move the bar and change the reply many
    // times while the window's thread is busy elsewhere: it then draws the
    // bar once with the latest value, and the hidden trace is left alone.
    void progressIsDrawnFromTheLatestValue()
    {
        const QString path = sources.filePath("large.jpg");
        QVERIFY(mvtest::scene(3000, 2000).save(path, "JPEG", 95));
        main->addRow(path, true);
        main->options.highResol = true; // the full-size copy goes in many pieces
        WDaPOST *w = openWindow();
        struct PaintCounter : QObject {
            int paints = 0;
            bool eventFilter(QObject *, QEvent *e) override
            {
                paints += e->type() == QEvent::Paint ? 1 : 0;
                return false;
            }
        } counter;
        QSignalSpy replyShown(w->MyText, &QPlainTextEdit::textChanged);
        server->setHold(true);
        server->clearRequests();
        QSignalSpy idle(w, &WDaPOST::idle);
        w->BtnTransfertFile->click();
        QTRY_VERIFY_WITH_TIMEOUT(!server->requests().isEmpty(), 60000); // the photo's upload
        w->PGExec->installEventFilter(&counter);
        server->setHold(false);
        // Every piece goes while this thread does nothing.
        QVERIFY(server->waitForMethod("pwg.images.add", 60000));
        const qsizetype pieces = server->methods().count("pwg.images.addChunk");
        QVERIFY(pieces >= 10);
        QVERIFY(idle.wait(60000));
        // At most: the latest steps, the photo's end, the batch's end.
        QVERIFY2(counter.paints <= 3, qPrintable(QString::number(counter.paints)));
        QCOMPARE(replyShown.size(), 0);
        QCOMPARE(messages(), QStringList("Opération de transfert des Photos Terminée"));
        QDir(WDaFTPRoutines::expectedWorkingFolder()).removeRecursively();
    }

    // Closing the window while a batch runs stops it: no further photo is
    // begun, the session is closed, and the window goes.
    void closingCancelsTheBatch()
    {
        QImage img(640, 480, QImage::Format_RGB32);
        img.fill(Qt::darkBlue);
        for (const char *name : {"a.jpg", "b.jpg", "c.jpg"}) {
            img.save(sources.filePath(name), "JPEG");
            main->addRow(sources.filePath(name), true);
        }
        WDaPOST *w = openWindow();
        server->clearRequests();
        QPointer<WDaPOST> gone = w;
        w->BtnTransfertFile->click();
        QVERIFY(w->busy());
        w->close();
        QVERIFY(!WDaPOST::existing());
        QTRY_VERIFY_WITH_TIMEOUT(!gone, 30000);
        const QStringList methods = server->methods();
        QCOMPARE(methods.last(), QStringLiteral("pwg.session.logout"));
        QCOMPARE(methods.count("pwg.session.logout"), 1);
        QVERIFY(methods.count("pwg.images.exist") <= 1);
        QVERIFY(server->images().size() <= 1);
        QVERIFY(!messages().contains("Opération de transfert des Photos Terminée"));
        QVERIFY(mvtest::waitForRemovals());
        QVERIFY(!QFileInfo::exists(workingFolder())); // the batch's files went with it
    }

    // The FTP window open beside, and closed (or left by "Retour") while a
    // gallery batch has photos prepared and one on its way: it removes its
    // own files only, and every photo of the gallery batch arrives.
    void otherWindowLeavesTheBatchAlone_data()
    {
        QTest::addColumn<bool>("retour");
        QTest::newRow("Retour") << true;
        QTest::newRow("close box") << false;
    }
    void otherWindowLeavesTheBatchAlone()
    {
        QFETCH(bool, retour);
        const int count = 4;
        const QStringList photos = distinctPhotos("o", count, {1200, 800});
        QCOMPARE(photos.size(), count);
        for (const QString &path : photos)
            main->addRow(path, true);
        WDaPOST *w = openWindow();
        QVERIFY(w->PLogin);
        App *app = App::instance();
        const QString galleryHost = app->PPbase_BaseUrl;
        app->PPbase_BaseUrl.clear(); // no FTP session: the window alone
        QPointer<WDaFTP> ftp = WDaFTP::instance();
        app->PPbase_BaseUrl = galleryHost;
        mvtest::dialogs().reset();
        server->clearRequests();
        server->setHold(true);
        QSignalSpy idle(w, &WDaPOST::idle);
        w->BtnTransfertFile->click();
        // The first photo's turn, the others prepared or being prepared.
        QTRY_VERIFY_WITH_TIMEOUT(server->methods().contains("pwg.images.exist"), 60000);
        if (retour)
            ftp->BtnRetour->click();
        else
            ftp->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!ftp);
        server->setHold(false);
        QVERIFY(idle.wait(60000));
        QCOMPARE(messages(), QStringList("Opération de transfert des Photos Terminée"));
        QCOMPARE(server->images().size(), count);
    }

    // A gallery that stops in the middle of a batch: one box says what
    // happened to the connection and names the photos not sent; the window
    // stays open and usable.
    void galleryStoppingMidBatchIsSaidOnce()
    {
        for (int i = 0; i < 6; ++i) {
            QImage img(640, 480, QImage::Format_RGB32);
            img.fill(QColor::fromHsv(i * 50, 200, 200));
            const QString path = sources.filePath(QStringLiteral("m%1.jpg").arg(i));
            QVERIFY(img.save(path, "JPEG"));
            main->addRow(path, true);
        }
        WDaPOST *w = openWindow();
        server->setHangUp("pwg.images.exist", 2);
        andWait(w, [w] { w->BtnTransfertFile->click(); });
        QCOMPARE(messages(), QStringList("Le transfert des photos a échoué : la galerie a fermé la "
                                         "connexion sans répondre (erreur 52).\nPhotos non "
                                         "transférées :\nm2.jpg, m3.jpg, m4.jpg, m5.jpg : transfert "
                                         "interrompu"));
        QCOMPARE(server->images().size(), 2);
        QCOMPARE(WDaPOST::existing(), w);
        QVERIFY(w->BtnTransfertFile->isEnabled());
        QCOMPARE(w->cursor().shape(), Qt::ArrowCursor);
    }

    // The main window opens the gallery window and hands it its list, its
    // options and its mark, drawn on the full-size copy; taking them changes
    // nothing of the main window (its last mark stays).
    void withTheRealMainWindow()
    {
        mvtest::useCornerMark();
        QImage white(600, 400, QImage::Format_RGB32);
        white.fill(Qt::white);
        const QString path = sources.filePath("white.png");
        white.save(path);
        WImage *window = WImage::instance();
        window->MAjouteFichier(path, true);
        window->findChild<QCheckBox *>("CheckWatermark")->setChecked(true);
        window->findChild<QComboBox *>("ChTail")->setEditText("300");
        window->findChild<QCheckBox *>("CheckHighResol")->setChecked(true);

        App::instance()->PPBase_TypeSite = 0;
        window->BtnTransfert_Action(); // the gallery window
        WDaPOST *w = waitIdle(WDaPOST::existing());
        QVERIFY(w);
        QImage lastMark(1, 1, QImage::Format_RGB32);
        lastMark.fill(Qt::red);
        window->PimageWaterMark = lastMark;
        andWait(w, [w] { w->BtnTransfertFile->click(); });
        const auto images = server->images();
        QCOMPARE(images.size(), 1);
        QCOMPARE(images[0].name, QStringLiteral("white.jpg"));
        QCOMPARE(QImage::fromData(images[0].file).size(), QSize(300, 200));
        const QImage high = QImage::fromData(images[0].high);
        QCOMPARE(high.size(), QSize(600, 400));
        int dark = 0;
        for (int y = 0; y < 19; ++y)
            for (int x = 0; x < 110; ++x)
                dark += qGray(high.pixel(x, y)) < 128 ? 1 : 0;
        QVERIFY(dark > 0);
        QCOMPARE(window->PimageWaterMark.cacheKey(), lastMark.cacheKey());

        closeWindow();
        delete WImage::existing();
        App::instance()->PPLacard.reset();
        QDir(workingFolder()).removeRecursively();
    }

    void plainHttpIsShown()
    {
        WDaPOST *w = openWindow();
        QVERIFY(w->PLogin);
        QVERIFY(w->StatSecurite->isVisible());
        QVERIFY(w->StatSecurite->text().contains(QStringLiteral("non chiffrée")));
    }

    // A host that answers over HTTPS is kept in the preference file before
    // the password is sent, so closing the window at once loses nothing;
    // later openings never fall back to plain HTTP for it.
    void httpsHostIsRemembered()
    {
        forgetHosts();
        auto tls = std::make_unique<TestGalleryServer>(
            TestGalleryServer::Tls{certs + "/good.pem", certs + "/good.key"});
        gallery::GalleryCurl::setTestTls({certs + "/ca.pem", tls->port()});
        tls->setHold(true);
        QPointer<WDaPOST> w = WDaPOST::instance();
        QTRY_COMPARE(tls->requests().size(), 1); // the probe
        QVERIFY(!WDaPOST::httpsRemembered(server->host()));
        tls->sendHeld();
        QTRY_COMPARE(tls->methods(), QStringList({"pwg.session.getStatus", "pwg.session.login"}));
        QVERIFY(WDaPOST::httpsRemembered(server->host()));
        QVERIFY(preferenceFile().contains("[-PPGalerieHttps-] " + server->host().toLatin1()));
        QVERIFY(messages().isEmpty()); // nothing asked
        closeWindow(); // the login is dropped on its way; the host stays known
        QVERIFY(WDaPOST::httpsRemembered(server->host()));
        QVERIFY(server->requests().isEmpty());
        tls->setHold(false);

        tls.reset(); // the HTTPS side goes away; the plain one still answers
        gallery::GalleryCurl::setTestTls({certs + "/ca.pem", TestGalleryServer::closedPort()});
        w = openWindow();
        QVERIFY(!w->PLogin);
        QCOMPARE(messages(), QStringList("Connection Impossible, Vérifier vos paramètres"));
        QVERIFY(server->requests().isEmpty());
        QVERIFY(w->StatSecurite->isHidden());
    }

    // A host accepted in plain HTTP that answers over HTTPS again gets its
    // login over HTTPS, and is then known as an HTTPS host.
    void acceptedPlainHostNowOverHttps()
    {
        forgetHosts();
        WDaPOST::acceptPlain(server->host());
        TestGalleryServer tls(TestGalleryServer::Tls{certs + "/good.pem", certs + "/good.key"});
        gallery::GalleryCurl::setTestTls({certs + "/ca.pem", tls.port()});
        WDaPOST *w = openWindow();
        QVERIFY(w->PLogin);
        QVERIFY(messages().isEmpty());
        QVERIFY(w->StatSecurite->isHidden());
        QCOMPARE(tls.methods(), QStringList({"pwg.session.login", "pwg.categories.getAdminList"}));
        QVERIFY(server->requests().isEmpty());
        QTRY_VERIFY(WDaPOST::httpsRemembered(server->host()));
    }

    // A refused certificate: nothing is sent, nothing asked, and the label
    // says so; on a port of the host's own too, where HTTPS is tried first.
    void refusedCertificateSendsNothing_data()
    {
        QTest::addColumn<bool>("portOfItsOwn");
        QTest::newRow("HTTPS port") << false;
        QTest::newRow("port of its own") << true;
    }
    void refusedCertificateSendsNothing()
    {
        QFETCH(bool, portOfItsOwn);
        forgetHosts();
        TestGalleryServer rogue(TestGalleryServer::Tls{certs + "/rogue.pem", certs + "/rogue.key"});
        if (portOfItsOwn)
            useSite(rogue.host()); // libcurl's own store: no authority vouches for it
        else
            gallery::GalleryCurl::setTestTls({certs + "/ca.pem", rogue.port()});
        WDaPOST *w = openWindow();
        QVERIFY(!w->PLogin);
        QCOMPARE(messages(), QStringList("Connection Impossible, Vérifier vos paramètres"));
        QCOMPARE(w->StatSecurite->text(),
                 WDaPOST::securityText(WDaPOST::SecurityNote::TlsRefused));
        QVERIFY(w->StatSecurite->isVisible());
        QVERIFY(rogue.requests().isEmpty());
        QVERIFY(server->requests().isEmpty());
        QVERIFY(!WDaPOST::httpsRemembered(server->host()));
        QVERIFY(!WDaPOST::plainAccepted(server->host()));
        QVERIFY(!WDaPOST::plainAccepted(rogue.host()));
    }

    // A gallery that serves HTTPS on a port of its own gets everything over
    // HTTPS on that port, without a question, and is known from then on as
    // an HTTPS host.
    void httpsGalleryOnItsOwnPort()
    {
        forgetHosts();
        TestGalleryServer tls(TestGalleryServer::Tls{certs + "/good.pem", certs + "/good.key"});
        gallery::GalleryCurl::setTestTls({certs + "/ca.pem", 0});
        useSite(tls.host());
        WDaPOST *w = openWindow();
        QVERIFY(w->PLogin);
        QVERIFY(messages().isEmpty());
        QVERIFY(w->StatSecurite->isHidden());
        QCOMPARE(tls.methods(), QStringList({"pwg.session.getStatus", "pwg.session.login",
                                             "pwg.categories.getAdminList"}));
        QTRY_VERIFY(WDaPOST::httpsRemembered(tls.host()));
        QVERIFY(!WDaPOST::plainAccepted(tls.host()));
    }

    // Only plain HTTP answers: the user is asked before anything secret is
    // sent; "Oui" is kept for the host, "Annuler" sends nothing.
    void plainHttpIsAskedFirst_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("httpsTried"); // else a host with a port of its own
        QTest::newRow("yes") << true << true;
        QTest::newRow("no") << false << true;
        QTest::newRow("yes, port of its own") << true << false;
        QTest::newRow("no, port of its own") << false << false;
    }
    void plainHttpIsAskedFirst()
    {
        QFETCH(bool, yes);
        QFETCH(bool, httpsTried);
        forgetHosts();
        if (httpsTried)
            gallery::GalleryCurl::setTestTls({certs + "/ca.pem", TestGalleryServer::closedPort()});
        WatchingDialogs watching;
        watching.server = server.get();
        mvtest::dialogs().messageAnswers
            << (yes ? platform::MessageAnswer::Action : platform::MessageAnswer::Cancel);
        WDaPOST *w = openWindow();

        const QString question = "La galerie " + server->host()
                                 + " ne répond pas en HTTPS : le mot de passe circulera en "
                                   "clair. Continuer ?";
        QCOMPARE(messages(), QStringList(question));
        QCOMPARE(mvtest::dialogs().messages.first().actionCaption, QStringLiteral("Oui"));
        QCOMPARE(mvtest::dialogs().messages.first().cancelCaption, QStringLiteral("Annuler"));
        // When asked, the gallery had only the probe: no form data, no cookie.
        QCOMPARE(watching.receivedWhenAsked.size(), 1);
        const auto asked = watching.receivedWhenAsked.first();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].method, QStringLiteral("pwg.session.getStatus"));
        QVERIFY(asked[0].fields.isEmpty());
        QVERIFY(asked[0].cookie.isEmpty());

        QCOMPARE(WDaPOST::plainAccepted(server->host()), yes);
        QCOMPARE(preferenceFile().contains("[-PPGalerieHttpClair-] " + server->host().toLatin1()),
                 yes);
        QVERIFY(!WDaPOST::httpsRemembered(server->host()));
        QVERIFY(w->StatSecurite->isVisible());
        if (!yes) {
            QVERIFY(!w->PLogin);
            QCOMPARE(w->StatSecurite->text(),
                     QStringLiteral("Connexion en clair refusée : rien n'a été envoyé."));
            closeWindow();
            QCOMPARE(server->methods(), QStringList("pwg.session.getStatus"));
            QVERIFY(!passwordSent(server->requests()));
            return;
        }
        QVERIFY(w->PLogin);
        QVERIFY(w->StatSecurite->text().contains(QStringLiteral("non chiffrée")));
        QCOMPARE(server->methods(), QStringList({"pwg.session.getStatus", "pwg.session.login",
                                                 "pwg.categories.getAdminList"}));

        // Accepted once: the next opening logs in without asking.
        closeWindow();
        server->clearRequests();
        mvtest::dialogs().reset();
        w = openWindow();
        QVERIFY(w->PLogin);
        QVERIFY(messages().isEmpty());
        QCOMPARE(server->methods(), QStringList({"pwg.session.login",
                                                 "pwg.categories.getAdminList"}));
    }

    // Every text of the security label fits in it, whole, and the label
    // covers no other control, with and without the trace.
    void securityTextsFit()
    {
        useSite(QStringLiteral("127.0.0.1:%1").arg(TestGalleryServer::closedPort()));
        WDaPOST *w = openWindow();
        using Note = WDaPOST::SecurityNote;
        for (bool trace : {false, true}) {
            if (trace != w->MyText->isVisible())
                w->BtnTrace->click();
            for (Note note : {Note::Plain, Note::TlsRefused, Note::PlainDeclined}) {
                w->showSecurityNote(note);
                QLabel *label = w->StatSecurite;
                const QString text = WDaPOST::securityText(note);
                QVERIFY(label->isVisible());
                QCOMPARE(label->text(), text);
                const QRect room = label->contentsRect();
                const QRect needed = QFontMetrics(label->font())
                                         .boundingRect(QRect(room.topLeft(), QSize(room.width(), 10000)),
                                                       Qt::TextWordWrap, text);
                QVERIFY2(needed.width() <= room.width() && needed.height() <= room.height(),
                         qPrintable(QStringLiteral("%1: %2x%3 in %4x%5")
                                        .arg(text)
                                        .arg(needed.width())
                                        .arg(needed.height())
                                        .arg(room.width())
                                        .arg(room.height())));
                const QRect place(label->mapTo(w, QPoint(0, 0)), label->size());
                QVERIFY(QRect(QPoint(0, 0), w->size()).contains(place));
                for (QWidget *other : QList<QWidget *>{w->lb, w->GroupBox2, w->PGExec, w->MyText,
                                                       w->GroupBtn}) {
                    if (other->isHidden())
                        continue;
                    const QRect at(other->mapTo(w, QPoint(0, 0)), other->size());
                    QVERIFY2(!place.intersects(at), qPrintable(other->objectName()));
                }
            }
        }
        w->showSecurityNote(Note::None);
        QVERIFY(w->StatSecurite->isHidden());
    }

    // A gallery of 20,000 categories: the reply is read and parsed on the
    // worker thread, and the window gets the parsed list; its hidden trace is
    // not filled with the long reply, and shows it cut once asked.
    void longCategoryList()
    {
        // 2,000 at the top, nine inside each (after the fixture's three).
        for (int k = 0; k < 20000; ++k) {
            const int id = 100000 + k;
            const int top = 100000 + k / 10 * 10;
            server->addCategory(id, QStringLiteral("Catégorie %1").arg(k),
                                id == top ? QString::number(id)
                                          : QStringLiteral("%1,%2").arg(top).arg(id));
        }
        QPointer<WDaPOST> w = WDaPOST::instance();
        w->setPhotoBatchSource(main->source());
        QSignalSpy replyShown(w->MyText, &QPlainTextEdit::textChanged);
        waitIdle(w);
        QVERIFY(w->PLogin);
        QCOMPARE(w->lb->ListCount(), 2002); // the top-level categories, closed
        QCOMPARE(w->lb->Cell(3, 0), QStringLiteral("Catégorie 10"));
        QCOMPARE(replyShown.size(), 0);
        QVERIFY(w->lastReply().size() > WDaPOST::kShownReplyChars);
        QVERIFY(w->lastReply().contains("Catégorie 19999"));
        w->BtnTrace->click();
        QCOMPARE(w->MyText->toPlainText(), WDaPOST::shownReply(w->lastReply()));
        QVERIFY(w->MyText->toPlainText().startsWith(w->lastReply().left(1000)));
        QVERIFY(w->MyText->toPlainText().size() <= WDaPOST::kShownReplyChars + 2);
    }

    // "Quitter" in the main window while a gallery batch prepares and sends
    // its photos. "Annuler": nothing changes, the batch goes on to its end
    // and its files stay. "Oui": the batch is cancelled, its preparations
    // are over and the session logged out before the window and its worker
    // thread go; only then is the working folder emptied and the program
    // ended, with nothing of the batch left in it.
    void quittingDuringTheBatch_data()
    {
        QTest::addColumn<bool>("quit");
        QTest::newRow("Annuler") << false;
        QTest::newRow("Oui") << true;
    }
    void quittingDuringTheBatch()
    {
        QFETCH(bool, quit);
        struct AtQuit {
            int calls = 0;
            bool windowGone = false;
            QStringList left;
        };
        auto atQuit = std::make_shared<AtQuit>();
        QPointer<WDaPOST> gone;
        mainWindowLinks().quitApplication = [atQuit, &gone](int) {
            ++atQuit->calls;
            atQuit->windowGone = gone.isNull();
            atQuit->left = QDir(workingFolder())
                               .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        };
        WImage *window = WImage::instance();
        const int count = 6;
        const QStringList photos = distinctPhotos("q", count, {2400, 1600});
        QCOMPARE(photos.size(), count);
        for (const QString &path : photos)
            window->MAjouteFichier(path, true);
        for (int row = 0; row < count; ++row)
            window->findChild<ARListBox *>("LBList")->SetSelected(row, true);
        App::instance()->PPBase_TypeSite = 0;
        window->BtnTransfert_Action();
        WDaPOST *w = waitIdle(WDaPOST::existing());
        QVERIFY(w && w->PLogin);
        gone = w;
        server->clearRequests();
        mvtest::dialogs().reset();
        mvtest::dialogs().messageAnswers
            << (quit ? platform::MessageAnswer::Action : platform::MessageAnswer::Cancel);
        QSignalSpy idle(w, &WDaPOST::idle);
        w->BtnTransfertFile->click();
        window->BtnQuit_Action(); // while the first photos are being prepared
        QCOMPARE(messages().first(), QStringLiteral("Voulez vous vraiment quitter l'application ?"));

        if (!quit) {
            QVERIFY(idle.wait(60000));
            QCOMPARE(messages().last(), QStringLiteral("Opération de transfert des Photos Terminée"));
            QCOMPARE(server->images().size(), count);
            QCOMPARE(WDaPOST::existing(), w);
            QCOMPARE(atQuit->calls, 0);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(atQuit->calls, 1, 30000);
            QVERIFY(atQuit->windowGone);
            QCOMPARE(atQuit->left, QStringList());
            QCOMPARE(server->methods().last(), QStringLiteral("pwg.session.logout"));
            QVERIFY(server->images().size() <= 1);
            QVERIFY(!messages().contains("Opération de transfert des Photos Terminée"));
        }
        closeWindow();
        delete WImage::existing();
        mainWindowLinks().quitApplication = nullptr;
        QDir(workingFolder()).removeRecursively();
    }

    // A gallery that does not answer the logout holds the quitting up for
    // the wait at most; the window goes once the answer comes after all.
    void quitWaitIsBounded()
    {
        int quits = 0;
        mainWindowLinks().quitApplication = [&quits](int) { ++quits; };
        App::instance()->setEndingWait(200);
        WDaPOST *w = openWindow();
        QVERIFY(w->PLogin);
        QPointer<WDaPOST> gone = w;
        server->setHold(true);
        WImage *window = WImage::instance();
        mvtest::dialogs().messageAnswers << platform::MessageAnswer::Action;
        window->BtnQuit_Action();
        QTRY_COMPARE_WITH_TIMEOUT(quits, 1, 10000);
        QVERIFY(gone); // still waiting for its logout
        server->setHold(false);
        QTRY_VERIFY_WITH_TIMEOUT(!gone, 30000);
        QCOMPARE(server->methods().last(), QStringLiteral("pwg.session.logout"));
        QCOMPARE(quits, 1);
        App::instance()->setEndingWait(App::kEndingWaitMs);
        delete WImage::existing();
        mainWindowLinks().quitApplication = nullptr;
    }

    void emptyPictureList()
    {
        WDaPOST *w = openWindow();
        w->BtnTransfertFile->click();
        QCOMPARE(messages(), QStringList("Pas de fichier à traiter !"));
    }

    void transportErrorLeavesTheWindowUsable()
    {
        WDaPOST *w = openWindow();
        QVERIFY(w->PLogin);
        server.reset(); // the gallery goes away
        andWait(w, [w] { w->BtnStatus_Action(); });
        QCOMPARE(messages(), QStringList("Échec de l'échange avec la galerie : la galerie refuse "
                                         "la connexion ou ne peut pas être jointe (erreur 7)."));
        QCOMPARE(WDaPOST::existing(), w);
        andWait(w, [w] { w->GetShowCat(); });
        QCOMPARE(messages().size(), 2);
        QCOMPARE(w->lb->ListCount(), 2); // the tree stays as it was
        QCOMPARE(w->cursor().shape(), Qt::ArrowCursor);
        closeWindow(); // the failed logout is reported; the window still closes
        QCOMPARE(messages().size(), 3);
    }
};

MV_TEST_MAIN(TestWDaPOST)
#include "tst_wdapost.moc"
