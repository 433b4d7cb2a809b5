// Times what a user feels in the real windows: how long the window is frozen
// (the longest gap of a 10 ms timer of the event loop) from an action until
// its result is shown, and the peak memory of the process.
//
//   bench_ui generate DIR     the photos, once (kept for the next runs)
//   bench_ui select DIR       a 24-megapixel photo selected in the list
//   bench_ui resize DIR       "Redimensionner" switched off and on
//   bench_ui folder DIR       a folder of 2,000 photos added
//   bench_ui drop DIR         the folder's 2,000 photos dropped on the window
//   bench_ui drag DIR         the folder's 2,000 photos dragged over the list
//   bench_ui gallery DIR [N]  login to a gallery of N (20,000) categories
//                             until its tree is shown, then "open all"
//   bench_ui export DIR       export of a 100-megapixel photo
//   bench_ui exportstale DIR  the same, its preview out of date at the click
//   bench_ui export90 DIR     the same with frame, watermark and a quarter turn
//   bench_ui export7 DIR      the same turned by 7 degrees
//   bench_ui export7late DIR  the same options set once the photo is shown
//   bench_ui serve N          the test gallery with N nested categories
//
// Each measure runs in a process of its own (its peak memory is its own) and
// prints its figures as "@name value" lines; bench/run-ui.sh builds, runs
// every measure five times and prints min/median/max with the targets.
//
// The windows are driven as a user drives them: through their controls
// (found by object name) and public slots, never through their insides, so
// that the measure stays the same while the windows' insides change.

#include "BenchControls.h"
#include "BenchMeasure.h"
#include "BenchPhotos.h"
#include "BenchProgram.h"
#include "BenchServe.h"
#include "TestGalleryServer.h"

#include "app/App.h"
#include "gallery/WDaPOST.h"
#include "imaging/PhotoFiles.h"
#include "main_window/ARListBox.h"
#include "main_window/WImage.h"
#include "platform/Dialogs.h"
#include "platform/ExchangeSort.h"
#include "treelist/ListBoxes.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMetaMethod>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QUrl>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using bench::control;
using bench::result;
using bench::say;

namespace {

constexpr int kFolderPhotos = 2000;
constexpr int kCategories = 20000;
constexpr int kBigWidth = 12240; // 12240 x 8160: 99.9 megapixels
constexpr int kBigHeight = 8160;
constexpr int kTimeoutMs = 120000;

// --- Photos ----------------------------------------------------------------------

QString photoPath(const QString &dir, int i)
{
    return QDir(dir).filePath(QStringLiteral("photos/photo-%1.jpg").arg(i + 1));
}
QString bigPhotoPath(const QString &dir)
{
    return QDir(dir).filePath(QStringLiteral("photos/photo-100mp.jpg"));
}
QString folderPath(const QString &dir)
{
    return QDir(dir).filePath(QStringLiteral("folder-2000"));
}

bool writePhoto(const QString &path, int seed, int width, int height)
{
    if (QFileInfo::exists(path))
        return true;
    say("== generating %s (%dx%d)\n", qPrintable(path), width, height);
    QString error;
    if (!PhotoFiles::writeJpeg(bench::makePhoto(seed, width, height), path, 942 /* 92 */, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    return true;
}

// Two 24-megapixel photos, one of 100 megapixels, and a folder of 2,000
// photos: links to the first photo (real 24-megapixel files for whoever
// reads them, at no cost on the disk).
bool generate(const QString &dir)
{
    QDir().mkpath(QDir(dir).filePath(QStringLiteral("photos")));
    std::atomic<bool> ok = true;
    std::vector<std::thread> writers;
    writers.emplace_back([&] { ok = writePhoto(photoPath(dir, 0), 0, bench::kWidth, bench::kHeight) && ok; });
    writers.emplace_back([&] { ok = writePhoto(photoPath(dir, 1), 1, bench::kWidth, bench::kHeight) && ok; });
    writers.emplace_back([&] { ok = writePhoto(bigPhotoPath(dir), 2, kBigWidth, kBigHeight) && ok; });
    for (std::thread &t : writers)
        t.join();
    if (!ok)
        return false;
    const QString folder = folderPath(dir);
    QDir().mkpath(folder);
    const QByteArray source = QFile::encodeName(photoPath(dir, 0));
    for (int i = 1; i <= kFolderPhotos; ++i) {
        const QString path = QDir(folder).filePath(QStringLiteral("IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
        if (QFileInfo::exists(path))
            continue;
        if (::link(source.constData(), QFile::encodeName(path).constData()) != 0
            && !QFile::copy(photoPath(dir, 0), path))
            return false;
    }
    return true;
}

// --- Measures --------------------------------------------------------------------

using Figures = bench::Shown;

// The gaps from `action` until `shown` holds and one more tick has come.
Figures measure(const std::function<void()> &action, const std::function<bool()> &shown)
{
    const Figures figures = bench::measureUntilShown(action, shown, kTimeoutMs);
    if (!figures.ok)
        std::fprintf(stderr, "the result was not shown within %d s\n", kTimeoutMs / 1000);
    return figures;
}

void report(const char *name, const char *what, const Figures &f)
{
    say("%s: longest gap %.0f ms, %d gaps over 50 ms, shown after %.0f ms\n", what,
        f.longestGapMs, f.freezes, f.elapsedMs);
    result((std::string(name) + ".gap").c_str(), f.longestGapMs);
}

// When the main window's preview is shown. Today the window draws the
// preview before the action's call returns, so it is shown once the call is
// over. When the window draws it in a worker thread and tells by a signal
// when it is shown, this is the one place to change: it already waits for a
// signal of the main window named in $MV_BENCH_PREVIEW_SIGNAL, or else for
// the main window's own signal whose name begins with "preview", when there
// is one.
class PreviewWatch : public QObject {
    Q_OBJECT
public:
    explicit PreviewWatch(WImage *window)
    {
        const QMetaObject *meta = window->metaObject();
        const QByteArray wanted = qgetenv("MV_BENCH_PREVIEW_SIGNAL");
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() != QMetaMethod::Signal)
                continue;
            const QByteArray name = method.name();
            if (wanted.isEmpty() ? name.toLower().startsWith("preview") : name == wanted) {
                if (connect(window, method, this,
                            metaObject()->method(metaObject()->indexOfSlot("signalled()"))))
                    m_signal = name;
                break;
            }
        }
        say("  preview shown: %s\n", m_signal.isEmpty()
                                         ? "when the action's call returns"
                                         : qPrintable(QStringLiteral("by the signal %1")
                                                          .arg(QString::fromLatin1(m_signal))));
    }
    // Before each action.
    void arm() { m_shown = false; }
    bool shown() const { return m_signal.isEmpty() || m_shown; }

private slots:
    void signalled() { m_shown = true; }

private:
    QByteArray m_signal;
    bool m_shown = false;
};

// Runs a step of the set-up and waits until its preview is shown, so that
// it cannot be taken for the preview of the measured action.
bool settled(PreviewWatch &preview, const std::function<void()> &step)
{
    preview.arm();
    return measure(step, [&] { return preview.shown(); }).ok;
}

// --- The program around the windows --------------------------------------------

struct Program {
    bench::NoDialogs dialogs;

    Program()
    {
        platform::setDialogPresenter(&dialogs);
        bench::setUpProgram();
        App::instance()->PPBase_TypeSite = 0;
    }
    ~Program() { platform::setDialogPresenter(nullptr); }

    static WImage *mainWindow()
    {
        WImage *window = WImage::instance();
        window->show();
        return window;
    }
};

// A 24-megapixel photo selected in the list (the other one was selected
// before), three times; the worst counts.
int selectPhoto(const QString &dir)
{
    Program program;
    WImage *window = Program::mainWindow();
    PreviewWatch preview(window);
    if (!settled(preview, [&] { window->MAjouteFichier(photoPath(dir, 0), true); }))
        return 1;
    window->MAjouteFichier(photoPath(dir, 1), false);
    ARListBox *list = control<ARListBox>(window, "LBList");
    Figures worst;
    for (int k = 0; k < 3; ++k) {
        const int row = 1 - k % 2;
        preview.arm();
        const Figures f = measure([&] { list->SetListIndex(row); }, [&] { return preview.shown(); });
        if (!f.ok)
            return 1;
        say("  selection %d: longest gap %.0f ms\n", k + 1, f.longestGapMs);
        if (f.longestGapMs > worst.longestGapMs)
            worst = f;
    }
    report("select", "24-megapixel photo selected (worst of 3)", worst);
    say("  peak memory %.0f MB\n", bench::peakMegabytes());
    result("select.peak", bench::peakMegabytes());
    return 0;
}

// "Redimensionner" switched off, on, off with a 24-megapixel photo selected;
// the worst counts.
int toggleResize(const QString &dir)
{
    Program program;
    WImage *window = Program::mainWindow();
    PreviewWatch preview(window);
    if (!settled(preview, [&] { window->MAjouteFichier(photoPath(dir, 0), true); }))
        return 1;
    auto *resize = control<QCheckBox>(window, "CheckSansModif");
    Figures worst;
    for (int k = 0; k < 3; ++k) {
        preview.arm();
        const Figures f = measure([&] { resize->click(); }, [&] { return preview.shown(); });
        if (!f.ok)
            return 1;
        say("  \"Redimensionner\" %s: longest gap %.0f ms\n", resize->isChecked() ? "on" : "off",
            f.longestGapMs);
        if (f.longestGapMs > worst.longestGapMs)
            worst = f;
    }
    report("resize", "\"Redimensionner\" switched (worst of 3)", worst);
    result("resize.peak", bench::peakMegabytes());
    return 0;
}

// A folder of 2,000 photos added through the menu, until its rows and the
// preview of the last one (which becomes the current row) are shown.
int addFolder(const QString &dir)
{
    Program program;
    WImage *window = Program::mainWindow();
    ARListBox *list = control<ARListBox>(window, "LBList");
    PreviewWatch preview(window);
    program.dialogs.folderAnswers << folderPath(dir);
    preview.arm();
    const Figures f = measure(
        [&] {
            if (QAction *item = window->MnOuvreDossier())
                item->trigger();
            else
                window->_MnOuvreDossier_Action();
        },
        [&] { return list->ListCount() == kFolderPhotos && preview.shown(); });
    if (!f.ok || list->ListCount() != kFolderPhotos) {
        std::fprintf(stderr, "the folder gave %d rows\n", list->ListCount());
        return 1;
    }
    report("folder", "folder of 2,000 photos added", f);
    result("folder.peak", bench::peakMegabytes());
    return 0;
}

// The URLs of the folder's 2,000 photos, in the reverse of their name order.
QList<QUrl> folderUrls(const QString &dir)
{
    QStringList names = QDir(folderPath(dir)).entryList(QDir::Files, QDir::Name);
    std::reverse(names.begin(), names.end());
    QList<QUrl> urls;
    for (const QString &name : std::as_const(names))
        urls << QUrl::fromLocalFile(QDir(folderPath(dir)).filePath(name));
    if (urls.size() != kFolderPhotos)
        std::fprintf(stderr, "the folder holds %lld photos\n", static_cast<long long>(urls.size()));
    return urls;
}

// The 2,000 photos of the folder dragged from outside across the main
// window's list and out again, without a drop: the entry, then a move every
// 8 ms (a mouse read at 125 Hz) from one corner of the list to the other,
// each from the event loop as a window system delivers them, then the leave.
int dragFiles(const QString &dir)
{
    constexpr int kMoves = 60;
    Program program;
    WImage *window = Program::mainWindow();
    ARListBox *list = control<ARListBox>(window, "LBList");
    const QList<QUrl> urls = folderUrls(dir);
    if (urls.size() != kFolderPhotos)
        return 1;
    QWidget *target = list->viewport();
    QMimeData data;
    data.setUrls(urls);
    int moves = 0;
    int accepted = 0;
    double longestMoveMs = 0;
    bool left = false;
    QTimer mouse;
    mouse.setInterval(8);
    mouse.setTimerType(Qt::PreciseTimer);
    QObject::connect(&mouse, &QTimer::timeout, [&] {
        if (moves == kMoves) {
            mouse.stop();
            QDragLeaveEvent leave;
            QApplication::sendEvent(target, &leave);
            left = true;
            return;
        }
        const QRect area = target->rect().adjusted(2, 2, -2, -2);
        const QPoint at(area.left() + area.width() * moves / (kMoves - 1),
                        area.top() + area.height() * moves / (kMoves - 1));
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QElapsedTimer clock;
        clock.start();
        QApplication::sendEvent(target, &move);
        longestMoveMs = std::max(longestMoveMs, clock.nsecsElapsed() / 1e6);
        accepted += move.isAccepted();
        ++moves;
    });
    bool entered = false;
    const Figures f = measure(
        [&] {
            QDragEnterEvent enter(target->rect().topLeft() + QPoint(2, 2), Qt::CopyAction, &data,
                                  Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &enter);
            entered = enter.isAccepted();
            mouse.start();
        },
        [&] { return left; });
    if (!f.ok || !entered || accepted != kMoves || list->ListCount() != 0) {
        std::fprintf(stderr, "the drag was refused (entry %s, %d of %d moves accepted)\n",
                     entered ? "accepted" : "refused", accepted, kMoves);
        return 1;
    }
    report("drag", "2,000 photos dragged over the list", f);
    say("  the longest move alone: %.2f ms\n", longestMoveMs);
    result("drag.move", longestMoveMs);
    return 0;
}

// The 2,000 photos of the folder dropped on the main window from outside, in
// the reverse of their name order, until their rows and the preview of the
// last one are shown. The drag's entry and moves come first, unmeasured.
// Beside it, the names' sort alone over the same names: the program's, and
// the plain exchange sort that leaves the same order.
int dropFiles(const QString &dir)
{
    Program program;
    WImage *window = Program::mainWindow();
    ARListBox *list = control<ARListBox>(window, "LBList");
    PreviewWatch preview(window);
    const QList<QUrl> urls = folderUrls(dir);
    if (urls.size() != kFolderPhotos)
        return 1;
    QStringList names;
    for (const QUrl &url : urls)
        names << url.fileName();
    QWidget *target = list->viewport();
    const QPoint at = target->rect().center();
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    if (!enter.isAccepted() || !move.isAccepted()) {
        std::fprintf(stderr, "the drag was refused\n");
        return 1;
    }
    preview.arm();
    const Figures f = measure(
        [&] {
            QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &drop);
        },
        [&] { return list->ListCount() == kFolderPhotos && preview.shown(); });
    if (!f.ok || list->ListCount() != kFolderPhotos) {
        std::fprintf(stderr, "the drop gave %d rows\n", list->ListCount());
        return 1;
    }
    report("drop", "2,000 photos dropped", f);
    result("drop.peak", bench::peakMegabytes());

    const auto less = [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    };
    QElapsedTimer clock;
    QStringList sorted = names;
    clock.start();
    platform::exchangeSort(sorted, less);
    const double programMs = clock.nsecsElapsed() / 1e6;
    QStringList plain = names;
    clock.restart();
    for (qsizetype i = 0; i + 1 < plain.size(); ++i)
        for (qsizetype j = i + 1; j < plain.size(); ++j)
            if (less(plain[j], plain[i]))
                std::swap(plain[i], plain[j]);
    const double plainMs = clock.nsecsElapsed() / 1e6;
    if (sorted != plain) {
        std::fprintf(stderr, "the two sorts differ\n");
        return 1;
    }
    say("  the names' sort alone: %.2f ms (the plain exchange sort: %.1f ms)\n", programMs, plainMs);
    result("drop.sort_us", programMs * 1000);
    result("drop.sort_plain", plainMs);
    return 0;
}

// N categories, each under a random earlier one (one in ten at the top),
// as the tree list's benchmark makes them.
int serve(int count)
{
    TestGalleryServer server; // its account: alice, s3cret
    std::vector<QString> upper(size_t(count) + 1);
    quint32 noise = 12345;
    auto next = [&noise] {
        noise ^= noise << 13;
        noise ^= noise >> 17;
        noise ^= noise << 5;
        return noise;
    };
    for (int id = 1; id <= count; ++id) {
        const bool top = id == 1 || next() % 10 == 0;
        const int parent = top ? 0 : int(next() % quint32(id - 1)) + 1;
        upper[size_t(id)] = top ? QString::number(id) : upper[size_t(parent)] + ',' + QString::number(id);
        server.addCategory(id, QStringLiteral("Catégorie %1").arg(id), upper[size_t(id)]);
    }
    std::thread([] {
        std::string line;
        while (std::getline(std::cin, line)) {
        }
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }).detach();
    say("HOST %s\n", qPrintable(server.host()));
    return QCoreApplication::exec();
}

// The gallery window opened on a gallery of N categories: from the opening
// until its tree is shown (login, the category list's request and its
// reply), then every category opened.
int galleryTree(const QString &, int count)
{
    bench::ServeProcess server; // the test gallery: this program, "serve N"
    if (!server.start({QStringLiteral("serve"), QString::number(count)})) {
        std::fprintf(stderr, "the test gallery did not start\n");
        return 1;
    }
    Program program;
    App *app = App::instance();
    app->PPbase_BaseUrl = server.host();
    app->PPBase_User = QStringLiteral("alice");
    app->PPBase_Password = QStringLiteral("s3cret");
    // The loopback gallery speaks plain HTTP: accepted as a user would.
    WDaPOST::acceptPlain(server.host());
    const auto tree = [] { return WDaPOST::existing() ? WDaPOST::existing()->lb : nullptr; };
    const Figures login = measure([] { WDaPOST::instance(); }, [&] {
        WDaPOST *w = WDaPOST::existing();
        return w && !w->busy() && w->lb->ListCount() > 0;
    });
    if (!login.ok || !program.dialogs.messages.isEmpty()) {
        std::fprintf(stderr, "login failed: %s\n", qPrintable(program.dialogs.messages.join(" | ")));
        return 1;
    }
    const int shownRows = tree()->ListCount();
    report("gallery.login", qPrintable(QStringLiteral("login to a gallery of %1 categories, until "
                                                      "its %2 top rows are shown")
                                           .arg(count)
                                           .arg(shownRows)),
           login);
    const Figures open = measure([&] { tree()->ExpandAll(); },
                                 [&] { return tree()->ListCount() == count; });
    if (!open.ok)
        return 1;
    report("gallery.open", "every category opened", open);
    result("gallery.peak", bench::peakMegabytes());
    say("  peak memory %.0f MB\n", bench::peakMegabytes());
    return 0;
}

// How the 100-megapixel photo is exported.
struct ExportCase {
    const char *name;
    bool stale = false; // the frame switched on just before the click
    // The options a user sets before adding the photo: a 15-pixel frame with
    // border and shadow, the caption watermark and a rotation by `angle`.
    bool options = false;
    int angle = 0;
    // The same options set one after the other once the photo is shown,
    // each time until its preview is shown.
    bool late = false;
};

// Sets the options of the case, each step through `step`.
void setOptions(WImage *window, const ExportCase &c,
                const std::function<void(const std::function<void()> &)> &step)
{
    App::instance()->PPLacard = std::make_shared<platform::Dictionary>(bench::watermarkSettings());
    step([&] {
        control<QComboBox>(window, "ChTailCadre")->setEditText(QStringLiteral("15"));
        control<QCheckBox>(window, "CheckBordure")->setChecked(true);
        control<QCheckBox>(window, "CheckOmbre")->setChecked(true);
        control<QCheckBox>(window, "CheckCadre")->setChecked(true);
    });
    step([&] { control<QCheckBox>(window, "CheckWatermark")->setChecked(true); });
    step([&] {
        control<QComboBox>(window, "ChRot")->setEditText(QString::number(c.angle));
        control<QCheckBox>(window, "CheckRotation")->setChecked(true);
    });
}

// A 100-megapixel photo exported at its own size ("Redimensionner" off):
// the gap of its selection and of its export, and the peak memory of the
// process, of the preview (until the photo's preview is shown) and of the
// export alone. The export runs in the window's worker: it is over when the
// window says so (exportFinished), and the figure is the longest gap from
// the click until then. `stale`: the frame is switched on just before the
// click, so the preview has not caught up when the export starts (the export
// and that preview both end before the measure does). With options set
// after the photo is shown, the peak before the export counts their
// previews too.
int exportBig(const QString &dir, const ExportCase &c)
{
    const std::string name = c.name;
    Program program;
    WImage *window = Program::mainWindow();
    auto *resize = control<QCheckBox>(window, "CheckSansModif");
    if (resize->isChecked())
        resize->click();
    if (c.options && !c.late)
        setOptions(window, c, [](const std::function<void()> &set) { set(); });
    PreviewWatch preview(window);
    preview.arm();
    const Figures selected = measure([&] { window->MAjouteFichier(bigPhotoPath(dir), true); },
                                     [&] { return preview.shown(); });
    if (!selected.ok)
        return 1;
    report((name + ".select").c_str(), "100-megapixel photo selected", selected);
    if (c.late) {
        bool ok = true;
        setOptions(window, c, [&](const std::function<void()> &set) {
            ok = ok && settled(preview, set);
        });
        if (!ok)
            return 1;
    }
    const double beforeExport = bench::peakMegabytes();
    if (c.options) {
        say(c.late ? "  peak memory until the last option's preview is shown %.0f MB\n"
                   : "  peak memory until the preview is shown %.0f MB\n",
            beforeExport);
        result((name + ".preview.peak").c_str(), beforeExport);
    }
    const bool reset = bench::resetPeak();
    const QString target = QDir(dir).filePath(QStringLiteral("export-100mp.jpg"));
    QFile::remove(target);
    program.dialogs.saveAnswers << target;
    int ended = 0;
    bool written = false;
    QObject::connect(window, &WImage::exportFinished, window, [&](bool ok) {
        ++ended;
        written = ok;
    });
    preview.arm();
    const Figures f = measure(
        [&] {
            if (c.stale)
                control<QCheckBox>(window, "CheckCadre")->click();
            control<QPushButton>(window, "BtnExport")->click();
        },
        [&] { return ended > 0 && (!c.stale || preview.shown()); });
    if (!f.ok || !written || !program.dialogs.messages.isEmpty()
        || QImageReader(target).size().isEmpty()) {
        std::fprintf(stderr, "the export failed: %s\n",
                     qPrintable(program.dialogs.messages.join(" | ")));
        return 1;
    }
    const QString what =
        c.stale     ? QStringLiteral("100-megapixel photo exported, preview out of date at the click")
        : c.options ? QStringLiteral("100-megapixel photo exported with frame, watermark and a "
                                     "rotation of %1 degrees")
                          .arg(c.angle)
                    : QStringLiteral("100-megapixel photo exported");
    report(name.c_str(), qPrintable(what), f);
    const double exportPeak = bench::peakMegabytes();
    const double peak = std::max(beforeExport, exportPeak);
    say("  peak memory %.0f MB (selection %.0f MB, export %s %.0f MB)\n", peak, beforeExport,
        reset ? "alone" : "and before", exportPeak);
    result((name + ".peak").c_str(), peak);
    if (reset)
        result((name + ".peak_export").c_str(), exportPeak);
    QFile::remove(target);
    return 0;
}

int usage()
{
    std::fprintf(stderr, "usage: bench_ui generate|select|resize|folder|drop|drag|export|exportstale|\n"
                         "                export90|export7|export7late DIR\n"
                         "       bench_ui gallery DIR [CATEGORIES]\n"
                         "       bench_ui serve CATEGORIES\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const QString dir = argc > 2 ? QDir(QString::fromLocal8Bit(argv[2])).absolutePath() : QString();
    if (mode == QLatin1String("serve") && argc > 2) {
        QCoreApplication app(argc, argv);
        return serve(std::max(1, QString::fromLocal8Bit(argv[2]).toInt()));
    }
    if (dir.isEmpty())
        return usage();
    if (mode == QLatin1String("generate")) {
        QCoreApplication app(argc, argv);
        return generate(dir) ? 0 : 1;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The program's preferences and working folders stay in the work folder.
    bench::useOwnHome(QDir(dir).filePath(QStringLiteral("home-") + mode));
    App app(argc, argv);
    int status = 2;
    if (mode == QLatin1String("select"))
        status = selectPhoto(dir);
    else if (mode == QLatin1String("resize"))
        status = toggleResize(dir);
    else if (mode == QLatin1String("folder"))
        status = addFolder(dir);
    else if (mode == QLatin1String("drop"))
        status = dropFiles(dir);
    else if (mode == QLatin1String("drag"))
        status = dragFiles(dir);
    else if (mode == QLatin1String("gallery"))
        status = galleryTree(dir, argc > 3 ? std::max(1, QString::fromLocal8Bit(argv[3]).toInt())
                                           : kCategories);
    else if (mode == QLatin1String("export"))
        status = exportBig(dir, {"export"});
    else if (mode == QLatin1String("exportstale"))
        status = exportBig(dir, {"exportstale", true});
    else if (mode == QLatin1String("export90"))
        status = exportBig(dir, {"export90", false, true, 90});
    else if (mode == QLatin1String("export7"))
        status = exportBig(dir, {"export7", false, true, 7});
    else if (mode == QLatin1String("export7late"))
        status = exportBig(dir, {"export7late", false, true, 7, true});
    else
        return usage();
    std::fflush(stdout);
    // The figures are out; the windows' own ways out (the gallery's logout)
    // are not measured.
    std::_Exit(status);
}

#include "bench_ui.moc"
