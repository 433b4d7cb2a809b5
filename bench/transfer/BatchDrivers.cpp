#include "BatchDrivers.h"

#include "ftp/FtpBatch.h"
#include "ftp/ShellFTPClasse.h"
#include "gallery/GalleryBatch.h"

#include <QTimer>

#include <memory>
#include <utility>

namespace bench {

// The gallery window's batch, without the window: every photo selected, the
// options fixed for the whole batch, messages recorded instead of shown.
// Today the batch has ended when Do_TraitePaquet returns; a batch that ends
// later keeps itself and the outcome in a shared state (as runFtpBatch does)
// and calls `done` from its end signal or callback.
void runGalleryBatch(const GalleryRun &run, const BatchDone &done)
{
    BatchOutcome outcome;
    const auto record = [&outcome](const QString &text) { outcome.messages << text; };
    const auto clientMessage = std::exchange(run.client->message, record);

    gallery::GalleryBatch batch;
    batch.folder = run.workingFolder;
    batch.message = record;
    batch.readOptions = [&run] { return run.options; };
    batch.drawWatermark = run.drawWatermark;
    batch.send = [&run](const gallery::PreparedPhoto &photo) {
        run.client->SendImage(photo.high, photo.web, photo.thumb, run.categories,
                              run.options.highResol);
    };
    batch.transportError = [&outcome](const gallery::TransportError &error) {
        outcome.messages << QStringLiteral("transport error %1").arg(error.code());
    };
    QList<gallery::BatchRow> rows;
    for (const QString &photo : run.photos)
        rows.append({photo, true});
    batch.Do_TraitePaquet(rows);
    run.client->message = clientMessage;

    outcome.ok = outcome.messages
                 == QStringList(QStringLiteral("Opération de transfert des Photos Terminée"));
    done(outcome);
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
