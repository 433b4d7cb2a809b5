#pragma once
// The two functions that start a real transfer batch for the benchmark and
// report its end. Everything else in the benchmark (servers, timers, figures)
// only waits for `done`, from its own event loop: a batch that runs
// synchronously calls `done` before returning, an asynchronous one calls it
// later from a signal or a completion callback, and both are measured alike.

#include "gallery/GalleryBatch.h"
#include "gallery/GalleryClient.h"
#include "imaging/ImageOptions.h"
#include "imaging/PhotoPreparation.h"
#include "imaging/WatermarkRendering.h"
#include "platform/Dictionary.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class ShellFTPClasse;

namespace bench {

// How a batch ended: `ok` when it reported its normal end and nothing else.
struct BatchOutcome {
    bool ok = false;
    QStringList messages; // every message the batch and its client showed
};

using BatchDone = std::function<void(const BatchOutcome &outcome)>;

// A gallery batch: the client is logged in to the gallery already.
struct GalleryRun {
    gallery::GalleryClient *client = nullptr;
    QString workingFolder;
    QStringList photos;     // every one of them selected
    ImageOptions options;   // highResol: the full-size copy is sent too
    QString categories;     // ids joined by ";"
    // The watermark window's settings; none: no mark.
    std::optional<WatermarkRendering::Settings> watermark;
};

// An FTP batch: the session driver holds the server's address, port, user
// and password; `preparation` is what the main window gives the FTP batch
// for `options`.
struct FtpRun {
    ShellFTPClasse *shell = nullptr;
    QString workingFolder;
    QStringList photos;
    ImageOptions options;
    PhotoPreparation::Settings preparation;
};

void runGalleryBatch(const GalleryRun &run, const BatchDone &done);
void runFtpBatch(const FtpRun &run, const BatchDone &done);

} // namespace bench
