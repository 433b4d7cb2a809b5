#include "main_window/PreviewRenderer.h"

#include "imaging/PhotoFiles.h"
#include "platform/Text.h"

#include <QFileInfo>
#include <QMutexLocker>

#include <algorithm>

PreviewRenderer::PreviewRenderer(QObject *parent)
    : QObject(parent)
{
    // One job at a time: requests never queue up behind each other.
    m_pool.setMaxThreadCount(1);
}

PreviewRenderer::~PreviewRenderer()
{
    {
        QMutexLocker lock(&m_mutex);
        m_stopping = true;
        m_waiting.reset();
    }
    m_pool.waitForDone();
}

void PreviewRenderer::request(Request request)
{
    QMutexLocker lock(&m_mutex);
    // A reload that never ran still has to happen for the same file.
    if (m_waiting && m_waiting->reload && m_waiting->path == request.path)
        request.reload = true;
    m_waiting = std::move(request);
    if (!m_running) {
        m_running = true;
        m_pool.start([this] { run(); });
    }
}

void PreviewRenderer::release(QList<QImage> pictures)
{
    if (pictures.isEmpty())
        return;
    m_pool.start([kept = std::move(pictures)]() mutable { kept.clear(); });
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

std::optional<PreviewRenderer::Result> PreviewRenderer::render(const Request &request)
{
    if (request.reload || m_keptPath != request.path) {
        m_kept = QImage();
        m_keptError.clear();
        m_kept = PhotoFiles::readPhoto(request.path, &m_keptError);
        m_keptPath = request.path;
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
    if (m_kept.isNull())
        return result;
    PhotoPreparation::Settings settings = request.settings;
    settings.markWidthLimit = m_kept.width();
    const PhotoPreparation::Result prepared =
        PhotoPreparation::prepare({QString(), m_kept}, settings);
    result.picture = prepared.picture;
    result.mark = prepared.mark;
    if (!result.picture.isNull()) {
        result.shown = result.picture.convertToFormat(QImage::Format_RGB32);
        result.fitted = fittedPicture(result.shown, request.field);
    }
    return result;
}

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
