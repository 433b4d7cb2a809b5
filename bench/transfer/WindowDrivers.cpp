/*
 * Drives a transfer through the real windows by setting their controls and clicking their buttons,
 * then watching from timers on the event loop. Opening fills the main window, clicks its transfer
 * button and waits until the gallery or FTP window can start. Running a batch then clicks that
 * window's own button and polls until a new message has been recorded and the window is idle. The
 * transfer window must be open before a batch is run, since its button is fetched without a null
 * check. The paint counter is shared state of the file, so one batch runs at a time.
 */
#include "WindowDrivers.h"

#include "BenchControls.h"
#include "BenchPhotos.h"

#include "app/App.h"
#include "ftp/WDaFTP.h"
#include "gallery/WDaPOST.h"
#include "imaging/ModulePrepPhoto.h"
#include "main_window/MainWindowLinks.h"
#include "main_window/WImage.h"
#include "treelist/ListBoxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include <memory>

namespace bench {

namespace {

constexpr int kReadyTimeoutMs = 60000;

// Counts the paint events of every widget while it lives.
class PaintCounter : public QObject {
public:
    // Installed on the application object, which must therefore exist before a counter is made and
    // still exist when it is destroyed.
    PaintCounter() { QCoreApplication::instance()->installEventFilter(this); }
    ~PaintCounter() override { QCoreApplication::instance()->removeEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // False lets the event go on to its widget, so counting does not change what is painted.
        return false;
    }
};

// Set only while a batch runs; the total is copied to g_lastPaints before the counter goes.
std::unique_ptr<PaintCounter> g_paints;
int g_lastPaints = 0;

// The outcome is compared with this text exactly, accents included, so it must stay the same as
// what the window shows.
QString endMessage(int siteType)
{
    return siteType == 0 ? QStringLiteral("Opération de transfert des Photos Terminée")
                         : QStringLiteral("Transfert des Photos Terminé");
}

// A window that does not exist counts as not idle.
bool windowIdle(int siteType)
{
    if (siteType == 0) {
        const WDaPOST *w = WDaPOST::existing();
        return w && !w->busy();
    }
    const WDaFTP *w = WDaFTP::existing();
    return w && !w->ShellFTP->isRunning();
}

} // namespace

bool waitFor(const std::function<bool()> &ready, int timeoutMs)
{
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (ready() || clock.elapsed() > timeoutMs)
            loop.quit();
    });
    poll.start(5);
    loop.exec();
    // Asked once more after the loop, so a condition that comes true just as the time runs out
    // still counts. `ready` must therefore bear being called again after it has held.
    return ready();
}

void setUpMainWindow(const WindowRun &run)
{
    App *app = App::instance();
    app->PPBase_TypeSite = run.siteType;
    app->PPbase_BaseUrl = run.host;
    app->PPBase_User = run.user;
    app->PPBase_Password = run.password;
    app->PPBase_Directory.clear();
    app->PPRedPrefix = QStringLiteral("TN-");
    app->PPRedTail = QStringLiteral("128");
    app->PPRedBtRadio = QStringLiteral("1");
    app->PPRedDossier = QStringLiteral("thumbnail");
    app->PPLacard = std::make_shared<platform::Dictionary>(watermarkSettings());
    // The FTP window gets its photos as the program's entry hands them.
    mainWindowLinks().showFtpTransfer = [](PhotoBatchSource photos) {
        WDaFTP::showOrRaise();
        WDaFTP::existing()->setPhotoBatchSource(std::move(photos));
    };

    // The main window: the photos, then the options of both benchmarks of
    // the batches (longer side 1024, a 15-pixel white frame with border and
    // shadow, the caption watermark, quality 85), every photo selected.
    WImage *main = WImage::instance();
    main->show();
    for (qsizetype k = 0; k < run.photos.size(); ++k)
        main->MAjouteFichier(run.photos.at(k), k == 0);
    // Each control is looked up by type and object name, and a mismatch ends the program, so a
    // renamed control cannot leave an option silently unset.
    control<QComboBox>(main, "ChTail")->setEditText(QStringLiteral("1024"));
    control<QCheckBox>(main, "CheckCadre")->setChecked(true);
    control<QComboBox>(main, "ChTailCadre")->setEditText(QStringLiteral("15"));
    control<QComboBox>(main, "ChCouleurCadre")->setCurrentIndex(0); // Blanc
    control<QCheckBox>(main, "CheckBordure")->setChecked(true);
    control<QCheckBox>(main, "CheckOmbre")->setChecked(true);
    control<QCheckBox>(main, "CheckWatermark")->setChecked(true);
    control<QSlider>(main, "SLQualite")->setValue(85);
    control<QCheckBox>(main, "CheckHighResol")->setChecked(run.fullSize);
    main->BtnSelect_Action();
}

bool openTransferWindow(const WindowRun &run)
{
    setUpMainWindow(run);
    control<QPushButton>(WImage::instance(), "BtnTransfert")->click();

    if (run.siteType == 0) {
        const bool ready = waitFor(
            [] {
                const WDaPOST *w = WDaPOST::existing();
                return w && !w->busy() && w->lb->ListCount() > 0;
            },
            kReadyTimeoutMs);
        if (!ready)
            return false;
        // The wait above required at least one row, so index 0 exists here.
        WDaPOST::existing()->lb->SetSelected(0, true);
        return WDaPOST::existing()->BtnTransfertFile->isEnabled();
    }
    return waitFor(
        [] {
            const WDaFTP *w = WDaFTP::existing();
            return w && !w->ShellFTP->isRunning() && w->BtnTransfertPict->isEnabled();
        },
        kReadyTimeoutMs);
}

void runWindowBatch(const WindowRun &run, const BatchDone &done)
{
    g_paints = std::make_unique<PaintCounter>();
    // The record may already hold messages from earlier steps. With 3 before the click and 4
    // later, mid(3) leaves just the one from this batch.
    const int messagesBefore = int(run.messages().size());
    QPushButton *button = run.siteType == 0 ? WDaPOST::existing()->BtnTransfertFile
                                            : WDaFTP::existing()->BtnTransfertPict;
    // Looked at every 5 ms: the end message shown and the window idle.
    auto *poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, run, done, messagesBefore] {
        const QStringList messages = run.messages().mid(messagesBefore);
        if (messages.isEmpty() || !windowIdle(run.siteType))
            return;
        poll->stop();
        poll->deleteLater();
        g_lastPaints = g_paints->paints;
        g_paints.reset();
        BatchOutcome outcome;
        outcome.messages = messages;
        // The end message must be the only new one: an extra message before it makes the batch not
        // ok, even if it finished.
        outcome.ok = messages == QStringList(endMessage(run.siteType));
        done(outcome);
    });
    poll->start(5);
    button->click();
}

int paintsDuringLastBatch()
{
    return g_lastPaints;
}

} // namespace bench
