#pragma once
// Shared by every test program: each test runs with its own temporary HOME and
// XDG folders, a real application object, and dialogs that answer from a
// queue and record what they were asked instead of blocking.

#include "platform/Dialogs.h"
#include "platform/FolderRemover.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QObject>
#include <QQueue>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace mvtest {

class RecordingDialogs final : public platform::DialogPresenter {
public:
    QList<platform::MessageRequest> messages;
    QList<platform::OpenFilesRequest> openRequests;
    QList<platform::SaveFileRequest> saveRequests;
    QList<platform::FolderRequest> folderRequests;

    // Answers given in order; once a queue is empty the fallback answers.
    QQueue<platform::MessageAnswer> messageAnswers;
    platform::MessageAnswer fallbackAnswer = platform::MessageAnswer::Action;
    QQueue<QStringList> openAnswers;
    QQueue<QString> saveAnswers;
    QQueue<QString> folderAnswers;

    platform::MessageAnswer message(const platform::MessageRequest &request) override;
    QStringList openFiles(const platform::OpenFilesRequest &request) override;
    QString saveFile(const platform::SaveFileRequest &request) override;
    QString folder(const platform::FolderRequest &request) override;

    QStringList messageTexts() const;
    void reset();
};

// The recorder installed for the running test program.
RecordingDialogs &dialogs();

// The test's own home folder (HOME); XDG folders are inside it.
QString homeFolder();
// Removes everything from the home folder, so a test starts afresh (once
// the program's folder remover has removed what it was given).
void resetHome();
// Waits until the program's folder remover (App::folderRemover, where the
// windows' working files go) has removed everything it was given; false
// when that takes longer than `timeoutMs`.
bool waitForRemovals(int timeoutMs = 30000);
// The same for another remover (a batch's own, a test's).
bool waitForRemovals(platform::FolderRemover &remover, int timeoutMs = 30000);
// The project's source folder, for fixtures kept beside the tests.
QString sourceFolder();

// A photo-like picture: smooth gradients with coarse low-contrast squares.
QImage scene(int w, int h);

// The scene with a fine grain: its JPEG file is as large for its size as a
// camera's.
QImage grainyScene(int w, int h);

// The content of an APP1 segment whose EXIF orientation tag says "turn 90
// degrees to show".
QByteArray exifTurnedSegment();

// Average difference per channel of two pictures, 0 to 255; pictures of
// different sizes, or null ones, differ by 1e9.
double meanDifference(const QImage &a, const QImage &b);

// Watermark settings of a black bold "WWWW" at the top left, 12 points of
// DejaVu Sans, set as the application's (App::PPLacard).
void useCornerMark();

// The threads of this process by their ids (Linux), and those started since
// `before` that still run, in order.
QSet<QString> threadIds();
QStringList newThreads(const QSet<QString> &before);

int runTests(int argc, char **argv, const std::function<QObject *()> &makeTest);

} // namespace mvtest

#define MV_TEST_MAIN(TestClass)                                                          \
    int main(int argc, char **argv)                                                       \
    {                                                                                     \
        return mvtest::runTests(argc, argv, [] { return new TestClass; });                \
    }
