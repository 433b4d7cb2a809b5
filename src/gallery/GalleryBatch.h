#pragma once
// The gallery batch: walks the picture list, prepares every selected photo
// into three JPEG files in a folder of the batch's own inside the working
// folder (a copy at full size and top quality, the web-size file, the
// thumbnail) and hands each prepared photo to the upload. A photo's files go
// once it has been sent, on the thread that sent it; the batch's folder, with
// whatever is left in it, when the batch ends, in the thread of `remover`:
// the event loop's thread never deletes the batch's files in bulk (a
// full-size copy takes milliseconds to delete). It is given, when it starts,
// the rows of the picture list and the preparation settings (PhotoBatch);
// the window supplies the upload and the messages.
//
// The batch runs on the event loop: Do_TraitePaquet starts it and returns;
// finished() tells its end. The photos are prepared ahead by a look-ahead
// (PhotoLookAhead: worker threads of its own, as many photos at once as the
// cores and its memory budget allow) with PhotoPreparation::prepare, each
// into a folder of its own, and each is moved to its names in the batch's
// folder only when its turn comes: photo n is sent completely before photo
// n + 1. With a worker, the upload runs on the worker's thread, so the window
// stays usable while a photo travels.
//
// What befalls each photo is kept until the end, which says it in one
// message through `message`; without it the message goes to qWarning (a
// batch without a window never blocks on a message).

#include "gallery/GalleryClient.h"
#include "imaging/BatchReport.h"
#include "imaging/PhotoBatch.h"
#include "imaging/PhotoLookAhead.h"
#include "imaging/PhotoPreparation.h"
#include "imaging/WorkingFolder.h"
#include "platform/FolderRemover.h"
#include "platform/Text.h"

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace gallery {

class GalleryWorker;

class GalleryBatch : public QObject {
    Q_OBJECT
public:
    explicit GalleryBatch(QObject *parent = nullptr);
    // Preparations still running are told to stop and waited for; then the
    // batch's folders go to `remover` (the batch's own is waited for).
    ~GalleryBatch() override;

    // The working folder, in which each batch makes its own; empty when the
    // window found none.
    QString folder;
    QString thumbnailPrefix = QStringLiteral("TN-");

    platform::Dico dico;
    std::function<void(const QString &text)> message;
    std::function<void()> beep;
    // -1 (nothing shown yet) to 100.
    std::function<void(int value)> setProgress;
    // The wait cursor on (true) or off.
    std::function<void(bool busy)> setBusy;
    std::function<void()> clearReply;
    // The upload of one prepared photo; how it ended, or the transport error
    // that stopped it, comes back. It runs on the worker's thread when there
    // is a worker, else here at once.
    std::function<Result<ImageSent>(const PreparedPhoto &photo)> send;
    GalleryWorker *worker = nullptr;
    // Where the batch's folders are removed, once it is done with them. A
    // window gives one that outlives it (the program's), so that it can go
    // before the removal has ended; none: a remover of the batch's own, made
    // when first needed (its destructor waits for it).
    platform::FolderRemover *remover = nullptr;

    // Starts the batch over the rows of `batch`, each selected photo
    // prepared with `batch.preparation` (the gallery use's settings; the
    // batch sets the three files it writes, the full-size copy, the photo and
    // the thumbnail, and the working folder they are in) and named
    // after `batch.options` (new name or the source's own). finished()
    // follows, also when there is nothing to do. Ignored while a batch runs.
    //
    // The batch ends with one message: when every selected photo reached the
    // gallery, "Opération de transfert des Photos Terminée" (or that they
    // were there already); else what stopped it (a transport error: that
    // photo and every later one are not sent) and every photo that did not
    // arrive, with why (BatchReport).
    void Do_TraitePaquet(const PhotoBatch &batch);
    bool running() const { return m_running; }
    // Stops the batch after the photo under way (whose upload the worker's
    // own cancel stops); finished() is not emitted then. The preparations
    // under way end in the background: preparationsEnded() follows, once
    // the batch's folder has been given to `remover`.
    void cancel();
    // Whether a preparation (of this batch or of a cancelled one) still runs,
    // or the files of one are being removed.
    bool preparing() const { return m_ahead->busy(); }
    // The workers (their number, the memory budget), to be set before a batch.
    PhotoLookAhead &lookAhead() { return *m_ahead; }

    // The files of a photo whose web-size file has the given name, in the
    // batch's folder `batchFolder`: the thumbnail is the prefix + the name;
    // the full-size copy goes into the folder "HD" inside it, and so does
    // the thumbnail into "TN" when the prefix is empty, so that the three
    // never meet.
    PreparedPhoto filesFor(const QString &batchFolder, const QString &webName) const;

signals:
    void finished();
    // No preparation runs any more (after a batch's end or its cancel).
    void preparationsEnded();

private:
    // A text to be translated on the window's thread: the translation of
    // `key` (French default given) followed by `detail`.
    struct Message {
        QString key;
        QString frenchDefault;
        QString detail;
    };
    // What one photo's preparation gives: its files, or why there are none
    // (nothing when it was cancelled).
    struct Outcome {
        std::optional<PreparedPhoto> photo;
        std::optional<Message> reason;
    };
    // Why a photo is not sent when its files could not be written.
    static Message notWritten();
    // Prepares one photo into files in `stage`, its own folder (none: no
    // folder could be made); runs in a worker thread and touches nothing but
    // its arguments and that folder.
    static Outcome preparePhoto(const QString &source, PhotoPreparation::Settings settings,
                                const QString &stage, const std::atomic<bool> &cancelled);
    // The name of a source's web-size file.
    QString webNameFor(const QString &source) const;

    // One row of the batch: the source's name (as the last message names
    // it), its web-size file's name, and whether it is prepared (index in
    // the look-ahead's list) or not, and why.
    struct Row {
        QString name;
        QString webName;
        qsizetype prepared = -1;
        std::optional<Message> reason;
    };
    void step(qsizetype row);
    void sendPrepared(qsizetype row, const Outcome &outcome);
    bool moveInPlace(const PreparedPhoto &staged, PreparedPhoto &files);
    void sent(qsizetype row, const Result<ImageSent> &result);
    void notSent(qsizetype row, const QString &reason);
    void afterPhoto(qsizetype row);
    // A sent photo's files, removed from the batch's folder made at `madeAt`.
    static void removeSent(const QString &madeAt, const PreparedPhoto &files);
    // The batch is done with `folder`: it goes to `remover` once no
    // preparation writes in it any more.
    void letGo(WDaFTPRoutines::BatchFolder &&folder);
    platform::FolderRemover &removerInUse();
    // `failure`: what stopped the batch; empty when it went to its end.
    void end(const QString &failure);
    QString lastWord(const QString &failure) const;
    QString text(const QString &key, const QString &frenchDefault) const;
    QString text(const Message &message) const;
    void show(const QString &text) const;

    QList<PhotoRow> m_rows;
    QList<Row> m_plan; // one per row
    QList<qsizetype> m_preparedRows; // the row of each prepared photo
    qsizetype m_selected = 0;            // the photos of the batch
    QList<BatchReport::Missing> m_missing; // not sent, and why
    QStringList m_filed;                   // already in the gallery: only filed
    bool m_running = false;
    quint64 m_run = 0; // counts the batches started and cancelled
    ImageOptions m_options;
    PhotoPreparation::Settings m_settings;
    std::unique_ptr<platform::FolderRemover> m_ownRemover;
    // The folder of the batch under way, and those of cancelled batches
    // whose preparations still run (removed once they are over).
    WDaFTPRoutines::BatchFolder m_batchFolder;
    std::vector<WDaFTPRoutines::BatchFolder> m_cancelledFolders;
    // Ended first, in the destructor: its jobs end before the folders they
    // write in go.
    std::unique_ptr<PhotoLookAhead> m_ahead = std::make_unique<PhotoLookAhead>();
};

} // namespace gallery
