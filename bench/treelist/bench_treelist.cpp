// Building the category tree and its rows from a gallery reply of many nested
// categories. Prints milliseconds (best of several runs) for:
//   parse - JSON::parse of the reply text
//   set   - CategoryList::set: tree and rows from the parsed reply
//   open  - ExpandAll afterwards (every folder row of the tree opened)
// Usage: bench_treelist [COUNT]   (default 5000 categories)

#include "BenchCategories.h"
#include "BenchMeasure.h"

#include "platform/Json.h"
#include "treelist/CategoryTree.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

namespace {

double bestOf(int runs, const std::function<void()> &work)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 5000;
    for (const bool chain : {false, true}) {
        const QString text = bench::categoriesReply(count, chain);
        platform::Dictionary parsed;
        const double parse = bestOf(5, [&] { parsed = JSON::parse(text); });
        treelist::CategoryList list;
        const double set = bestOf(5, [&] { list.set(parsed); });
        const int topRows = list.ListCount();
        const double open = bestOf(1, [&] { list.ExpandAll(); });
        int depth = 0;
        for (int r = 0; r < list.ListCount(); ++r)
            depth = std::max(depth, list.RowIndent(r) + 1);
        std::printf("%-6s %d categories, %d deep, reply %.1f MB: parse %.1f ms, set %.1f ms "
                    "(%d top-level rows), open all %.1f ms (%d rows)\n",
                    chain ? "chain" : "random", count, depth, text.size() / 1e6, parse, set, topRows,
                    open, list.ListCount());
        const std::string shape = chain ? "treelist.chain." : "treelist.random.";
        bench::result((shape + "parse").c_str(), parse);
        bench::result((shape + "set").c_str(), set);
        bench::result((shape + "open").c_str(), open);
    }
    return 0;
}
