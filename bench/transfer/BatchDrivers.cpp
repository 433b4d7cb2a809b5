#include "BatchDrivers.h"

#include "ftp/FtpBatch.h"
#include "ftp/FtpBatchRun.h"
#include "ftp/ShellFTPClasse.h"
#include "gallery/GalleryBatch.h"
#include "gallery/GalleryWorker.h"
#include "imaging/ModulePrepPhoto.h"
#include "imaging/PhotoBatch.h"
#include "imaging/PhotoPreparation.h"

#include <QTimer>

#include <memory>
#include <utility>

namespace bench {

// The gallery window's batch, without the window: every photo selected, the
// gallery's preparation settings made of the options and the watermark as
// the main window makes them, messages recorded instead of shown. As in the
// window, the uploads run on a worker thread of their own; the batch runs on
// the event loop and tells its end by finished().
void runGalleryBatch(const GalleryRun &run, const BatchDone &done)
{
    struct State {
        BatchOutcome outcome;
        std::function<void(const QString &)> clientMessage;
    };
    auto state = std::make_shared<State>();
    const auto record = [state](const QString &text) { state->outcome.messages << text; };

    auto *batch = new gallery::GalleryBatch;
    auto *worker = new gallery::GalleryWorker(batch);
    // The client's messages come from the worker's thread: recorded here.
    state->clientMessage = std::exchange(run.client->message, [worker, record](const QString &text) {
        worker->callHere([record, text] { record(text); });
    });
    batch->worker = worker;
    batch->folder = run.workingFolder;
    batch->message = record;
    batch->send = [client = run.client, categories = run.categories,
                   high = run.options.highResol](const gallery::PreparedPhoto &photo) {
        return client->SendImage(photo, categories, high);
    };
    QObject::connect(batch, &gallery::GalleryBatch::finished, batch,
                     [state, batch, client = run.client, done] {
                         client->message = state->clientMessage;
                         state->outcome.ok =
                             state->outcome.messages
                             == QStringList(
                                 QStringLiteral("Opération de transfert des Photos Terminée"));
                         batch->deleteLater();
                         done(state->outcome);
                     });
    PhotoBatch photos;
    for (const QString &photo : run.photos)
        photos.rows.append({photo, true});
    photos.options = run.options;
    photos.preparation = PhotoPreparation::settingsFor(
        PhotoPreparation::Use::GalleryBatch, run.options, ModulePrepPhoto::PCouleurCadre,
        run.watermark, std::nullopt, {}, run.workingFolder);
    batch->Do_TraitePaquet(photos);
}

// The FTP window's batch, without the window: the photos are prepared by
// the batch's workers, stored and queued in order on the event loop, then
// one session sends the whole queue.
void runFtpBatch(const FtpRun &run, const BatchDone &done)
{
    struct State {
        BatchDone done;
        BatchOutcome outcome;
    };
    auto state = std::make_shared<State>();
    state->done = done;

    ShellFTPClasse *shell = run.shell;
    QObject::connect(
        shell, &ShellFTPClasse::sessionProblem, shell,
        [state](ShellFTPClasse::Problem problem, const QString &detail) {
            state->outcome.messages << QStringLiteral("session problem %1 %2")
                                           .arg(int(problem))
                                           .arg(detail);
        },
        Qt::SingleShotConnection);
    QObject::connect(
        shell, &ShellFTPClasse::batchFinished, shell,
        [state](bool sent) {
            state->outcome.ok = sent && state->outcome.messages.isEmpty();
            state->done(state->outcome);
        },
        Qt::SingleShotConnection);

    QList<FtpBatchRun::Row> rows;
    for (const QString &photo : run.photos)
        rows.append({photo, true});
    FtpBatch::Options options;
    options.image = run.options;
    auto *batch = new FtpBatchRun(rows, options, run.preparation, run.workingFolder, shell);
    batch->onFinished = [shell, batch, state](const QList<CommandeFTPClasse> &commands,
                                              const QList<FtpBatchRun::Photo> &,
                                              const QList<FtpBatchRun::Dropped> &dropped) {
        for (const FtpBatchRun::Dropped &d : dropped)
            state->outcome.messages << QStringLiteral("left out: %1 %2").arg(d.name, d.why.detail);
        shell->PCommandeAPasser << commands;
        batch->deleteLater();
        shell->PTransfertStart = true;
        shell->mTraiterCommandesFTP();
    };
    // Started from the event loop, as the window's button starts it.
    QTimer::singleShot(0, batch, &FtpBatchRun::start);
}

} // namespace bench
