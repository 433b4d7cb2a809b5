#include "FileSizeLimit.h"
#include "TestGalleryServer.h"
#include "TestSupport.h"
#include "UnlinkWatch.h"

#include "gallery/GalleryBatch.h"
#include "gallery/GalleryClient.h"
#include "gallery/GalleryWorker.h"
#include "imaging/PhotoBatch.h"
#include "imaging/PhotoPreparation.h"
#include "imaging/WatermarkRendering.h"
#include "platform/FolderRemover.h"

#include <QDir>
#include <QDirIterator>
#include <QImageReader>
#include <QPainter>
#include <QSemaphore>
#include <QSet>
#include <QThreadPool>
#include <QTemporaryDir>
#include <QtTest>

using namespace gallery;

namespace {

QSize sizeOf(const QString &path)
{
    return QImageReader(path).size();
}

// Qt's own pool (which QImage uses to scale large pictures) with all its
// threads started and kept, so that the count of threads moves only with
// those of the program.
void fillQtsPool()
{
    QThreadPool *pool = QThreadPool::globalInstance();
    pool->setExpiryTimeout(-1);
    const int n = pool->maxThreadCount();
    auto arrived = std::make_shared<QSemaphore>();
    auto go = std::make_shared<QSemaphore>();
    for (int i = 0; i < n; ++i)
        pool->start([arrived, go] {
            arrived->release();
            go->acquire();
        });
    arrived->acquire(n); // every thread of the pool started
    go->release(n);
}

QImage decoded(const QByteArray &bytes)
{
    return QImage::fromData(bytes, "JPEG");
}

Result<ImageSent> added()
{
    return ImageSent{ImageSent::Outcome::Added, {}};
}

// The batch's last word when photos did not arrive.
QString notSent(const QString &failure, const QStringList &lines)
{
    return "Le transfert des photos a échoué : " + failure + "\nPhotos non transférées :\n"
           + lines.join('\n');
}

// The test gallery with a client that uploads on a worker thread, as the
// window does, its messages recorded on the test's thread.
struct LiveGallery {
    TestGalleryServer server;
    GalleryCurl curl;
    GalleryClient client{curl};
    GalleryWorker worker;
    LiveGallery(GalleryBatch &batch, QStringList &shown)
    {
        curl.setPlainAllowed(true); // the test gallery is plain HTTP on its port
        client.site = {server.host(), server.user, server.password};
        client.message = [this, &shown](const QString &t) {
            worker.callHere([&shown, t] { shown << t; });
        };
        batch.worker = &worker;
    }
};

} // namespace

class TestGalleryBatch : public QObject {
    Q_OBJECT

    QTemporaryDir sources;
    QTemporaryDir work;
    QTemporaryDir kept;
    // Where the batches' folders go, as the window's go to the program's.
    platform::FolderRemover remover;
    std::unique_ptr<GalleryBatch> owned;
    GalleryBatch &batch() { return *owned; }
    ImageOptions options;
    std::optional<WatermarkRendering::Settings> mark;
    // What the upload was given (the batch's files go when it ends), and
    // copies of those files as they were then, under the same names.
    QList<PreparedPhoto> given;
    QList<PreparedPhoto> sent;
    QList<int> progress;
    QStringList shown;
    int beeps = 0;

    // A real JPEG (or PNG) photo: blue, with a white band on its left side.
    QString photo(const QString &name, int w = 1600, int h = 1200)
    {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(QColor(40, 60, 200));
        QPainter(&img).fillRect(0, 0, w / 4, h, Qt::white);
        const QString path = sources.filePath(name);
        img.save(path, name.endsWith(".png") ? "PNG" : name.endsWith(".tif") ? "TIFF" : "JPEG", 90);
        return path;
    }

    void keep(const PreparedPhoto &p)
    {
        const QString dir = kept.filePath(QString::number(sent.size()));
        const auto copy = [&](const QString &from, const char *kind) {
            const QString to = dir + '/' + QLatin1String(kind) + '/' + QFileInfo(from).fileName();
            QDir().mkpath(QFileInfo(to).absolutePath());
            QFile::copy(from, to);
            return to;
        };
        PreparedPhoto copies = p;
        copies.high = copy(p.high, "high");
        copies.web = copy(p.web, "web");
        copies.thumb = copy(p.thumb, "thumb");
        given << p;
        sent << copies;
    }

    // Everything in the working folder, as paths inside it.
    QStringList inWorkingFolder() const
    {
        QStringList found;
        QDirIterator it(work.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            found << QDir(work.path()).relativeFilePath(it.next());
        found.sort();
        return found;
    }

    // The files in the batch's folder `folder` (those being prepared ahead
    // left out), as paths inside it.
    static QStringList batchFiles(const QString &folder)
    {
        QStringList found;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = QDir(folder).relativeFilePath(it.next());
            if (!file.startsWith(".preparation-"))
                found << file;
        }
        found.sort();
        return found;
    }

    // Waits until the batch has given its folders to its remover (once its
    // preparations are over) and the remover has removed them.
    void waitForRemoval()
    {
        if (batch().preparing()) {
            QSignalSpy ended(&batch(), &GalleryBatch::preparationsEnded);
            QVERIFY(ended.wait(30000));
        }
        QVERIFY(mvtest::waitForRemovals(remover));
    }

    QList<PhotoRow> rowsOf(const QStringList &names, int w, int h)
    {
        QList<PhotoRow> rows;
        for (const QString &name : names)
            rows.append({photo(name, w, h), true});
        return rows;
    }

    // Starts a batch with the gallery's settings for `options`.
    void startBatch(const QList<PhotoRow> &rows)
    {
        const PhotoPreparation::Settings settings = PhotoPreparation::settingsFor(
            PhotoPreparation::Use::GalleryBatch, options, 0xFFFFFF, mark, std::nullopt);
        batch().Do_TraitePaquet({rows, options, settings});
    }

    // Runs a batch to its end, then waits for its folder's removal.
    void runBatch(const QList<PhotoRow> &rows)
    {
        QSignalSpy finished(&batch(), &GalleryBatch::finished);
        startBatch(rows);
        QVERIFY(!finished.isEmpty() || finished.wait(60000));
        QCOMPARE(finished.size(), 1);
        QVERIFY(!batch().running());
        waitForRemoval();
    }

private slots:
    void init()
    {
        for (const QTemporaryDir *dir : {&work, &kept}) {
            QDir(dir->path()).removeRecursively();
            QDir().mkpath(dir->path());
        }
        owned = std::make_unique<GalleryBatch>();
        batch().folder = work.path();
        batch().remover = &remover;
        options = ImageOptions();
        options.size = 400;
        mark.reset();
        given.clear();
        sent.clear();
        progress.clear();
        shown.clear();
        beeps = 0;
        batch().send = [this](const PreparedPhoto &p) {
            keep(p);
            return added();
        };
        batch().setProgress = [this](int v) { progress << v; };
        batch().message = [this](const QString &t) { shown << t; };
        batch().beep = [this] { ++beeps; };
    }

    void rowsAndProgress_data()
    {
        QTest::addColumn<QList<bool>>("selected");
        QTest::addColumn<QList<int>>("expectedProgress");
        QTest::addColumn<int>("photosSent");
        QTest::newRow("last of four") << QList<bool>{false, false, false, true}
                                      << QList<int>{-1, 25, 50, 75, 100, 0} << 1;
        QTest::newRow("none selected") << QList<bool>{false, false, false}
                                       << QList<int>{-1, 33, 66, 100, 0} << 0;
        QTest::newRow("empty list") << QList<bool>{} << QList<int>{} << 0;
    }
    void rowsAndProgress()
    {
        QFETCH(QList<bool>, selected);
        QFETCH(QList<int>, expectedProgress);
        QFETCH(int, photosSent);
        const QString source = photo("a.jpg", 200, 150);
        QList<PhotoRow> rows;
        for (bool s : selected)
            rows.append({source, s});
        runBatch(rows);
        QCOMPARE(progress, expectedProgress);
        QCOMPARE(sent.size(), photosSent);
        QCOMPARE(beeps, 1);
        QCOMPARE(shown, QStringList(selected.isEmpty() ? "Pas de fichier à traiter !"
                                                       : "Opération de transfert des Photos Terminée"));
    }

    void preparedSizes_data()
    {
        QTest::addColumn<bool>("resize");
        QTest::addColumn<bool>("frame");
        QTest::addColumn<int>("angle");
        QTest::addColumn<QSize>("web");
        QTest::addColumn<QSize>("thumb");
        QTest::newRow("longer side 400") << true << false << -1 << QSize(400, 300) << QSize(128, 96);
        QTest::newRow("no resize") << false << false << -1 << QSize(1600, 1200) << QSize(128, 96);
        QTest::newRow("no resize, frame 10") << false << true << -1 << QSize(1620, 1220)
                                             << QSize(128, 96);
        QTest::newRow("rotated 90") << true << false << 90 << QSize(300, 400) << QSize(96, 128);
    }
    void preparedSizes()
    {
        QFETCH(bool, resize);
        QFETCH(bool, frame);
        QFETCH(int, angle);
        QFETCH(QSize, web);
        QFETCH(QSize, thumb);
        options.resize = resize;
        options.frame = frame;
        options.frameSize = 10;
        options.rotation = angle >= 0;
        options.angle = qMax(angle, 0);
        runBatch({{photo("p.jpg"), true}});
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sizeOf(sent[0].high), QSize(1600, 1200)); // never framed nor turned
        QCOMPARE(sizeOf(sent[0].web), web);
        QCOMPARE(sizeOf(sent[0].thumb), thumb);
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("newName");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("web");
        QTest::addColumn<QString>("thumb");
        QTest::newRow("new name") << "photo.jpg" << true << "TN-" << "Vacances.jpg"
                                  << "TN-Vacances.jpg";
        // The files are JPEG: a photo of another type is named so.
        QTest::newRow("own name, png") << "photo.png" << false << "TN-" << "photo.jpg"
                                       << "TN-photo.jpg";
        QTest::newRow("own name, tiff") << "scan.tif" << false << "TN-" << "scan.jpg"
                                        << "TN-scan.jpg";
        QTest::newRow("own name, JPEG") << "photo.JPEG" << false << "TN-" << "photo.JPEG"
                                        << "TN-photo.JPEG";
        QTest::newRow("empty prefix") << "photo.jpg" << false << "" << "photo.jpg" << "photo.jpg";
    }
    void fileNames()
    {
        QFETCH(QString, source);
        QFETCH(bool, newName);
        QFETCH(QString, prefix);
        QFETCH(QString, web);
        QFETCH(QString, thumb);
        options.newName = newName;
        options.newNameText = QStringLiteral("  Vacances ");
        batch().thumbnailPrefix = prefix;
        runBatch({{photo(source, 300, 200), true}, {photo(source, 300, 200), true}});
        QCOMPARE(sent.size(), 2);
        // In a folder of the batch's own inside the working folder.
        const PreparedPhoto &p = given[1];
        const QFileInfo batchFolder(QFileInfo(p.web).absolutePath());
        QCOMPARE(batchFolder.absolutePath(), work.path());
        QVERIFY2(batchFolder.fileName().startsWith("galerie-"), qPrintable(batchFolder.fileName()));
        QCOMPARE(QFileInfo(p.web).fileName(), web);
        QCOMPARE(QFileInfo(p.thumb).fileName(), thumb);
        QVERIFY(p.thumb.startsWith(batchFolder.filePath() + "/"));
        QVERIFY(p.high.startsWith(batchFolder.filePath() + "/"));
        QCOMPARE(QSet<QString>({p.high, p.web, p.thumb}).size(), 3);
        for (const QString &file : {sent[1].high, sent[1].web, sent[1].thumb})
            QCOMPARE(QImageReader(file).format(), QByteArray("jpeg"));
        QCOMPARE(inWorkingFolder(), QStringList());
    }

    // The mark is drawn on the full-size picture: at its own size on the
    // copy, scaled down with the photo on the web-size file.
    void watermarkGoesOnTheFullSizeCopy()
    {
        WatermarkRendering::Settings red;
        red.caption = QStringLiteral("MMMMMMMM");
        red.colour = QColor(255, 0, 0);
        red.textSize = red.fontSize = 80;
        red.bold = true;
        red.textWidth = 400;
        red.textHeight = 90;
        mark = red; // bottom right
        runBatch({{photo("p.jpg"), true}});
        QCOMPARE(sent.size(), 1);
        auto redPixels = [](const QImage &picture, QRect area) {
            int n = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x) {
                    const QColor c = picture.pixelColor(x, y);
                    n += c.red() > 180 && c.blue() < 90;
                }
            return n;
        };
        QCOMPARE(redPixels(QImage(sent[0].high), QRect(1100, 1000, 500, 200)), 0); // option off

        options.watermark = true;
        runBatch({{photo("p.jpg"), true}, {photo("q.jpg"), true}});
        QCOMPARE(sent.size(), 3);
        const QImage high(sent.last().high);
        QVERIFY(redPixels(high, QRect(1190, 1100, 410, 100)) > 2000);
        QCOMPARE(redPixels(high, QRect(0, 0, 1600, 1000)), 0);
        const QImage web(sent.last().web);
        const int onWeb = redPixels(web, QRect(290, 270, 110, 30));
        QVERIFY(onWeb > 50);
        QVERIFY(onWeb < redPixels(high, high.rect()) / 4);
    }

    // The sums come with the files, made while they were written. When the
    // photo is sent its batch's folder holds its three files only; when the
    // batch ends nothing of it is left.
    void sumsComeWithTheFiles()
    {
        QStringList whenSent;
        batch().send = [&](const PreparedPhoto &p) {
            keep(p);
            whenSent = inWorkingFolder();
            return added();
        };
        runBatch({{photo("p.jpg", 300, 200), true}});
        QCOMPARE(sent.size(), 1);
        const PreparedPhoto &p = sent[0];
        QCOMPARE(p.highSum, *GalleryClient::CalMD5File(p.high));
        QCOMPARE(p.webSum, *GalleryClient::CalMD5File(p.web));
        QCOMPARE(p.thumbSum, *GalleryClient::CalMD5File(p.thumb));
        const QString batchFolder = QFileInfo(given[0].web).dir().dirName();
        // The photo's own preparation folder, empty, goes once it is handed over.
        const QStringList stage = whenSent.filter(QRegularExpression("/\\.preparation-[^/]*$"));
        QCOMPARE(stage.size(), 1);
        whenSent.removeOne(stage.first());
        QCOMPARE(whenSent, QStringList({batchFolder, batchFolder + "/HD", batchFolder + "/HD/p.jpg",
                                        batchFolder + "/TN-p.jpg", batchFolder + "/p.jpg"}));
        QCOMPARE(inWorkingFolder(), QStringList());
    }

    void badRowsAreSkipped()
    {
        const QString broken = sources.filePath("broken.jpg");
        QFile f(broken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
        f.close();
        runBatch({{broken, true},
                  {sources.filePath("missing.jpg"), true},
                  {photo("good.jpg", 300, 200), true},
                  {sources.filePath("line\nbreak.jpg"), true}});
        QCOMPARE(sent.size(), 1);
        // One message at the end names them (a line break in a name shown
        // as "?"), and the batch is no success.
        QCOMPARE(shown, QStringList(notSent("3 photo(s) sur 4 non transférée(s).",
                                            {"broken.jpg, missing.jpg, line?break.jpg : photo illisible"})));

        shown.clear();
        sent.clear();
        options.newName = true;
        options.newNameText = QStringLiteral("../elsewhere");
        runBatch({{photo("good.jpg", 300, 200), true}});
        QVERIFY(sent.isEmpty());
        QCOMPARE(shown, QStringList(notSent("1 photo(s) sur 1 non transférée(s).",
                                            {"good.jpg : Nom de fichier impossible : ../elsewhere.jpg"})));
        QVERIFY(!QFile::exists(work.path() + "/../elsewhere.jpg"));
    }

    // Files that cannot be written (as on a full disk): the photo sends
    // nothing, not even the files of the photo of the same name before it,
    // and is named in the one message at the end; when no photo could be
    // written, the batch is no success either.
    void failedSaveSendsNothing_data()
    {
        QTest::addColumn<QList<QSize>>("sizes");
        QTest::addColumn<int>("photosSent");
        QTest::addColumn<QString>("lastWord");
        const QString full = " : fichiers préparés impossibles à écrire (disque plein ?)";
        QTest::newRow("one of two")
            << QList<QSize>{{300, 200}, {1600, 1200}} << 1
            << notSent("1 photo(s) sur 2 non transférée(s).", {"p1.jpg" + full});
        QTest::newRow("none of four")
            << QList<QSize>{{1600, 1200}, {1600, 1200}, {1600, 1200}, {1600, 1200}} << 0
            << notSent("4 photo(s) sur 4 non transférée(s).", {"p0.jpg, p1.jpg, p2.jpg, p3.jpg" + full});
    }
    void failedSaveSendsNothing()
    {
        QFETCH(QList<QSize>, sizes);
        QFETCH(int, photosSent);
        QFETCH(QString, lastWord);
        options.newName = true;
        options.newNameText = QStringLiteral("Lot");
        QList<PhotoRow> rows;
        for (int i = 0; i < sizes.size(); ++i)
            rows.append({photo(QStringLiteral("p%1.jpg").arg(i), sizes[i].width(), sizes[i].height()), true});
        {
            mvtest::FileSizeLimit full(16 * 1024);
            QVERIFY(full.active());
            runBatch(rows);
        }
        QCOMPARE(sent.size(), photosSent);
        if (photosSent)
            QCOMPARE(sizeOf(sent[0].web), QSize(300, 200));
        QCOMPARE(shown, QStringList(lastWord));
        QCOMPARE(inWorkingFolder(), QStringList());
    }

    // A gallery that stops in the middle of the batch (it closes the
    // connection without a reply): the photos sent before stay, this one and
    // every later one are named, and the connection's fate is said in words.
    void galleryStopsMidBatch()
    {
        LiveGallery live(batch(), shown);
        QCOMPARE(live.client.SendLogin(), 0);
        batch().send = [&](const PreparedPhoto &p) { return live.client.SendImage(p, "7", false); };
        QList<PhotoRow> rows;
        for (int i = 0; i < 6; ++i)
            rows.append({photo(QStringLiteral("p%1.jpg").arg(i), 300 + 10 * i, 200), true});
        rows.insert(4, {photo("skipped.jpg", 300, 200), false});
        live.server.setHangUp("pwg.images.exist", 2);
        runBatch(rows);
        QCOMPARE(live.server.images().size(), 2);
        QCOMPARE(shown, QStringList(notSent("la galerie a fermé la connexion sans répondre (erreur 52).",
                                            {"p2.jpg, p3.jpg, p4.jpg, p5.jpg : transfert interrompu"})));
        QCOMPARE(progress.last(), 0);
        // Nothing is asked after the failure (libcurl tries a closed
        // connection once more, on a new one, before it gives up).
        QCOMPARE(live.server.methods().last(), QStringLiteral("pwg.images.exist"));
        // The batch's files go once the preparations it stopped are over.
        QCOMPARE(inWorkingFolder(), QStringList());
    }

    // A photo's files go as soon as it has been sent, on the thread that
    // sent it, before the next photo takes its turn: the batch's folder
    // holds the files of the photo under way only.
    void filesGoOnceSent_data()
    {
        QTest::addColumn<bool>("onWorker");
        QTest::newRow("sent on a worker") << true;
        QTest::newRow("sent here") << false;
    }
    void filesGoOnceSent()
    {
        QFETCH(bool, onWorker);
        GalleryWorker worker;
        if (onWorker)
            batch().worker = &worker;
        QList<QStringList> whenSent;
        batch().send = [&](const PreparedPhoto &p) {
            whenSent << batchFiles(QFileInfo(p.web).absolutePath());
            return added();
        };
        runBatch(rowsOf({"a.jpg", "b.jpg", "c.jpg"}, 300, 200));
        QCOMPARE(shown, QStringList("Opération de transfert des Photos Terminée"));
        QCOMPARE(whenSent.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const QString name = QStringLiteral("abc").mid(i, 1) + ".jpg";
            QCOMPARE(whenSent[i], QStringList({"HD/" + name, "TN-" + name, name}));
        }
        QCOMPARE(inWorkingFolder(), QStringList());
    }

    // A link put in the place of the batch's folder, or of its folder of
    // full-size copies, while a photo is being sent: the photo's files are
    // not looked for behind it, and what it leads to stays whole.
    void sentFilesNeverRemovedThroughALink_data()
    {
        QTest::addColumn<QString>("replaced"); // in the batch's folder; empty: the folder itself
        QTest::newRow("the batch's folder") << QString();
        QTest::newRow("its HD folder") << QStringLiteral("HD");
    }
    void sentFilesNeverRemovedThroughALink()
    {
        QFETCH(QString, replaced);
        QTemporaryDir user;
        QTemporaryDir moved;
        const QStringList userFiles = replaced.isEmpty()
                                          ? QStringList({"HD/a.jpg", "TN-a.jpg", "a.jpg"})
                                          : QStringList({"a.jpg"});
        for (const QString &name : userFiles) {
            QVERIFY(QDir().mkpath(QFileInfo(user.filePath(name)).absolutePath()));
            QFile f(user.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("the user's own");
        }
        bool linked = false;
        batch().send = [&](const PreparedPhoto &p) {
            const QString batchFolder = QFileInfo(p.web).absolutePath();
            const QString place = replaced.isEmpty() ? batchFolder : batchFolder + '/' + replaced;
            linked = QFile::rename(place, moved.filePath("real")) && QFile::link(user.path(), place);
            return added();
        };
        runBatch({{photo("a.jpg", 300, 200), true}});
        QVERIFY(linked);
        QCOMPARE(shown, QStringList("Opération de transfert des Photos Terminée"));
        for (const QString &name : userFiles) {
            QFile f(user.filePath(name));
            QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(name));
            QCOMPARE(f.readAll(), QByteArray("the user's own"));
        }
    }

    // However the batch ends (to its end, stopped by a transport error, or
    // cancelled with photos prepared ahead and one on its way), none of its
    // files is deleted on the thread of its event loop (a full-size copy
    // takes milliseconds to delete): a sent photo's files go on the worker's
    // thread, the rest in the removers' threads.
    void noFileDeletedOnTheEventLoop_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("to its end") << "end";
        QTest::newRow("transport error") << "error";
        QTest::newRow("cancelled") << "cancel";
    }
    void noFileDeletedOnTheEventLoop()
    {
        QFETCH(QString, ending);
        GalleryWorker worker;
        batch().worker = &worker;
        QSemaphore hold;
        struct Released {
            QSemaphore &gate;
            ~Released() { gate.release(); } // before the worker ends, also when a check fails
        } released{hold};
        std::atomic<int> sends{0};
        batch().send = [&](const PreparedPhoto &) -> Result<ImageSent> {
            const int n = ++sends;
            if (ending == "cancel" && n == 1)
                hold.acquire();
            if (ending == "error" && n == 2)
                return TransportError{7};
            return added();
        };
        const QList<PhotoRow> rows = rowsOf({"p0.jpg", "p1.jpg", "p2.jpg", "p3.jpg"}, 1200, 800);
        const mvtest::UnlinkWatch watch(work.path());
        if (ending != "cancel") {
            runBatch(rows);
        } else {
            QSignalSpy workerBusy(&worker, &GalleryWorker::busyChanged);
            startBatch(rows);
            // The first photo on its way, the three others prepared ahead.
            const auto preparedAhead = [&] {
                int files = 0;
                QDirIterator it(work.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
                while (it.hasNext())
                    files += QStringList({"high.jpg", "web.jpg", "thumb.jpg"})
                                 .contains(QFileInfo(it.next()).fileName());
                return files;
            };
            QTRY_COMPARE_WITH_TIMEOUT(sends.load(), 1, 30000);
            QTRY_COMPARE_WITH_TIMEOUT(preparedAhead(), 9, 30000);
            batch().cancel();
            hold.release();
            while (worker.busy())
                QVERIFY(workerBusy.wait(30000));
            waitForRemoval();
        }
        QCOMPARE(inWorkingFolder(), QStringList());
        QCOMPARE(watch.byThisThread(), QStringList());
        if (ending == "end")
            QCOMPARE(watch.byOtherThreads().size(), 4 * 3);
        else
            QVERIFY(watch.byOtherThreads().size() >= 6);
    }

    // The batch destroyed while its photos are being prepared (its window
    // gone, the program quitting): the preparations are over and their
    // threads gone when the destructor returns (nothing of the batch runs on
    // after the application object), none of their folders is left, and
    // nothing more is sent or reported.
    void destroyedWhilePreparing_data()
    {
        QTest::addColumn<bool>("afterFirstPhoto");
        QTest::newRow("at once") << false;
        QTest::newRow("after the first photo") << true;
    }
    void destroyedWhilePreparing()
    {
        QFETCH(bool, afterFirstPhoto);
        // The uploads on a worker, as in the window; the first one is held
        // until the batch has gone.
        QSemaphore release;
        GalleryWorker worker;
        struct Released {
            QSemaphore &gate;
            ~Released() { gate.release(8); } // before the worker ends, also when a check fails
        } released{release};
        fillQtsPool();
        const QSet<QString> threadsBefore = mvtest::threadIds();
        std::atomic<int> sends{0};
        batch().worker = &worker;
        batch().remover = nullptr; // its own, which its destructor waits for
        batch().send = [&](const PreparedPhoto &) -> Result<ImageSent> {
            ++sends;
            release.acquire();
            return added();
        };
        QList<PhotoRow> rows;
        for (int i = 0; i < 8; ++i)
            rows.append({photo(QStringLiteral("big%1.jpg").arg(i), 2400, 1600), true});
        const PhotoPreparation::Settings settings = PhotoPreparation::settingsFor(
            PhotoPreparation::Use::GalleryBatch, options, 0xFFFFFF, mark, std::nullopt);
        QSignalSpy finished(&batch(), &GalleryBatch::finished);
        batch().Do_TraitePaquet({rows, options, settings});
        if (afterFirstPhoto)
            QTRY_COMPARE_WITH_TIMEOUT(sends.load(), 1, 30000);
        else
            QVERIFY(batch().preparing());
        // As the window goes: its worker's jobs dropped, then the batch.
        worker.cancel();
        owned.reset();
        // Every thread the batch started is gone (a joined thread may still
        // be listed for a moment while it exits; a pool that is never ended
        // keeps its threads for 30 s). Threads of earlier tests that were
        // still ending at the start may have gone too: ids, not a count.
        QTRY_COMPARE_WITH_TIMEOUT(mvtest::newThreads(threadsBefore), QStringList(), 5000);
        QCOMPARE(inWorkingFolder(), QStringList()); // neither the batch's folder nor its files
        QCoreApplication::processEvents();
        QCOMPARE(sends.load(), afterFirstPhoto ? 1 : 0);
        QVERIFY(shown.isEmpty());
        QCOMPARE(finished.size(), 0);
        owned = std::make_unique<GalleryBatch>();
    }

    void noWorkingFolder()
    {
        batch().folder.clear();
        runBatch({{photo("p.jpg", 300, 200), true}});
        QVERIFY(sent.isEmpty());
        QCOMPARE(shown, QStringList("ERREUR CREATION REPERTOIRE..."));
    }

    // Photos prepared ahead in the workers still reach the gallery one after
    // the other, in list order, each one whole before the next begins, also
    // when they all bear the same name.
    void severalPhotosInOrder_data()
    {
        QTest::addColumn<bool>("sameName");
        QTest::newRow("own names") << false;
        QTest::newRow("one new name for all") << true;
    }
    void severalPhotosInOrder()
    {
        QFETCH(bool, sameName);
        options.newName = sameName;
        options.newNameText = QStringLiteral("Lot");
        LiveGallery live(batch(), shown);
        QCOMPARE(live.client.SendLogin(), 0);
        TestGalleryServer &server = live.server;
        GalleryClient &client = live.client;
        batch().send = [&](const PreparedPhoto &p) { return client.SendImage(p, "7", false); };
        QList<PhotoRow> rows;
        QList<QSize> sizes;
        const int widths[] = {500, 800, 1000, 625, 1600, 2000, 640};
        for (int i = 0; i < 7; ++i) {
            sizes << QSize(widths[i], 200);
            rows.append({photo(QStringLiteral("p%1.jpg").arg(i), sizes.last().width(), 200), i != 3});
        }
        server.clearRequests();
        runBatch(rows);
        QCOMPARE(shown, QStringList("Opération de transfert des Photos Terminée"));
        const auto images = server.images();
        QCOMPARE(images.size(), 6);
        int n = 0;
        for (int i = 0; i < 7; ++i) {
            if (i == 3)
                continue;
            const QImage web = decoded(images[n].file);
            QCOMPARE(web.width(), 400);                     // longer side 400
            QCOMPARE(web.height(), 400 * 200 / sizes[i].width()); // the right photo
            QCOMPARE(images[n].name, sameName ? QStringLiteral("Lot.jpg")
                                              : QStringLiteral("p%1.jpg").arg(i));
            ++n;
        }
        // Every photo's requests are together: exist, pieces, add.
        QStringList expected;
        for (int i = 0; i < 6; ++i)
            expected << "pwg.images.exist" << "pwg.images.addChunk" << "pwg.images.addChunk"
                     << "pwg.images.add";
        QCOMPARE(server.methods(), expected);
        QCOMPARE(progress.size(), 1 + 7 + 1);
    }

    void photosReachTheGallery()
    {
        // The uploads run on a worker thread, as in the window.
        LiveGallery live(batch(), shown);
        QCOMPARE(live.client.SendLogin(), 0);
        TestGalleryServer &server = live.server;
        GalleryClient &client = live.client;
        bool onTheGuiThread = false;
        batch().send = [&](const PreparedPhoto &p) {
            onTheGuiThread = onTheGuiThread || QThread::currentThread() == qApp->thread();
            return client.SendImage(p.high, p.web, p.thumb, "7", true);
        };
        const QString a = photo("a.jpg");
        runBatch({{a, true}, {photo("b.png", 800, 600), true}});
        QCOMPARE(shown, QStringList("Opération de transfert des Photos Terminée"));
        QVERIFY(!onTheGuiThread);
        const auto images = server.images();
        QCOMPARE(images.size(), 2);
        QCOMPARE(images[0].name, QStringLiteral("a.jpg"));
        QCOMPARE(images[0].categories, QStringLiteral("7"));
        QCOMPARE(decoded(images[0].file).size(), QSize(400, 300));
        QCOMPARE(decoded(images[0].thumb).size(), QSize(128, 96));
        QCOMPARE(decoded(images[0].high).size(), QSize(1600, 1200));
        QCOMPARE(images[1].name, QStringLiteral("b.jpg")); // a JPEG is sent, named so

        QCOMPARE(decoded(images[1].file).size(), QSize(400, 300));

        // The same photos again are known by their sums: only re-filed, and
        // the last word says they were there already.
        server.clearRequests();
        shown.clear();
        runBatch({{a, true}, {photo("b.png", 800, 600), true}});
        QCOMPARE(server.methods(), QStringList({"pwg.images.exist", "pwg.images.setInfo",
                                                "pwg.images.exist", "pwg.images.setInfo"}));
        QCOMPARE(shown, QStringList("Les photos étaient déjà dans la galerie : elles sont "
                                    "maintenant dans les catégories choisies."));
        // With a new one among them, those that were there are named.
        shown.clear();
        runBatch({{photo("c.jpg", 640, 480), true}, {a, true}});
        QCOMPARE(server.images().size(), 3);
        QCOMPARE(shown, QStringList("Opération de transfert des Photos Terminée\nDéjà dans la "
                                    "galerie, maintenant dans les catégories choisies : a.jpg"));
    }
};

MV_TEST_MAIN(TestGalleryBatch)
#include "tst_gallerybatch.moc"
