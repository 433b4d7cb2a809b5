#include "TestGalleryServer.h"
#include "TestSupport.h"

#include "app/App.h"
#include "app/FileTypes.h"
#include "app/FichierPreference.h"
#include "gallery/WCreatCategorie.h"
#include "gallery/WDaPOST.h"
#include "imaging/ModulePrepPhoto.h"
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
                                                            std::nullopt, {},
                                                            ModulePrepPhoto::PChildRep)};
        };
    }
};

} // namespace

class TestWDaPOST : public QObject {
    Q_OBJECT

    std::unique_ptr<TestGalleryServer> server;
    std::unique_ptr<FakePictureList> main;
    QTemporaryDir sources;

    void useSite(const QString &host, const QString &password = QStringLiteral("s3cret"))
    {
        App *app = App::instance();
        app->PPbase_BaseUrl = host;
        app->PPBase_User = QStringLiteral("alice");
        app->PPBase_Password = password;
    }
    static QStringList messages() { return mvtest::dialogs().messageTexts(); }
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
    void initTestCase() { _InitFileTypes(); }

    void init()
    {
        server = std::make_unique<TestGalleryServer>();
        server->addCategory(3, "Voyages", "3");
        server->addCategory(12, "Rome", "3,12");
        server->addCategory(5, "Animaux", "5");
        main = std::make_unique<FakePictureList>();
        useSite(server->host());
        mvtest::dialogs().reset();
    }
    void cleanup()
    {
        closeWindow();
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
        QCOMPARE(ModulePrepPhoto::PChildRep,
                 platform::applicationDataFolder() + QStringLiteral("/MirvanePicts"));
        QVERIFY(QFileInfo(ModulePrepPhoto::PChildRep).isDir());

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
        QVERIFY(!QFileInfo::exists(ModulePrepPhoto::PChildRep));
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
        const auto images = server->images();
        QCOMPARE(images.size(), 1);
        QCOMPARE(images[0].name, QStringLiteral("two.jpg"));
        QCOMPARE(images[0].categories, QStringLiteral("3;5"));
        QCOMPARE(QImage::fromData(images[0].file).size(), QSize(400, 300));
        QVERIFY(images[0].high.isEmpty());
        QCOMPARE(w->PGExec->value(), 0);
        QVERIFY(QFileInfo::exists(ModulePrepPhoto::PChildRep + "/two.jpg"));

        // The prepared files stay: leaving does not take the folder away.
        closeWindow();
        QVERIFY(QFileInfo::exists(ModulePrepPhoto::PChildRep + "/two.jpg"));
        QDir(ModulePrepPhoto::PChildRep).removeRecursively();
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
        QDir(ModulePrepPhoto::PChildRep).removeRecursively();
    }

    // The main window opens the gallery window and hands it its list, its
    // options and its mark, drawn on the full-size copy.
    void withTheRealMainWindow()
    {
        auto settings = std::make_shared<platform::Dictionary>();
        const QList<QPair<const char *, QVariant>> values = {
            {"Caption", "WWWW"}, {"tcolor", QColor(Qt::black)}, {"textfont", "DejaVu Sans"},
            {"textsize", 12},    {"FontSize", 12},            {"bold", true},
            {"TextWidth", 100},  {"TextHeight", 15},          {"Left", true},
            {"Top", true}};
        for (const auto &v : values)
            settings->setValue(QLatin1String(v.first), v.second);
        App::instance()->PPLacard = settings;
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
        andWait(w, [w] { w->BtnTransfertFile->click(); });
        const auto images = server->images();
        QCOMPARE(images.size(), 1);
        QCOMPARE(images[0].name, QStringLiteral("white.png"));
        QCOMPARE(QImage::fromData(images[0].file).size(), QSize(300, 200));
        const QImage high = QImage::fromData(images[0].high);
        QCOMPARE(high.size(), QSize(600, 400));
        int dark = 0;
        for (int y = 0; y < 19; ++y)
            for (int x = 0; x < 110; ++x)
                dark += qGray(high.pixel(x, y)) < 128 ? 1 : 0;
        QVERIFY(dark > 0);
        QCOMPARE(window->PimageWaterMark.size(), QSize(110, 19));

        closeWindow();
        delete WImage::existing();
        App::instance()->PPLacard.reset();
        QDir(ModulePrepPhoto::PChildRep).removeRecursively();
    }

    void plainHttpIsShown()
    {
        WDaPOST *w = openWindow();
        QVERIFY(w->PLogin);
        QVERIFY(w->StatSecurite->isVisible());
        QVERIFY(w->StatSecurite->text().contains(QStringLiteral("non chiffrée")));
    }

    // A host that answered over HTTPS is kept in the preference file; later
    // openings never fall back to plain HTTP for it.
    void httpsHostIsRemembered()
    {
        QTemporaryDir certDir;
        const QString certs = TestGalleryServer::makeTestCertificates(certDir.path());
        QVERIFY(!certs.isEmpty());
        QVERIFY(QDir().mkpath(QFileInfo(FichierPreference::filePath()).absolutePath()));
        auto tls = std::make_unique<TestGalleryServer>(
            TestGalleryServer::Tls{certs + "/good.pem", certs + "/good.key"});
        gallery::GalleryCurl::setTestTls({certs + "/ca.pem", tls->port()});
        WDaPOST *w = openWindow();
        QVERIFY(w->PLogin);
        QVERIFY(w->StatSecurite->isHidden());
        QCOMPARE(tls->methods(), QStringList({"pwg.session.login", "pwg.categories.getAdminList"}));
        QVERIFY(server->requests().isEmpty());
        QVERIFY(WDaPOST::httpsRemembered(server->host()));
        closeWindow();
        QFile prefs(FichierPreference::filePath());
        QVERIFY(prefs.open(QIODevice::ReadOnly));
        QVERIFY(prefs.readAll().contains("[-PPGalerieHttps-] " + server->host().toLatin1()));

        tls.reset(); // the HTTPS side goes away; the plain one still answers
        gallery::GalleryCurl::setTestTls({certs + "/ca.pem", TestGalleryServer::closedPort()});
        w = openWindow();
        QVERIFY(!w->PLogin);
        QCOMPARE(messages(), QStringList("Connection Impossible, Vérifier vos paramètres"));
        QVERIFY(server->requests().isEmpty());
        gallery::GalleryCurl::setTestTls({});
        FichierPreference::PrefItemEcriture(QLatin1String(WDaPOST::kHttpsHostsKey), QString());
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
            atQuit->left = QDir(ModulePrepPhoto::PChildRep)
                               .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        };
        WImage *window = WImage::instance();
        const int count = 6;
        for (int i = 0; i < count; ++i) {
            const QString path = sources.filePath(QStringLiteral("q%1.jpg").arg(i));
            QImage photo = mvtest::scene(2400, 1600);
            QPainter(&photo).fillRect(0, 0, 300, 300, QColor::fromHsv(i * 50, 200, 200));
            QVERIFY(photo.save(path, "JPEG"));
            window->MAjouteFichier(path, true);
        }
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
            QVERIFY(QFileInfo::exists(ModulePrepPhoto::PChildRep + "/q5.jpg"));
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
        QDir(ModulePrepPhoto::PChildRep).removeRecursively();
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
        QCOMPARE(messages(), QStringList("Erreur=7"));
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
