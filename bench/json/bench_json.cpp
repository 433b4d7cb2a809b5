// Reading one reply object of many members: JSON::parse against Qt's own
// reader (QJsonDocument) on the same text, and looking every member up.
//
//     build/bin/bench_json [MEMBERS]     (default 1000000)

#include "BenchMeasure.h"
#include "platform/Json.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Best of three runs, in milliseconds; `reset` (not timed) runs before each.
double best(const std::function<void()> &run, const std::function<void()> &reset = {})
{
    double out = 1e300;
    for (int i = 0; i < 3; ++i) {
        if (reset)
            reset();
        QElapsedTimer t;
        t.start();
        run();
        out = std::min(out, t.nsecsElapsed() / 1e6);
    }
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qsizetype members = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1000000;

    // Keys as a gallery writes them (MD5 sums of pwg.images.exist), in
    // mixed letter case; values alternate between numbers, texts and null.
    QByteArray text;
    text.reserve(members * 50);
    text += "{";
    for (qsizetype i = 0; i < members; ++i) {
        if (i)
            text += ',';
        const QByteArray key = QByteArray::number(qulonglong(i) * 2654435761u, 16).rightJustified(32, '0');
        text += '"' + (i % 2 ? key.toUpper() : key) + "\":";
        switch (i % 3) {
        case 0: text += QByteArray::number(i); break;
        case 1: text += "\"photo-" + QByteArray::number(i) + "\""; break;
        default: text += "null"; break;
        }
    }
    text += "}";
    const QString unicode = QString::fromUtf8(text);

    platform::Dictionary parsed;
    const double ours = best([&] { parsed = JSON::parse(unicode); }, [&] { parsed.clear(); });
    QJsonObject reference;
    const double qt = best([&] { reference = QJsonDocument::fromJson(text).object(); },
                           [&] { reference = QJsonObject(); });
    // Every key looked up in the other letter case than it was written.
    QStringList keys = parsed.keys();
    for (qsizetype i = 0; i < keys.size(); ++i)
        keys[i] = i % 2 ? keys[i].toLower() : keys[i].toUpper();
    qsizetype found = 0;
    const double lookup = best([&] {
        found = 0;
        for (const QString &k : keys)
            found += parsed.hasKey(k) ? 1 : 0;
    });

    std::printf("one object of %lld members, %.1f MB of text\n", (long long)members, text.size() / 1e6);
    std::printf("  JSON::parse              %8.1f ms  (%lld members)\n", ours, (long long)parsed.count());
    std::printf("  QJsonDocument::fromJson  %8.1f ms  (%lld members)\n", qt, (long long)reference.size());
    std::printf("  ratio to QJsonDocument   %8.2f\n", ours / qt);
    std::printf("  every member looked up   %8.1f ms  (%lld found)\n", lookup, (long long)found);
    std::printf("  target: parse under 1000 ms: %s\n", ours < 1000 ? "met" : "NOT MET");
    bench::result("json.parse", ours);
    bench::result("json.qt_ratio", ours / qt);
    bench::result("json.lookup", lookup);
    return parsed.count() == members && found == members ? 0 : 1;
}
