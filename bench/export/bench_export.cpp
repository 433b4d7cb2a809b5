// The main window's export of a 100-megapixel photo: the peak memory.
//
//   bench_export [DIR]                 every case below, each in a process
//                                      of its own; the photo is made first
//                                      when DIR (default: mirvane-bench-export
//                                      in the temporary folder) lacks it
//   bench_export make PATH             writes the photo
//   bench_export run PATH CASE         one case, one line of figures
//
// A case does what the window does: the photo decoded as stored (the window
// keeps it), the preview prepared from it with the case's options at full
// size (the window keeps that too), then the export at quality 95 into a
// file of DIR (a preview out of date is let go of first, as the window lets
// go of it at the click). The peak resident size (VmHWM) is read once the
// preview is made, then reset (/proc/self/clear_refs) and read again after
// the export:
// the peak of the export alone (ru_maxrss of the whole run when the reset is
// refused).

#include "BenchMeasure.h"
#include "BenchPhotos.h"
#include "imaging/ImageOptions.h"
#include "imaging/PhotoFiles.h"
#include "imaging/PhotoPreparation.h"
#include "imaging/WatermarkRendering.h"
#include "main_window/JpegExport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>

#include <sys/resource.h>

#include <cstdio>
#include <string>

namespace {

// 12248 x 8165: 100.0 megapixels, 400 MB decoded.
constexpr int kWidth = 12248;
constexpr int kHeight = 8165;

struct Case {
    const char *name;
    const char *text;
    void (*options)(ImageOptions &);
    bool again; // the export prepares the photo again instead of writing the preview
};

const Case kCases[] = {
    {"plain", "full size, nothing else", [](ImageOptions &) {}, false},
    {"frame", "full size, frame, border and shadow",
     [](ImageOptions &o) { o.frame = o.border = o.shadow = true; }, false},
    {"mark", "full size, frame and watermark",
     [](ImageOptions &o) { o.frame = o.watermark = true; }, false},
    {"turn90", "full size, frame, turned 90 degrees",
     [](ImageOptions &o) {
         o.frame = o.rotation = true;
         o.angle = 90;
     },
     false},
    {"turn7", "full size, frame, turned 7 degrees",
     [](ImageOptions &o) {
         o.frame = o.rotation = true;
         o.angle = 7;
     },
     false},
    {"again", "full size, frame; preview out of date (prepared again)",
     [](ImageOptions &o) { o.frame = o.border = o.shadow = true; }, true},
};

double megabytes(qint64 kilobytes)
{
    return kilobytes / 1024.0;
}

// A field of /proc/self/status in kilobytes, or -1.
qint64 statusKilobytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

bool resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1 && refs.flush();
}

qint64 maxRssKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int make(const QString &path)
{
    // Tiles of the benchmarks' photo: detail at every scale over the whole
    // picture.
    const QImage tile = bench::makePhoto(0);
    QImage photo(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y) {
        const QRgb *from = reinterpret_cast<const QRgb *>(tile.constScanLine(y % tile.height()));
        QRgb *to = reinterpret_cast<QRgb *>(photo.scanLine(y));
        for (int x = 0; x < kWidth; ++x)
            to[x] = from[(x + y / tile.height() * 1000) % tile.width()];
    }
    QString error;
    if (!PhotoFiles::writeJpeg(photo, path, 942 /* 92 */, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    return 0;
}

int run(const QString &path, const QString &name)
{
    const Case *c = nullptr;
    for (const Case &k : kCases)
        if (name == QLatin1String(k.name))
            c = &k;
    if (!c) {
        std::fprintf(stderr, "no case %s\n", qPrintable(name));
        return 2;
    }
    ImageOptions o;
    o.resize = false;
    o.quality = 95;
    c->options(o);
    const platform::Dictionary marks = bench::watermarkSettings();

    // As the window: the selected photo decoded, then its preview.
    QString error;
    const QImage photo = PhotoFiles::readPhoto(path, &error);
    if (photo.isNull()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const PhotoPreparation::Settings preview = PhotoPreparation::settingsFor(
        PhotoPreparation::Use::Preview, o, 0xFFFFFF, WatermarkRendering::settingsOf(marks),
        photo.width());
    PhotoPreparation::Result shown = PhotoPreparation::prepare({QString(), photo}, preview);
    if (!shown.prepared()) {
        std::fprintf(stderr, "%s\n", qPrintable(shown.error));
        return 1;
    }
    const qint64 held = statusKilobytes("VmRSS:");
    const qint64 previewPeak = statusKilobytes("VmHWM:");
    const bool reset = resetPeak();

    // The export, at the slider's quality.
    const QString target =
        QFileInfo(path).dir().filePath(QStringLiteral("export-%1.jpg").arg(name));
    PhotoPreparation::Settings exporting = preview;
    exporting.photo = {true, target};
    exporting.quality = exportQuality(o.quality);
    const QSize preparedSize = shown.picture.size();
    QElapsedTimer clock;
    clock.start();
    // A preview out of date is let go of before the photo is prepared again,
    // as the window does (it keeps its fitted copy on screen).
    if (c->again)
        shown = PhotoPreparation::Result();
    const PhotoPreparation::File written =
        c->again ? exportPhoto(photo, exporting)
                 : exportPhoto(photo, exporting, shown.picture, preview);
    const qint64 ms = clock.elapsed();
    if (!written.ok) {
        std::fprintf(stderr, "%s\n", qPrintable(written.error));
        return 1;
    }
    const qint64 exportPeak = reset ? statusKilobytes("VmHWM:") : maxRssKilobytes();
    std::printf("%s|%.0f|%.0f|%.0f|%lld|%.1f|%dx%d\n", c->name, megabytes(held),
                megabytes(exportPeak), megabytes(previewPeak), static_cast<long long>(ms),
                QFileInfo(target).size() / 1e6, preparedSize.width(), preparedSize.height());
    QFile::remove(target);
    return 0;
}

int all(const QString &dir)
{
    QDir().mkpath(dir);
    const QString photo = QDir(dir).filePath(QStringLiteral("photo-100mp.jpg"));
    const QString self = QCoreApplication::applicationFilePath();
    // Each in a process of its own: a process's peak goes on to what it starts.
    if (!QFileInfo::exists(photo)) {
        std::printf("making %s (%d x %d)...\n", qPrintable(photo), kWidth, kHeight);
        std::fflush(stdout);
        if (QProcess::execute(self, {QStringLiteral("make"), photo}) != 0)
            return 1;
    }
    std::printf("photo: %d x %d (%.1f megapixels, %.0f MB decoded), file %.1f MB\n", kWidth,
                kHeight, kWidth * double(kHeight) / 1e6, kWidth * 4.0 * kHeight / 1048576.0,
                QFileInfo(photo).size() / 1e6);
    std::printf("%-56s %8s %12s %12s %6s %8s %12s\n", "case (quality 95)", "held MB",
                "export peak", "before peak", "ms", "file MB", "exported");
    int failures = 0;
    for (const Case &c : kCases) {
        QProcess child;
        child.start(self, {QStringLiteral("run"), photo, QString::fromLatin1(c.name)});
        child.waitForFinished(-1);
        const QList<QByteArray> f = child.readAllStandardOutput().trimmed().split('|');
        if (child.exitCode() != 0 || f.size() != 7) {
            std::printf("%-56s failed: %s\n", c.text, child.readAllStandardError().constData());
            ++failures;
            continue;
        }
        std::printf("%-56s %8s %12s %12s %6s %8s %12s\n", c.text, f[1].constData(),
                    f[2].constData(), f[3].constData(), f[4].constData(), f[5].constData(),
                    f[6].constData());
        const std::string figure = std::string("exportalone.") + c.name;
        bench::result((figure + ".peak").c_str(), f[2].toDouble());
        bench::result((figure + ".ms").c_str(), f[4].toDouble());
    }
    std::printf("held: the decoded photo and the preview the window keeps, before the export;\n"
                "export peak: the most resident during the export (target under 1024 MB);\n"
                "before peak: the most resident before it (decoding and preview), all in MB.\n");
    return failures ? 1 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen"
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv); // the watermark's fonts
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("make"))
        return make(args[2]);
    if (args.size() == 4 && args[1] == QLatin1String("run"))
        return run(args[2], args[3]);
    if (args.size() <= 2) {
        const QString dir = QDir::temp().filePath(QStringLiteral("mirvane-bench-export"));
        return all(args.size() == 2 ? args[1] : dir);
    }
    std::fprintf(stderr, "usage: bench_export [DIR] | make PATH | run PATH CASE\n");
    return 2;
}
