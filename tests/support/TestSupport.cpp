/*
 * Runs a test program inside a throwaway home and supplies the pictures, thread lists and settings
 * that tests share. runTests() points the environment at temporary folders, makes the application,
 * installs a recorder in place of the dialogs and then runs the test object. The recorder and the
 * home path sit in two file-wide variables that dialogs(), homeFolder() and resetHome() read, so
 * these depend on runTests() having set them.
 */
#include "TestSupport.h"

#include "about/UpdateCheck.h"
#include "app/App.h"
#include "platform/Dictionary.h"
#include "platform/Files.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace mvtest {

namespace {
RecordingDialogs *g_dialogs = nullptr;
QString g_home;

// An empty queue must not be dequeued, so the fallback is given instead. A taken answer is gone:
// with one answer queued, the second request already gets the fallback.
template <typename T, typename Q>
T take(Q &queue, T fallback)
{
    return queue.isEmpty() ? fallback : queue.dequeue();
}
} // namespace

platform::MessageAnswer RecordingDialogs::message(const platform::MessageRequest &request)
{
    messages << request;
    return take(messageAnswers, fallbackAnswer);
}

QStringList RecordingDialogs::openFiles(const platform::OpenFilesRequest &request)
{
    openRequests << request;
    return take(openAnswers, QStringList());
}

QString RecordingDialogs::saveFile(const platform::SaveFileRequest &request)
{
    saveRequests << request;
    return take(saveAnswers, QString());
}

QString RecordingDialogs::folder(const platform::FolderRequest &request)
{
    folderRequests << request;
    return take(folderAnswers, QString());
}

QStringList RecordingDialogs::messageTexts() const
{
    QStringList out;
    for (const auto &m : messages)
        out << m.text;
    return out;
}

// Unused answers are dropped along with the records, since one left over would answer the first
// request of the next test.
void RecordingDialogs::reset()
{
    messages.clear();
    openRequests.clear();
    saveRequests.clear();
    folderRequests.clear();
    messageAnswers.clear();
    openAnswers.clear();
    saveAnswers.clear();
    folderAnswers.clear();
    fallbackAnswer = platform::MessageAnswer::Action;
}

// Usable only while runTests() has the recorder installed; before and after that the pointer is
// null.
RecordingDialogs &dialogs()
{
    return *g_dialogs;
}

QString homeFolder()
{
    return g_home;
}

bool waitForRemovals(int timeoutMs)
{
    return waitForRemovals(App::instance()->folderRemover(), timeoutMs);
}

bool waitForRemovals(platform::FolderRemover &remover, int timeoutMs)
{
    while (remover.busy()) {
        // The spy's wait() runs the event loop, and busy() is asked again after each signal, so
        // work handed over meanwhile is waited for as well.
        QSignalSpy idle(&remover, &platform::FolderRemover::idle);
        if (!idle.wait(timeoutMs))
            return false;
    }
    return true;
}

void resetHome()
{
    // runTests() calls this once before the application exists, when there is no remover to wait
    // for. Later on, the wait keeps the remover and emptyFolder() from deleting the same files at
    // once.
    if (App::instance())
        waitForRemovals();
    platform::emptyFolder(g_home);
    for (const char *sub : {".local/share", ".config", ".cache", "Desktop"})
        QDir().mkpath(g_home + QLatin1Char('/') + QLatin1String(sub));
}

QSet<QString> threadIds()
{
    const QStringList ids =
        QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return QSet<QString>(ids.begin(), ids.end());
}

QStringList newThreads(const QSet<QString> &before)
{
    // Ids are sorted as text, so "1000" comes before "999".
    QStringList started = (threadIds() - before).values();
    started.sort();
    return started;
}

QString sourceFolder()
{
    return qEnvironmentVariable("MV_TEST_SOURCE_DIR");
}

int runTests(int argc, char **argv, const std::function<QObject *()> &makeTest)
{
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/mvtest-XXXXXX"));
    if (!home.isValid())
        return 2;
    g_home = home.path();
    const QByteArray h = g_home.toUtf8();
    // The environment is set before the application is made, so that what it looks up while
    // starting leads into the temporary home.
    qputenv("HOME", h);
    qputenv("XDG_DATA_HOME", h + "/.local/share");
    qputenv("XDG_CONFIG_HOME", h + "/.config");
    qputenv("XDG_CACHE_HOME", h + "/.cache");
    qputenv("XDG_DATA_DIRS", h + "/.local/share-system");
    qputenv("XDG_CONFIG_DIRS", h + "/.config-system");
    qunsetenv("XDG_DESKTOP_DIR");
    QTemporaryDir runtime(QDir::tempPath() + QStringLiteral("/mvtest-run-XXXXXX"));
    QFile::setPermissions(runtime.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    // A platform chosen by the caller is kept; otherwise no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    resetHome();

    App app(argc, argv);
    app.setUpdateCheck(&UpdateCheck::start);
    // No test reaches for the real update server.
    app.setVersionCheck([](QString &reply) {
        reply.clear();
        return false;
    });
    RecordingDialogs recorder;
    g_dialogs = &recorder;
    platform::setDialogPresenter(&recorder);

    // Made after the application and the recorder and destroyed before the recorder is taken out,
    // so the test's constructor and destructor can use both.
    std::unique_ptr<QObject> test(makeTest());
    const int rc = QTest::qExec(test.get(), argc, argv);
    test.reset();
    platform::setDialogPresenter(nullptr);
    g_dialogs = nullptr;
    return rc;
}

QByteArray exifTurnedSegment()
{
    // Lengths are given because the data holds zero bytes, where a plain C string would end. The
    // offset 8 counts from "MM", not from "Exif".
    QByteArray s("Exif\x00\x00", 6);
    s.append("MM\x00\x2a\x00\x00\x00\x08", 8); // big-endian header, IFD at 8
    s.append("\x00\x01", 2);                  // one entry
    s.append("\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06\x00\x00", 12); // Orientation = 6
    s.append("\x00\x00\x00\x00", 4);          // no next IFD
    return s;
}

// The same size gives the same picture each time. At 64 by 64, the pixel x = 32, y = 0 gets red 32
// * 255 / 64 = 127, green 0 and, being in an odd square, blue 160.
QImage scene(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgb(x * 255 / w, y * 255 / h, ((x / 32 + y / 32) % 2) ? 160 : 100);
    }
    return img;
}

QImage grainyScene(int w, int h)
{
    QImage img = scene(w, h);
    // A fixed seed keeps the grain the same from run to run; the unsigned arithmetic wraps by
    // design.
    quint32 seed = 12345;
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // The top five bits give 0 to 31, so the grain runs from -16 to 15. Green takes it
            // with the opposite sign, which varies the colour as well as the brightness.
            const int grain = int(seed >> 27) - 16;
            const QRgb p = line[x];
            line[x] = qRgb(std::clamp(qRed(p) + grain, 0, 255), std::clamp(qGreen(p) - grain, 0, 255),
                           std::clamp(qBlue(p) + grain, 0, 255));
        }
    }
    return img;
}

double meanDifference(const QImage &a, const QImage &b)
{
    // Testing one picture for null is enough, as a null one has no size and the sizes are equal by
    // then. It also keeps the division below from dividing by zero.
    if (a.size() != b.size() || a.isNull())
        return 1e9;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q))
                   + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

void useCornerMark()
{
    // Each call makes a new dictionary, so changes made to an earlier one do not carry over.
    auto settings = std::make_shared<platform::Dictionary>();
    const QList<QPair<const char *, QVariant>> values = {
        {"Caption", "WWWW"}, {"tcolor", QColor(Qt::black)}, {"textfont", "DejaVu Sans"},
        {"textsize", 12},    {"FontSize", 12},            {"bold", true},
        {"underline", false}, {"italic", false},          {"TextWidth", 100},
        {"TextHeight", 15},  {"Left", true},              {"XCenter", false},
        {"Top", true},       {"CenterY", false}};
    for (const auto &v : values)
        settings->setValue(QLatin1String(v.first), v.second);
    App::instance()->PPLacard = settings;
}

} // namespace mvtest
