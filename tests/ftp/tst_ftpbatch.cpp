// The batch upload without its window: file names in the working folder,
// the prepared photo and thumbnail, and the commands queued for them.

#include "TestSupport.h"

#include "ftp/FtpBatch.h"
#include "imaging/PhotoPreparation.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Creates an empty file so that its name counts as taken; the naming tests need the file to exist
// and nothing more.
void touch(const QString &path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
}

// Turns each command into one text, so that a whole queue can be compared at once: kind, blank,
// remote name and, if there is a local file, its name in angle brackets. A command without name or
// file keeps the blank after its kind, hence the "cd " in the expected lists. The local folder is
// dropped, so two files of the same name in different folders look alike here.
QStringList describe(const QList<CommandeFTPClasse> &queue)
{
    QStringList out;
    for (const auto &c : queue)
        out << c.PCommande + QLatin1Char(' ') + c.PNomFichier
                   + (c.PFichier.isEmpty() ? QString() : QStringLiteral(" <") + QFileInfo(c.PFichier).fileName() + QLatin1Char('>'));
    return out;
}

// One photo from start to end on this thread, as the batch's workers and its
// GUI-thread step do it.
std::optional<FtpBatch::LeftOut> prepareAndStore(const QString &sourcePath, const QString &workingFolder,
                                                 const FtpBatch::Options &options,
                                                 const PhotoPreparation::Settings &settings,
                                                 QList<CommandeFTPClasse> &queue)
{
    // The source is given by its path with a null image beside it. An empty result means that the
    // photo was stored and queued; otherwise the result says why it was left out.
    return FtpBatch::storePhoto(
        sourcePath,
        PhotoPreparation::prepare({sourcePath, QImage()}, FtpBatch::workerSettings(settings)),
        workingFolder, options, queue);
}

} // namespace

// Qt Test runs each private slot as one case and calls a slot ending in _data first, to get the
// rows for its namesake. The helpers further down are ordinary private methods, so they are not
// run as cases.
class TestFtpBatch : public QObject {
    Q_OBJECT
private slots:
    void baseNames_data();
    void baseNames();
    void freeNames();
    void onePhotoQueued();
    void unprefixedThumbnailKeepsPhoto();
    void unreadableSourceSkipped();

private:
    // The size limits the longer side and the other follows in proportion: with 300, a picture of
    // 600 x 300 becomes 300 x 150.
    FtpBatch::Options sized(int size)
    {
        FtpBatch::Options o;
        o.image.size = size;
        o.image.resize = true;
        o.image.byMaxSide = true;
        return o;
    }
    // The batch's preparation settings, as the main window gives them.
    static PhotoPreparation::Settings settings(const FtpBatch::Options &o,
                                               const QString &thumbnailMode = QStringLiteral("1"))
    {
        // Thumbnail size and mode are handed over as texts. With the default mode "1" the longer
        // side of the thumbnail is 128, so a 300 x 150 photo gets one of 128 x 64.
        return PhotoPreparation::settingsFor(PhotoPreparation::Use::FtpBatch, o.image, 0xFFFFFF,
                                             std::nullopt, std::nullopt,
                                             {QStringLiteral("128"), thumbnailMode});
    }
    // Writes a plain red JPEG and returns its path. The format is named in the call, so it does
    // not hang on the suffix of the file name. The folder must outlive the use of the path,
    // because QTemporaryDir deletes its content when it is destroyed.
    QString source(const QTemporaryDir &dir, const char *name, QSize size)
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString path = dir.filePath(QLatin1String(name));
        image.save(path, "JPG");
        return path;
    }
};

void TestFtpBatch::baseNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("base");
    QTest::newRow("double suffix") << "archive.tar.gz" << "archive.tar";
    QTest::newRow("four letters") << "photo.jpeg" << "photo";
    // Two suffixes go here, while "archive.tar.gz" above loses just its last one.
    QTest::newRow("one letter suffixes") << "a.b.c" << "a";
    // Nothing stands before the dot, so the base would be empty; "Image" takes its place.
    QTest::newRow("suffix only") << ".jpg" << "Image";
    QTest::newRow("no suffix") << "README" << "README";
    // The base is cut from 30 to 23 characters.
    QTest::newRow("long base cut") << QString(30, QLatin1Char('b')) + ".jpg" << QString(23, QLatin1Char('b'));
}

void TestFtpBatch::baseNames()
{
    QFETCH(QString, name);
    QFETCH(QString, base);
    QCOMPARE(FtpBatch::baseName(name), base);
}

// The steps build on each other: each name returned is then created, so that the next call finds
// it taken. Changing their order changes the expected names.
void TestFtpBatch::freeNames()
{
    QTemporaryDir dir;
    const QString d = dir.path();
    QCOMPARE(FtpBatch::MTraitNouveauNom("a.jpg", d, "jpg", false), d + "/a.jpg");
    touch(d + "/a.jpg");
    // The suffix comes from the third argument, not from the name: "a.png" becomes "a.jpg", which
    // is taken, so a three-digit number goes before the suffix.
    QCOMPARE(FtpBatch::MTraitNouveauNom("a.png", d, "jpg", false), d + "/a001.jpg");
    // Numbered names always carry a number and go on from the taken ones.
    QCOMPARE(FtpBatch::MTraitNouveauNom("Image", d, "jpg", true), d + "/Image001.jpg");
    touch(d + "/Image001.jpg");
    QCOMPARE(FtpBatch::MTraitNouveauNom("Image", d, "jpg", true), d + "/Image002.jpg");
    // The number is padded to three digits, from a001.jpg to a999.jpg. With a.jpg there already,
    // the plain name and all 999 numbered ones are taken, and the answer is an empty text that the
    // caller has to check for.
    for (int i = 1; i <= 999; ++i)
        touch(d + QStringLiteral("/a%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
    QCOMPARE(FtpBatch::MTraitNouveauNom("a.jpg", d, "jpg", false), QString());
}

// Sends one source twice through the same working folder. The first pass checks the queue and the
// picture sizes, the second that the files of the first are not overwritten.
void TestFtpBatch::onePhotoQueued()
{
    QTemporaryDir sources, work;
    // The upper-case suffix tells the two kinds of file apart: the prepared photo ends in .jpg,
    // the untouched source keeps .JPG.
    const QString src = source(sources, "IMG_1234.JPG", {600, 300});
    FtpBatch::Options o = sized(300);
    QList<CommandeFTPClasse> queue;
    QVERIFY(!prepareAndStore(src, work.path(), o, settings(o), queue));
    // The thumbnail needs its folder made and entered before its upload. The closing "cd " with an
    // empty name leads back to the starting folder, so that the next photo does not land among the
    // thumbnails.
    QCOMPARE(describe(queue), QStringList({"PUT IMG_1234.jpg <IMG_1234.jpg>", "mkdir thumbnail",
                                           "cd thumbnail", "PUT TN-IMG_1234.jpg <TN-IMG_1234.jpg>",
                                           "cd "}));
    QCOMPARE(QImageReader(work.filePath("IMG_1234.jpg")).size(), QSize(300, 150));
    QCOMPARE(QImageReader(work.filePath("TN-IMG_1234.jpg")).size(), QSize(128, 64));

    // The untouched source goes too, under its own name; a thumbnail mode
    // other than 1, 2 or 3 keeps the prepared picture's size.
    queue.clear();
    o.image.highResol = true;
    QVERIFY(!prepareAndStore(src, work.path(), o, settings(o, QStringLiteral("9")), queue));
    // The first five commands are again those of the photo and its thumbnail, so the comparison
    // starts at the sixth.
    QCOMPARE(describe(queue).mid(5), QStringList({"mkdir pwg_high", "cd pwg_high",
                                                  "PUT IMG_1234.JPG <IMG_1234.JPG>", "cd "}));
    // IMG_1234.jpg is left from the first pass, so the second takes the next free name, and its
    // thumbnail follows that numbered name.
    QCOMPARE(QFileInfo(queue.at(0).PFichier).fileName(), QStringLiteral("IMG_1234001.jpg"));
    QCOMPARE(QImageReader(work.filePath("TN-IMG_1234001.jpg")).size(), QSize(300, 150));
}

// Without a prefix, photo and thumbnail share the name p.jpg. On the server two folders keep them
// apart, but on this side they must be two files, or the later one would replace the earlier
// before the upload.
void TestFtpBatch::unprefixedThumbnailKeepsPhoto()
{
    QTemporaryDir sources, work;
    const QString src = source(sources, "p.jpg", {400, 400});
    FtpBatch::Options o = sized(200);
    o.redPrefix.clear();
    QList<CommandeFTPClasse> queue;
    QVERIFY(!prepareAndStore(src, work.path(), o, settings(o), queue));
    QCOMPARE(describe(queue), QStringList({"PUT p.jpg <p.jpg>", "mkdir thumbnail", "cd thumbnail",
                                           "PUT p.jpg <p.jpg>", "cd "}));
    QCOMPARE(QImageReader(queue.at(0).PFichier).size(), QSize(200, 200));
    QCOMPARE(QImageReader(queue.at(3).PFichier).size(), QSize(128, 128));
    // The described queue shows p.jpg twice, as it leaves out the folder. The full paths prove
    // that there are two files, and the sizes above that each upload has the right one.
    QVERIFY(queue.at(0).PFichier != queue.at(3).PFichier);

    // No prefix and no thumbnail folder: the thumbnail would take the
    // photo's remote place, so none is sent.
    queue.clear();
    o.redDossier.clear();
    QVERIFY(!prepareAndStore(src, work.path(), o, settings(o), queue));
    // The p.jpg of the first pass is still in the working folder, so the photo becomes p001.jpg,
    // here under its remote name too.
    QCOMPARE(describe(queue), QStringList({"PUT p001.jpg <p001.jpg>"}));
}

// A file with a picture's suffix but no picture in it must give a reason, queue nothing and leave
// nothing in the working folder. Watermark and rotation are switched on so that these steps are
// asked for even though there is no picture to work on.
void TestFtpBatch::unreadableSourceSkipped()
{
    QTemporaryDir sources, work;
    const QString bad = sources.filePath("bad.jpg");
    QFile f(bad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("no picture");
    // Closing writes the buffered text to disk before the preparation opens the file.
    f.close();
    FtpBatch::Options o = sized(100);
    o.image.watermark = true;
    o.image.rotation = true;
    o.image.angle = 90;
    QList<CommandeFTPClasse> queue;
    const std::optional<FtpBatch::LeftOut> left = prepareAndStore(bad, work.path(), o, settings(o), queue);
    QVERIFY(queue.isEmpty());
    // QVERIFY leaves the test when it fails, so the lines below do not read an empty optional.
    QVERIFY(left);
    QCOMPARE(left->why, FtpBatch::LeftOut::Why::Unreadable);
    QVERIFY2(left->detail.contains("bad.jpg"), qPrintable(left->detail));
    QVERIFY(QDir(work.path()).isEmpty());
}

// The test class is declared in this source file and not in a header, so the moc output is
// included below, once the class is complete.
MV_TEST_MAIN(TestFtpBatch)
#include "tst_ftpbatch.moc"
