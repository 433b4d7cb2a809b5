// The FTP window against a local server: opening, the list and its buttons,
// navigation, the sheets of the remote operations, downloads, drops and the
// batch upload of the main window's photos.

#include "FileSizeLimit.h"
#include "FtpTestServer.h"
#include "TestSupport.h"

#include "app/App.h"
#include "ftp/FtpBatchRun.h"
#include "ftp/FtpSheets.h"
#include "ftp/WDaFTP.h"
#include "imaging/WorkingFolder.h"
#include "imaging/ModulePrepPhoto.h"
#include "imaging/PhotoBatch.h"
#include "imaging/PhotoPreparation.h"
#include "platform/Folders.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDirIterator>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTextDocument>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <functional>

namespace {

QStringList listed(WDaFTP *w)
{
    QStringList out;
    for (int i = 0; i < w->rowCount(); ++i)
        out << w->cell(i, 0);
    return out;
}

void select(WDaFTP *w, const QStringList &names)
{
    w->LBListeFTP->clearSelection();
    for (int i = 0; i < w->rowCount(); ++i) {
        if (names.contains(w->cell(i, 0)))
            w->LBListeFTP->topLevelItem(i)->setSelected(true);
    }
}

void writeJpeg(const QString &path, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QVERIFY(image.save(path, "JPG"));
}

// A stand-in for the main window: its photo list and options, handed to the
// FTP window as the main window hands them, with the preparation settings
// built from the application's thumbnail options when the batch starts;
// photos are real JPEG files of a temporary folder.
struct MainStandIn {
    QList<PhotoRow> rows;
    ImageOptions options;
    QTemporaryDir photos;

    MainStandIn(int size = 400, bool highResol = true)
    {
        options.resize = true;
        options.byMaxSide = true;
        options.size = size;
        options.highResol = highResol;
        options.quality = 80;
    }
    // What the main window hands the FTP window when it opens it.
    PhotoBatchSource source()
    {
        return [this](PhotoPreparation::Use use) {
            const App *app = App::instance();
            PhotoBatch batch;
            batch.rows = rows;
            batch.options = options;
            batch.preparation = PhotoPreparation::settingsFor(
                use, options, 0xFFFFFF, std::nullopt, std::nullopt,
                {app->PPRedTail, app->PPRedBtRadio});
            return batch;
        };
    }
    void setNewName(const QString &name)
    {
        options.newName = true;
        options.newNameText = name;
    }
    void addRow(const QString &path, bool selected) { rows.append({path, selected}); }
    // A row of the list; a photo of that size is written unless `content`
    // is given (a file that is no picture).
    void add(const QString &name, bool selected, QSize size = {800, 600},
             const QByteArray &content = {})
    {
        const QString path = photos.filePath(name);
        if (content.isEmpty()) {
            writeJpeg(path, size.width(), size.height());
        } else {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        addRow(path, selected);
    }
};

// Boxes answered as the recorder answers them, with `hook` run while the
// box is open, where a real box runs its own event loop.
class BoxesWithHook final : public platform::DialogPresenter {
public:
    std::function<void(const platform::MessageRequest &)> hook;

    BoxesWithHook() : m_recorder(platform::setDialogPresenter(this)) {}
    ~BoxesWithHook() override { platform::setDialogPresenter(m_recorder); }
    platform::MessageAnswer message(const platform::MessageRequest &request) override
    {
        const platform::MessageAnswer answer = m_recorder->message(request);
        if (hook)
            hook(request);
        return answer;
    }
    QStringList openFiles(const platform::OpenFilesRequest &r) override { return m_recorder->openFiles(r); }
    QString saveFile(const platform::SaveFileRequest &r) override { return m_recorder->saveFile(r); }
    QString folder(const platform::FolderRequest &r) override { return m_recorder->folder(r); }

private:
    platform::DialogPresenter *m_recorder;
};

// True once the trace shows the start of an upload to `name` that the
// server has begun to take.
bool uploadUnderWay(const QString &trace, const QString &name)
{
    static const QRegularExpression transferStarts(QStringLiteral("\n1(25|50) "));
    const qsizetype at = trace.indexOf(QStringLiteral("remote: ") + name);
    return at >= 0 && trace.indexOf(transferStarts, at) > at;
}

QByteArray photoBytes(int width, int height)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    mvtest::scene(width, height).save(&buffer, "JPG", 95);
    return bytes;
}

} // namespace

class TestWDaFTP : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void titles_data();
    void titles();
    void openWithoutHost();
    void openListsAndEnablesButtons();
    void navigation();
    void sizeColumnFitsBesideScrollBar();
    void deleteWithConfirmation();
    void newFolderAndRenameSheets();
    void permissionsFromText_data();
    void permissionsFromText();
    void permissionsApplied();
    void downloadToDesktop();
    void downloadNeverReplaces();
    void dropUploadsTree();
    void batchUpload();
    void batchSendsPhotosInOrderWithWorkers();
    void batchFailureNamed_data();
    void batchNamesChecked_data();
    void batchNamesChecked();
    void batchFailureNamed();
    void refusalAnsweredWhileBatchIsPrepared();
    void batchNamesEveryPhotoLeftOut();
    void batchPhotosTheClientCannotCarry();
    void closedDuringUploadLeavesNoShortPhoto();
    void downloadCutShortLeavesNothingOnDesktop_data();
    void downloadCutShortLeavesNothingOnDesktop();
    void closedDuringPreparationGoesOnceItHasEnded();
    void blankNamesShownAndActedOnExactly();
    void refusedFolderSaidAndPathFollowsServer();
    void traceAndProgressOncePerFrame();
    void closingRemovesOnlyItsOwnFiles_data();
    void closingRemovesOnlyItsOwnFiles();
    void batchIgnoresFilesLeftInTheWorkingFolder();
    void workingFolderLinkNeverEmptied();
    void batchNeverWritesThroughALinkedWorkingFolder();

private:
    WDaFTP *open();
    // Runs the action and waits for the session it starts to end; the spy is
    // armed before the action, so an end inside it is seen too.
    bool session(WDaFTP *w, const std::function<void()> &action);
    // Waits until the window shows the end of the last session.
    static bool shown(WDaFTP *w);

    FtpTestServer *m_server = nullptr;
    // What the sheets do when shown, in order; each gets the sheet.
    QList<std::function<void(QDialog *)>> m_sheetActions;
    QStringList m_sheetsShown;
};

void TestWDaFTP::init()
{
    mvtest::resetHome();
    mvtest::dialogs().reset();
    m_server = new FtpTestServer;
    m_sheetActions.clear();
    m_sheetsShown.clear();
    WDaFTP::sheetRunner() = [this](QDialog *sheet) {
        m_sheetsShown << sheet->objectName();
        QVERIFY2(!m_sheetActions.isEmpty(), "a sheet was shown that the test did not expect");
        m_sheetActions.takeFirst()(sheet);
    };
    App *app = App::instance();
    app->PPbase_BaseUrl.clear();
    app->PPBase_User = QString::fromLatin1(FtpTestServer::kUser);
    app->PPBase_Password = QString::fromLatin1(FtpTestServer::kPassword);
    app->PPBase_Directory.clear();
    app->PPRedPrefix = QStringLiteral("TN-");
    app->PPRedTail = QStringLiteral("128");
    app->PPRedBtRadio = QStringLiteral("1");
    app->PPRedDossier = QStringLiteral("thumbnail");
}

void TestWDaFTP::cleanup()
{
    if (WDaFTP *w = WDaFTP::existing()) {
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    delete m_server;
    m_server = nullptr;
}

WDaFTP *TestWDaFTP::open()
{
    // The window opens on the test server's host and port: its first
    // session is the one that lists the server.
    App::instance()->PPbase_BaseUrl = QStringLiteral("127.0.0.1:%1").arg(m_server->port());
    WDaFTP *w = WDaFTP::instance();
    // The window and its driver exist only once the first session has been
    // asked for; the state, not a signal, tells when it is over.
    [&] {
        QCOMPARE(w->ShellFTP->PPortFTP, m_server->port());
        QTRY_VERIFY_WITH_TIMEOUT(!w->ShellFTP->isRunning(), 30000);
        QVERIFY(w->BtnCreerFolder->isEnabled());
        QVERIFY(shown(w));
    }();
    return w;
}

bool TestWDaFTP::session(WDaFTP *w, const std::function<void()> &action)
{
    QSignalSpy done(w->ShellFTP, &ShellFTPClasse::Completed);
    action();
    if (done.isEmpty() && !done.wait(30000))
        return false;
    return shown(w);
}

bool TestWDaFTP::shown(WDaFTP *w)
{
    // The window shows its messages from the event loop, once the driver's
    // end is over (the calls are queued by then), and the trace with its
    // next frame.
    QCoreApplication::sendPostedEvents(w, QEvent::MetaCall);
    return QTest::qWaitFor([w] { return !w->screenPending(); }, 10000)
           && w->ChTrace->toPlainText() == w->ShellFTP->trace();
}

void TestWDaFTP::titles_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("title");
    const QString f51(51, QLatin1Char('f'));
    const QString f52 = QStringLiteral("g") + f51;
    QTest::newRow("root") << "MirvaneMac 1.5" << "acc" << "" << "MirvaneMac 1.5 : acc";
    QTest::newRow("root, no account") << "MirvaneMac 1.5" << "" << "" << "MirvaneMac 1.5 : ";
    QTest::newRow("folder, no account") << "V" << "" << "a/b" << "V :  - a/b";
    QTest::newRow("51 characters") << "V" << "" << f51 << "V :  - " + f51;
    QTest::newRow("52 characters") << "V" << "" << f52 << "V :  - ..." + f51.right(50);
    QTest::newRow("version text shortened") << "MirvaneMac Darnu 2" << "" << "" << "MirvaneMac Da2 : ";
}

void TestWDaFTP::titles()
{
    QFETCH(QString, version);
    QFETCH(QString, account);
    QFETCH(QString, folder);
    QFETCH(QString, title);
    QCOMPARE(WDaFTP::titleFor(version, account, folder), title);
}

void TestWDaFTP::openWithoutHost()
{
    WDaFTP *w = WDaFTP::instance();
    QCOMPARE(mvtest::dialogs().messageTexts(), QStringList({"Erreur d'adresse FTP"}));
    QVERIFY(!w->ShellFTP->isRunning());
    QVERIFY(!w->BtnCreerFolder->isEnabled());
    QCOMPARE(w->windowTitle(), QStringLiteral("MirvaneMac - Transfert FTP"));
    // The working folder is there, for its owner only.
    const QString folder = QDir(platform::applicationDataFolder()).filePath("MirvanePicts");
    QCOMPARE(WDaFTPRoutines::expectedWorkingFolder(), folder);
    QVERIFY(WDaFTPRoutines::isOwnWorkingFolder(folder));
    QCOMPARE(QFileInfo(folder).permissions() & 0x0077, QFile::Permissions());
    QCOMPARE(WDaFTP::instance(), w);
}

void TestWDaFTP::openListsAndEnablesButtons()
{
    MV_REQUIRE_FTP(*m_server);
    m_server->writeFile("folder/x.txt", "x");
    m_server->writeFile("file.txt", "f");
    WDaFTP *w = open();
    QCOMPARE(listed(w), QStringList({"folder", "file.txt"}));
    QVERIFY(w->BtnCreerFolder->isEnabled());
    QCOMPARE(w->windowTitle(), WDaFTP::titleFor(App::LongVersion(), QString(), QString()));
    QVERIFY(w->ChTrace->toPlainText().startsWith("Trace du transfert FTP :"));
    QVERIFY(!w->ChTrace->toPlainText().contains("s3cr"));

    QPushButton *four[] = {w->BtnDelDir, w->BtnRenDir, w->BtnAutorisation, w->BtnCopierSurBureau};
    auto enabled = [&] {
        QList<bool> out;
        for (QPushButton *b : four)
            out << b->isEnabled();
        return out;
    };
    QCOMPARE(enabled(), QList<bool>({false, false, false, false}));
    select(w, {"folder"});
    QCOMPARE(enabled(), QList<bool>({true, true, true, false}));
    select(w, {"file.txt"});
    QCOMPARE(enabled(), QList<bool>({true, true, true, true}));
    select(w, {"folder", "file.txt"}); // the first selected row decides
    QCOMPARE(enabled(), QList<bool>({true, true, true, false}));
    QVERIFY(session(w, [&] { w->BtnRefreshDirchir->click(); }));
    QCOMPARE(enabled(), QList<bool>({false, false, false, false}));
    QCOMPARE(listed(w), QStringList({"folder", "file.txt"}));
}

void TestWDaFTP::sizeColumnFitsBesideScrollBar()
{
    MV_REQUIRE_FTP(*m_server);
    m_server->writeFile("big.bin", QByteArray(1234567, 'x'));
    for (int i = 0; i < 40; ++i)
        m_server->writeFile(QStringLiteral("file%1.txt").arg(i, 2, 10, QLatin1Char('0')), "1");
    WDaFTP *w = open();
    QTreeWidget *list = w->LBListeFTP;
    QCOMPARE(w->cell(0, 0), QStringLiteral("big.bin"));
    QCOMPARE(w->cell(0, 3), QStringLiteral("1,234,567"));
    QTRY_VERIFY(list->verticalScrollBar()->isVisible());
    // Every column lies inside the visible part of the list, and the size
    // column is wide enough for its text.
    QTRY_VERIFY(list->header()->sectionViewportPosition(3) + list->columnWidth(3)
                <= list->viewport()->width());
    QVERIFY(list->columnWidth(0) + list->columnWidth(1) + list->columnWidth(2) + list->columnWidth(3)
            <= list->viewport()->width());
    const QRect cell = list->visualRect(list->model()->index(0, 3));
    QVERIFY(QFontMetrics(list->font()).horizontalAdvance(w->cell(0, 3)) + 6 <= cell.width());
}

void TestWDaFTP::navigation()
{
    MV_REQUIRE_FTP(*m_server);
    m_server->writeFile("a/b/c.txt", "x");
    m_server->writeFile("f.txt", "x");
    WDaFTP *w = open();
    // A double click on a file does nothing, on a folder goes into it.
    select(w, {"f.txt"});
    w->LBListeFTP_DoubleClick();
    QVERIFY(!w->ShellFTP->isRunning());
    select(w, {"a"});
    QVERIFY(session(w, [&] {
        w->LBListeFTP_DoubleClick();
        QCOMPARE(w->ShellFTP->PDossierActuelFTP, QStringLiteral("/a"));
    }));
    QCOMPARE(listed(w), QStringList({"b"}));
    select(w, {"b"});
    QVERIFY(session(w, [&] { w->LBListeFTP_DoubleClick(); }));
    QCOMPARE(w->ShellFTP->PDossierActuelFTP, QStringLiteral("/a/b"));
    QCOMPARE(listed(w), QStringList({"c.txt"}));
    QCOMPARE(w->PopChemin->count(), 3);
    QCOMPARE(w->PopChemin->currentText(), QStringLiteral("b"));
    QCOMPARE(w->windowTitle(), WDaFTP::titleFor(App::LongVersion(), QString(), "/a/b"));

    // Choosing a folder of the path menu goes there.
    w->PopChemin_MouseDown(1, 1);
    QVERIFY(session(w, [&] {
        w->PopChemin->setCurrentIndex(1);
        QCOMPARE(w->ShellFTP->PDossierActuelFTP, QStringLiteral("a"));
    }));
    QCOMPARE(listed(w), QStringList({"b"}));

    // Up from a: the root; at the root the button does nothing.
    QVERIFY(session(w, [&] {
        w->BtnUpDir->click();
        QCOMPARE(w->ShellFTP->PDossierActuelFTP, QString());
    }));
    QCOMPARE(listed(w), QStringList({"a", "f.txt"}));
    QCOMPARE(w->PopChemin->count(), 0);
    w->BtnUpDir->click();
    QVERIFY(!w->ShellFTP->isRunning());
}

void TestWDaFTP::deleteWithConfirmation()
{
    MV_REQUIRE_FTP(*m_server);
    m_server->writeFile("full/keep.txt", "x");
    m_server->writeFile("f1.txt", "1");
    m_server->writeFile("f2.txt", "2");
    QDir().mkpath(m_server->path("empty"));
    WDaFTP *w = open();

    // Cancel: nothing queued, no warning, no session.
    select(w, {"f1.txt"});
    m_sheetActions << [](QDialog *s) { static_cast<WValider *>(s)->BtnCancel->click(); };
    w->BtnDelDir->click();
    QCOMPARE(m_sheetsShown, QStringList({"WValider"}));
    QVERIFY(!w->ShellFTP->isRunning());

    // Two folders and a file: one warning, one session.
    m_sheetsShown.clear();
    select(w, {"full", "empty", "f1.txt"});
    m_sheetActions << [](QDialog *s) { static_cast<WValider *>(s)->BtnOK->click(); }
                   << [](QDialog *s) {
                          auto *warning = static_cast<WAlerteDir *>(s);
                          QCOMPARE(warning->StatWarningFile->text(),
                                   QStringLiteral("Attention, seul un dossier vide peut être supprimé !"));
                          QTest::mouseClick(warning, Qt::LeftButton, {}, QPoint(5, 5));
                          QVERIFY(!warning->isVisible() || warning->result() == QDialog::Accepted);
                      };
    QVERIFY(session(w, [&] { w->BtnDelDir->click(); }));
    QCOMPARE(m_sheetsShown, QStringList({"WValider", "WAlerteDir"}));
    // The server's refusal of the folder that is not empty is said.
    QCOMPARE(mvtest::dialogs().messageTexts().size(), 1);
    QVERIFY2(mvtest::dialogs().messageTexts().first().startsWith(
                 "Le serveur FTP a refusé : rmdir \"full\" : 550 "),
             qPrintable(mvtest::dialogs().messageTexts().first()));
    QCOMPARE(listed(w), QStringList({"full", "f2.txt"}));
    // The refusal of the folder that is not empty shows in the trace.
    QVERIFY(w->ChTrace->toPlainText().contains("550 "));
}

void TestWDaFTP::newFolderAndRenameSheets()
{
    MV_REQUIRE_FTP(*m_server);
    m_server->writeFile("Photo.jpg", "p");
    m_server->writeFile("other.txt", "o");
    WDaFTP *w = open();

    m_sheetActions << [](QDialog *s) {
        auto *sheet = static_cast<WCreatDossier *>(s);
        QVERIFY(!sheet->BtnOK->isEnabled());
        QTest::keyClicks(sheet->ChNomDossier, "  ");
        QVERIFY(!sheet->BtnOK->isEnabled());
        QTest::keyClicks(sheet->ChNomDossier, "a/b:c\\d");
        QCOMPARE(sheet->ChNomDossier->text(), QStringLiteral("  abcd"));
        QVERIFY(sheet->BtnOK->isEnabled());
        QTest::keyClicks(sheet->ChNomDossier, QString(40, QLatin1Char('x')));
        QCOMPARE(sheet->ChNomDossier->text().size(), 30);
        // A name the list holds, in another letter case: refused, sheet stays.
        sheet->ChNomDossier->setText(" photo.JPG ");
        sheet->BtnOK->click();
        QCOMPARE(mvtest::dialogs().messageTexts(), QStringList({"Impossible fichier présent !"}));
        QVERIFY(sheet->result() != QDialog::Accepted);
        QVERIFY(!sheet->PWDaFTP->ShellFTP->isRunning());
        sheet->ChNomDossier->setText("  new folder ");
        sheet->BtnOK->click();
        QCOMPARE(sheet->result(), int(QDialog::Accepted));
    };
    QVERIFY(session(w, [&] { w->BtnCreerFolder->click(); }));
    QVERIFY(QFileInfo(m_server->path("new folder")).isDir());
    QVERIFY(listed(w).contains("new folder"));

    mvtest::dialogs().reset();
    select(w, {"other.txt"});
    m_sheetActions << [](QDialog *s) {
        auto *sheet = static_cast<WRenommerFichier *>(s);
        QCOMPARE(sheet->ChNomDossier->text(), QStringLiteral("other.txt"));
        QVERIFY(!sheet->BtnOK->isEnabled());
        sheet->ChNomDossier->setText(" other.txt ");
        QVERIFY(!sheet->BtnOK->isEnabled());
        sheet->ChNomDossier->setText("OTHER.txt"); // only the case: enabled, then refused
        QVERIFY(sheet->BtnOK->isEnabled());
        sheet->BtnOK->click();
        QCOMPARE(mvtest::dialogs().messageTexts(), QStringList({"Impossible fichier déjà présent !"}));
        sheet->ChNomDossier->setText("renamed.txt");
        sheet->BtnOK->click();
    };
    QVERIFY(session(w, [&] { w->BtnRenDir->click(); }));
    QVERIFY(QFile::exists(m_server->path("renamed.txt")));
    QVERIFY(!QFile::exists(m_server->path("other.txt")));

    // Cancel sends nothing.
    m_sheetActions << [](QDialog *s) { static_cast<WCreatDossier *>(s)->BtnCancel->click(); };
    w->BtnCreerFolder->click();
    QVERIFY(!w->ShellFTP->isRunning());
}

void TestWDaFTP::permissionsFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("mode");
    QTest::newRow("folder") << "drwxr-xr-x" << "755";
    QTest::newRow("file") << "-rw-r--r--" << "644";
    QTest::newRow("all") << "-rwxrwxrwx" << "777";
    QTest::newRow("capitals") << "DRWXR-XR-X" << "755";
    QTest::newRow("no leading zeros") << "-------r-x" << "5";
    QTest::newRow("owner none") << "----r--r--" << "44";
    QTest::newRow("short text") << "-rw" << "600";
    QTest::newRow("empty") << "" << "0";
}

void TestWDaFTP::permissionsFromText()
{
    QFETCH(QString, text);
    QFETCH(QString, mode);
    WAutor sheet;
    sheet.mTransformAutorisation(text);
    QCOMPARE(sheet.ChResult->text(), mode);
    QVERIFY(sheet.ChResult->isReadOnly());
    sheet.BtAllW->click();
    sheet.BtAllW->click();
    QCOMPARE(sheet.ChResult->text(), mode);
}

void TestWDaFTP::permissionsApplied()
{
    MV_REQUIRE_FTP(*m_server);
    m_server->writeFile("a.txt", "a");
    m_server->writeFile("b.txt", "b");
    QFile::setPermissions(m_server->path("a.txt"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    WDaFTP *w = open();
    select(w, {"a.txt", "b.txt"});
    // The boxes show the first selected row; a click changes the mode at once.
    m_sheetActions << [](QDialog *s) {
        auto *sheet = static_cast<WAutor *>(s);
        QCOMPARE(sheet->ChResult->text(), QStringLiteral("600"));
        sheet->BtAllR->click();
        QCOMPARE(sheet->ChResult->text(), QStringLiteral("604"));
        sheet->BtnOK->click();
    };
    QVERIFY(session(w, [&] { w->BtnAutorisation->click(); }));
    const auto mode604 = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser
                         | QFile::ReadOther;
    QCOMPARE(QFile::permissions(m_server->path("a.txt")), mode604);
    QCOMPARE(QFile::permissions(m_server->path("b.txt")), mode604);

    select(w, {"b.txt"});
    m_sheetActions << [](QDialog *s) { static_cast<WAutor *>(s)->BtDirect[2]->click(); };
    QVERIFY(session(w, [&] { w->BtnAutorisation->click(); }));
    QCOMPARE(w->cell(1, 1), QStringLiteral("-rwxr-xr-x"));
}

void TestWDaFTP::downloadToDesktop()
{
    MV_REQUIRE_FTP(*m_server);
    m_server->writeFile("photo one.jpg", "jpeg");
    m_server->writeFile("|touch pwned", "evil");
    m_server->writeFile("dir/x", "x");
    QDir().mkpath(platform::desktopFolder());
    WDaFTP *w = open();
    select(w, {"photo one.jpg", "|touch pwned", "dir"});
    QVERIFY(session(w, [&] { w->BtnCopierSurBureau_Action(); }));
    // The name the client would read as a command is left out, with a message.
    QCOMPARE(mvtest::dialogs().messages.size(), 1);
    QVERIFY(mvtest::dialogs().messageTexts().first().contains("|touch pwned"));
    const QDir desktop(platform::desktopFolder());
    QCOMPARE(desktop.entryList(QDir::Files), QStringList({"photo one.jpg"}));
    QVERIFY(!QFile::exists(QDir::current().filePath("pwned")));
}

void TestWDaFTP::downloadNeverReplaces()
{
    MV_REQUIRE_FTP(*m_server);
    m_server->writeFile("a.txt", "remote a");
    m_server->writeFile("a (2).txt", "remote a2");
    // An account without a desktop folder: it is made, and the files go
    // there, not into the program's current folder.
    const QString desktopPath = platform::desktopFolder();
    QVERIFY(QDir(desktopPath).removeRecursively());
    QDir::setCurrent(mvtest::homeFolder());
    WDaFTP *w = open();
    select(w, {"a.txt"});
    QVERIFY(session(w, [&] { w->BtnCopierSurBureau_Action(); }));
    const QDir desktop(desktopPath);
    QCOMPARE(desktop.entryList(QDir::Files), QStringList({"a.txt"}));
    QVERIFY(!QFile::exists(QDir::current().filePath("a.txt")));

    // A file of that name is there: a free name, said in the trace; two
    // remote files never take one local name.
    QFile mine(desktop.filePath("a.txt"));
    QVERIFY(mine.open(QIODevice::WriteOnly | QIODevice::Truncate));
    mine.write("mine");
    mine.close();
    select(w, {"a.txt", "a (2).txt"});
    QVERIFY(session(w, [&] { w->BtnCopierSurBureau_Action(); }));
    auto content = [&](const char *name) {
        QFile f(desktop.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    QCOMPARE(content("a.txt"), QByteArray("mine"));
    // The list gives "a (2).txt" first.
    QCOMPARE(content("a (2).txt"), QByteArray("remote a2"));
    QCOMPARE(content("a (3).txt"), QByteArray("remote a"));
    QVERIFY(w->ChTrace->toPlainText().contains("« a.txt » est enregistré sous le nom « a (3).txt »"));
    QVERIFY(mvtest::dialogs().messages.isEmpty());
}

void TestWDaFTP::dropUploadsTree()
{
    MV_REQUIRE_FTP(*m_server);
    QTemporaryDir local;
    QDir l(local.path());
    l.mkpath("top/sub/inner");
    l.mkpath("top/.hidden");
    for (const char *f : {"top/a.jpg", "top/.DS_Store", "top/sub/b.jpg", "top/sub/inner/c.jpg", "single.txt"}) {
        QFile file(l.filePath(f));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(f);
    }
    QVERIFY(QFile::link(l.filePath("top"), l.filePath("top/sub/loop")));
    WDaFTP *w = open();
    QVERIFY(session(w, [&] {
        w->Event_DropObject({l.filePath("single.txt"), l.filePath("top"), l.filePath("missing")});
    }));
    for (const char *f : {"single.txt", "top/a.jpg", "top/sub/b.jpg", "top/sub/inner/c.jpg"})
        QVERIFY2(QFile::exists(m_server->path(f)), f);
    QVERIFY(!QFile::exists(m_server->path("top/.DS_Store")));
    QVERIFY(!QFile::exists(m_server->path("top/.hidden")));
    QVERIFY(!QFile::exists(m_server->path("top/sub/loop")));
    // Back in the first folder for the closing listing.
    QCOMPARE(listed(w), QStringList({"top", "single.txt"}));
}

void TestWDaFTP::batchUpload()
{
    MV_REQUIRE_FTP(*m_server);
    MainStandIn main;
    main.add("IMG_1234.JPG", true);
    main.add("broken.jpg", true, {}, "not a picture");
    main.add("skipped.jpg", false, {10, 10});
    main.add("second.jpg", true, {300, 600});

    WDaFTP *w = open();
    w->setPhotoBatchSource(main.source());
    QVERIFY(session(w, [&] { w->BtnTransfertPict->click(); }));
    // The second photo's folders are there already: their refusal stays in
    // the trace. The photo that is no picture is named in the one message.
    const QStringList texts = mvtest::dialogs().messageTexts();
    QVERIFY2(texts.size() == 1, qPrintable(texts.join("\n----\n")));
    QVERIFY2(texts.first().startsWith("Le transfert des photos a échoué : 1 photo(s) n'ont pas pu être "
                                      "préparées pour l'envoi.\nPhotos non transférées :\nbroken.jpg : "
                                      "Impossible de lire l'image "),
             qPrintable(texts.first()));
    QVERIFY(w->ChTrace->toPlainText().contains("550 "));
    QCOMPARE(w->PGExec->value(), 0);
    QCOMPARE(QImageReader(m_server->path("second.jpg")).size(), QSize(200, 400));
    QVERIFY(QFile::exists(m_server->path("thumbnail/TN-second.jpg")));

    QImageReader photo(m_server->path("IMG_1234.jpg"));
    QCOMPARE(photo.size(), QSize(400, 300));
    QImageReader thumb(m_server->path("thumbnail/TN-IMG_1234.jpg"));
    QCOMPARE(thumb.size(), QSize(128, 96));
    QVERIFY(QFile::exists(m_server->path("pwg_high/IMG_1234.JPG")));
    QVERIFY(!QFile::exists(m_server->path("skipped.jpg")));
    QVERIFY(!QFile::exists(m_server->path("broken.jpg")));

    // The next session reports nothing; an empty list gives its message.
    mvtest::dialogs().reset();
    QVERIFY(session(w, [&] { w->mLanceFTP(); }));
    QVERIFY(mvtest::dialogs().messages.isEmpty());
    main.rows.clear();
    w->MTraiterToutLePaquet();
    QCOMPARE(mvtest::dialogs().messageTexts(), QStringList({"Pas de fichier à traiter !"}));
    QVERIFY(!w->ShellFTP->isRunning());
}

void TestWDaFTP::batchSendsPhotosInOrderWithWorkers()
{
    MV_REQUIRE_FTP(*m_server);
    MainStandIn main(200, false);
    main.setNewName("Serie");
    // An unreadable source first: it uses up no number. The first photos
    // are the largest, so the workers finish them last; each photo has a
    // colour of its own.
    main.add("broken.jpg", true, {}, "not a picture");
    const int count = 8;
    QList<QColor> colours;
    for (int k = 0; k < count; ++k) {
        colours << QColor::fromHsv(k * 40, 255, 220);
        const QString path = main.photos.filePath(QStringLiteral("p%1.jpg").arg(k));
        QImage image(3000 - 300 * k, 2000 - 200 * k, QImage::Format_RGB32);
        image.fill(colours.last());
        QVERIFY(image.save(path, "JPG"));
        main.addRow(path, k != 3);
    }
    const int workersBefore = FtpBatchRun::preparedInWorkers();
    WDaFTP *w = open();
    w->setPhotoBatchSource(main.source());
    mvtest::dialogs().reset();
    QVERIFY(session(w, [&] { w->BtnTransfertPict->click(); }));
    const QStringList texts = mvtest::dialogs().messageTexts();
    // Only the photo that is no picture is named.
    QVERIFY2(texts.size() == 1 && texts.first().contains("\nPhotos non transférées :\nbroken.jpg : ")
                 && texts.first().count('\n') == 2,
             qPrintable(texts.join("\n----\n")));
    QCOMPARE(FtpBatchRun::preparedInWorkers() - workersBefore, count);

    // The numbers follow the list's order, and so do the uploads.
    const QString trace = w->ChTrace->toPlainText();
    qsizetype last = -1;
    int number = 0;
    for (int k = 0; k < count; ++k) {
        if (k == 3)
            continue;
        const QString name = QStringLiteral("Serie%1.jpg").arg(++number, 3, 10, QLatin1Char('0'));
        const QImage sent(m_server->path(name));
        QVERIFY2(!sent.isNull(), qPrintable(name));
        const QColor c = sent.pixelColor(sent.width() / 2, sent.height() / 2);
        QVERIFY2(qAbs(c.hue() - colours.at(k).hue()) < 12, qPrintable(name));
        const qsizetype at = trace.indexOf("local: " + name + " remote: " + name);
        QVERIFY2(at > last, qPrintable(name));
        last = at;
    }
    QVERIFY(!QFile::exists(m_server->path("Serie008.jpg")));
}

void TestWDaFTP::batchFailureNamed_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("named");
    QTest::addColumn<QStringList>("missing");
    QTest::newRow("login refused") << "password" << "530 " << QStringList({"a.jpg", "b.jpg"});
    QTest::newRow("one upload refused") << "folder in the way"
                                        << "le serveur refuse de renommer « b.jpg.mirvane-part » en "
                                           "« b.jpg » ; le fichier envoyé a été effacé (550 "
                                        << QStringList({"b.jpg"});
    QTest::newRow("no server") << "no server" << "Can't connect" << QStringList({"a.jpg", "b.jpg"});
}

void TestWDaFTP::batchFailureNamed()
{
    QFETCH(QString, failure);
    QFETCH(QString, named);
    QFETCH(QStringList, missing);
    MV_REQUIRE_FTP(*m_server);
    FtpTestServer gone;
    if (failure == "password")
        App::instance()->PPBase_Password = QStringLiteral("not the password");
    if (failure == "folder in the way")
        QVERIFY(QDir().mkpath(m_server->path("b.jpg")));
    MainStandIn main(100, false);
    main.add("a.jpg", true);
    main.add("b.jpg", true);
    WDaFTP *w = open();
    w->setPhotoBatchSource(main.source());
    if (failure == "no server") {
        MV_REQUIRE_FTP(gone);
        w->ShellFTP->PPortFTP = gone.port();
        gone.stop();
    }
    mvtest::dialogs().reset();
    QVERIFY(session(w, [&] { w->BtnTransfertPict->click(); }));
    const QStringList texts = mvtest::dialogs().messageTexts();
    QVERIFY2(texts.size() == 1, qPrintable(texts.join("\n----\n")));
    QVERIFY2(texts.first().startsWith("Le transfert des photos a échoué : "), qPrintable(texts.first()));
    QVERIFY2(texts.first().contains(named), qPrintable(texts.first()));
    QVERIFY2(texts.first().endsWith("\nPhotos non transférées : " + missing.join(", ")),
             qPrintable(texts.first()));
    QVERIFY(!w->ShellFTP->PTransfertStart);
    QCOMPARE(w->PGExec->value(), 0);
    if (failure == "folder in the way") {
        QVERIFY(QFile::exists(m_server->path("a.jpg")));
        QVERIFY(!QFile::exists(m_server->path("b.jpg.mirvane-part")));
    }
}

void TestWDaFTP::batchNamesChecked_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::newRow("new name up two folders") << "name" << "../../x";
    QTest::newRow("new name with backslash") << "name" << "a\\b";
    QTest::newRow("prefix up") << "prefix" << "../";
    QTest::newRow("prefix with slash") << "prefix" << "TN/";
    QTest::newRow("prefix with line feed") << "prefix" << "a\nb";
    QTest::newRow("folder dot dot") << "folder" << "..";
    QTest::newRow("folder path") << "folder" << "a/b";
}

void TestWDaFTP::batchNamesChecked()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    MV_REQUIRE_FTP(*m_server);
    MainStandIn main(100, false);
    main.add("a.jpg", true);
    if (field == "name")
        main.setNewName(value);
    else if (field == "prefix")
        App::instance()->PPRedPrefix = value;
    else
        App::instance()->PPRedDossier = value;
    WDaFTP *w = open();
    w->setPhotoBatchSource(main.source());
    mvtest::dialogs().reset();
    w->BtnTransfertPict->click();
    QString shown = value;
    shown.replace('\n', '?');
    QCOMPARE(mvtest::dialogs().messageTexts(), QStringList({"Nom de fichier impossible : " + shown}));
    QVERIFY(!w->ShellFTP->isRunning());
    QVERIFY(!w->ShellFTP->PTransfertStart);
    // Nothing written, here or above the working folder, nothing sent.
    QVERIFY(QDir(WDaFTPRoutines::expectedWorkingFolder()).isEmpty());
    QDirIterator it(platform::applicationDataFolder(), {"*.jpg"}, QDir::Files, QDirIterator::Subdirectories);
    QVERIFY(!it.hasNext());
    QVERIFY(QDir(m_server->root()).isEmpty());
}

void TestWDaFTP::batchNamesEveryPhotoLeftOut()
{
    // Among the photos chosen: one that is no picture, one cut short, and
    // one whose prepared file does not fit on the disk.
    MV_REQUIRE_FTP(*m_server);
    MainStandIn main(400, false);
    main.add("good.jpg", true, {400, 300});
    main.add("broken.jpg", true, {}, "not a picture");
    const QByteArray whole = photoBytes(800, 600);
    main.add("cut.jpg", true, {}, whole.left(whole.size() / 2));
    QImage noise(400, 300, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qRgb((x * 7919 + y * 104729) % 256, (x * y * 31) % 256, (x ^ y) % 256));
    QVERIFY(noise.save(main.photos.filePath("noisy.jpg"), "JPG", 100));
    main.addRow(main.photos.filePath("noisy.jpg"), true);
    WDaFTP *w = open();
    w->setPhotoBatchSource(main.source());
    mvtest::dialogs().reset();
    {
        const mvtest::FileSizeLimit full{40 * 1024};
        QVERIFY(full.active());
        QVERIFY(session(w, [&] { w->BtnTransfertPict->click(); }));
    }
    // One message for the batch, which is no success: every photo that is
    // not on the server is named, with why, in the list's order.
    const QStringList texts = mvtest::dialogs().messageTexts();
    QVERIFY2(texts.size() == 1, qPrintable(texts.join("\n----\n")));
    const QString &text = texts.first();
    QVERIFY2(text.startsWith("Le transfert des photos a échoué : 3 photo(s) n'ont pas pu être préparées "
                             "pour l'envoi.\nPhotos non transférées :\nbroken.jpg : Impossible de lire "
                             "l'image "),
             qPrintable(text));
    const qsizetype cut = text.indexOf("\ncut.jpg : Impossible de lire l'image ");
    const qsizetype noisy = text.indexOf("\nnoisy.jpg : pas enregistrée dans le dossier de travail : ");
    QVERIFY2(cut > 0 && noisy > cut && !text.contains("good.jpg"), qPrintable(text));
    // The file that could not be written is the photo's, not a worker's.
    QVERIFY2(text.contains(QStringLiteral("noisy.jpg : pas enregistrée dans le dossier de travail : "
                                          "Impossible d'écrire "))
                 && text.contains(QStringLiteral("/noisy.jpg : ")) && !text.contains(".job-"),
             qPrintable(text));
    QVERIFY(QFile::exists(m_server->path("good.jpg")));
    QVERIFY(QFile::exists(m_server->path("thumbnail/TN-good.jpg")));
    for (const char *name : {"broken.jpg", "cut.jpg", "noisy.jpg", "thumbnail/TN-noisy.jpg"})
        QVERIFY2(!QFile::exists(m_server->path(QLatin1String(name))), name);
}

void TestWDaFTP::refusalAnsweredWhileBatchIsPrepared()
{
    // A delete that the server refuses, and the batch asked for while that
    // session runs: the refusal's box is open while the photos get ready,
    // and the batch's session starts from within the box's event loop.
    MV_REQUIRE_FTP(*m_server);
    m_server->writeFile("gone.txt", "x");
    MainStandIn main(400, false);
    for (int k = 0; k < 6; ++k)
        main.add(QStringLiteral("p%1.jpg").arg(k), true, {2400, 1600});
    WDaFTP *w = open();
    w->setPhotoBatchSource(main.source());
    QVERIFY(QFile::remove(m_server->path("gone.txt")));
    mvtest::dialogs().reset();
    BoxesWithHook boxes;
    QSignalSpy completed(w->ShellFTP, &ShellFTPClasse::Completed);
    QSignalSpy batchEnd(w->ShellFTP, &ShellFTPClasse::batchFinished);
    int endedWhenShown = -1;
    boxes.hook = [&](const platform::MessageRequest &request) {
        if (!request.text.startsWith(QStringLiteral("Le serveur FTP a refusé")))
            return;
        // The session that gave the box is over before the box opens.
        endedWhenShown = int(completed.size());
        if (w->ShellFTP->isRunning() || !batchEnd.isEmpty())
            return;
        // Read until the batch's session has begun.
        QEventLoop box;
        connect(w->ShellFTP, &ShellFTPClasse::traceChanged, &box, &QEventLoop::quit);
        connect(w->ShellFTP, &ShellFTPClasse::batchFinished, &box, &QEventLoop::quit);
        QTimer::singleShot(60000, &box, &QEventLoop::quit);
        box.exec();
    };
    select(w, {"gone.txt"});
    m_sheetActions << [](QDialog *s) { static_cast<WValider *>(s)->BtnOK->click(); };
    w->BtnDelDir->click();
    QVERIFY(w->ShellFTP->isRunning());
    w->BtnTransfertPict->click();
    QVERIFY(!batchEnd.isEmpty() || batchEnd.wait(60000));
    QVERIFY(shown(w));
    QCOMPARE(endedWhenShown, 1);
    const QStringList texts = mvtest::dialogs().messageTexts();
    QVERIFY2(texts.size() == 2, qPrintable(texts.join("\n----\n")));
    QVERIFY(texts.first().startsWith(QStringLiteral("Le serveur FTP a refusé : delete \"gone.txt\"")));
    QCOMPARE(texts.last(), QStringLiteral("Transfert des Photos Terminé"));
    for (int k = 0; k < 6; ++k)
        QVERIFY(QFile::exists(m_server->path(QStringLiteral("p%1.jpg").arg(k))));
}

void TestWDaFTP::batchPhotosTheClientCannotCarry()
{
    MV_REQUIRE_FTP(*m_server);
    MainStandIn main(100, false);
    main.add("|a.jpg", true);
    main.add(QStringLiteral("b\x01.jpg"), true);
    main.add("c.jpg", true);
    WDaFTP *w = open();
    w->setPhotoBatchSource(main.source());
    mvtest::dialogs().reset();
    QVERIFY(session(w, [&] { w->BtnTransfertPict->click(); }));
    // One message: the batch failed, and these two photos are not there.
    const QStringList texts = mvtest::dialogs().messageTexts();
    QVERIFY2(texts.size() == 1, qPrintable(texts.join("\n----\n")));
    QVERIFY2(texts.first().startsWith(QStringLiteral(
                 "Le transfert des photos a échoué : noms que le client FTP ne peut pas recevoir : "
                 "|a.jpg, b?.jpg")),
             qPrintable(texts.first()));
    QVERIFY2(texts.first().endsWith(QStringLiteral("\nPhotos non transférées : |a.jpg, b?.jpg")),
             qPrintable(texts.first()));
    QVERIFY(QFile::exists(m_server->path("c.jpg")));
    QVERIFY(!QFile::exists(m_server->path("|a.jpg")));
}

void TestWDaFTP::closedDuringUploadLeavesNoShortPhoto()
{
    // A slow link: the window is closed while the photo is being sent.
    m_server->setUploadRate(16 * 1024);
    MV_REQUIRE_FTP(*m_server);
    MainStandIn main(1600, true);
    main.add("IMG.jpg", true, {}, photoBytes(2400, 1600));
    WDaFTP *w = open();
    w->setPhotoBatchSource(main.source());
    QPointer<WDaFTP> window(w);
    QString trace;
    bool closing = false;
    connect(w->ShellFTP, &ShellFTPClasse::traceAppended, this, [&](const QString &t) {
        trace += t;
        if (!closing && uploadUnderWay(trace, "IMG.jpg")) {
            closing = true;
            QMetaObject::invokeMethod(w, &QWidget::close, Qt::QueuedConnection);
        }
    });
    QSignalSpy gone(w, &QObject::destroyed);
    w->BtnTransfertPict->click();
    QVERIFY(gone.wait(60000));
    QVERIFY(!window);
    QVERIFY2(!QFile::exists(m_server->path("IMG.jpg")), "a short photo has the photo's name");
    QVERIFY(!QFile::exists(m_server->path("pwg_high/IMG.jpg")));
    // The batch's files went with the window.
    QVERIFY(mvtest::waitForRemovals());
    QVERIFY(!QFileInfo::exists(WDaFTPRoutines::expectedWorkingFolder()));
}

void TestWDaFTP::closedDuringPreparationGoesOnceItHasEnded()
{
    // Closed while its photos are being prepared: the window leaves the
    // screen at once, and is deleted only once no preparation runs, so that
    // its deletion never waits for one.
    MV_REQUIRE_FTP(*m_server);
    MainStandIn main(400, false);
    for (int k = 0; k < 6; ++k)
        main.add(QStringLiteral("p%1.jpg").arg(k), true, {3000, 2000});
    WDaFTP *w = open();
    w->setPhotoBatchSource(main.source());
    w->BtnTransfertPict->click();
    const QPointer<FtpBatchRun> run(w->findChild<FtpBatchRun *>());
    QVERIFY(run);
    QVERIFY(run->preparing());
    bool preparingWhenDeleted = true;
    QSignalSpy gone(w, &QObject::destroyed);
    connect(w, &QObject::destroyed, &gone, [&] { preparingWhenDeleted = run && run->preparing(); });
    w->close();
    QVERIFY(w->isHidden());
    QVERIFY(!WDaFTP::existing());
    QVERIFY(gone.wait(60000));
    QVERIFY(!preparingWhenDeleted);
    QVERIFY(!run);
}

void TestWDaFTP::downloadCutShortLeavesNothingOnDesktop_data()
{
    QTest::addColumn<bool>("windowClosed"); // else the server goes
    QTest::addColumn<QString>("told");
    QTest::newRow("window closed") << true
                                   << "La copie sur le Bureau a été interrompue : rien n'a été "
                                      "enregistré pour « big.jpg ».";
    QTest::newRow("server gone") << false
                                 << "La connexion au serveur FTP a échoué ou a été perdue. Voir la "
                                    "trace du transfert.\n« big.jpg » n'est pas arrivé en entier : "
                                    "rien n'a été enregistré sous son nom (";
}

void TestWDaFTP::downloadCutShortLeavesNothingOnDesktop()
{
    // A slow link: "Copier sur Bureau" is under way when the window is
    // closed, or when the server goes.
    QFETCH(bool, windowClosed);
    QFETCH(QString, told);
    m_server->setDownloadRate(64 * 1024);
    MV_REQUIRE_FTP(*m_server);
    m_server->writeFile("big.jpg", QByteArray(2 * 1024 * 1024, 'b'));
    const QDir desktop(platform::desktopFolder());
    QDir().mkpath(desktop.path());
    WDaFTP *w = open();
    select(w, {"big.jpg"});
    QString trace;
    bool cut = false;
    connect(w->ShellFTP, &ShellFTPClasse::traceAppended, this, [&](const QString &t) {
        trace += t;
        if (!cut && uploadUnderWay(trace, "big.jpg")) {
            cut = true;
            if (windowClosed)
                QMetaObject::invokeMethod(w, &QWidget::close, Qt::QueuedConnection);
            else
                m_server->stop();
        }
    });
    QSignalSpy gone(w, &QObject::destroyed);
    QSignalSpy ended(w->ShellFTP, &ShellFTPClasse::Completed);
    mvtest::dialogs().reset();
    w->BtnCopierSurBureau->click();
    QVERIFY(windowClosed ? gone.wait(60000) : ended.wait(60000));
    QVERIFY(cut);
    QCOMPARE(desktop.entryList(QDir::Files | QDir::Hidden), QStringList());
    // The user is told (once the window has gone, when it was closed).
    QTRY_COMPARE(mvtest::dialogs().messageTexts().size(), 1);
    QVERIFY2(mvtest::dialogs().messageTexts().first().startsWith(told),
             qPrintable(mvtest::dialogs().messageTexts().first()));
}

void TestWDaFTP::blankNamesShownAndActedOnExactly()
{
    MV_REQUIRE_FTP(*m_server);
    m_server->writeFile("  x.txt", "two blanks before");
    m_server->writeFile("x.txt", "no blank");
    WDaFTP *w = open();
    QCOMPARE(listed(w), QStringList({"  x.txt", "x.txt"}));
    // The blanks show where the name has them.
    QCOMPARE(w->LBListeFTP->topLevelItem(0)->text(0), QStringLiteral("␣␣x.txt"));
    QCOMPARE(w->LBListeFTP->topLevelItem(1)->text(0), QStringLiteral("x.txt"));
    select(w, {"  x.txt"});
    m_sheetActions << [](QDialog *s) { static_cast<WValider *>(s)->BtnOK->click(); };
    QVERIFY(session(w, [&] { w->BtnDelDir->click(); }));
    QVERIFY(!QFile::exists(m_server->path("  x.txt")));
    QFile plain(m_server->path("x.txt"));
    QVERIFY(plain.open(QIODevice::ReadOnly));
    QCOMPARE(plain.readAll(), QByteArray("no blank"));
    QCOMPARE(listed(w), QStringList({"x.txt"}));
    QVERIFY(mvtest::dialogs().messages.isEmpty());
}

void TestWDaFTP::refusedFolderSaidAndPathFollowsServer()
{
    MV_REQUIRE_FTP(*m_server);
    m_server->writeFile("a/in-a.txt", "x");
    m_server->writeFile("top.txt", "x");
    // The site's folder is not on the server: the server stays where the
    // login put it, its root.
    App::instance()->PPBase_Directory = QStringLiteral("photos");
    WDaFTP *w = open();
    const QStringList texts = mvtest::dialogs().messageTexts();
    QVERIFY2(texts.size() == 1, qPrintable(texts.join("\n----\n")));
    QVERIFY2(texts.first().startsWith(QStringLiteral("Le dossier « photos » ne peut pas être ouvert (550 ")),
             qPrintable(texts.first()));
    // The window's folder is the one it shows.
    QCOMPARE(listed(w), QStringList({"a", "top.txt"}));
    QCOMPARE(w->ShellFTP->PDossierActuelFTP, QString());
    QCOMPARE(w->windowTitle(), WDaFTP::titleFor(App::LongVersion(), QString(), QString()));
    QCOMPARE(w->PopChemin->count(), 0);
    // A folder of that list opens as itself.
    select(w, {"a"});
    QVERIFY(session(w, [&] { w->LBListeFTP_DoubleClick(); }));
    QCOMPARE(listed(w), QStringList({"in-a.txt"}));
    QCOMPARE(w->ShellFTP->PDossierActuelFTP, QStringLiteral("/a"));
    QCOMPARE(mvtest::dialogs().messageTexts().size(), 1);
}

void TestWDaFTP::traceAndProgressOncePerFrame()
{
    WDaFTP *w = WDaFTP::instance();
    QVERIFY(QTest::qWaitFor([w] { return !w->screenPending(); }, 10000));
    QTextDocument *document = w->ChTrace->document();
    struct Change {
        int from, removed, added;
    };
    QList<Change> changes;
    connect(document, &QTextDocument::contentsChange, this,
            [&](int from, int removed, int added) { changes << Change{from, removed, added}; });
    QSignalSpy values(w->PGExec, &QProgressBar::valueChanged);

    // A burst of client output and of progress: one frame shows the latest.
    emit w->ShellFTP->traceChanged(QString());
    QString expected;
    for (int i = 0; i < 500; ++i) {
        const QString line = QStringLiteral("line %1\n").arg(i);
        expected += line;
        emit w->ShellFTP->traceAppended(line);
        w->setProgress(i / 5);
    }
    QVERIFY(w->screenPending());
    QVERIFY(QTest::qWaitFor([w] { return !w->screenPending(); }, 10000));
    QCOMPARE(w->ChTrace->toPlainText(), expected);
    QCOMPARE(values.size(), 1);
    QCOMPARE(w->PGExec->value(), 99);
    // One frame: the text replaced (the document says so in two steps), then
    // the 500 lines added at once.
    QVERIFY2(changes.size() <= 3, qPrintable(QString::number(changes.size())));

    // More output goes in at the end; what was shown stays as it is.
    changes.clear();
    emit w->ShellFTP->traceAppended(QStringLiteral("more "));
    emit w->ShellFTP->traceAppended(QStringLiteral("output\n"));
    QVERIFY(QTest::qWaitFor([w] { return !w->screenPending(); }, 10000));
    QCOMPARE(w->ChTrace->toPlainText(), expected + "more output\n");
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.first().removed, 0);
    QCOMPARE(changes.first().from, int(expected.size()));
}

void TestWDaFTP::closingRemovesOnlyItsOwnFiles_data()
{
    QTest::addColumn<bool>("retour");
    QTest::newRow("Retour") << true;
    QTest::newRow("close box") << false;
}

// Closing takes the working folder away when nothing is in it; what another
// window's batch has there (a folder of its own) stays, and so does the
// working folder then.
void TestWDaFTP::closingRemovesOnlyItsOwnFiles()
{
    QFETCH(bool, retour);
    const QString folder = WDaFTPRoutines::expectedWorkingFolder();
    const auto leave = [retour](WDaFTP *w) {
        QPointer<WDaFTP> guard(w);
        if (retour)
            w->BtnRetour->click();
        else
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!guard);
        QVERIFY(mvtest::waitForRemovals());
    };
    leave(WDaFTP::instance());
    QVERIFY(!QFileInfo::exists(folder));

    WDaFTP *w = WDaFTP::instance();
    const QString other = folder + "/galerie-AbC123";
    QVERIFY(QDir().mkpath(other));
    QFile f(other + "/IMG_1.jpg");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    leave(w);
    QVERIFY(QFileInfo::exists(other + "/IMG_1.jpg"));
}

// Files left in the working folder (by an earlier run, or another window's
// batch under way) neither rename the batch's photos nor are touched by it;
// the batch's own files go when it ends.
void TestWDaFTP::batchIgnoresFilesLeftInTheWorkingFolder()
{
    MV_REQUIRE_FTP(*m_server);
    const QString folder = WDaFTPRoutines::expectedWorkingFolder();
    const QStringList left{"IMG_1.jpg", "TN-IMG_1.jpg", "Vignettes/IMG_1.jpg",
                           "galerie-AbC123/IMG_1.jpg"};
    for (const QString &name : left) {
        QVERIFY(QDir().mkpath(QFileInfo(folder + '/' + name).absolutePath()));
        QFile f(folder + '/' + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("left by someone else");
    }
    const auto inFolder = [&] {
        QStringList found;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << QDir(folder).relativeFilePath(it.next());
        found.sort();
        return found;
    };
    QStringList expectedLeft = left;
    expectedLeft.sort();
    MainStandIn main(400, false);
    main.add("IMG_1.jpg", true);
    WDaFTP *w = open();
    w->setPhotoBatchSource(main.source());
    QVERIFY(session(w, [&] { w->BtnTransfertPict->click(); }));
    QCOMPARE(mvtest::dialogs().messageTexts(), QStringList({"Transfert des Photos Terminé"}));
    QCOMPARE(QImageReader(m_server->path("IMG_1.jpg")).size(), QSize(400, 300));
    QVERIFY(QFile::exists(m_server->path("thumbnail/TN-IMG_1.jpg")));
    QVERIFY(!QFile::exists(m_server->path("IMG_1001.jpg")));
    QVERIFY(mvtest::waitForRemovals());
    QCOMPARE(inFolder(), expectedLeft);

    // A batch that prepared nothing leaves nothing either.
    main.rows.clear();
    main.add("broken.jpg", true, {}, "not a picture");
    QVERIFY(session(w, [&] { w->BtnTransfertPict->click(); }));
    QVERIFY(mvtest::waitForRemovals());
    QCOMPARE(inFolder(), expectedLeft);
    QCOMPARE(QDir(folder).entryList({"ftp-*"}, QDir::Dirs | QDir::Hidden), QStringList());
}

void TestWDaFTP::workingFolderLinkNeverEmptied()
{
    // Files of the user's, elsewhere, that a link named like the working
    // folder points to.
    QTemporaryDir elsewhere;
    const QString precious = elsewhere.filePath("precious.jpg");
    QFile f(precious);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    const QString folder = WDaFTPRoutines::expectedWorkingFolder();
    auto plantLink = [&] {
        QDir(folder).removeRecursively();
        QFile::remove(folder);
        QVERIFY(QFile::link(elsewhere.path(), folder));
    };
    auto isRealFolder = [&] {
        return QFileInfo(folder).isDir() && !QFileInfo(folder).isSymLink();
    };

    // Opening the window puts a real folder in the link's place.
    QDir().mkpath(platform::applicationDataFolder());
    plantLink();
    WDaFTP *w = WDaFTP::instance();
    QVERIFY(isRealFolder());
    QVERIFY(QFile::exists(precious));

    // The quit road: nothing behind the link is deleted, the failure is
    // said, a real folder takes its place. The return button removes only
    // the window's own files: the link is not one of them.
    plantLink();
    QCOMPARE(WDaFTPRoutines::MVideRepertoire(folder), WDaFTPRoutines::EmptyResult::Failed);
    QVERIFY(QFile::exists(precious));
    QVERIFY(isRealFolder());
    plantLink();
    mvtest::dialogs().reset();
    w->BtnRetour->click();
    QVERIFY(mvtest::waitForRemovals());
    QVERIFY(QFile::exists(precious));
    QVERIFY(mvtest::dialogs().messages.isEmpty());
    QVERIFY(QFileInfo(folder).isSymLink());
    QFile::remove(folder);

    // A working folder that is not the one in the data folder is not emptied.
    QCOMPARE(WDaFTPRoutines::MVideRepertoire(elsewhere.path()),
             WDaFTPRoutines::EmptyResult::Failed);
    QVERIFY(QFile::exists(precious));
    QVERIFY(isRealFolder());
}

// A link put as "MirvanePicts" after the window opened, to a folder of the
// user's holding files of the names the batch writes: the batch replaces the
// link by a real folder before it writes, and the user's files come out
// untouched.
void TestWDaFTP::batchNeverWritesThroughALinkedWorkingFolder()
{
    MV_REQUIRE_FTP(*m_server);
    MainStandIn main;
    main.add("IMG_1.jpg", true);
    WDaFTP *w = open();
    w->setPhotoBatchSource(main.source());
    QTemporaryDir user;
    const QMap<QString, QByteArray> originals = {{"IMG_1.jpg", "the user's original"},
                                                 {"TN-IMG_1.jpg", "the user's thumbnail"}};
    for (auto it = originals.begin(); it != originals.end(); ++it) {
        QFile f(user.filePath(it.key()));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(it.value());
    }
    const auto userFiles = [&] {
        QMap<QString, QByteArray> found;
        QDirIterator it(user.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            found[QDir(user.path()).relativeFilePath(f.fileName())] =
                f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(folder)");
        }
        return found;
    };
    const QString folder = WDaFTPRoutines::expectedWorkingFolder();
    QDir(folder).removeRecursively();
    QVERIFY(QFile::link(user.path(), folder));

    QVERIFY(session(w, [&] { w->BtnTransfertPict->click(); }));
    QCOMPARE(mvtest::dialogs().messageTexts(), QStringList({"Transfert des Photos Terminé"}));
    QCOMPARE(QImageReader(m_server->path("IMG_1.jpg")).size(), QSize(400, 300));
    QCOMPARE(userFiles(), originals);
    QVERIFY(!QFileInfo(folder).isSymLink() && QFileInfo(folder).isDir());
}

MV_TEST_MAIN(TestWDaFTP)
#include "tst_wdaftp.moc"
