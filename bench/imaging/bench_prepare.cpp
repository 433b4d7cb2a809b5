// Prepares photos the way the gallery batch does, through the program's one
// preparation (PhotoPreparation::prepare), and prints how long it takes and
// the peak memory.
//
//   bench_prepare generate DIR [COUNT]   writes COUNT (default 5) 6000 x 4000
//                                        JPEG photos with detailed content
//   bench_prepare run DIR                prepares every photo-*.jpg of DIR
//
// For each photo, two calls of prepare(), each timed on its own:
//   - the gallery batch's settings (Use::GalleryBatch): decode, watermark on
//     the full-size picture, a full-quality copy written, a 1024-pixel
//     web-size picture with frame, border and shadow written at quality 85,
//     and a 128-pixel thumbnail written;
//   - the web-size step alone (Use::Export, no watermark) from that
//     full-quality copy: decoded straight at reduced scale, framed and
//     written at quality 85, the work vipsthumbnail is compared with.
// The prepared files go to DIR/out/. Run it through bench/imaging/run.sh,
// which also times vipsthumbnail on the same full-quality copies when it is
// installed.

#include "BenchMeasure.h"
#include "BenchPhotos.h"
#include "imaging/PhotoFiles.h"
#include "imaging/PhotoPreparation.h"
#include "imaging/WatermarkRendering.h"
#include "platform/Dictionary.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>

#include <sys/resource.h>

#include <cstdio>

namespace {

using bench::kHeight;
using bench::kWidth;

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

int run(const QString &dir)
{
    using namespace PhotoPreparation;
    const QStringList photos =
        QDir(dir).entryList({QStringLiteral("photo-*.jpg")}, QDir::Files, QDir::Name);
    if (photos.isEmpty()) {
        std::fprintf(stderr, "no photo-*.jpg in %s (run: bench_prepare generate %s)\n",
                     qPrintable(dir), qPrintable(dir));
        return 1;
    }
    const QString out = QDir(dir).filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    const WatermarkRendering::Settings mark = WatermarkRendering::settingsOf(bench::watermarkSettings());
    // 1024 pixels on the longer side, 15-pixel white frame, border, shadow,
    // the watermark, quality 85.
    ImageOptions options;
    options.frame = options.border = options.shadow = true;
    options.frameSize = 15;
    options.resize = true;
    options.size = 1024;
    options.byMaxSide = true;
    options.watermark = true;
    options.quality = 85;
    ImageOptions webOnly = options;
    webOnly.watermark = false;

    double batchTotal = 0;
    double webTotal = 0;
    for (const QString &name : photos) {
        const QString source = QDir(dir).filePath(name);
        const QString base = QFileInfo(name).completeBaseName();
        const QString full = QDir(out).filePath(base + QStringLiteral("-hd.jpg"));

        Settings batch = settingsFor(Use::GalleryBatch, options, 0xFFFFFF, mark, std::nullopt, {}, out);
        batch.fullSizeCopy.path = full;
        batch.photo.path = QDir(out).filePath(base + QStringLiteral("-web.jpg"));
        batch.thumbnailFile.path = QDir(out).filePath(base + QStringLiteral("-tn.jpg"));
        QElapsedTimer t;
        t.start();
        const Result prepared = prepare({source, QImage()}, batch);
        batchTotal += t.nsecsElapsed() / 1e6;
        if (!prepared.prepared() || !prepared.photo.ok || !prepared.thumbnailFile.ok
            || !prepared.fullSize.ok) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(name), qPrintable(prepared.error));
            return 1;
        }

        Settings web = settingsFor(Use::Export, webOnly, 0xFFFFFF, std::nullopt, std::nullopt);
        web.photo.path = QDir(out).filePath(base + QStringLiteral("-web-from-copy.jpg"));
        t.restart();
        const Result step = prepare({full, QImage()}, web);
        webTotal += t.nsecsElapsed() / 1e6;
        if (!step.prepared() || !step.photo.ok) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(full), qPrintable(step.error + step.photo.error));
            return 1;
        }
    }
    const int n = int(photos.size());
    const double decodedMB = kWidth * double(kHeight) * 4 / (1024.0 * 1024.0);

    std::printf("photos: %d (%dx%d)\n", n, kWidth, kHeight);
    std::printf("%-44s %10s\n", "PhotoPreparation::prepare", "ms/photo");
    std::printf("%-44s %10.1f\n", "gallery batch (copy, web size, thumbnail)", batchTotal / n);
    std::printf("%-44s %10.1f\n", "web-size step from the full-quality copy", webTotal / n);
    const double peak = peakMegabytes();
    std::printf("peak memory: %.0f MB (%.2f x the %.0f MB of one decoded photo)\n", peak,
                peak / decodedMB, decodedMB);
    std::printf("web_ms=%.1f\n", webTotal / n);
    bench::result("prepare.batch_ms", batchTotal / n);
    bench::result("prepare.web_ms", webTotal / n);
    bench::result("prepare.peak_ratio", peak / decodedMB);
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
