#pragma once
// The gallery batch: walks the picture list, prepares every selected photo
// into three JPEG files in the working folder (a copy at full size and top
// quality, the web-size file, the thumbnail) and hands each prepared photo to
// the upload. The window supplies the options (read anew for each photo from
// the main window's controls), the watermark and the upload.
//
// The batch runs on the event loop: Do_TraitePaquet starts it and returns;
// finished() tells its end. The photos are prepared ahead in a few worker
// threads (at most kPreparedAhead at a time, so few decoded pictures are
// alive) into folders of their own, and each is moved to its names in the
// working folder only when its turn comes: photo n is sent completely, and
// its messages shown, before photo n + 1. With a worker, the upload runs on
// the worker's thread, so the window stays usable while a photo travels.
//
// The options, the frame settings (with the frame colour) and the watermark
// are taken once, when the batch starts.

#include "gallery/GalleryClient.h"
#include "imaging/ImageOptions.h"
#include "imaging/ModulePrepPhoto.h"

#include <QFutureWatcher>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QString>

#include <atomic>
#include <memory>

#include <functional>
#include <optional>

namespace gallery {

// The watermark of a batch: the mark drawn on every full-size picture and
// where it goes on a picture of a given size. Made on the window's thread
// when the batch starts; `place` must be safe to call from any thread.
struct BatchWatermark {
    QImage mark;
    std::function<QPoint(const QImage &picture)> place;
};

// A message of the preparation, shown on the window's thread in its turn:
// the translation of `key` (French default given) followed by `detail`.
struct BatchMessage {
    QString key;
    QString frenchDefault;
    QString detail;
};

// A row of the picture list: the file's full path and whether it is selected.
struct BatchRow {
    QString path;
    bool selected = false;
};

// Size of the square every thumbnail fits in.
constexpr qint32 kThumbnailSize = 128;
// Photos being prepared or waiting for their turn, at most.
constexpr int kPreparedAhead = 3;

// What one photo's preparation gives: its files (none when there is nothing
// to send) and its messages, in order.
struct PreparedOutcome {
    std::optional<PreparedPhoto> photo;
    QList<BatchMessage> messages;
};

// Everything one photo's preparation needs, as values: it runs in a worker
// thread and touches nothing else.
struct PhotoJob {
    QString source;
    ImageOptions options;
    ModulePrepPhoto::FrameSettings frame;
    std::optional<BatchWatermark> watermark;
    PreparedPhoto files; // where to write the three files
    std::shared_ptr<std::atomic<bool>> cancelled;
};

// Prepares one photo into the job's files: the full-size copy (marked when
// asked) at top quality, the web-size file framed and turned, the thumbnail.
// Safe to run in any thread; shows nothing.
PreparedOutcome preparePhotoFiles(const PhotoJob &job);

class GalleryWorker;

class GalleryBatch : public QObject {
    Q_OBJECT
public:
    explicit GalleryBatch(QObject *parent = nullptr) : QObject(parent) {}
    // Preparations still running stop early and remove their files.
    ~GalleryBatch() override { dropPending(); }

    // The working folder; empty when the window found none.
    QString folder;
    QString thumbnailPrefix = QStringLiteral("TN-");

    std::function<QString(const QString &key, const QString &frenchDefault)> dico;
    std::function<void(const QString &text)> message;
    std::function<void()> beep;
    // -1 (nothing shown yet) to 100.
    std::function<void(int value)> setProgress;
    // The wait cursor on (true) or off.
    std::function<void(bool busy)> setBusy;
    std::function<void()> clearReply;
    // The options of the batch, read when it starts.
    std::function<ImageOptions()> readOptions;
    // The frame colour, read when the batch starts (by default the main
    // window's last choice).
    std::function<QRgb()> frameColour;
    // The watermark, made when the batch starts, only when the options ask
    // for it; a null mark leaves the photos unmarked.
    std::function<BatchWatermark()> makeWatermark;
    // The upload of one prepared photo; may throw TransportError. It runs on
    // the worker's thread when there is a worker, else here at once.
    std::function<void(const PreparedPhoto &photo)> send;
    GalleryWorker *worker = nullptr;
    // A transfer that failed: reported, and the batch stops.
    std::function<void(const TransportError &error)> transportError;

    // Starts the batch over the rows (finished() follows, also when there is
    // nothing to do). Ignored while a batch runs.
    void Do_TraitePaquet(const QList<BatchRow> &rows);
    bool running() const { return m_running; }
    // Stops the batch after the photo under way (whose upload the worker's
    // own cancel stops); finished() is not emitted then.
    void cancel();

    // The files of a photo whose web-size file has the given name: the
    // thumbnail is the prefix + the name; the full-size copy goes into the
    // folder "HD" inside the working folder, and so does the thumbnail into
    // "TN" when the prefix is empty, so that the three never meet.
    PreparedPhoto filesFor(const QString &webName) const;

signals:
    void finished();

private:
    struct Pending {
        qsizetype row = 0;
        QString webName;
        PreparedPhoto staged; // the job's own folder
        std::shared_ptr<QFutureWatcher<PreparedOutcome>> watcher; // none: nothing to prepare
        QList<BatchMessage> messages; // when there is nothing to prepare
    };
    void launchAhead();
    void step(qsizetype row);
    void sendPrepared(qsizetype row, const PreparedOutcome &outcome, const Pending &pending);
    bool moveInPlace(const PreparedPhoto &staged, PreparedPhoto &files);
    void afterPhoto(qsizetype row, int transportCode);
    void end(bool stopped);
    void dropPending();
    QString text(const QString &key, const QString &frenchDefault) const;
    void show(const QString &text) const;

    QList<BatchRow> m_rows;
    bool m_running = false;
    quint64 m_run = 0; // counts the batches started and cancelled
    ImageOptions m_options;
    ModulePrepPhoto::FrameSettings m_frame;
    std::optional<BatchWatermark> m_watermark;
    qsizetype m_nextToLaunch = 0;
    qsizetype m_waitingFor = -1; // the row whose preparation the batch waits for
    QList<Pending> m_pending; // in row order
    std::shared_ptr<std::atomic<bool>> m_cancelled;
};

} // namespace gallery
