// The category list of the gallery window as the user feels it: the real
// zovy_ListBox, in a window shown (offscreen unless QT_QPA_PLATFORM says
// otherwise), filled from a parsed gallery reply of many nested categories,
// then every folder opened ("open all", ExpandAll). For each action it prints
// the longest gap between two ticks of a 10 ms timer of the event loop, from
// the action until the list has painted its rows (the start and the end count
// as ticks), and the time from the action until the rows are shown.
//
// The reply is parsed before the measure: the window receives it parsed from
// the gallery's worker thread. The fill is measured twice: set(reply) on the
// GUI thread (tree and rows), and the tree built on a worker thread
// (CategoryList::build) then shown with set(tree).
//
// Usage: bench_treelist_view [RUNS [COUNT...]]   (default 5 runs, 20000 50000)

#include "BenchCategories.h"
#include "BenchMeasure.h"

#include "platform/Json.h"
#include "treelist/ListBoxes.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Ends the measure once the list's viewport has painted after the action.
class PaintWatch : public QObject {
public:
    std::function<void()> painted;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && painted) {
            // Queued: the paint itself runs first.
            QTimer::singleShot(0, this, [f = std::exchange(painted, nullptr)] { f(); });
        }
        return false;
    }
};

struct Figures {
    double longestGapMs = 0;
    double shownMs = 0; // from the action until the rows were painted
};

// Runs action from the event loop with a 10 ms timer ticking, and waits there
// until the list has painted after the action called its argument (at once,
// or later from the event loop).
using Action = std::function<void(const std::function<void()> &shown)>;

Figures measure(QWidget *viewport, PaintWatch &watch, const Action &action)
{
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    auto tick = [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    };
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, tick);

    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        clock.start();
        timer.start();
        action([&] {
            watch.painted = [&] {
                tick();
                loop.quit();
            };
            viewport->update(); // a paint even when the action changed nothing shown
        });
    });
    loop.exec();
    timer.stop();
    return {double(longest) / 1e6, double(last) / 1e6};
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

// Prints the figures of the runs, and the worst of them as "@name value"
// lines (NAME.gap, NAME.shown) for the run scripts.
void print(const char *what, const std::string &name, int count, const std::vector<Figures> &runs)
{
    std::vector<double> gaps;
    std::vector<double> shown;
    for (const Figures &f : runs) {
        gaps.push_back(f.longestGapMs);
        shown.push_back(f.shownMs);
    }
    std::printf("%s:\n  %6d categories: longest gap min/median/max %6.1f / %6.1f / %6.1f ms; "
                "shown after %6.1f / %6.1f / %6.1f ms\n",
                what, count, *std::min_element(gaps.begin(), gaps.end()), median(gaps),
                *std::max_element(gaps.begin(), gaps.end()), *std::min_element(shown.begin(), shown.end()),
                median(shown), *std::max_element(shown.begin(), shown.end()));
    std::fflush(stdout);
    const std::string prefix = "treelist_view." + std::to_string(count) + "." + name;
    bench::result((prefix + ".gap").c_str(), *std::max_element(gaps.begin(), gaps.end()));
    bench::result((prefix + ".shown").c_str(), *std::max_element(shown.begin(), shown.end()));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    std::vector<int> counts;
    for (int i = 2; i < argc; ++i)
        counts.push_back(std::max(1, atoi(argv[i])));
    if (counts.empty())
        counts = {20000, 50000};

    // The list where the gallery window has it.
    QWidget window;
    window.resize(590, 420);
    auto *lb = new zovy_ListBox(&window);
    lb->setGeometry(14, 14, 562, 130);
    lb->SetHeading(true, QStringLiteral("Catégories"));
    window.show();
    PaintWatch watch;
    lb->viewport()->installEventFilter(&watch);
    measure(lb->viewport(), watch, [](auto shown) { shown(); }); // the first show

    for (const int count : counts) {
        const platform::Dictionary parsed = JSON::parse(bench::categoriesReply(count));
        std::vector<Figures> fill;
        std::vector<Figures> fillApart;
        std::vector<Figures> open;
        int topRows = 0;
        int allRows = 0;
        for (int run = 0; run < runs; ++run) {
            // As the gallery window fills it: set(reply) on the GUI thread.
            fill.push_back(measure(lb->viewport(), watch, [&](auto shown) {
                lb->set(parsed);
                shown();
            }));
            topRows = lb->ListCount();
            open.push_back(measure(lb->viewport(), watch, [&](auto shown) {
                lb->ExpandAll();
                shown();
            }));
            allRows = lb->ListCount();
            // The tree built on a worker thread, handed to the list in one step.
            fillApart.push_back(measure(lb->viewport(), watch, [&](auto shown) {
                QThreadPool::globalInstance()->start([&, shown] {
                    treelist::CategoryTree tree = treelist::CategoryList::build(parsed);
                    QMetaObject::invokeMethod(lb, [lb, shown, tree = std::move(tree)]() mutable {
                        lb->set(std::move(tree));
                        shown();
                    }, Qt::QueuedConnection);
                });
            }));
            if (lb->ListCount() != topRows)
                std::printf("different rows from the tree built apart: %d\n", lb->ListCount());
            lb->ExpandAll(); // the next fill replaces a wholly open tree
        }
        std::printf("%d categories: %d top-level rows, %d rows open\n", count, topRows, allRows);
        print("fill", "fill", count, fill);
        print("open all", "open", count, open);
        print("fill (tree built on a worker thread)", "fill_apart", count, fillApart);
    }
    return 0;
}
