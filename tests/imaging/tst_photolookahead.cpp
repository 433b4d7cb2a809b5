// The look-ahead that both transfer batches prepare their photos with: the
// order the results are handed over in, the bounds on what is in flight, and
// what a cancelled or destroyed look-ahead leaves behind.

#include "FifoTrap.h"
#include "TestSupport.h"

#include "imaging/PhotoFiles.h"
#include "imaging/PhotoLookAhead.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMutex>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Jobs that write a file into their stage, then wait until the test lets
// them end (or until they are told to stop).
struct Gates {
    static constexpr int kCount = 8;
    QSemaphore open[kCount];
    QSemaphore started;
    QSemaphore ended;
    std::atomic<int> ran{0};
    std::atomic<int> sawCancel{0};
    QMutex lock;
    QList<qsizetype> begun;
};

PhotoLookAhead::Work gatedWork(const std::shared_ptr<Gates> &gates)
{
    return [gates](const PhotoLookAhead::Job &job, const std::atomic<bool> &cancelled) {
        ++gates->ran;
        {
            QMutexLocker locker(&gates->lock);
            gates->begun << job.index;
        }
        if (!job.stage.isEmpty()) {
            QFile f(job.stage + QStringLiteral("/photo.jpg"));
            if (f.open(QIODevice::WriteOnly))
                f.write(job.source.toUtf8());
        }
        gates->started.release();
        // Released by the test, or left early once cancelled.
        while (!gates->open[job.index].tryAcquire(1, 5)) {
            if (cancelled.load()) {
                ++gates->sawCancel;
                break;
            }
        }
        gates->ended.release();
        return std::any(QStringLiteral("prepared ") + job.source);
    };
}

QStringList names(int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QStringLiteral("p%1").arg(i);
    return out;
}

// What was left in the staging folder.
QStringList leftIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// Receives the results and signals each, so that a test can wait for them.
class Receiver : public QObject {
    Q_OBJECT
public:
    QStringList results;
    QList<qsizetype> order;
    std::function<void(const PhotoLookAhead::Job &)> also;
    PhotoLookAhead::Ready ready()
    {
        return [this](const PhotoLookAhead::Job &job, std::any &result) {
            order << job.index;
            results << std::any_cast<QString>(result);
            if (also)
                also(job);
            emit got();
        };
    }
signals:
    void got();
};

} // namespace

class TestPhotoLookAhead : public QObject {
    Q_OBJECT
    QTemporaryDir m_stage;

private slots:
    void init()
    {
        QDir(m_stage.path()).removeRecursively();
        QDir().mkpath(m_stage.path());
    }

    // Later photos that end first wait for the earlier ones; each result
    // comes after its own next(), never from inside it; the stage of a
    // result handed over goes once the receiver is done with it, and what
    // the receiver moved out of it stays.
    void resultsInListOrder()
    {
        auto gates = std::make_shared<Gates>();
        PhotoLookAhead ahead;
        ahead.setThreads(3);
        ahead.setStagingFolder(m_stage.path());
        Receiver receiver;
        const QString kept = m_stage.path() + QStringLiteral("/kept-p1.jpg");
        receiver.also = [&](const PhotoLookAhead::Job &job) {
            QVERIFY(job.stage.startsWith(m_stage.path() + QStringLiteral("/.preparation-")));
            if (job.index == 1)
                QVERIFY(QFile::rename(job.stage + QStringLiteral("/photo.jpg"), kept));
            ahead.next();
        };
        QSignalSpy got(&receiver, &Receiver::got);
        ahead.start(names(3), gatedWork(gates), receiver.ready());
        ahead.next();
        QTRY_VERIFY_WITH_TIMEOUT(gates->started.available() >= 3, 10000);
        QVERIFY(gates->started.tryAcquire(3));
        gates->open[2].release();
        gates->open[1].release();
        QVERIFY(gates->ended.tryAcquire(2, 10000));
        // Their ends are seen here, and still nothing may come.
        QCoreApplication::processEvents();
        QCOMPARE(got.size(), 0);

        gates->open[0].release();
        QVERIFY(got.wait(10000));
        QTRY_COMPARE_WITH_TIMEOUT(got.size(), 3, 10000);
        QCOMPARE(receiver.order, QList<qsizetype>({0, 1, 2}));
        QCOMPARE(receiver.results, QStringList({"prepared p0", "prepared p1", "prepared p2"}));
        QCOMPARE(ahead.remaining(), 0);
        // The stages go in the look-ahead's own thread.
        if (ahead.busy()) {
            QSignalSpy idle(&ahead, &PhotoLookAhead::idle);
            QVERIFY(idle.wait(10000));
        }
        QCOMPARE(leftIn(m_stage.path()), QStringList("kept-p1.jpg"));
    }

    // How many photos are given to the workers at once, before any result
    // is taken: the threads, the memory budget (one photo always runs,
    // however large) and the bound on photos in flight.
    void inFlightBounds_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<int>("inFlight");
        QTest::addColumn<qint64>("cost");
        QTest::addColumn<qint64>("budget");
        QTest::addColumn<int>("atOnce");
        QTest::addColumn<int>("prepared");
        QTest::newRow("threads") << 3 << 0 << qint64(1) << qint64(1000) << 3 << 6;
        QTest::newRow("budget") << 4 << 0 << qint64(400) << qint64(1000) << 2 << 8;
        QTest::newRow("photo over the budget") << 4 << 0 << qint64(2000) << qint64(1000) << 1 << 8;
        QTest::newRow("in flight") << 2 << 3 << qint64(1) << qint64(1000) << 2 << 3;
    }
    void inFlightBounds()
    {
        QFETCH(int, threads);
        QFETCH(int, inFlight);
        QFETCH(qint64, cost);
        QFETCH(qint64, budget);
        QFETCH(int, atOnce);
        QFETCH(int, prepared);
        auto gates = std::make_shared<Gates>();
        PhotoLookAhead ahead;
        ahead.setThreads(threads);
        ahead.setAhead(inFlight);
        ahead.setMemoryBudget(budget);
        ahead.setCost([cost](const QString &) { return cost; });
        Receiver receiver;
        ahead.start(names(Gates::kCount), gatedWork(gates), receiver.ready());
        QCOMPARE(ahead.peakRunning(), 0); // from a later turn of the event loop
        QTRY_VERIFY_WITH_TIMEOUT(gates->started.available() >= atOnce, 10000);
        QVERIFY(gates->started.tryAcquire(atOnce));
        QCOMPARE(ahead.peakRunning(), atOnce);

        // Every job let through as soon as it begins: the ones that follow
        // go on until the photos in flight reach their bound.
        for (auto &gate : gates->open)
            gate.release();
        QSignalSpy idle(&ahead, &PhotoLookAhead::idle);
        QTRY_COMPARE_WITH_TIMEOUT(gates->ran.load(), prepared, 10000);
        QVERIFY(!ahead.busy() || idle.wait(10000));
        QCOMPARE(gates->ran.load(), prepared);
        QCOMPARE(ahead.peakRunning(), atOnce);
        QVERIFY(receiver.results.isEmpty()); // nothing asked for yet
    }

    // The size from the header alone, before anything is decoded.
    void decodedSizeFromTheHeader()
    {
        QImage picture(300, 200, QImage::Format_RGB32);
        picture.fill(Qt::red);
        const QString jpeg = m_stage.filePath(QStringLiteral("p.jpg"));
        QVERIFY(picture.save(jpeg, "JPEG"));
        QCOMPARE(PhotoLookAhead::decodedSize(jpeg), qint64(300 * 200 * 4));
        QFile broken(m_stage.filePath(QStringLiteral("broken.jpg")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("no picture");
        broken.close();
        QCOMPARE(PhotoLookAhead::decodedSize(broken.fileName()), qint64(0));
        QCOMPARE(PhotoLookAhead::decodedSize(m_stage.filePath(QStringLiteral("missing.jpg"))),
                 qint64(0));
    }

    // A listed photo that is a pipe now: its cost is read without waiting
    // on it, and off the owner's thread, which never opens a photo; its job
    // finds it unreadable and the run goes on to its end.
    void pipeAmongThePhotos()
    {
        QImage picture(300, 200, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        const QString first = m_stage.filePath(QStringLiteral("first.jpg"));
        const QString last = m_stage.filePath(QStringLiteral("last.jpg"));
        QVERIFY(picture.save(first, "JPEG") && picture.save(last, "JPEG"));
        const mvtest::FifoTrap pipe(m_stage.filePath(QStringLiteral("pipe.jpg")));
        QVERIFY(pipe.made());
        QCOMPARE(PhotoLookAhead::decodedSize(m_stage.filePath(QStringLiteral("pipe.jpg"))), 0);

        PhotoLookAhead ahead;
        ahead.setThreads(2);
        Receiver receiver;
        receiver.also = [&](const PhotoLookAhead::Job &) { ahead.next(); };
        QSignalSpy got(&receiver, &Receiver::got);
        ahead.start({first, m_stage.filePath(QStringLiteral("pipe.jpg")), last},
                    [](const PhotoLookAhead::Job &job, const std::atomic<bool> &) {
                        QString error;
                        const QImage photo = PhotoFiles::readPhoto(job.source, &error);
                        return std::any(photo.isNull() ? error : QStringLiteral("read"));
                    },
                    receiver.ready());
        ahead.next();
        QTRY_COMPARE_WITH_TIMEOUT(got.size(), 3, 30000);
        QCOMPARE(receiver.results.at(0), QStringLiteral("read"));
        QVERIFY2(receiver.results.at(1).endsWith(QStringLiteral("ce n'est pas un fichier ordinaire")),
                 qPrintable(receiver.results.at(1)));
        QCOMPARE(receiver.results.at(2), QStringLiteral("read"));
        QVERIFY(!pipe.caughtWaiting());
    }

    // A cancel in the middle: one photo prepared and waiting, two under way,
    // the rest not begun. Nothing of that run is handed over, the jobs under
    // way are told to stop, the others never begin, and no stage is left;
    // a run started afterwards is handed over whole.
    void cancelLeavesNothing()
    {
        auto gates = std::make_shared<Gates>();
        PhotoLookAhead ahead;
        ahead.setThreads(3);
        ahead.setStagingFolder(m_stage.path());
        Receiver receiver;
        ahead.start(names(Gates::kCount), gatedWork(gates), receiver.ready());
        QTRY_VERIFY_WITH_TIMEOUT(gates->started.available() >= 3, 10000);
        QVERIFY(gates->started.tryAcquire(3));
        gates->open[0].release();
        QVERIFY(gates->ended.tryAcquire(1, 10000));
        QTRY_COMPARE_WITH_TIMEOUT(gates->ran.load(), 4, 10000); // p3 took its place
        QVERIFY(gates->started.tryAcquire(1, 10000));
        QCOMPARE(leftIn(m_stage.path()).size(), 4);

        ahead.next(); // asked, then cancelled before it comes
        ahead.cancel();
        QSignalSpy idle(&ahead, &PhotoLookAhead::idle);
        QVERIFY(idle.wait(10000));
        QVERIFY(!ahead.busy());
        QCOMPARE(gates->sawCancel.load(), 3);
        QCOMPARE(gates->ran.load(), 4);
        QVERIFY(leftIn(m_stage.path()).isEmpty());
        QCoreApplication::processEvents();
        QVERIFY(receiver.results.isEmpty());

        auto again = std::make_shared<Gates>();
        for (auto &gate : again->open)
            gate.release();
        receiver.also = [&](const PhotoLookAhead::Job &) { ahead.next(); };
        QSignalSpy got(&receiver, &Receiver::got);
        ahead.start({"q0", "q1"}, gatedWork(again), receiver.ready());
        ahead.next();
        QTRY_COMPARE_WITH_TIMEOUT(got.size(), 2, 10000);
        QCOMPARE(receiver.results, QStringList({"prepared q0", "prepared q1"}));
        QTRY_VERIFY_WITH_TIMEOUT(leftIn(m_stage.path()).isEmpty(), 10000);
    }

    // Destroyed while jobs run (a window closed, the program quitting): the
    // destructor waits for them, and their stages go, those of the jobs whose
    // ends it never saw included.
    void destroyedWhileRunning_data()
    {
        QTest::addColumn<bool>("endsSeen");
        QTest::newRow("jobs under way") << false;
        QTest::newRow("ends posted, not seen") << true;
    }
    void destroyedWhileRunning()
    {
        QFETCH(bool, endsSeen);
        auto gates = std::make_shared<Gates>();
        auto ahead = std::make_unique<PhotoLookAhead>();
        ahead->setThreads(2);
        ahead->setStagingFolder(m_stage.path());
        Receiver receiver;
        ahead->start(names(Gates::kCount), gatedWork(gates), receiver.ready());
        ahead->next();
        QTRY_VERIFY_WITH_TIMEOUT(gates->started.available() >= 2, 10000);
        QVERIFY(gates->started.tryAcquire(2));
        if (endsSeen) {
            gates->open[0].release();
            gates->open[1].release();
            QVERIFY(gates->ended.tryAcquire(2, 10000));
        }
        QCOMPARE(leftIn(m_stage.path()).size(), 2);
        ahead.reset();
        QCOMPARE(gates->ran.load(), 2);
        QVERIFY(leftIn(m_stage.path()).isEmpty());
        QCoreApplication::processEvents();
        QVERIFY(receiver.results.isEmpty());
    }

    // Destroyed by the receiver itself, from inside `ready` (a window that
    // goes while it shows a photo's message): the photo's stage goes too.
    void destroyedFromReady()
    {
        auto gates = std::make_shared<Gates>();
        for (auto &gate : gates->open)
            gate.release();
        auto *ahead = new PhotoLookAhead;
        ahead->setThreads(2);
        ahead->setStagingFolder(m_stage.path());
        Receiver receiver;
        receiver.also = [&](const PhotoLookAhead::Job &job) {
            QVERIFY(QFile::exists(job.stage + QStringLiteral("/photo.jpg")));
            delete ahead;
        };
        QSignalSpy got(&receiver, &Receiver::got);
        ahead->start(names(4), gatedWork(gates), receiver.ready());
        ahead->next();
        QVERIFY(got.wait(10000));
        QCOMPARE(receiver.order, QList<qsizetype>({0}));
        QVERIFY(leftIn(m_stage.path()).isEmpty());
    }
};

MV_TEST_MAIN(TestPhotoLookAhead)
#include "tst_photolookahead.moc"
