#pragma once
// The gallery batch: walks the picture list, prepares every selected photo
// into three JPEG files in the working folder (a copy at full size and top
// quality, the web-size file, the thumbnail) and hands each prepared photo to
// the upload. The window supplies the options (read anew for each photo from
// the main window's controls), the watermark and the upload.
//
// The batch runs on the event loop: Do_TraitePaquet starts it and returns;
// finished() tells its end. Photo n is sent completely before photo n + 1 is
// begun; with a worker, the upload runs on the worker's thread, so the window
// stays usable while a photo travels.

#include "gallery/GalleryCurl.h"
#include "main_window/ImageOptions.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace gallery {

// The three files of a prepared photo, in the order the upload takes them.
struct PreparedPhoto {
    QString high;  // the full-size copy, whose sum identifies the photo
    QString web;   // the web-size file: its name is the photo's name
    QString thumb; // the thumbnail
};

// A row of the picture list: the file's full path and whether it is selected.
struct BatchRow {
    QString path;
    bool selected = false;
};

// Size of the square every thumbnail fits in.
constexpr qint32 kThumbnailSize = 128;

class GalleryWorker;

class GalleryBatch : public QObject {
    Q_OBJECT
public:
    explicit GalleryBatch(QObject *parent = nullptr) : QObject(parent) {}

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
    // The options of the photo whose turn it is.
    std::function<ImageOptions()> readOptions;
    // Draws the text watermark onto the full-size picture (called only when
    // the options ask for it; it may leave the picture unmarked).
    std::function<void(QImage &picture)> drawWatermark;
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
    // Writes the three files of one photo; none when there is nothing to send
    // (the user has been told why, except when the full-size copy cannot be
    // read back).
    std::optional<PreparedPhoto> preparePhoto(const QString &source, const ImageOptions &options);

    // The files of a photo whose web-size file has the given name: the
    // thumbnail is the prefix + the name; the full-size copy goes into the
    // folder "HD" inside the working folder, and so does the thumbnail into
    // "TN" when the prefix is empty, so that the three never meet.
    PreparedPhoto filesFor(const QString &webName) const;

signals:
    void finished();

private:
    void step(qsizetype row);
    void afterPhoto(qsizetype row, int transportCode);
    void end(bool stopped);
    QString text(const char *key, const QString &frenchDefault) const;
    void show(const QString &text) const;
    bool save(const QImage &picture, const QString &path, qint32 quality1024) const;

    QList<BatchRow> m_rows;
    bool m_running = false;
    quint64 m_run = 0; // counts the batches started and cancelled
};

} // namespace gallery
