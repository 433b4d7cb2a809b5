#include "BatchDrivers.h"

#include "ftp/FtpBatch.h"
#include "ftp/FtpBatchRun.h"
#include "ftp/ShellFTPClasse.h"
#include "gallery/GalleryBatch.h"

#include <QTimer>

#include <memory>
#include <utility>

namespace bench {

// The gallery window's batch, without the window: every photo selected, the
// options fixed for the whole batch, messages recorded instead of shown. The
// batch runs on the event loop and tells its end by finished().
void runGalleryBatch(const GalleryRun &run, const BatchDone &done)
{
    struct State {
        BatchOutcome outcome;
        std::function<void(const QString &)> clientMessage;
    };
    auto state = std::make_shared<State>();
    const auto record = [state](const QString &text) { state->outcome.messages << text; };
    state->clientMessage = std::exchange(run.client->message, record);

    auto *batch = new gallery::GalleryBatch;
    batch->folder = run.workingFolder;
    batch->message = record;
    batch->readOptions = [options = run.options] { return options; };
    batch->makeWatermark = run.makeWatermark;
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
    QList<gallery::BatchRow> rows;
    for (const QString &photo : run.photos)
        rows.append({photo, true});
    batch->Do_TraitePaquet(rows);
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
    batch->onMessage = [state](FtpBatch::Message message) {
        state->outcome.messages << (message == FtpBatch::Message::SaveFailed
                                        ? QStringLiteral("Sauvegarde plantée !")
                                        : QStringLiteral("PB : Rien à transférer !"));
    };
    batch->onFinished = [shell, batch](const QList<CommandeFTPClasse> &commands,
                                       const QList<FtpBatchRun::Photo> &) {
        shell->PCommandeAPasser << commands;
        batch->deleteLater();
        shell->PTransfertStart = true;
        shell->mTraiterCommandesFTP();
    };
    // Started from the event loop, as the window's button starts it.
    QTimer::singleShot(0, batch, &FtpBatchRun::start);
}

} // namespace bench
