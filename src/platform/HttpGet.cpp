#include "platform/HttpGet.h"

#include <QMetaObject>
#include <QPointer>

#include <curl/curl.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace platform {

// What the worker and the object share. The worker owns a reference, so the
// object may go while a request runs; `owner` (under the lock) is where the
// answer goes, null once the request was cancelled.
struct HttpGet::Job {
    std::mutex lock;
    HttpGet *owner = nullptr;
    std::atomic<bool> cancelled{false};
    QByteArray body;
    qsizetype limit = 0;
    bool tooLarge = false;
    bool complete = false;
};

namespace {

size_t collect(char *data, size_t size, size_t count, void *target)
{
    auto *job = static_cast<HttpGet::Job *>(target);
    const size_t length = size * count;
    if (job->cancelled)
        return 0;
    if (job->body.size() + qsizetype(length) > job->limit) {
        job->tooLarge = true;
        job->body.clear();
        return 0; // aborts the transfer
    }
    job->body.append(data, qsizetype(length));
    return length;
}

int progress(void *target, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<HttpGet::Job *>(target)->cancelled ? 1 : 0;
}

void initialiseCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void fetch(HttpGet::Job &job, const QByteArray &address, int idleTimeoutSeconds)
{
    CURL *easy = curl_easy_init();
    if (!easy)
        return;
    curl_easy_setopt(easy, CURLOPT_URL, address.constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_HTTP09_ALLOWED, 0L); // an answer without a status line is none
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &job);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &job);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, long(idleTimeoutSeconds));
    // The time-out runs anew whenever more of the answer arrives.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, long(idleTimeoutSeconds));
    long status = 0;
    const CURLcode code = curl_easy_perform(easy);
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    job.complete = code == CURLE_OK && status >= 200 && status < 300;
    curl_easy_cleanup(easy);
}

} // namespace

HttpGet::HttpGet(QObject *parent) : QObject(parent) {}

HttpGet::~HttpGet()
{
    cancel();
}

void HttpGet::cancel()
{
    if (!m_job)
        return;
    {
        const std::lock_guard<std::mutex> guard(m_job->lock);
        m_job->owner = nullptr;
    }
    m_job->cancelled = true;
    m_job.reset();
}

void HttpGet::start(const QString &url, int idleTimeoutSeconds, qsizetype maxBytes)
{
    cancel();
    initialiseCurlOnce();
    auto job = std::make_shared<Job>();
    job->owner = this;
    job->limit = maxBytes;
    m_job = job;
    const QByteArray address = url.toUtf8();
    std::thread([job, address, idleTimeoutSeconds] {
        fetch(*job, address, idleTimeoutSeconds);
        // The object cannot go away while the lock is held; the queued call
        // is dropped with it when it goes before the call is delivered.
        const std::lock_guard<std::mutex> guard(job->lock);
        if (!job->owner || job->cancelled)
            return;
        QMetaObject::invokeMethod(
            job->owner,
            [job] {
                HttpGet *owner = job->owner;
                if (!owner || owner->m_job != job)
                    return;
                owner->m_job.reset();
                const Result result = job->tooLarge ? Result::TooLarge
                                      : job->complete ? Result::Complete
                                                      : Result::Failed;
                emit owner->finished(job->tooLarge ? QByteArray() : job->body, result);
            },
            Qt::QueuedConnection);
    }).detach();
}

} // namespace platform
