// Times what a user feels in the FTP window, through the real windows with
// their wiring (the main window's photos and options, its transfer and quit
// buttons, the FTP window's own buttons) against the test FTP server
// (tests/ftp/ftp_test_server.py, a child process) through the system's ftp
// client: the longest gap of a 10 ms timer of the event loop from the action
// until its result is shown (and one more tick has come).
//
//   bench_ftpwindow generate DIR          the photos, once (kept for the next runs)
//   bench_ftpwindow open DIR N            the FTP window opened on a folder of N files
//   bench_ftpwindow close DIR 24|100      the window closed during its batch of
//                                         10 photos of 24 MP (4 of 100 MP),
//                                         "Redimensionner" off, until it is gone
//   bench_ftpwindow quit DIR ftp|gallery  "Quitter" (answered yes) during that
//                                         window's batch of 24 MP photos, until
//                                         the program would end
//   bench_ftpwindow batch DIR N           an FTP batch of N photos, its end included
//
// Each measure runs in a process of its own and prints its figures as
// "@name value" lines; bench/run-ftp.sh builds, runs every measure five
// times and prints min/median/max with the targets. The gallery window's
// quit talks to the test gallery of bench_transfer ("bench_transfer serve",
// beside this program).

#include "BenchControls.h"
#include "BenchFtpServer.h"
#include "BenchMeasure.h"
#include "BenchPhotos.h"
#include "BenchProgram.h"
#include "BenchServe.h"
#include "WindowDrivers.h"

#include "app/App.h"
#include "ftp/WDaFTP.h"
#include "gallery/WDaPOST.h"
#include "main_window/MainWindowLinks.h"
#include "main_window/WImage.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

using bench::control;
using bench::freshFolder;
using bench::result;
using bench::say;

namespace {

constexpr int kPhotos24 = 10;
constexpr int kPhotos100 = 4;
constexpr int kSmallDistinct = 10;
constexpr int kSmallPhotos = 2000;
constexpr int kTimeoutMs = 600000;

bench::NoDialogs *g_dialogs = nullptr;

QString photoPath(const QString &dir, const char *set, int k)
{
    return QDir(dir).filePath(QStringLiteral("%1/p%2.jpg").arg(QLatin1String(set)).arg(k, 4, 10, QLatin1Char('0')));
}

QStringList photoPaths(const QString &dir, const char *set, int count)
{
    QStringList paths;
    for (int k = 1; k <= count; ++k)
        paths << photoPath(dir, set, k);
    return paths;
}

bool writePhotos(const QString &dir, const char *set, int count, int width, int height)
{
    QDir().mkpath(QDir(dir).filePath(QLatin1String(set)));
    for (int k = 1; k <= count; ++k) {
        const QString path = photoPath(dir, set, k);
        if (QFileInfo(path).size() > 0)
            continue;
        say("making %s\n", qPrintable(path));
        if (!bench::makePhoto(k, width, height).save(path, "JPG", 92))
            return false;
    }
    return true;
}

// 10 photos of 24 MP, 4 of 100 MP, and 2,000 small ones (10 pictures, each
// under 200 names: hard links, so they take the room of 10).
bool generate(const QString &dir)
{
    if (!writePhotos(dir, "p24", kPhotos24, 6000, 4000) || !writePhotos(dir, "p100", kPhotos100, 12248, 8165)
        || !writePhotos(dir, "small-pictures", kSmallDistinct, 1600, 1067))
        return false;
    QDir().mkpath(QDir(dir).filePath(QStringLiteral("small")));
    for (int k = 1; k <= kSmallPhotos; ++k) {
        const QString path = photoPath(dir, "small", k);
        if (QFileInfo::exists(path))
            continue;
        const QString picture = photoPath(dir, "small-pictures", 1 + (k - 1) % kSmallDistinct);
        if (::link(QFile::encodeName(picture).constData(), QFile::encodeName(path).constData()) != 0)
            return false;
    }
    return true;
}

bench::WindowRun ftpRun(const bench::FtpProcess &server, const QStringList &photos, bool fullSize)
{
    bench::WindowRun run;
    run.siteType = 1;
    run.host = QStringLiteral("127.0.0.1:%1").arg(server.port());
    run.user = bench::kFtpUser;
    run.password = bench::kFtpPassword;
    run.photos = photos;
    run.fullSize = fullSize;
    run.messages = [] { return g_dialogs->messages; };
    return run;
}

using Gaps = bench::Shown;

// The gaps from `action` until `done` holds and one more tick has come.
Gaps measure(const std::function<void()> &action, const std::function<bool()> &done)
{
    return bench::measureUntilShown(action, done, kTimeoutMs);
}

void print(const QString &name, const char *what, const Gaps &g, int target = 50)
{
    say("%-62s longest gap %7.1f ms (target %d), gaps over 50 ms %d, done after %.0f ms\n", what,
        g.longestGapMs, target, g.freezes, g.shownMs);
    result(qPrintable(name + QStringLiteral(".gap")), g.longestGapMs);
    result(qPrintable(name + QStringLiteral(".done_ms")), g.shownMs);
}

// --- The measures ---------------------------------------------------------------

int openOn(const QString &dir, int count)
{
    const QString root = QDir(dir).filePath(QStringLiteral("ftp-folder-%1").arg(count));
    if (QDir(root).entryList(QDir::Files).size() != count) {
        freshFolder(dir, QFileInfo(root).fileName());
        for (int k = 1; k <= count; ++k) {
            QFile f(QDir(root).filePath(QStringLiteral("IMG_%1.JPG").arg(k, 5, 10, QLatin1Char('0'))));
            if (!f.open(QIODevice::WriteOnly) || f.write(QByteArray(k % 977, 'x')) < 0)
                return 1;
        }
    }
    bench::FtpProcess server;
    if (!server.start(root))
        return 1;
    bench::setUpProgram();
    const bench::WindowRun run = ftpRun(server, photoPaths(dir, "small", 1), false);
    bench::setUpMainWindow(run);
    const Gaps g = measure([] { control<QPushButton>(WImage::instance(), "BtnTransfert")->click(); },
                           [count] {
                               const WDaFTP *w = WDaFTP::existing();
                               return w && !w->ShellFTP->isRunning() && w->rowCount() == count
                                      && !w->screenPending();
                           });
    if (!g.ok) {
        std::fprintf(stderr, "the FTP window did not list the %d files\n", count);
        return 1;
    }
    print(QStringLiteral("ftpopen%1").arg(count),
          qPrintable(QStringLiteral("FTP window opened on %1 files").arg(count)), g,
          count > 5000 ? 100 : 50);
    return 0;
}

// The batch started (every photo at full size, "Redimensionner" off) and
// under way: its first photos are being prepared (a quarter of a second
// after the click, when the first of them takes more than a second).
void batchUnderWay(QPushButton *transfer)
{
    control<QCheckBox>(WImage::instance(), "CheckSansModif")->setChecked(false);
    transfer->click();
    QElapsedTimer clock;
    clock.start();
    bench::waitFor([&] { return clock.elapsed() > 250; }, 2000);
}

int closeDuringBatch(const QString &dir, int megapixels)
{
    const QString root = freshFolder(dir, QStringLiteral("ftp-root-close"));
    bench::FtpProcess server;
    if (!server.start(root))
        return 1;
    bench::setUpProgram();
    const QStringList photos = megapixels == 100 ? photoPaths(dir, "p100", kPhotos100)
                                                 : photoPaths(dir, "p24", kPhotos24);
    const bench::WindowRun run = ftpRun(server, photos, false);
    if (!bench::openTransferWindow(run)) {
        std::fprintf(stderr, "the FTP window did not get ready\n");
        return 1;
    }
    batchUnderWay(WDaFTP::existing()->BtnTransfertPict);
    const QPointer<WDaFTP> window(WDaFTP::existing());
    const Gaps g = measure([window] { window->close(); }, [window] { return window.isNull(); });
    if (!g.ok) {
        std::fprintf(stderr, "the FTP window did not go\n");
        return 1;
    }
    print(QStringLiteral("ftpclose%1").arg(megapixels),
          qPrintable(QStringLiteral("FTP window closed during its batch (%1 MP)").arg(megapixels)), g);
    return 0;
}

class GalleryProcess : public bench::ServeProcess {
public:
    bool start()
    {
        return ServeProcess::start({QStringLiteral("serve")},
                                   QCoreApplication::applicationDirPath()
                                       + QStringLiteral("/bench_transfer"));
    }
};

int quitDuringBatch(const QString &dir, bool gallery)
{
    const QString root = freshFolder(dir, QStringLiteral("ftp-root-quit"));
    bench::FtpProcess ftp;
    GalleryProcess galleryServer;
    if (gallery && !galleryServer.start()) {
        std::fprintf(stderr, "the test gallery did not start\n");
        return 1;
    }
    if (!gallery && !ftp.start(root))
        return 1;
    bench::setUpProgram();
    bench::WindowRun run = ftpRun(ftp, photoPaths(dir, "p24", kPhotos24), false);
    if (gallery) {
        run.siteType = 0;
        run.host = galleryServer.host();
        run.user = QStringLiteral("alice"); // the test gallery's account
        run.password = QStringLiteral("s3cret");
    }
    if (!bench::openTransferWindow(run)) {
        std::fprintf(stderr, "the transfer window did not get ready\n");
        return 1;
    }
    batchUnderWay(gallery ? WDaPOST::existing()->BtnTransfertFile : WDaFTP::existing()->BtnTransfertPict);
    bool ended = false;
    mainWindowLinks().quitApplication = [&ended](int) { ended = true; };
    const Gaps g = measure([] { control<QPushButton>(WImage::instance(), "BtnQuit")->click(); },
                           [&ended] { return ended; });
    if (!g.ok) {
        std::fprintf(stderr, "the program did not end\n");
        return 1;
    }
    print(gallery ? QStringLiteral("quitgallery") : QStringLiteral("quitftp"),
          gallery ? "\"Quitter\" during the gallery window's batch"
                  : "\"Quitter\" during the FTP window's batch",
          g);
    return 0;
}

int longBatch(const QString &dir, int count)
{
    const QString root = freshFolder(dir, QStringLiteral("ftp-root-batch"));
    bench::FtpProcess server;
    if (!server.start(root))
        return 1;
    bench::setUpProgram();
    const bench::WindowRun run = ftpRun(server, photoPaths(dir, "small", count), true);
    if (!bench::openTransferWindow(run)) {
        std::fprintf(stderr, "the FTP window did not get ready\n");
        return 1;
    }
    const qsizetype before = g_dialogs->messages.size();
    const Gaps g = measure([] { WDaFTP::existing()->BtnTransfertPict->click(); },
                           [before] {
                               const WDaFTP *w = WDaFTP::existing();
                               return g_dialogs->messages.size() > before && w
                                      && !w->ShellFTP->isRunning() && !w->screenPending();
                           });
    const QStringList messages = g_dialogs->messages.mid(before);
    const int sent = int(QDir(root).entryList({QStringLiteral("*.jpg")}, QDir::Files).size());
    if (!g.ok || messages != QStringList(QStringLiteral("Transfert des Photos Terminé")) || sent != count) {
        std::fprintf(stderr, "the FTP batch did not send its %d photos (%d there): %s\n", count, sent,
                     qPrintable(messages.join(QStringLiteral(" | "))));
        return 1;
    }
    print(QStringLiteral("ftpbatch"),
          qPrintable(QStringLiteral("FTP batch of %1 photos through the window, its end included").arg(count)),
          g);
    result("ftpbatch.freezes", g.freezes);
    result("ftpbatch.wall", g.shownMs / 1000.0 / count);
    return 0;
}

int usage()
{
    std::fprintf(stderr, "usage: bench_ftpwindow generate DIR\n"
                         "       bench_ftpwindow open DIR N\n"
                         "       bench_ftpwindow close DIR 24|100\n"
                         "       bench_ftpwindow quit DIR ftp|gallery\n"
                         "       bench_ftpwindow batch DIR N\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        return usage();
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString dir = QDir(QString::fromLocal8Bit(argv[2])).absolutePath();
    const QString arg = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (mode == QLatin1String("generate")) {
        QGuiApplication app(argc, argv);
        return generate(dir) ? 0 : 1;
    }
    bench::useOwnHome(QDir(dir).filePath(QStringLiteral("home-") + mode + arg));
    App app(argc, argv);
    bench::NoDialogs noDialogs;
    g_dialogs = &noDialogs;
    platform::setDialogPresenter(&noDialogs);
    int status = 2;
    if (mode == QLatin1String("open") && arg.toInt() > 0)
        status = openOn(dir, arg.toInt());
    else if (mode == QLatin1String("close") && (arg == "24" || arg == "100"))
        status = closeDuringBatch(dir, arg.toInt());
    else if (mode == QLatin1String("quit") && (arg == "ftp" || arg == "gallery"))
        status = quitDuringBatch(dir, arg == "gallery");
    else if (mode == QLatin1String("batch") && arg.toInt() > 0 && arg.toInt() <= kSmallPhotos)
        status = longBatch(dir, arg.toInt());
    else
        return usage();
    std::fflush(stdout);
    // The figures are out; what the windows do on the way out is not measured.
    std::_Exit(status);
}
