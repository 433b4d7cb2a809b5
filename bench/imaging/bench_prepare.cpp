// Prepares photos the way the transfers do and prints how long each step
// takes and the peak memory.
//
//   bench_prepare generate DIR [COUNT]   writes COUNT (default 5) 6000 x 4000
//                                        JPEG photos with detailed content
//   bench_prepare run DIR                prepares every photo-*.jpg of DIR
//
// For each photo: decode, draw a watermark, write a full-quality copy, then
// from that copy a 1024-pixel web-size picture with frame, border and shadow
// written at quality 85, and a 128-pixel thumbnail. The prepared files go to
// DIR/out/. Run it through bench/imaging/run.sh, which also times
// vipsthumbnail on the same full-quality copies when it is installed.

#include "BenchPhotos.h"
#include "imaging/ModulePrepPhoto.h"
#include "imaging/PhotoFiles.h"
#include "imaging/WatermarkRendering.h"
#include "platform/Dictionary.h"
#include "platform/Text.h"

#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>

#include <sys/resource.h>

#include <cstdio>
#include <vector>

namespace {

using bench::kHeight;
using bench::kWidth;

// Quality 85 on the program's 0..1024 scale, as the slider gives it.
const int kWebQuality = platform::toInt32(85 * 1024 / 100.0);

double peakMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0; // kilobytes on Linux
}

int generate(const QString &dir, int count)
{
    QDir().mkpath(dir);
    for (int i = 0; i < count; ++i) {
        const QString path = QDir(dir).filePath(QStringLiteral("photo-%1.jpg").arg(i + 1));
        QString error;
        if (!PhotoFiles::writeJpeg(bench::makePhoto(i), path, 942 /* 92 */, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        std::printf("%s  %.1f MB\n", qPrintable(path), QFileInfo(path).size() / 1e6);
    }
    return 0;
}

struct Step {
    const char *name;
    double total = 0;
};

int run(const QString &dir)
{
    const QStringList photos =
        QDir(dir).entryList({QStringLiteral("photo-*.jpg")}, QDir::Files, QDir::Name);
    if (photos.isEmpty()) {
        std::fprintf(stderr, "no photo-*.jpg in %s (run: bench_prepare generate %s)\n",
                     qPrintable(dir), qPrintable(dir));
        return 1;
    }
    const QString out = QDir(dir).filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    const platform::Dictionary settings = bench::watermarkSettings();
    // Frame settings of the web-size pictures: 15-pixel white frame, border, shadow.
    ModulePrepPhoto::PCouleurCadre = 0xFFFFFF;

    enum { Decode, Mark, WriteFull, WebRead, WebWrite, Thumb, Count };
    std::vector<Step> steps = {{"decode"},          {"watermark"},       {"write full copy"},
                               {"web: read+resize"}, {"web: write q85"}, {"thumbnail"}};
    const auto fail = [](const QString &error) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    };

    QElapsedTimer all;
    all.start();
    for (const QString &name : photos) {
        const QString source = QDir(dir).filePath(name);
        const QString base = QFileInfo(name).completeBaseName();
        const QString full = QDir(out).filePath(base + QStringLiteral("-hd.jpg"));
        QString error;
        QElapsedTimer t;

        t.start();
        QImage photo = PhotoFiles::readPhoto(source, &error);
        if (photo.isNull())
            return fail(error);
        steps[Decode].total += t.nsecsElapsed() / 1e6;

        t.restart();
        const QImage mark = WatermarkRendering::MakeImgWatermark(&settings, photo.width());
        WatermarkRendering::drawWatermark(photo, mark,
                                          WatermarkRendering::RetPosXWatermark(&settings, photo),
                                          WatermarkRendering::RetPosYWatermark(&settings, photo));
        steps[Mark].total += t.nsecsElapsed() / 1e6;

        t.restart();
        if (!PhotoFiles::writeJpeg(photo, full, 1024, &error))
            return fail(error);
        photo = QImage();
        steps[WriteFull].total += t.nsecsElapsed() / 1e6;

        t.restart();
        ModulePrepPhoto::MReglagCadre(true, true, true, 15);
        const QImage web =
            ModulePrepPhoto::MTraitFichier(full, 1024, true, false, false, false, &error);
        if (web.isNull())
            return fail(error);
        steps[WebRead].total += t.nsecsElapsed() / 1e6;

        t.restart();
        if (!PhotoFiles::writeJpeg(web, QDir(out).filePath(base + QStringLiteral("-web.jpg")),
                                   kWebQuality, &error))
            return fail(error);
        steps[WebWrite].total += t.nsecsElapsed() / 1e6;

        t.restart();
        const QImage thumb =
            ModulePrepPhoto::MTraitFichier(full, 128, true, false, false, true, &error);
        if (thumb.isNull()
            || !PhotoFiles::writeJpeg(thumb, QDir(out).filePath(base + QStringLiteral("-tn.jpg")),
                                      kWebQuality, &error))
            return fail(error);
        steps[Thumb].total += t.nsecsElapsed() / 1e6;
    }
    const double total = all.nsecsElapsed() / 1e6;
    const int n = int(photos.size());
    const double decodedMB = kWidth * double(kHeight) * 4 / (1024.0 * 1024.0);

    std::printf("photos: %d (%dx%d)\n", n, kWidth, kHeight);
    std::printf("%-20s %10s\n", "step", "ms/photo");
    for (const Step &s : steps)
        std::printf("%-20s %10.1f\n", s.name, s.total / n);
    std::printf("%-20s %10.1f\n", "web-size step",
                (steps[WebRead].total + steps[WebWrite].total) / n);
    std::printf("%-20s %10.1f\n", "all steps", total / n);
    const double peak = peakMegabytes();
    std::printf("peak memory: %.0f MB (%.2f x the %.0f MB of one decoded photo)\n", peak,
                peak / decodedMB, decodedMB);
    std::printf("web_ms=%.1f\n", (steps[WebRead].total + steps[WebWrite].total) / n);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen"
                                                                   : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args[1] == QLatin1String("generate"))
        return generate(args[2], args.size() >= 4 ? args[3].toInt() : 5);
    if (args.size() >= 3 && args[1] == QLatin1String("run"))
        return run(args[2]);
    std::fprintf(stderr, "usage: bench_prepare generate DIR [COUNT] | run DIR\n");
    return 2;
}
