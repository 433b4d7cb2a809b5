// Times the transfer batches against the loopback test servers and prints the
// figures with their targets.
//
//   bench_transfer run DIR [COUNT [FTP_COUNT [LONG_COUNT]]]
//       Generates COUNT (default 10) 6000 x 4000 JPEG photos into DIR/photos
//       (kept for the next runs), then runs, each in a process of its own so
//       that its CPU time and peak memory are its own:
//         - the gallery batch over the COUNT photos, full-size copy off;
//         - the same with the full-size copy on, followed by a plain libcurl
//           loop posting the full-size copies' pieces, as the batch does, to
//           a test gallery that holds none of them yet;
//         - the FTP batch over FTP_COUNT (default 3) photos;
//         - the same batches through the windows, the gallery's with the
//           full-size copy on over HTTPS too (then the plain loop over TLS);
//         - with LONG_COUNT, the gallery window's batch over LONG_COUNT
//           photos (full-size copy off), beside the COUNT photos' one;
//       and prints every figure and target with PASS or FAIL.
//   bench_transfer generate DIR COUNT          the photos only
//   bench_transfer gallery DIR COUNT off|on    one gallery batch
//   bench_transfer ftp DIR COUNT               one FTP batch
//   bench_transfer window DIR COUNT off|on [https]   the gallery window's batch
//   bench_transfer ftpwindow DIR COUNT         the FTP window's batch
//   bench_transfer serve [CERTIFICATE KEY]     the test gallery, alone
//
// The test gallery (tests/gallery/TestGalleryServer) runs in a child process,
// so that what it keeps of the pieces counts neither in the batch's memory
// nor in its CPU time; the FTP batch talks to tests/ftp/ftp_test_server.py
// through the system's ftp client. bench/transfer/run.sh builds and runs it.

#include "BatchDrivers.h"
#include "WindowDrivers.h"
#include "BenchMeasure.h"
#include "BenchProgram.h"
#include "BenchFtpServer.h"
#include "BenchServe.h"
#include "TestGalleryServer.h"

#include "app/App.h"
#include "ftp/ShellFTPClasse.h"
#include "gallery/GalleryClient.h"
#include "gallery/GalleryCurl.h"
#include "BenchPhotos.h"
#include "imaging/ModulePrepPhoto.h"
#include "imaging/PhotoFiles.h"
#include "imaging/WatermarkRendering.h"
#include "main_window/WImage.h"
#include "platform/Dialogs.h"
#include "platform/Dictionary.h"

#include <QColor>
#include <QColorSpace>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include <curl/curl.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using bench::cpuSeconds;
using bench::freshFolder;
using bench::kHeight;
using bench::kWidth;
using bench::NoDialogs;
using bench::peakMegabytes;
using bench::result;
using bench::say;
using bench::TickGaps;
const QString kUser = QStringLiteral("alice");      // the test gallery's account
const QString kPassword = QStringLiteral("s3cret");
using bench::kFtpPassword;
using bench::kFtpUser;

// Targets.
constexpr double kOffTarget = 0.25;      // s per photo, full-size copy off
constexpr double kOnTarget = 0.6;        // s per photo, full-size copy on
constexpr double kFtpTarget = 0.15;      // s per photo, the FTP batch with its full-size files
constexpr double kGapTarget = 50;        // ms between two ticks of the 10 ms timer
constexpr double kMemoryTarget = 1024;   // MB, peak resident size of a batch
constexpr double kLoopRatioTarget = 1.5; // full-size sending / plain libcurl loop
constexpr double kVipsRatioTarget = 3;   // window, copy off, s/photo / vipsthumbnail on all cores

// --- Photos --------------------------------------------------------------------

// Which photos the batches take: the plain ones, or (MV_BENCH_PHOTOS=profiles,
// handed on to the programs started) the same pictures as phones and
// cameras write them, with an embedded colour profile (Display P3) and, every
// other one, a comment.
bool profileSet()
{
    return qEnvironmentVariable("MV_BENCH_PHOTOS") == QLatin1String("profiles");
}

QString photoPath(const QString &dir, int i)
{
    return QDir(dir).filePath(
        QStringLiteral("%1/photo-%2.jpg").arg(profileSet() ? "photos-profiles" : "photos").arg(i + 1));
}

QStringList photoPaths(const QString &dir, int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i)
        paths << photoPath(dir, i);
    return paths;
}

// Writes the photos that are not there yet, a few at a time.
bool generate(const QString &dir, int count)
{
    QDir().mkpath(QFileInfo(photoPath(dir, 0)).absolutePath());
    std::vector<int> missing;
    for (int i = 0; i < count; ++i)
        if (!QFileInfo::exists(photoPath(dir, i)))
            missing.push_back(i);
    if (missing.empty())
        return true;
    say("== generating %d photos of %dx%d in %s\n", int(missing.size()), kWidth, kHeight,
        qPrintable(QFileInfo(photoPath(dir, 0)).absolutePath()));
    std::atomic<bool> ok = true;
    std::atomic<size_t> next = 0;
    std::vector<std::thread> workers;
    const unsigned n = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    for (unsigned w = 0; w < n; ++w)
        workers.emplace_back([&] {
            for (size_t k = next++; k < missing.size(); k = next++) {
                // Written whole or not at all: a photo that is there is complete.
                QString error;
                QImage photo = bench::makePhoto(missing[k]);
                if (profileSet()) {
                    photo.setColorSpace(QColorSpace::DisplayP3);
                    if (missing[k] % 2)
                        photo.setText(QStringLiteral("Description"), QStringLiteral("Appareil photo"));
                }
                if (!PhotoFiles::writeJpeg(photo, photoPath(dir, missing[k]), 942 /* 92 */, &error)) {
                    std::fprintf(stderr, "%s\n", qPrintable(error));
                    ok = false;
                }
            }
        });
    for (std::thread &t : workers)
        t.join();
    return ok;
}

// --- Measures ------------------------------------------------------------------

struct Usage {
    qint64 wallNs = 0;
    double cpuSeconds = 0;
};

struct BatchFigures {
    bench::BatchOutcome outcome;
    double wallSeconds = 0;
    double cpuSeconds = 0;
    double longestGapMs = 0;
    double longestEndedMs = 0; // when the longest gap ended, from the start
    int ticks = 0;
    int freezes = 0; // gaps over 50 ms
    int photos = 1;
};

// Starts a batch from the event loop and waits there for its end, with the
// timer ticking meanwhile.
BatchFigures measure(const std::function<void(const bench::BatchDone &)> &start)
{
    BatchFigures figures;
    TickGaps gaps;
    QEventLoop loop;
    const double cpu0 = cpuSeconds();
    gaps.start();
    QTimer::singleShot(0, &loop, [&] {
        start([&](const bench::BatchOutcome &outcome) {
            figures.outcome = outcome;
            loop.quit();
        });
    });
    loop.exec();
    gaps.stop();
    figures.cpuSeconds = cpuSeconds() - cpu0;
    figures.wallSeconds = gaps.elapsedMs() / 1e3;
    figures.longestGapMs = gaps.longestMs();
    figures.longestEndedMs = gaps.longestEndedMs();
    figures.ticks = gaps.ticks();
    figures.freezes = gaps.freezes();
    return figures;
}

void printFigures(const char *what, const BatchFigures &f, int photos)
{
    say("%s: %d photos in %.2f s: %.3f s/photo, CPU %.3f s/photo (%.2f cores)\n", what, photos,
        f.wallSeconds, f.wallSeconds / photos, f.cpuSeconds / photos,
        f.cpuSeconds / f.wallSeconds);
    say("  10 ms timer: %d ticks of %.0f due, longest gap %.0f ms (ended %.2f s from the start),"
        " %d gaps over 50 ms\n",
        f.ticks, f.wallSeconds * 100, f.longestGapMs, f.longestEndedMs / 1e3, f.freezes);
}

// --- Plain libcurl ---------------------------------------------------------------

// One libcurl handle posting multipart forms to the gallery's entry point,
// the cookies of the login kept in memory: what a sender of the same pieces
// does at the least. Plain HTTP, or HTTPS when given the CA file to trust,
// with the program's TLS settings: the certificate and the host name
// checked, libcurl's default HTTP version.
class PlainPoster {
public:
    explicit PlainPoster(const QString &host, const QString &caFile = {})
        : m_url(gallery::GalleryCurl::entryPoint(host, !caFile.isEmpty()).toUtf8()),
          m_caFile(QFile::encodeName(caFile))
    {
        m_easy = curl_easy_init();
        curl_easy_setopt(m_easy, CURLOPT_URL, m_url.constData());
        curl_easy_setopt(m_easy, CURLOPT_NOSIGNAL, 1L);
        if (!m_caFile.isEmpty()) {
            curl_easy_setopt(m_easy, CURLOPT_PROTOCOLS_STR, "https");
            curl_easy_setopt(m_easy, CURLOPT_SSL_VERIFYPEER, 1L);
            curl_easy_setopt(m_easy, CURLOPT_SSL_VERIFYHOST, 2L);
            curl_easy_setopt(m_easy, CURLOPT_CAINFO, m_caFile.constData());
            curl_easy_setopt(m_easy, CURLOPT_CAPATH, static_cast<const char *>(nullptr));
        }
        curl_easy_setopt(m_easy, CURLOPT_COOKIEFILE, "");
        curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, &PlainPoster::write);
        curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, &m_reply);
        m_headers = curl_slist_append(nullptr, "Expect:");
        curl_easy_setopt(m_easy, CURLOPT_HTTPHEADER, m_headers);
    }
    ~PlainPoster()
    {
        curl_easy_cleanup(m_easy);
        curl_slist_free_all(m_headers);
    }

    // The reply's body; empty when the transfer failed.
    QByteArray post(const QList<QPair<const char *, QByteArray>> &fields)
    {
        m_reply.clear();
        curl_mime *form = curl_mime_init(m_easy);
        for (const auto &[name, value] : fields) {
            curl_mimepart *part = curl_mime_addpart(form);
            curl_mime_name(part, name);
            curl_mime_data(part, value.constData(), size_t(value.size()));
        }
        curl_easy_setopt(m_easy, CURLOPT_MIMEPOST, form);
        const CURLcode code = curl_easy_perform(m_easy);
        long connects = 0;
        if (curl_easy_getinfo(m_easy, CURLINFO_NUM_CONNECTS, &connects) == CURLE_OK)
            m_connections += connects;
        curl_easy_getinfo(m_easy, CURLINFO_HTTP_VERSION, &m_httpVersion);
        curl_easy_setopt(m_easy, CURLOPT_MIMEPOST, static_cast<curl_mime *>(nullptr));
        curl_mime_free(form);
        if (code != CURLE_OK)
            std::fprintf(stderr, "plain libcurl post: %s\n", curl_easy_strerror(code));
        return code == CURLE_OK ? m_reply : QByteArray();
    }

    bool login()
    {
        return post({{"method", "pwg.session.login"},
                     {"username", kUser.toUtf8()},
                     {"password", kPassword.toUtf8()}})
            .contains("\"ok\"");
    }

    // Connections opened so far, and the HTTP version of the last request
    // ("1.1", "2").
    long connections() const { return m_connections; }
    const char *httpVersion() const
    {
        switch (m_httpVersion) {
        case CURL_HTTP_VERSION_1_0: return "1.0";
        case CURL_HTTP_VERSION_1_1: return "1.1";
        case CURL_HTTP_VERSION_2_0: return "2";
        case CURL_HTTP_VERSION_3: return "3";
        default: return "?";
        }
    }

private:
    static size_t write(char *data, size_t size, size_t count, void *reply)
    {
        static_cast<QByteArray *>(reply)->append(data, qsizetype(size * count));
        return size * count;
    }

    QByteArray m_url;
    QByteArray m_caFile;
    CURL *m_easy = nullptr;
    curl_slist *m_headers = nullptr;
    QByteArray m_reply;
    long m_connections = 0;
    long m_httpVersion = 0;
};

QByteArray md5Of(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(&f);
    return hash.result().toHex();
}

// Whether the gallery knows a photo by the sum of each full-size copy (its
// identity there).
bool galleryKnowsAll(const QString &host, const QStringList &copies, const QString &caFile = {})
{
    PlainPoster poster(host, caFile);
    if (!poster.login())
        return false;
    for (const QString &copy : copies) {
        const QByteArray sum = md5Of(copy);
        const QByteArray reply = poster.post({{"method", "pwg.images.exist"}, {"md5sum_list", sum}});
        if (!QRegularExpression(QStringLiteral("\"%1\":\\d+").arg(QString::fromLatin1(sum)))
                 .match(QString::fromUtf8(reply))
                 .hasMatch())
            return false;
    }
    return true;
}

// Posts the pieces of every full-size copy as the batch does (Base64 text cut
// into pieces of the client's size, the same form fields in the same order),
// reading and encoding each file on the way. The sums are known beforehand,
// as the batch knows them before it sends; the login comes right before the
// first file. Returns the seconds taken, or -1.
double plainLoop(const QString &host, const QStringList &copies, const QString &caFile)
{
    QByteArrayList sums;
    for (const QString &copy : copies)
        sums << md5Of(copy);
    PlainPoster poster(host, caFile);
    if (!poster.login()) {
        std::fprintf(stderr, "plain libcurl loop: login refused\n");
        return -1;
    }
    QElapsedTimer clock;
    clock.start();
    for (qsizetype k = 0; k < copies.size(); ++k) {
        const QByteArray &sum = sums.at(k);
        QFile f(copies.at(k));
        if (!f.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray base64 = f.readAll().toBase64();
        int position = 1;
        for (qsizetype at = 0; at < base64.size(); at += gallery::kChunkSize, ++position) {
            const QByteArray reply = poster.post({{"method", "pwg.images.addChunk"},
                                                  {"data", base64.mid(at, gallery::kChunkSize)},
                                                  {"original_sum", sum},
                                                  {"type", "high"},
                                                  {"position", QByteArray::number(position)}});
            if (!reply.contains("\"ok\"")) {
                std::fprintf(stderr, "plain libcurl loop, piece %d refused: %s\n", position,
                             reply.left(200).constData());
                return -1;
            }
        }
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    say("  plain libcurl loop: %s, HTTP/%s, %ld connection(s) opened\n",
        caFile.isEmpty() ? "HTTP" : "HTTPS", poster.httpVersion(), poster.connections());
    return seconds;
}

// --- Test servers ----------------------------------------------------------------

// The test gallery in a child process (this program, "serve"): plain HTTP,
// or HTTPS with test certificates made for the run in `tlsFolder`.
class GalleryProcess : public bench::ServeProcess {
public:
    bool start(const QString &tlsFolder = {})
    {
        if (!tlsFolder.isEmpty() && TestGalleryServer::makeTestCertificates(tlsFolder).isEmpty()) {
            std::fprintf(stderr, "the openssl tool could not make the test certificates\n");
            return false;
        }
        return startWith(tlsFolder);
    }
    // Another gallery, holding nothing yet, that speaks as `other` does (over
    // TLS with the same certificates when it does).
    bool startLike(const GalleryProcess &other) { return startWith(other.m_tlsFolder); }
    // The CA that vouches for the gallery's certificate; empty for plain HTTP.
    QString caFile() const { return m_caFile; }

    // The photos the gallery holds, as it rebuilt them from their pieces:
    // each full-size copy sent is written into `folder` (none when the copy
    // was not sent).
    struct Photo {
        qsizetype fileBytes = 0, thumbBytes = 0;
        QString high; // the full-size copy's file; empty when none came
    };
    QList<Photo> photos(const QString &folder)
    {
        write("IMAGES " + QFile::encodeName(folder) + '\n');
        QList<Photo> photos;
        for (QByteArray line = readLine(); line.startsWith("IMAGE "); line = readLine()) {
            const QList<QByteArray> words = line.trimmed().split(' ');
            Photo photo{words.value(1).toLongLong(), words.value(2).toLongLong(),
                        words.value(3) == "-" ? QString() : QString::fromUtf8(words.value(3))};
            photos << photo;
        }
        return photos;
    }

    // How long the files of the given piece type took to send since the last
    // call, in all, as the gallery saw them come, and how many files.
    std::pair<double, int> receiving(const QByteArray &type)
    {
        write("SPANS\n");
        double seconds = 0;
        int files = 0;
        for (QByteArray line = readLine(); line.startsWith("SPAN "); line = readLine()) {
            const QList<QByteArray> words = line.trimmed().split(' ');
            if (words.value(1) == type) {
                seconds += words.value(3).toDouble();
                ++files;
            }
        }
        return {seconds, files};
    }

private:
    bool startWith(const QString &tlsFolder)
    {
        m_tlsFolder = tlsFolder;
        if (tlsFolder.isEmpty())
            return ServeProcess::start({QStringLiteral("serve")});
        m_caFile = QDir(tlsFolder).filePath(QStringLiteral("ca.pem"));
        return ServeProcess::start({QStringLiteral("serve"),
                                    QDir(tlsFolder).filePath(QStringLiteral("good.pem")),
                                    QDir(tlsFolder).filePath(QStringLiteral("good.key"))});
    }

    QString m_tlsFolder; // the test certificates; empty for plain HTTP
    QString m_caFile;
};

// When each file's pieces reach the gallery, by the time the gallery's
// thread had each request whole. The requests are taken from the gallery
// every 2 ms (and dropped: they would only pile up); a file's sending runs
// from the request before its first piece (the sender then reads and encodes
// the file) to its last piece. (The time of the taking would not do: the
// gallery holds its lock while it registers a photo, and a last piece
// followed at once by the registration would be stamped once the
// registration is over.)
class PieceClock {
public:
    explicit PieceClock(TestGalleryServer &server)
        : m_server(server),
          m_previous(std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::steady_clock::now().time_since_epoch())
                         .count())
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { take(); });
        m_timer.start(2);
    }

    // "SPAN type sum seconds" for every file since the last report, then "END".
    void report()
    {
        take();
        for (auto it = m_spans.cbegin(); it != m_spans.cend(); ++it)
            say("SPAN %s %s %.6f\n", qPrintable(it.key().section('/', 1)),
                qPrintable(it.key().section('/', 0, 0)),
                double(it->second - it->first) / 1e9);
        say("END\n");
        m_spans.clear();
    }

private:
    void take()
    {
        for (const TestGalleryServer::Request &request : m_server.takeRequests()) {
            if (request.method == QLatin1String("pwg.images.addChunk")) {
                const QString key = request.field("original_sum") + '/' + request.field("type");
                auto it = m_spans.find(key);
                if (it == m_spans.end())
                    m_spans.insert(key, {m_previous, request.arrivedNs});
                else
                    it->second = request.arrivedNs;
            }
            m_previous = request.arrivedNs;
        }
    }

    TestGalleryServer &m_server;
    QTimer m_timer;
    qint64 m_previous; // when the last request came (steady clock, ns)
    QMap<QString, std::pair<qint64, qint64>> m_spans; // sum/type: start, last piece
};

// The test gallery; HTTPS with the certificate and key files given.
int serve(const QString &certificateFile, const QString &keyFile)
{
    TestGalleryServer server({certificateFile, keyFile}); // its account: kUser, kPassword
    server.addCategory(1, QStringLiteral("Banc d'essai"), QStringLiteral("1"));
    PieceClock pieces(server);
    // "IMAGES FOLDER": "IMAGE fileBytes thumbBytes highFile" for every photo
    // the gallery holds, its full-size copy (as rebuilt from the pieces)
    // written into FOLDER ("-": none came), then "END".
    auto images = [&server](const QString &folder) {
        int k = 0;
        for (const TestGalleryServer::Image &image : server.images()) {
            QString high = QStringLiteral("-");
            if (!image.high.isEmpty()) {
                high = QDir(folder).filePath(QStringLiteral("high-%1.jpg").arg(++k));
                QFile f(high);
                if (!f.open(QIODevice::WriteOnly) || f.write(image.high) != image.high.size())
                    high = QStringLiteral("-");
            }
            say("IMAGE %lld %lld %s\n", (long long)image.file.size(), (long long)image.thumb.size(),
                QFile::encodeName(high).constData());
        }
        say("END\n");
    };
    // "SPANS" on the standard input asks for the pieces' report, "IMAGES" for
    // the photos; the end of the input (the benchmark has ended) stops the
    // gallery.
    std::thread([&pieces, &images] {
        std::string line;
        while (std::getline(std::cin, line)) {
            if (line == "SPANS")
                QMetaObject::invokeMethod(qApp, [&pieces] { pieces.report(); },
                                          Qt::QueuedConnection);
            else if (line.rfind("IMAGES ", 0) == 0)
                QMetaObject::invokeMethod(
                    qApp, [&images, folder = QFile::decodeName(line.substr(7).c_str())] { images(folder); },
                    Qt::QueuedConnection);
        }
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    }).detach();
    say("HOST %s\n", qPrintable(server.host()));
    return QCoreApplication::exec();
}

using bench::FtpProcess;

// --- The batches -------------------------------------------------------------------

// The preparation of both batches: longer side 1024 with a 15-pixel white
// frame, border and shadow, the caption watermark, quality 85.
ImageOptions benchOptions(bool fullSize)
{
    ImageOptions o;
    o.resize = true;
    o.byMaxSide = true;
    o.size = 1024;
    o.frame = o.border = o.shadow = true;
    o.frameSize = 15;
    o.watermark = true;
    o.quality = 85;
    o.highResol = fullSize;
    ModulePrepPhoto::PCouleurCadre = 0xFFFFFF;
    return o;
}

// Whether the gallery holds `count` photos, each with its web-size file and
// its thumbnail, and, with `fullSize`, a full-size copy that it knows the
// photo by (its sum). Gives those copies, as the gallery rebuilt them from
// the pieces, in `received` of the work folder: the batch's own files are
// gone with the batch.
std::optional<QStringList> receivedPhotos(GalleryProcess &server, const QString &dir, int count,
                                          bool fullSize)
{
    const QList<GalleryProcess::Photo> photos = server.photos(freshFolder(dir, "received"));
    QStringList copies;
    bool whole = photos.size() == count;
    for (const GalleryProcess::Photo &photo : photos) {
        whole = whole && photo.fileBytes > 0 && photo.thumbBytes > 0 && photo.high.isEmpty() != fullSize;
        if (fullSize)
            copies << photo.high;
    }
    if (!whole || (fullSize && !galleryKnowsAll(server.host(), copies, server.caFile()))) {
        std::fprintf(stderr, "the gallery holds %d photos of %d, or not all their files\n",
                     int(photos.size()), count);
        return std::nullopt;
    }
    return copies;
}

// The full-size pieces as the gallery received them, from the batch and
// then from three passes of the plain loop (the loop is short: the median
// pass counts). Each pass goes to a gallery of its own that holds nothing
// yet, as the batch's did: every piece is new to the gallery on both sides.
// (A gallery that already holds a file's pieces only swaps them, which
// costs the test gallery less than half of what storing new pieces does:
// the same gallery for the loop would give the loop the lighter gallery.)
bool compareWithPlainLoop(GalleryProcess &server, const QStringList &copies, int count)
{
    const auto [batchSeconds, batchFiles] = server.receiving("high");
    struct Pass {
        double client = -1, gallery = 0;
        int files = 0;
    };
    std::vector<Pass> passes(3);
    for (Pass &pass : passes) {
        GalleryProcess fresh;
        if (!fresh.startLike(server)) {
            std::fprintf(stderr, "the test gallery of the plain libcurl loop did not start\n");
            return false;
        }
        pass.client = plainLoop(fresh.host(), copies, fresh.caFile());
        std::tie(pass.gallery, pass.files) = fresh.receiving("high");
    }
    std::sort(passes.begin(), passes.end(),
              [](const Pass &a, const Pass &b) { return a.gallery < b.gallery; });
    const bool complete = std::all_of(passes.begin(), passes.end(), [&](const Pass &p) {
        return p.client >= 0 && p.files == count;
    });
    if (batchFiles != count || !complete) {
        std::fprintf(stderr, "the plain libcurl loop failed, or pieces went missing\n");
        return false;
    }
    const Pass &median = passes[1];
    qint64 bytes = 0;
    for (const QString &copy : copies)
        bytes += QFileInfo(copy).size();
    say("full-size pieces (%.1f MB per photo) as the gallery received them: batch %.3f s/photo,"
        " plain libcurl loop %.3f s/photo (passes: %.3f, %.3f, %.3f; loop in all %.3f s/photo)\n",
        double(bytes) / count / 1e6, batchSeconds / count, median.gallery / count,
        passes[0].gallery / count, passes[1].gallery / count, passes[2].gallery / count,
        median.client / count);
    result("sending", batchSeconds / count);
    result("loop", median.gallery / count);
    return true;
}

int galleryBatch(const QString &dir, int count, bool fullSize)
{
    if (!generate(dir, count))
        return 1;
    GalleryProcess server;
    if (!server.start()) {
        std::fprintf(stderr, "the test gallery did not start\n");
        return 1;
    }
    const platform::Dictionary settings = bench::watermarkSettings();
    gallery::GalleryCurl curl;
    curl.setPlainAllowed(true); // the test gallery is plain HTTP on loopback
    gallery::GalleryClient client(curl);
    client.site = {server.host(), kUser, kPassword};
    QStringList loginMessages;
    client.message = [&](const QString &text) { loginMessages << text; };
    if (client.SendLogin() != 0) {
        std::fprintf(stderr, "login refused: %s\n", qPrintable(loginMessages.join(' ')));
        return 1;
    }

    bench::GalleryRun run;
    run.client = &client;
    run.workingFolder = freshFolder(dir, fullSize ? "work-gallery-on" : "work-gallery-off");
    run.photos = photoPaths(dir, count);
    run.options = benchOptions(fullSize);
    run.categories = QStringLiteral("1");
    run.watermark = WatermarkRendering::settingsOf(settings);

    const BatchFigures f =
        measure([&run](const bench::BatchDone &done) { bench::runGalleryBatch(run, done); });
    const double peak = peakMegabytes();
    const auto copies = receivedPhotos(server, dir, count, fullSize);
    if (!f.outcome.ok || !copies) {
        std::fprintf(stderr, "the gallery batch did not send every photo: %s\n",
                     qPrintable(f.outcome.messages.join(QStringLiteral(" | "))));
        return 1;
    }
    printFigures(fullSize ? "gallery batch, full-size copy on" : "gallery batch, full-size copy off",
                 f, count);
    say("  peak memory %.0f MB\n", peak);
    result("wall", f.wallSeconds / count);
    result("cpu", f.cpuSeconds / count);
    result("gap", f.longestGapMs);
    result("peak", peak);

    if (fullSize && !compareWithPlainLoop(server, *copies, count))
        return 1;
    return 0;
}

// Whether the FTP server's folder `root` holds each photo, its thumbnail and
// its full-size file (the untouched source, byte for byte).
bool ftpServerHoldsAll(const QString &root, const QStringList &photos)
{
    const QDir folder(root);
    for (const QString &photo : photos) {
        const QString name = QFileInfo(photo).fileName();
        QFile high(folder.filePath(QStringLiteral("pwg_high/") + name));
        QFile source(photo);
        if (!QFileInfo::exists(folder.filePath(name))
            || !QFileInfo::exists(folder.filePath(QStringLiteral("thumbnail/TN-") + name))
            || !high.open(QIODevice::ReadOnly) || !source.open(QIODevice::ReadOnly)
            || high.readAll() != source.readAll()) {
            std::fprintf(stderr, "the FTP server lacks %s, its thumbnail or its full-size file\n",
                         qPrintable(name));
            return false;
        }
    }
    return true;
}

int ftpBatch(const QString &dir, int count)
{
    if (!generate(dir, count))
        return 1;
    const QString root = freshFolder(dir, QStringLiteral("ftp-root"));
    FtpProcess server;
    if (!server.start(root))
        return 1;
    const platform::Dictionary settings = bench::watermarkSettings();
    ShellFTPClasse shell;
    shell.PAdresseFTP = QStringLiteral("127.0.0.1");
    shell.PPortFTP = server.port();
    shell.PUserFTP = kFtpUser;
    shell.PPasswordFTP = kFtpPassword;

    bench::FtpRun run;
    run.shell = &shell;
    run.workingFolder = freshFolder(dir, QStringLiteral("work-ftp"));
    run.photos = photoPaths(dir, count);
    run.options = benchOptions(true);
    run.preparation = PhotoPreparation::settingsFor(
        PhotoPreparation::Use::FtpBatch, run.options, ModulePrepPhoto::PCouleurCadre,
        WatermarkRendering::settingsOf(settings), std::nullopt, {}, run.workingFolder);

    const BatchFigures f =
        measure([&run](const bench::BatchDone &done) { bench::runFtpBatch(run, done); });
    const double peak = peakMegabytes();
    if (!f.outcome.ok || !ftpServerHoldsAll(root, run.photos)) {
        std::fprintf(stderr, "the FTP batch did not send every photo: %s\n%s\n",
                     qPrintable(f.outcome.messages.join(QStringLiteral(" | "))),
                     qPrintable(shell.trace().right(2000)));
        return 1;
    }
    printFigures("FTP batch (full-size source sent too)", f, count);
    say("  peak memory %.0f MB\n", peak);
    result("wall", f.wallSeconds / count);
    result("gap", f.longestGapMs);
    return 0;
}

// --- The batches through the windows ---------------------------------------------

// The dialogs of the program's windows: messages recorded, never shown.
NoDialogs *g_dialogs = nullptr;

using bench::setUpProgram;

void printWindowFigures(const BatchFigures &f, double peak)
{
    say("  %d gaps over 50 ms, %d paints; peak memory %.0f MB\n", f.freezes,
        bench::paintsDuringLastBatch(), peak);
    result("wall", f.wallSeconds / f.photos);
    result("cpu", f.cpuSeconds / f.photos);
    result("gap", f.longestGapMs);
    result("freezes", f.freezes);
    result("paints", bench::paintsDuringLastBatch());
    result("peak", peak);
}

// The gallery batch through the main window and the gallery window, against
// the test gallery; with the full-size copy on, the plain libcurl loop after.
// With `https`, the gallery speaks TLS only, with a certificate of a test CA
// made for the run, which the window and the loop trust.
int windowGalleryBatch(const QString &dir, int count, bool fullSize, bool https)
{
    if (!generate(dir, count))
        return 1;
    GalleryProcess server;
    if (!server.start(https ? freshFolder(dir, QStringLiteral("tls")) : QString())) {
        std::fprintf(stderr, "the test gallery did not start\n");
        return 1;
    }
    if (https)
        gallery::GalleryCurl::setTestTls({server.caFile(), 0});
    setUpProgram();
    bench::WindowRun run;
    run.siteType = 0;
    run.host = server.host();
    run.user = kUser;
    run.password = kPassword;
    run.photos = photoPaths(dir, count);
    run.fullSize = fullSize;
    run.messages = [] { return g_dialogs->messages; };
    if (!bench::openTransferWindow(run)) {
        std::fprintf(stderr, "the gallery window did not get ready: %s\n",
                     qPrintable(g_dialogs->messages.join(QStringLiteral(" | "))));
        return 1;
    }
    server.receiving("high"); // what came before the batch does not count
    BatchFigures f = measure([&run](const bench::BatchDone &done) { bench::runWindowBatch(run, done); });
    f.photos = count;
    const double peak = peakMegabytes();
    const auto copies = receivedPhotos(server, dir, count, fullSize);
    if (!f.outcome.ok || !copies) {
        std::fprintf(stderr, "the gallery window did not send every photo: %s\n",
                     qPrintable(f.outcome.messages.join(QStringLiteral(" | "))));
        return 1;
    }
    printFigures(fullSize ? "gallery window, full-size copy on" : "gallery window, full-size copy off",
                 f, count);
    printWindowFigures(f, peak);
    if (fullSize && !compareWithPlainLoop(server, *copies, count))
        return 1;
    return 0;
}

// The FTP batch through the main window and the FTP window.
int windowFtpBatch(const QString &dir, int count)
{
    if (!generate(dir, count))
        return 1;
    const QString root = freshFolder(dir, QStringLiteral("ftp-root-window"));
    FtpProcess server;
    if (!server.start(root))
        return 1;
    setUpProgram();
    bench::WindowRun run;
    run.siteType = 1;
    run.host = QStringLiteral("127.0.0.1:%1").arg(server.port());
    run.user = kFtpUser;
    run.password = kFtpPassword;
    run.photos = photoPaths(dir, count);
    run.fullSize = true;
    run.messages = [] { return g_dialogs->messages; };
    if (!bench::openTransferWindow(run)) {
        std::fprintf(stderr, "the FTP window did not get ready: %s\n",
                     qPrintable(g_dialogs->messages.join(QStringLiteral(" | "))));
        return 1;
    }
    BatchFigures f = measure([&run](const bench::BatchDone &done) { bench::runWindowBatch(run, done); });
    f.photos = count;
    const double peak = peakMegabytes();
    if (!f.outcome.ok || !ftpServerHoldsAll(root, run.photos)) {
        std::fprintf(stderr, "the FTP window did not send every photo: %s\n",
                     qPrintable(f.outcome.messages.join(QStringLiteral(" | "))));
        return 1;
    }
    printFigures("FTP window (full-size copy on)", f, count);
    printWindowFigures(f, peak);
    return 0;
}

// vipsthumbnail -s 1024 over the photos, one process per photo, as many at
// once as there are cores; seconds per photo, or -1 (not installed).
double vipsSecondsPerPhoto(const QString &dir, int count)
{
    const QString out = freshFolder(dir, QStringLiteral("vips"));
    QProcess xargs;
    xargs.setProgram(QStringLiteral("xargs"));
    xargs.setArguments({QStringLiteral("-0"), QStringLiteral("-P"),
                        QString::number(std::max(1u, std::thread::hardware_concurrency())),
                        QStringLiteral("-n"), QStringLiteral("1"), QStringLiteral("vipsthumbnail"),
                        QStringLiteral("-s"), QStringLiteral("1024"), QStringLiteral("-o"),
                        out + QStringLiteral("/%s.jpg[Q=85]")});
    QElapsedTimer clock;
    clock.start();
    xargs.start();
    if (!xargs.waitForStarted())
        return -1;
    for (const QString &photo : photoPaths(dir, count))
        xargs.write(QFile::encodeName(photo) + '\0');
    xargs.closeWriteChannel();
    xargs.waitForFinished(-1);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    const int made = int(QDir(out).entryList({QStringLiteral("*.jpg")}, QDir::Files).size());
    if (xargs.exitStatus() != QProcess::NormalExit || xargs.exitCode() != 0 || made != count) {
        std::fprintf(stderr, "vipsthumbnail failed (Debian: libvips-tools): %s\n",
                     xargs.readAllStandardError().left(500).constData());
        return -1;
    }
    return seconds / count;
}

// --- The whole run -------------------------------------------------------------------

// Runs this program with `arguments`, passes its lines on and returns its
// figures; none when it failed.
std::optional<QMap<QString, double>> child(const QStringList &arguments)
{
    QProcess process;
    process.setProgram(QCoreApplication::applicationFilePath());
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start();
    QMap<QString, double> figures;
    QByteArray pending;
    auto take = [&] {
        pending += process.readAllStandardOutput();
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            if (line.startsWith('@')) {
                const QList<QByteArray> words = line.mid(1).split(' ');
                figures.insert(QString::fromLatin1(words.value(0)), words.value(1).toDouble());
            } else {
                say("%s\n", line.constData());
            }
        }
    };
    while (process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(1000);
        take();
    }
    take();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return figures;
}

// The gallery window over a long batch of `count` photos (full-size copy
// off), its time per photo beside the short batch's of the same run
// (`shortWall`, s/photo). False when the batch failed.
bool longWindowRun(const QString &dir, int count, double shortWall)
{
    say("== gallery window over %d photos, full-size copy off\n", count);
    const auto run = child({QStringLiteral("window"), dir, QString::number(count), "off"});
    if (!run) {
        say("the long batch failed: no figures\n");
        return false;
    }
    auto figures = *run;
    const double ratio = figures["wall"] / shortWall;
    say("\n== figures, %d photos through the gallery window, full-size copy off\n", count);
    say("%.3f s/photo (CPU %.3f s/photo), %.2f times the short batch's %.3f s/photo; longest gap"
        " %.0f ms (%.0f over 50 ms); peak memory %.0f MB\n",
        figures["wall"], figures["cpu"], ratio, shortWall, figures["gap"], figures["freezes"],
        figures["peak"]);
    result("window.long.photos", count);
    result("window.long.wall", figures["wall"]);
    result("window.long.short_ratio", ratio);
    result("window.long.gap", figures["gap"]);
    result("window.long.freezes", figures["freezes"]);
    result("window.long.peak", figures["peak"]);
    auto verdict = [](bool pass) { return pass ? "PASS" : "FAIL"; };
    say("%s  long batch, time per photo / the short batch's: %.2f (target 1 or less)\n",
        verdict(ratio <= 1), ratio);
    say("%s  long batch, peak memory: %.0f MB (target under %.0f)\n",
        verdict(figures["peak"] < kMemoryTarget), figures["peak"], kMemoryTarget);
    say("%s  long batch, longest timer gap: %.0f ms (target %.0f or less)\n",
        verdict(figures["gap"] <= kGapTarget), figures["gap"], kGapTarget);
    return true;
}

int runAll(const QString &dir, int count, int ftpCount, int longCount)
{
    // Linux hands a process's peak resident size on to the programs it
    // starts (through exec): this one stays small, and the photos are made
    // by a process of their own.
    if (!child({QStringLiteral("generate"), dir,
                QString::number(std::max({count, ftpCount, longCount}))}))
        return 1;
    const QString n = QString::number(count);
    say("== gallery batch, full-size copy off\n");
    const auto offRun = child({QStringLiteral("gallery"), dir, n, "off"});
    say("== gallery batch, full-size copy on, then the plain libcurl loop\n");
    const auto onRun = child({QStringLiteral("gallery"), dir, n, "on"});
    say("== FTP batch\n");
    const auto ftpRun = child({QStringLiteral("ftp"), dir, QString::number(ftpCount)});
    say("== gallery window, full-size copy off\n");
    const auto wOffRun = child({QStringLiteral("window"), dir, n, "off"});
    say("== gallery window, full-size copy on, then the plain libcurl loop\n");
    const auto wOnRun = child({QStringLiteral("window"), dir, n, "on"});
    say("== gallery window over HTTPS, full-size copy on, then the plain libcurl loop over TLS\n");
    const auto wTlsRun = child({QStringLiteral("window"), dir, n, "on", "https"});
    say("== FTP window\n");
    const auto wFtpRun = child({QStringLiteral("ftpwindow"), dir, QString::number(ftpCount)});
    say("== vipsthumbnail -s 1024 on %u cores, the same %d photos\n",
        std::max(1u, std::thread::hardware_concurrency()), count);
    const double vips = vipsSecondsPerPhoto(dir, count);
    // The same through the gallery window, with photos as phones and cameras
    // write them (a colour profile, comments), and vips on those.
    qputenv("MV_BENCH_PHOTOS", "profiles");
    say("== gallery window, photos with a colour profile, full-size copy off\n");
    const bool profilesMade = child({QStringLiteral("generate"), dir, n}).has_value();
    const auto wProfileRun =
        profilesMade ? child({QStringLiteral("window"), dir, n, "off"}) : std::nullopt;
    say("== vipsthumbnail -s 1024 on all cores, the same photos with a profile\n");
    const double vipsProfile = profilesMade ? vipsSecondsPerPhoto(dir, count) : -1;
    qunsetenv("MV_BENCH_PHOTOS");
    if (!offRun || !onRun || !ftpRun || !wOffRun || !wOnRun || !wTlsRun || !wFtpRun || !wProfileRun) {
        say("a batch failed: no figures\n");
        return 1;
    }
    auto off = *offRun, on = *onRun, ftp = *ftpRun, wOff = *wOffRun, wOn = *wOnRun, wTls = *wTlsRun,
         wFtp = *wFtpRun, wProfile = *wProfileRun;

    const double ratio = on["sending"] / on["loop"];
    const double wRatio = wOn["sending"] / wOn["loop"];
    const double tlsRatio = wTls["sending"] / wTls["loop"];
    const double gap = std::max(off["gap"], on["gap"]);
    const double wGap = std::max({wOff["gap"], wOn["gap"], wTls["gap"]});
    const double peak = std::max({off["peak"], on["peak"], wOff["peak"], wOn["peak"], wTls["peak"]});
    auto verdict = [](bool pass) { return pass ? "PASS" : "FAIL"; };
    say("\n== figures, %d photos of %dx%d (FTP: %d)\n", count, kWidth, kHeight, ftpCount);
    say("batch alone, full-size copy off: %.3f s/photo, CPU %.3f s/photo\n", off["wall"], off["cpu"]);
    say("batch alone, full-size copy on:  %.3f s/photo, CPU %.3f s/photo\n", on["wall"], on["cpu"]);
    say("window, full-size copy off:      %.3f s/photo, CPU %.3f s/photo\n", wOff["wall"], wOff["cpu"]);
    say("window, full-size copy on:       %.3f s/photo, CPU %.3f s/photo\n", wOn["wall"], wOn["cpu"]);
    if (vips > 0)
        say("vipsthumbnail -s 1024 on all cores: %.3f s/photo; window off / vips %.2f, batch alone off / vips %.2f\n",
            vips, wOff["wall"] / vips, off["wall"] / vips);
    say("full-size copy sent in %.3f s/photo alone, %.3f through the window; plain libcurl loop:"
        " %.3f / %.3f s/photo\n",
        on["sending"], wOn["sending"], on["loop"], wOn["loop"]);
    say("over HTTPS: full-size copy sent in %.3f s/photo through the window, plain libcurl loop %.3f"
        " s/photo; the window's batch %.3f s/photo, longest gap %.0f ms\n",
        wTls["sending"], wTls["loop"], wTls["wall"], wTls["gap"]);
    say("longest timer gap: batch alone %.0f ms off, %.0f ms on; window %.0f ms off, %.0f ms on"
        " (%.0f / %.0f gaps over 50 ms, %.0f / %.0f paints)\n",
        off["gap"], on["gap"], wOff["gap"], wOn["gap"], wOff["freezes"], wOn["freezes"],
        wOff["paints"], wOn["paints"]);
    say("FTP: batch alone %.3f s/photo, gap %.0f ms; window %.3f s/photo, gap %.0f ms (%.0f over 50 ms)\n",
        ftp["wall"], ftp["gap"], wFtp["wall"], wFtp["gap"], wFtp["freezes"]);
    say("peak memory: batch alone %.0f MB off, %.0f MB on; window %.0f MB off, %.0f MB on,"
        " FTP window %.0f MB\n\n",
        off["peak"], on["peak"], wOff["peak"], wOn["peak"], wFtp["peak"]);
    // For bench/run-transfer.sh, which gathers the runs.
    result("off.wall", off["wall"]);
    result("on.wall", on["wall"]);
    result("off.gap", off["gap"]);
    result("on.gap", on["gap"]);
    result("on.sending_loop", ratio);
    result("ftp.wall", ftp["wall"]);
    result("ftp.gap", ftp["gap"]);
    result("window.off.wall", wOff["wall"]);
    result("window.on.wall", wOn["wall"]);
    result("window.off.gap", wOff["gap"]);
    result("window.on.gap", wOn["gap"]);
    result("window.off.freezes", wOff["freezes"]);
    result("window.on.freezes", wOn["freezes"]);
    result("window.off.paints", wOff["paints"]);
    result("window.on.paints", wOn["paints"]);
    result("window.off.peak", wOff["peak"]);
    result("window.on.peak", wOn["peak"]);
    result("window.on.sending_loop", wRatio);
    result("window.https.wall", wTls["wall"]);
    result("window.https.gap", wTls["gap"]);
    result("window.https.peak", wTls["peak"]);
    result("window.https.sending", wTls["sending"]);
    result("window.https.loop", wTls["loop"]);
    result("window.https.sending_loop", tlsRatio);
    result("ftpwindow.wall", wFtp["wall"]);
    result("ftpwindow.gap", wFtp["gap"]);
    result("ftpwindow.freezes", wFtp["freezes"]);
    result("ftpwindow.peak", wFtp["peak"]);
    if (vips > 0) {
        result("vips.wall", vips);
        result("window.off.vips_ratio", wOff["wall"] / vips);
        result("off.vips_ratio", off["wall"] / vips);
    }
    result("window.profile.wall", wProfile["wall"]);
    result("window.profile.gap", wProfile["gap"]);
    result("window.profile.peak", wProfile["peak"]);
    result("window.profile.plain_ratio", wProfile["wall"] / wOff["wall"]);
    if (vipsProfile > 0) {
        result("vips.profile.wall", vipsProfile);
        result("window.profile.vips_ratio", wProfile["wall"] / vipsProfile);
    }

    say("%s  batch alone, full-size copy off: %.3f s/photo (target %.2f or less)\n",
        verdict(off["wall"] <= kOffTarget), off["wall"], kOffTarget);
    say("%s  batch alone, full-size copy on: %.3f s/photo (target %.2f or less)\n",
        verdict(on["wall"] <= kOnTarget), on["wall"], kOnTarget);
    say("%s  batch alone, longest timer gap: %.0f ms (target %.0f or less)\n",
        verdict(gap <= kGapTarget), gap, kGapTarget);
    say("%s  peak memory: %.0f MB (target under %.0f)\n", verdict(peak < kMemoryTarget), peak,
        kMemoryTarget);
    say("%s  batch alone, full-size sending / plain libcurl loop: %.2f (target %.1f or less)\n",
        verdict(ratio <= kLoopRatioTarget), ratio, kLoopRatioTarget);
    say("%s  FTP batch alone, longest timer gap: %.0f ms (target %.0f or less)\n",
        verdict(ftp["gap"] <= kGapTarget), ftp["gap"], kGapTarget);
    say("%s  FTP batch alone, full-size files too: %.3f s/photo (target %.2f or less)\n",
        verdict(ftp["wall"] <= kFtpTarget), ftp["wall"], kFtpTarget);
    if (vips > 0)
        say("%s  window, full-size copy off / vipsthumbnail on all cores: %.2f (target %.1f or less)\n",
            verdict(wOff["wall"] / vips <= kVipsRatioTarget), wOff["wall"] / vips,
            kVipsRatioTarget);
    else
        say("----  window / vipsthumbnail: vipsthumbnail missing (Debian: libvips-tools)\n");
    say("photos with a colour profile through the window: %.3f s/photo (%.2f times the plain ones'"
        " %.3f), longest gap %.0f ms, peak memory %.0f MB; vipsthumbnail on them %.3f s/photo\n",
        wProfile["wall"], wProfile["wall"] / wOff["wall"], wOff["wall"], wProfile["gap"],
        wProfile["peak"], vipsProfile);
    if (vipsProfile > 0)
        say("%s  window, photos with a colour profile / vipsthumbnail on all cores: %.2f (target %.1f"
            " or less)\n",
            verdict(wProfile["wall"] / vipsProfile <= kVipsRatioTarget), wProfile["wall"] / vipsProfile,
            kVipsRatioTarget);
    else
        say("----  window, photos with a profile / vipsthumbnail: vipsthumbnail missing\n");
    say("%s  window, full-size copy on: %.3f s/photo (target %.2f or less)\n",
        verdict(wOn["wall"] <= kOnTarget), wOn["wall"], kOnTarget);
    say("%s  window, full-size sending / plain libcurl loop: %.2f (target %.1f or less)\n",
        verdict(wRatio <= kLoopRatioTarget), wRatio, kLoopRatioTarget);
    say("%s  window over HTTPS, full-size sending / plain libcurl loop over TLS: %.2f (target %.1f or"
        " less)\n",
        verdict(tlsRatio <= kLoopRatioTarget), tlsRatio, kLoopRatioTarget);
    say("%s  window, longest timer gap: %.0f ms (target %.0f or less)\n",
        verdict(wGap <= kGapTarget), wGap, kGapTarget);
    say("%s  FTP window, longest timer gap: %.0f ms (target %.0f or less)\n",
        verdict(wFtp["gap"] <= kGapTarget), wFtp["gap"], kGapTarget);
    say("%s  FTP window, full-size files too: %.3f s/photo (target %.2f or less)\n",
        verdict(wFtp["wall"] <= kFtpTarget), wFtp["wall"], kFtpTarget);
    if (longCount > 0 && !longWindowRun(dir, longCount, wOff["wall"]))
        return 1;
    return 0;
}

int usage();

// The batches through the windows: the program's application object, its
// preferences and working folders in the work folder.
int windows(int argc, char **argv)
{
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString dir = argc > 2 ? QDir(QString::fromLocal8Bit(argv[2])).absolutePath() : QString();
    const int count = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 0;
    const QString high = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString();
    const QString scheme = argc > 5 ? QString::fromLocal8Bit(argv[5]) : QString();
    if (dir.isEmpty() || count <= 0
        || (mode == QLatin1String("window")
            && ((high != "on" && high != "off") || (!scheme.isEmpty() && scheme != "https"))))
        return usage();
    bench::useOwnHome(QDir(dir).filePath(QStringLiteral("home-") + mode + high + scheme));
    App app(argc, argv);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    NoDialogs noDialogs;
    g_dialogs = &noDialogs;
    platform::setDialogPresenter(&noDialogs);
    const int status = mode == QLatin1String("window")
                           ? windowGalleryBatch(dir, count, high == "on", scheme == "https")
                           : windowFtpBatch(dir, count);
    std::fflush(stdout);
    // The figures are out; the windows' ways out (logout, closing
    // sessions) are not measured.
    std::_Exit(status);
}

int usage()
{
    std::fprintf(stderr, "usage: bench_transfer run DIR [COUNT [FTP_COUNT [LONG_COUNT]]]\n"
                         "       bench_transfer generate DIR COUNT\n"
                         "       bench_transfer gallery DIR COUNT off|on\n"
                         "       bench_transfer ftp DIR COUNT\n"
                         "       bench_transfer window DIR COUNT off|on [https]\n"
                         "       bench_transfer ftpwindow DIR COUNT\n"
                         "       bench_transfer serve [CERTIFICATE KEY]\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (mode == QLatin1String("serve")) {
        QCoreApplication app(argc, argv);
        return serve(app.arguments().value(2), app.arguments().value(3));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (mode == QLatin1String("window") || mode == QLatin1String("ftpwindow"))
        return windows(argc, argv);
    QGuiApplication app(argc, argv);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    NoDialogs noDialogs;
    platform::setDialogPresenter(&noDialogs);
    const QStringList args = app.arguments();
    const QString dir = args.value(2);
    const int count = args.value(3).toInt();
    if (mode == QLatin1String("run") && !dir.isEmpty())
        return runAll(dir, count > 0 ? count : 10, args.size() > 4 ? args[4].toInt() : 3,
                      args.size() > 5 ? std::max(0, args[5].toInt()) : 0);
    if (mode == QLatin1String("generate") && count > 0)
        return generate(dir, count) ? 0 : 1;
    if (mode == QLatin1String("gallery") && count > 0 && (args.value(4) == "on" || args.value(4) == "off"))
        return galleryBatch(dir, count, args.value(4) == "on");
    if (mode == QLatin1String("ftp") && count > 0)
        return ftpBatch(dir, count);
    return usage();
}
