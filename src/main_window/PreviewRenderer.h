#pragma once
// Prepares the main window's preview in a worker thread: decodes the selected
// photo, prepares it with the options and fits it into the preview field,
// then hands the pictures back on the thread that owns the renderer.
//
// Only the latest request counts: one request waits at most, a newer one
// replaces it, and a result whose request was overtaken while it ran is not
// handed back. The decoded photo is kept between requests, so an option
// change prepares again without reading the file again.
//
// The export of the photo runs on the same thread, after what was asked
// before it: it takes the photo kept (no second decode) and writes the last
// preview made when its picture settings are the export's, so that no other
// full-size copy is made. An export asked for is always carried out, even
// when the renderer goes: it is never cut in the middle of its file.
//
// Its owner going waits for no preview: dispose() stops the previews and
// leaves the renderer to delete itself once its last job has ended.

#include "imaging/PhotoPreparation.h"

#include <QImage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThreadPool>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <optional>

class PreviewRenderer : public QObject {
    Q_OBJECT
public:
    struct Request {
        quint64 generation = 0;
        QString path;        // the photo file
        bool reload = false; // read the file again even when it is the one kept
        // The preview's settings; the mark's width limit is the decoded
        // photo's width, set here once the photo is known.
        PhotoPreparation::Settings settings;
        QSize field;         // the preview field's size
    };

    struct Result {
        quint64 generation = 0;
        QString path;
        QImage source;       // the photo as decoded; null when it cannot be read
        QString error;       // why it cannot be read
        qint64 fileBytes = 0;
        bool watermark = false; // the settings asked for the mark
        QImage picture;      // the prepared preview
        QImage mark;         // the mark drawn on it (null when none was)
        QImage shown;        // the preview as the field keeps it (RGB32)
        QImage fitted;       // the copy the field shows at its size
    };

    struct Export {
        QString path;        // the photo file
        // The export's settings (the photo output names the file); the mark's
        // width limit is set by the worker, as for the preview.
        PhotoPreparation::Settings settings;
    };

    explicit PreviewRenderer(QObject *parent = nullptr);
    // Drops the waiting request, cuts the running one short (a photo being
    // read for a preview stops being read) and waits for it and for the
    // exports asked for; nothing is handed back afterwards.
    ~PreviewRenderer() override;

    void request(Request request);
    // Prepares and writes the photo in the worker; exported follows.
    void exportPhoto(Export job);
    // No more previews: the waiting request is dropped, a photo being read
    // for a preview stops being read, and nothing more is handed back by
    // ready(). Exports asked for still run.
    void stopPreviews();
    // How an export ended, as exported() says it.
    struct ExportEnd {
        bool ok = false;
        QString error;
    };
    // stopPreviews(), then waits until every export asked for has ended
    // (their files are whole, or failed and left what was there); the
    // preview before one, cut short, is waited for too. The ends that
    // exported() has not said yet are returned, and it says them no more.
    QList<ExportEnd> waitForExports();
    // The owner goes: stopPreviews(), and the renderer deletes itself once
    // its last job has ended (at once when none runs); an export asked for
    // still runs to its end. Returns at once; the renderer is not to be used
    // afterwards.
    void dispose();
    // Lets go of pictures in a thread of its own: the memory of a large one
    // then goes back without holding the caller's thread, and at once, not
    // after the preview being made.
    void release(QList<QImage> pictures);
    // Lets go of the photo kept and of the last preview (no picture is
    // selected any more); the next request reads its file.
    void forget();

    // The fitted size of a W x H picture in a field of CW x CH: within
    // (CW - 20) x (CH - 20), never larger than the picture and never below
    // one pixel on either side.
    static QSize fittedSize(int fieldWidth, int fieldHeight, int width, int height);
    // The copy of a picture a field of that size shows (RGB32).
    static QImage fittedPicture(const QImage &picture, QSize field);

signals:
    void ready(const PreviewRenderer::Result &result);
    // An export has ended: the file is written whole, or (ok false) a file
    // already there kept its bytes.
    void exported(bool ok, const QString &error);

private:
    // Runs `job` on the worker thread, counted among the jobs under way.
    void post(std::function<void()> job);
    void run();
    std::optional<Result> render(const Request &request);
    bool overtaken();
    void runExport(const Export &job);
    // Makes the photo of `path` the one kept, reading it when it is not; a
    // preview's read stops once previews are stopped.
    void keep(const QString &path, bool reload, bool forPreview);

    QThreadPool m_pool;
    QThreadPool m_releases; // where pictures let go of are freed
    QMutex m_mutex;
    QWaitCondition m_exportEnded;     // with m_mutex
    std::optional<Request> m_waiting; // guarded by m_mutex
    bool m_running = false;           // guarded by m_mutex
    bool m_stopping = false;          // guarded by m_mutex
    int m_jobs = 0;                   // posted, not ended; guarded by m_mutex
    int m_exports = 0;                // asked for, not ended; guarded by m_mutex
    bool m_disposed = false;          // guarded by m_mutex
    QList<ExportEnd> m_exportEnds;    // not said yet; guarded by m_mutex
    std::atomic<bool> m_stopReading{false};
    // The photo kept between requests; touched by the worker only.
    QString m_keptPath;
    QImage m_kept;
    QString m_keptError;
    // The last preview prepared from it and its settings (mark's width
    // limit included); touched by the worker only.
    QImage m_last;
    PhotoPreparation::Settings m_lastSettings;
};
