// The end of a run: the windows left once the event loop has ended go, and a
// window that does not finish going does not keep the program alive.
#include "TestSupport.h"

#include "app/EndOfRun.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QSemaphore>
#include <QSignalSpy>
#include <QWidget>
#include <QtTest>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

constexpr std::chrono::milliseconds kBound{300};
constexpr int kStatus = 7;

// A window whose work never ends: its destructor waits for ever.
class HangingWindow : public QWidget {
public:
    ~HangingWindow() override { QSemaphore().acquire(); }
};

// The child process: its windows go at the end of its run, then it reports.
int childRun(int argc, char **argv, const QByteArray &mode)
{
    QApplication app(argc, argv);
    QList<QPointer<QWidget>> windows{new QWidget, new QWidget};
    windows << new QDialog(windows.first());
    if (mode == "hang")
        new HangingWindow;
    const QSet<QString> before = mvtest::threadIds();
    EndOfRun::deleteWindows(kStatus, kBound);
    int left = 0;
    for (const auto &window : windows)
        left += !window.isNull();
    std::printf("returned, %d windows left, %lld threads more\n", left,
                static_cast<long long>(mvtest::newThreads(before).size()));
    std::fflush(stdout);
    // Past the bound the program goes on as it likes.
    std::this_thread::sleep_for(2 * kBound);
    return 0;
}

struct Child {
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    QByteArray output;
    qint64 ms = 0;
};

Child runChild(const QByteArray &mode)
{
    Child child;
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MV_END_OF_RUN_CHILD"), QString::fromLatin1(mode));
    process.setProcessEnvironment(env);
    QSignalSpy finished(&process, &QProcess::finished);
    QElapsedTimer clock;
    clock.start();
    process.start(QCoreApplication::applicationFilePath(), {});
    if (!finished.wait(20000)) {
        process.kill();
        process.waitForFinished();
        return child;
    }
    child.ms = clock.elapsed();
    child.exitCode = process.exitCode();
    child.exitStatus = process.exitStatus();
    child.output = process.readAllStandardOutput();
    return child;
}

} // namespace

class TestEndOfRun : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Every window goes, those inside others with them; the thread that kept
    // the time is gone when the call returns, and fires no more.
    void windowsGoAndNothingIsLeftRunning()
    {
        const Child child = runChild("ends");
        QCOMPARE(child.exitStatus, QProcess::NormalExit);
        QCOMPARE(child.exitCode, 0);
        QCOMPARE(child.output, QByteArray("returned, 0 windows left, 0 threads more\n"));
    }

    // A window that never finishes going: the run ends at the bound, with
    // the program's status.
    void aHangingWindowEndsAtTheBound()
    {
        const Child child = runChild("hang");
        QCOMPARE(child.exitStatus, QProcess::NormalExit);
        QCOMPARE(child.exitCode, kStatus);
        QVERIFY(child.output.isEmpty());
        QVERIFY2(child.ms >= kBound.count(), qPrintable(QString::number(child.ms)));
    }
};

int main(int argc, char **argv)
{
    const QByteArray mode = qgetenv("MV_END_OF_RUN_CHILD");
    if (!mode.isEmpty())
        return childRun(argc, argv, mode);
    return mvtest::runTests(argc, argv, [] { return new TestEndOfRun; });
}

#include "tst_endofrun.moc"
