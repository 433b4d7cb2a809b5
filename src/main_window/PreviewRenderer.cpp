/*
 * Turns preview requests and exports into jobs for a one-thread pool, and sends their outcomes
 * back through queued calls on the renderer's own thread. request() fills a single waiting slot
 * that run() drains in a loop, while exportPhoto() posts a job for each export. Both paths read
 * through keep(), so the decoded photo, the last preview and its settings pass from one job to the
 * next without a lock, because only that thread touches them. The mutex guards the slot, the
 * flags, the counters and the export ends, which the two threads share.
 */
#include "main_window/PreviewRenderer.h"

#include "main_window/JpegExport.h"

#include "imaging/PhotoFiles.h"
#include "platform/Text.h"

#include <QFileInfo>
#include <QMutexLocker>

#include <algorithm>
#include <utility>

PreviewRenderer::PreviewRenderer(QObject *parent)
    : QObject(parent)
{
    // One job at a time: requests never queue up behind each other.
    m_pool.setMaxThreadCount(1);
    m_releases.setMaxThreadCount(1);
}

PreviewRenderer::~PreviewRenderer()
{
    stopPreviews();
    // Jobs capture this, so the members must outlive the last of them.
    m_pool.waitForDone();
}

void PreviewRenderer::post(std::function<void()> job)
{
    {
        QMutexLocker lock(&m_mutex);
        // Counted before the job starts, so that dispose() cannot find zero jobs and delete the
        // renderer while one is about to run.
        ++m_jobs;
    }
    m_pool.start([this, job = std::move(job)] {
        job();
        QMutexLocker lock(&m_mutex);
        if (--m_jobs == 0 && m_disposed) {
            // Deleted on the owner's thread, where the pool is waited for:
            // this job is returning by then.
            QMetaObject::invokeMethod(this, [this] { delete this; }, Qt::QueuedConnection);
        }
    });
}

void PreviewRenderer::request(Request request)
{
    QMutexLocker lock(&m_mutex);
    if (m_stopping)
        return;
    // A reload that never ran still has to happen for the same file.
    if (m_waiting && m_waiting->reload && m_waiting->path == request.path)
        request.reload = true;
    m_waiting = std::move(request);
    // A run() under way takes the new request on its next turn, so a second job is posted only
    // when none is looping.
    if (!m_running) {
        m_running = true;
        // post() locks the same mutex, which is not recursive: keeping it here would block this
        // thread for good.
        lock.unlock();
        post([this] { run(); });
    }
}

void PreviewRenderer::exportPhoto(Export job)
{
    {
        QMutexLocker lock(&m_mutex);
        ++m_exports;
    }
    // The pool runs its jobs in the order they came: this one after the
    // preview being made before it.
    post([this, job = std::move(job)] {
        runExport(job);
        QMutexLocker lock(&m_mutex);
        --m_exports;
        m_exportEnded.wakeAll();
    });
}

void PreviewRenderer::stopPreviews()
{
    {
        QMutexLocker lock(&m_mutex);
        m_stopping = true;
        m_waiting.reset();
    }
    // An atomic outside the mutex, since the file reading polls it through a plain pointer.
    m_stopReading = true;
}

QList<PreviewRenderer::ExportEnd> PreviewRenderer::waitForExports()
{
    stopPreviews();
    QMutexLocker lock(&m_mutex);
    while (m_exports > 0)
        m_exportEnded.wait(&m_mutex);
    // runExport() appends its end before the count drops, so the list is complete here. Taking it
    // leaves the queued calls nothing to emit.
    return std::exchange(m_exportEnds, {});
}

void PreviewRenderer::dispose()
{
    stopPreviews();
    bool idle = false;
    {
        QMutexLocker lock(&m_mutex);
        m_disposed = true;
        idle = m_jobs == 0;
    }
    // Else the last job's end deletes it.
    if (idle)
        delete this;
}

void PreviewRenderer::release(QList<QImage> pictures)
{
    if (pictures.isEmpty())
        return;
    m_releases.start([kept = std::move(pictures)]() mutable { kept.clear(); });
}

void PreviewRenderer::forget()
{
    // Done as a job because the worker may be using these members now. The settings of the last
    // preview can stay: a null m_last already rules out its reuse.
    post([this] {
        m_last = QImage();
        m_kept = QImage();
        m_keptPath.clear();
        m_keptError.clear();
    });
}

bool PreviewRenderer::overtaken()
{
    QMutexLocker lock(&m_mutex);
    return m_waiting.has_value() || m_stopping;
}

void PreviewRenderer::run()
{
    for (;;) {
        Request next;
        {
            QMutexLocker lock(&m_mutex);
            if (!m_waiting || m_stopping) {
                // Cleared under the same lock that found the slot empty: a request coming just
                // after sees it and posts a new run(), so none is left waiting.
                m_running = false;
                return;
            }
            next = std::move(*m_waiting);
            m_waiting.reset();
        }
        std::optional<Result> result = render(next);
        if (!result || overtaken())
            continue;
        QMetaObject::invokeMethod(
            this, [this, done = std::move(*result)] { emit ready(done); }, Qt::QueuedConnection);
    }
}

void PreviewRenderer::keep(const QString &path, bool reload, bool forPreview)
{
    // Also true after a failed read: the path stays with its error, so an option change does not
    // try the file again, whereas an export does.
    if (!reload && m_keptPath == path)
        return;
    // The pictures of the photo before go first: one decoded photo at a time.
    m_last = QImage();
    m_kept = QImage();
    m_keptError.clear();
    m_keptPath = path;
    QByteArray bytes;
    if (PhotoFiles::readPhotoBytes(path, bytes, &m_keptError,
                                   forPreview ? &m_stopReading : nullptr))
        m_kept = PhotoFiles::decodePhoto(bytes, path, &m_keptError);
    else if (forPreview && m_stopReading)
        m_keptPath.clear(); // cut short: read again by an export
}

void PreviewRenderer::runExport(const Export &job)
{
    {
        // A preview waiting to read the same file again needs not: it was
        // read for the export just now.
        const bool read = m_keptPath != job.path || m_kept.isNull();
        keep(job.path, read, false);
        QMutexLocker lock(&m_mutex);
        if (read && m_waiting && m_waiting->path == job.path)
            m_waiting->reload = false;
    }
    bool ok = false;
    QString error = m_keptError;
    if (!m_kept.isNull()) {
        PhotoPreparation::Settings settings = job.settings;
        // Set before the comparison below, as m_lastSettings holds this limit too.
        settings.markWidthLimit = m_kept.width();
        const bool same = !m_last.isNull() && PhotoPreparation::samePicture(settings, m_lastSettings);
        // A preview made otherwise is not kept beside the export's picture.
        if (!same)
            m_last = QImage();
        // The leading colons pick the free function; without them the member of the same name
        // would be found.
        const PhotoPreparation::File written =
            ::exportPhoto(m_kept, settings, m_last, same ? std::optional(m_lastSettings) : std::nullopt);
        ok = written.ok;
        error = written.error;
    }
    {
        QMutexLocker lock(&m_mutex);
        m_exportEnds.append({ok, error});
    }
    // Said from the owner's thread, unless waitForExports() took it first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            std::optional<ExportEnd> end;
            {
                QMutexLocker lock(&m_mutex);
                if (!m_exportEnds.isEmpty())
                    end = m_exportEnds.takeFirst();
            }
            // Emitted with the mutex released, so that a slot may call back into the renderer.
            if (end)
                emit exported(end->ok, end->error);
        },
        Qt::QueuedConnection);
}

std::optional<PreviewRenderer::Result> PreviewRenderer::render(const Request &request)
{
    if (request.reload || m_keptPath != request.path) {
        keep(request.path, true, true);
        if (overtaken())
            return std::nullopt;
    }
    Result result;
    result.generation = request.generation;
    result.path = request.path;
    result.source = m_kept;
    result.error = m_keptError;
    result.fileBytes = QFileInfo(request.path).size();
    result.watermark = request.settings.watermark;
    // The result still goes back, with its error and null pictures.
    if (m_kept.isNull())
        return result;
    PhotoPreparation::Settings settings = request.settings;
    settings.markWidthLimit = m_kept.width();
    // Frees this hold on the old preview before another full-size one is made.
    m_last = QImage();
    const PhotoPreparation::Result prepared =
        PhotoPreparation::prepare({QString(), m_kept}, settings);
    m_last = prepared.picture;
    m_lastSettings = settings;
    result.picture = prepared.picture;
    result.mark = prepared.mark;
    if (!result.picture.isNull()) {
        result.shown = result.picture.convertToFormat(QImage::Format_RGB32);
        result.fitted = fittedPicture(result.shown, request.field);
    }
    return result;
}

// Fits the width first, then lets the height decide if it is still too tall. A 3000 x 2000 picture
// in a 620 x 220 field has room for 600 x 200: width 600 gives height 400, over 200, so the height
// becomes 200 and the width 200 * 3000 / 2000 = 300. In a field under 21 pixels the room is zero
// or negative, and the lower bounds of 1 take over.
QSize PreviewRenderer::fittedSize(int fieldWidth, int fieldHeight, int width, int height)
{
    if (width < 1 || height < 1)
        return QSize(1, 1);
    const qint64 roomW = fieldWidth - 20;
    const qint64 roomH = fieldHeight - 20;
    qint64 w = roomW < width ? roomW : width;
    w = std::max<qint64>(w, 1);
    qint64 h = platform::toInt32(double(w * height) / double(width));
    if (roomH < h) {
        h = std::max<qint64>(roomH, 1);
        w = platform::toInt32(double(h * width) / double(height));
    }
    return QSize(int(std::max<qint64>(w, 1)), int(std::max<qint64>(h, 1)));
}

QImage PreviewRenderer::fittedPicture(const QImage &picture, QSize field)
{
    if (picture.isNull())
        return QImage();
    const QSize fitted = fittedSize(field.width(), field.height(), picture.width(), picture.height());
    const QImage mini = fitted == picture.size()
                            ? picture
                            : picture.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return mini.convertToFormat(QImage::Format_RGB32);
}
