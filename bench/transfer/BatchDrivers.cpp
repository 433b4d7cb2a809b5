#include "BatchDrivers.h"

#include "ftp/FtpBatch.h"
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
        client->SendImage(photo, categories, high);
    };
    batch->transportError = [state](const gallery::TransportError &error) {
        state->outcome.messages << QStringLiteral("transport error %1").arg(error.code());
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

// The FTP window's batch, without the window: each photo is prepared into
// the working folder in its own turn of the event loop (the window lets the
// loop run between photos), then one session sends the whole queue.
void runFtpBatch(const FtpRun &run, const BatchDone &done)
{
    struct State {
        FtpRun run;
        BatchDone done;
        FtpBatch::Options options;
        BatchOutcome outcome;
        qsizetype next = 0;
    };
    auto state = std::make_shared<State>();
    state->run = run;
    state->done = done;
    state->options.image = run.options;
    state->options.watermarkSettings = run.watermarkSettings;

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

    auto step = std::make_shared<std::function<void()>>();
    *step = [state, step, shell] {
        if (state->next < state->run.photos.size()) {
            FtpBatch::MTraitFichier(
                state->run.photos.at(state->next++), state->run.workingFolder, state->options,
                shell->PCommandeAPasser, [state](FtpBatch::Message message) {
                    state->outcome.messages
                        << (message == FtpBatch::Message::SaveFailed
                                ? QStringLiteral("Sauvegarde plantée !")
                                : QStringLiteral("PB : Rien à transférer !"));
                });
            QTimer::singleShot(0, shell, *step);
            return;
        }
        shell->PTransfertStart = true;
        shell->mTraiterCommandesFTP();
        *step = nullptr; // the last turn: the function lets go of itself
    };
    QTimer::singleShot(0, shell, *step);
}

} // namespace bench
