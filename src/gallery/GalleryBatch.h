#pragma once
// The gallery batch: walks the picture list, prepares every selected photo
// into three JPEG files in the working folder (a copy at full size and top
// quality, the web-size file, the thumbnail) and hands each prepared photo to
// the upload. It is given, when it starts, the rows of the picture list and
// the preparation settings (PhotoBatch); the window supplies the upload and
// the messages.
//
// The batch runs on the event loop: Do_TraitePaquet starts it and returns;
// finished() tells its end. The photos are prepared ahead in a few worker
// threads by PhotoPreparation::prepare (at most kPreparedAhead at a time, so
// few decoded pictures are alive) into folders of their own, and each is
// moved to its names in the working folder only when its turn comes: photo n
// is sent completely, and its messages shown, before photo n + 1. With a
// worker, the upload runs on the worker's thread, so the window stays usable
// while a photo travels.
//
// Messages go through `message`; without it they go to qWarning (a batch
// without a window never blocks on a message).

#include "gallery/GalleryClient.h"
#include "imaging/PhotoBatch.h"
#include "imaging/PhotoPreparation.h"

#include <QFutureWatcher>
#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace gallery {

// Photos being prepared or waiting for their turn, at most.
constexpr int kPreparedAhead = 4;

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
    // The upload of one prepared photo; a transport error comes back from
    // it. It runs on the worker's thread when there is a worker, else here
    // at once.
    std::function<Result<>(const PreparedPhoto &photo)> send;
    GalleryWorker *worker = nullptr;
    // A transfer that failed: reported, and the batch stops.
    std::function<void(const TransportError &error)> transportError;

    // Starts the batch over the rows of `batch`, each selected photo
    // prepared with `batch.preparation` (the gallery use's settings; the
    // batch sets the three files it writes, the full-size copy, the photo and
    // the thumbnail, and the working folder they are in) and named
    // after `batch.options` (new name or the source's own). finished()
    // follows, also when there is nothing to do. Ignored while a batch runs.
    void Do_TraitePaquet(const PhotoBatch &batch);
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
    // A message of the preparation, shown on the window's thread in its turn:
    // the translation of `key` (French default given) followed by `detail`.
    struct Message {
        QString key;
        QString frenchDefault;
        QString detail;
    };
    // What one photo's preparation gives: its files (none when there is
    // nothing to send) and its messages, in order.
    struct Outcome {
        std::optional<PreparedPhoto> photo;
        QList<Message> messages;
    };
    // Prepares one photo into the staged files; runs in a worker thread and
    // touches nothing but its arguments and those files.
    static Outcome preparePhoto(const QString &source, PhotoPreparation::Settings settings,
                                const PreparedPhoto &staged,
                                const std::shared_ptr<std::atomic<bool>> &cancelled);

    struct Pending {
        qsizetype row = 0;
        QString webName;
        PreparedPhoto staged; // the job's own folder
        std::shared_ptr<QFutureWatcher<Outcome>> watcher; // none: nothing to prepare
        QList<Message> messages; // when there is nothing to prepare
    };
    void launchAhead();
    void step(qsizetype row);
    void sendPrepared(qsizetype row, const Outcome &outcome, const Pending &pending);
    bool moveInPlace(const PreparedPhoto &staged, PreparedPhoto &files);
    void afterPhoto(qsizetype row, int transportCode);
    void end(bool stopped);
    void dropPending();
    QString text(const QString &key, const QString &frenchDefault) const;
    void show(const QString &text) const;

    QList<PhotoRow> m_rows;
    bool m_running = false;
    quint64 m_run = 0; // counts the batches started and cancelled
    ImageOptions m_options;
    PhotoPreparation::Settings m_settings;
    qsizetype m_nextToLaunch = 0;
    qsizetype m_waitingFor = -1; // the row whose preparation the batch waits for
    QList<Pending> m_pending; // in row order
    std::shared_ptr<std::atomic<bool>> m_cancelled;
};

} // namespace gallery
