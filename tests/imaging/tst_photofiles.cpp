/*
 * Runs the reading, scaled reading, preparing and writing of photos on real files in a temporary
 * folder. Qt Test calls each test once per row of the table filled by the function of the same
 * name ending in `_data`, so a new case is usually just a new row. Most photos are encoded in
 * memory, damaged there byte by byte where a case needs it, and saved by a plain helper that does
 * not go through the writeJpeg under test. A failure is judged by a null or false result together
 * with its error text. The folder is shared by all tests and rows, so a file left by one is still
 * there for the next unless it is overwritten.
 */
#include "FileCutter.h"
#include "FifoTrap.h"
#include "FileSizeLimit.h"
#include "TestSupport.h"

#include "imaging/ModulePrepPhoto.h"
#include "imaging/PhotoFiles.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

#include <sys/stat.h>

using namespace PhotoFiles;

namespace {

// Encodes in memory, with `quality` on Qt's scale of 0 to 100, not the scale up to 1024 that
// writeJpeg takes.
QByteArray jpegBytes(const QImage &img, int quality = 90)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "JPEG", quality);
    return bytes;
}

// A JPEG whose EXIF orientation tag says "turn 90 degrees to show".
QByteArray withOrientationTag(const QByteArray &jpeg)
{
    const QByteArray app1 = mvtest::exifTurnedSegment();
    // The length field counts its own two bytes but not the marker, and goes high byte first: a
    // payload of 300 bytes gives 302, written as 01 2E.
    const int length = app1.size() + 2;
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char(length >> 8)).append(char(length & 0xFF)).append(app1);
    // The first two bytes are the start-of-image marker, which has to stay first; the new segment
    // goes right behind it, ahead of the encoder's own segments.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// Opening with WriteOnly empties an existing file, so rows can reuse a name. A short write counts
// as a failure, and the file is closed on return, so the path can be read at once.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

class TestPhotoFiles : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void unreadableFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content"); // empty: no file at all
        QTest::newRow("missing") << "missing.jpg" << QByteArray();
        QTest::newRow("not a picture") << "notes.jpg" << QByteArray("just some text\n");
        // The start marker and the first byte of the next one: enough to look like a JPEG, too
        // little to hold a size or any pixels.
        QTest::newRow("truncated header") << "cut.jpg" << QByteArray("\xFF\xD8\xFF", 3);
    }
    void unreadableFiles()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        // The "missing" row skips the writing, so it relies on no other test creating a file of
        // that name in the shared folder.
        if (!content.isEmpty())
            QVERIFY(writeBytes(path(name), content));
        QString error;
        QVERIFY(readPhoto(path(name), &error).isNull());
        QVERIFY2(error.contains(name), qPrintable(error));
        // Emptied between calls, so that a message left by the previous way of reading cannot pass
        // for one from the next.
        error.clear();
        QVERIFY(readPhotoScaled(path(name), QSize(10, 10), &error).isNull());
        QVERIFY(!error.isEmpty());
        error.clear();
        QVERIFY(ModulePrepPhoto::MTraitFichier(path(name), 100, true, false, false, false, {}, &error)
                    .isNull());
        QVERIFY(!error.isEmpty());
    }

    // What is no regular file any more under a listed photo's name (a pipe,
    // a folder, a link to a pipe) is refused at once by every way of reading
    // it, never waited on.
    void notRegularFilesRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("pipe") << "pipe";
        QTest::newRow("folder") << "folder";
        QTest::newRow("link to a pipe") << "link";
    }
    void notRegularFilesRefused()
    {
        QFETCH(QString, kind);
        // The pipe is made in every row, even the folder one where nothing points to it, so that
        // the final check can be the same for all. Its name carries the kind, which gives each row
        // a pipe of its own.
        const mvtest::FifoTrap pipe(path("pipe-" + kind + ".jpg"));
        QVERIFY(pipe.made());
        QString target = path("pipe-" + kind + ".jpg");
        if (kind == "folder") {
            target = path("photos.jpg");
            QVERIFY(QDir().mkpath(target));
        } else if (kind == "link") {
            target = path("to-pipe.jpg");
            QVERIFY(QFile::link(path("pipe-" + kind + ".jpg"), target));
        }
        QString error;
        QByteArray bytes;
        QVERIFY(!readPhotoBytes(target, bytes, &error));
        // The full wording is compared once here, native separators included; the ways below are
        // held only to the reason at its end.
        QCOMPARE(error, "Impossible de lire l'image " + QDir::toNativeSeparators(target)
                            + " : ce n'est pas un fichier ordinaire");
        error.clear();
        QVERIFY(readPhoto(target, &error).isNull());
        QVERIFY2(error.endsWith("ce n'est pas un fichier ordinaire"), qPrintable(error));
        QVERIFY(readPhotoScaled(target, QSize(10, 10)).isNull());
        QVERIFY(!photoSize(target).isValid());
        QVERIFY(!headerSize(target).isValid());
        error.clear();
        QVERIFY(ModulePrepPhoto::MTraitFichier(target, 100, true, false, false, false, {}, &error)
                    .isNull());
        QVERIFY2(error.endsWith("ce n'est pas un fichier ordinaire"), qPrintable(error));
        // Asked last, once every way of reading has had its turn at the target.
        QVERIFY(!pipe.caughtWaiting());
    }

    // A JPEG whose data stops early, or that is far too small for the size it
    // declares, is unreadable with the read-error message, whichever way it is
    // read; a whole one with an embedded preview or bytes after its end reads.
    void incompleteJpeg_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("readable");
        const QByteArray whole = jpegBytes(mvtest::scene(640, 480));
        QTest::newRow("whole") << whole << true;
        QTest::newRow("bytes after the end") << whole + QByteArray(300, 'x') << true;
        // Only the two bytes of the end marker go. All the picture data is still there, and the
        // file must count as incomplete all the same.
        QTest::newRow("end marker missing") << whole.left(whole.size() - 2) << false;
        QTest::newRow("cut in the middle") << whole.left(whole.size() * 6 / 10) << false;
        QTest::newRow("cut in the header") << whole.left(40) << false;
        // An embedded preview ends with its own end marker inside a segment.
        const QByteArray preview = jpegBytes(mvtest::scene(40, 30));
        // The explicit 6 is needed because the text ends in two zero bytes, where a plain C string
        // would stop. The preview is kept small since a segment's length field has 16 bits: at
        // most 65535, less 2 for the field and 6 for this prefix, leaves 65527 bytes.
        QByteArray app1 = QByteArray("Exif\x00\x00", 6) + preview;
        QByteArray segment("\xFF\xE1", 2);
        segment.append(char((app1.size() + 2) >> 8)).append(char((app1.size() + 2) & 0xFF)).append(app1);
        const QByteArray withPreview = whole.left(2) + segment + whole.mid(2);
        QTest::newRow("with preview") << withPreview << true;
        // The cut takes the end of the main picture while the preview near the front keeps its own
        // end marker. Finding an end marker somewhere in the file is therefore no proof that the
        // photo is whole.
        QTest::newRow("with preview, cut") << withPreview.left(withPreview.size() - 5000) << false;
        // A tiny picture whose frame header claims 22000 x 22000 pixels.
        QByteArray huge = jpegBytes(mvtest::scene(16, 16), 50);
        // Looks for the baseline frame header. After the marker come two bytes of length and one
        // of sample precision, so the height is at +5 and the width at +7, each high byte first;
        // 22000 is written as 55 F0.
        const int sof = huge.indexOf(QByteArray("\xFF\xC0", 2));
        QVERIFY(sof > 0);
        huge[sof + 5] = char(22000 >> 8);
        huge[sof + 6] = char(22000 & 0xFF);
        huge[sof + 7] = char(22000 >> 8);
        huge[sof + 8] = char(22000 & 0xFF);
        QTest::newRow("far too small for its size") << huge << false;
        // Empty content tells the test function to build the file itself, so no other row may use
        // it.
        QTest::newRow("progressive, cut") << QByteArray() << false;
    }
    void incompleteJpeg()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, readable);
        if (content.isEmpty()) { // a progressive file, cut
            // The writer fills `content` through the buffer. Keeping 70 percent afterwards drops
            // the last scans and the end marker.
            QBuffer buffer(&content);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "jpeg");
            writer.setProgressiveScanWrite(true);
            QVERIFY(writer.write(mvtest::scene(640, 480)));
            content = content.left(content.size() * 7 / 10);
        }
        const QString file = path("incomplete.jpg");
        QVERIFY(writeBytes(file, content));
        QString error;
        // One comparison serves both kinds of row: a picture must come back exactly when the row
        // says it is readable.
        QCOMPARE(!readPhoto(file, &error).isNull(), readable);
        if (!readable)
            QVERIFY2(error.startsWith("Impossible de lire l'image ") && error.contains("incomplete.jpg"),
                     qPrintable(error));
        error.clear();
        QCOMPARE(!readPhotoScaled(file, QSize(32, 24), &error).isNull(), readable);
        // Works in both directions: a failure has to give a message, and a success has to leave
        // the text empty.
        QCOMPARE(error.isEmpty(), readable);
        // Even the size alone is refused for a cut file, although the header that gives it may be
        // intact.
        QCOMPARE(photoSize(file).isValid(), readable);
    }

    // Another program cuts the photo short while it is read (a photo editor
    // saving over it): every way of reading it gives the whole picture (the
    // cut came after its bytes were read) or none, with the reading error,
    // never a part of it and never a fault.
    void cutWhileRead_data()
    {
        // Held as an int and cast back in the test, so the column needs only a built-in type.
        QTest::addColumn<int>("after"); // mvtest::FileCutter::After
        QTest::addColumn<int>("nth");
        QTest::addColumn<int>("keepPercent");
        using After = mvtest::FileCutter::After;
        QTest::newRow("on opening") << int(After::Opening) << 1 << 60;
        QTest::newRow("on the second opening") << int(After::Opening) << 2 << 60;
        QTest::newRow("on the second opening, header only") << int(After::Opening) << 2 << 1;
        QTest::newRow("on the first read") << int(After::Read) << 1 << 60;
        QTest::newRow("on a later read") << int(After::Read) << 4 << 30;
    }
    void cutWhileRead()
    {
        QFETCH(int, after);
        QFETCH(int, nth);
        QFETCH(int, keepPercent);
        // Static, so this large picture is encoded once and shared by all rows.
        static const QByteArray whole = jpegBytes(mvtest::grainyScene(3000, 2000), 95);
        const QString file = path("cut-while-read.jpg");
        QVERIFY(writeBytes(file, whole));
        const QSize small(600, 400);
        // The references come from the untouched file through the same three functions, which lets
        // the results below be compared for exact equality instead of within a tolerance.
        const QImage full = readPhoto(file);
        const QImage scaled = readPhotoScaled(file, small);
        const QImage prepared =
            ModulePrepPhoto::MTraitFichier(file, 450, true, false, false, false, {});
        QVERIFY(!full.isNull() && !scaled.isNull() && !prepared.isNull());

        const std::function<QImage(QString *)> ways[] = {
            [&](QString *error) { return readPhoto(file, error); },
            [&](QString *error) { return readPhotoScaled(file, small, error); },
            [&](QString *error) {
                return ModulePrepPhoto::MTraitFichier(file, 450, true, false, false, false, {}, error);
            },
        };
        // The order must match `ways`, as one index serves both arrays; another way needs an entry
        // in each and a higher loop bound.
        const QImage expected[] = {full, scaled, prepared};
        for (int way = 0; way < 3; ++way) {
            // The cut made for the previous way leaves the file short, so each way starts again
            // from the whole one.
            QVERIFY(writeBytes(file, whole));
            QString error;
            QImage got;
            {
                // Must be in place before the read starts, and goes away with this block before
                // the result is judged. The last argument is the size to keep: 60 percent of a
                // file of 1,000,000 bytes is 600,000.
                mvtest::FileCutter cutter(file, mvtest::FileCutter::After(after), nth,
                                          whole.size() * keepPercent / 100);
                QVERIFY(cutter.armed());
                got = ways[way](&error);
            }
            // Either outcome is accepted because a cut may come before or after the bytes needed
            // are in memory. A picture that differs from the reference in any pixel is not.
            if (got.isNull()) {
                QVERIFY2(error.startsWith("Impossible de lire l'image ") && error.contains("cut-while-read.jpg"),
                         qPrintable(error));
            } else {
                QVERIFY2(got == expected[way], qPrintable(QStringLiteral("way %1: a part of the picture").arg(way)));
            }
        }
    }

    void orientationTagIgnored()
    {
        const QString file = path("turned.jpg");
        QVERIFY(writeBytes(file, withOrientationTag(jpegBytes(mvtest::scene(40, 20)))));
        // A control: Qt's reader, told to obey the tag, must turn the picture. Without this, the
        // size checks below would also pass on a file whose tag was malformed.
        QImageReader turning(file);
        turning.setAutoTransform(true);
        QCOMPARE(turning.read().size(), QSize(20, 40)); // the tag is there
        QCOMPARE(readPhoto(file).size(), QSize(40, 20));
        QCOMPARE(photoSize(file), QSize(40, 20));
    }

    // 8200 x 8200 decodes to 269 MB, over Qt's default 256 MB limit.
    void largePhotoLoads()
    {
        // One byte per pixel keeps the source at 67 MB. Decoded at four bytes per pixel it takes
        // 268,960,000 bytes, just above the limit of 256 x 1024 x 1024 = 268,435,456, so a
        // slightly smaller side would no longer test anything.
        QImage big(8200, 8200, QImage::Format_Indexed8);
        big.setColorTable({qRgb(200, 30, 30), qRgb(30, 200, 30)});
        big.fill(0);
        const QString file = path("big.jpg");
        QVERIFY(big.save(file, "JPEG", 50));
        // Frees the source before the decoding, which needs far more memory.
        big = QImage();

        // The plain reader is expected to fail only under the default limit; where the environment
        // sets another, this control is skipped and the real check still runs.
        if (QImageReader::allocationLimit() == 256) {
            QImageReader plain(file);
            QVERIFY(plain.read().isNull());
        }
        QString error;
        const QImage photo = readPhoto(file, &error);
        QVERIFY2(!photo.isNull(), qPrintable(error));
        QCOMPARE(photo.size(), QSize(8200, 8200));
    }

    void quality_data()
    {
        QTest::addColumn<int>("q1024");
        QTest::addColumn<int>("expected");
        QTest::newRow("0") << 0 << 0;
        QTest::newRow("256") << 256 << 25;
        QTest::newRow("512") << 512 << 50;
        QTest::newRow("768") << 768 << 75;
        QTest::newRow("1024") << 1024 << 100;
        // These two rows pin rounding to nearest: 337 x 100 / 1024 is 32.9 and must give 33, and
        // 10 gives 0.98 and must give 1. Truncation would return 32 and 0, one step below the
        // slider.
        QTest::newRow("slider 33") << 337 << 33;
        QTest::newRow("slider 1") << 10 << 1;
        // Values outside 0 to 1024 are brought to the nearest end, not refused.
        QTest::newRow("below range") << -5 << 0;
        QTest::newRow("above range") << 5000 << 100;
    }
    void quality()
    {
        QFETCH(int, q1024);
        QFETCH(int, expected);
        QCOMPARE(jpegQuality(q1024), expected);
    }

    void writeAndReadBack()
    {
        const QImage img = mvtest::scene(300, 200);
        const QString best = path("best.jpg"), small = path("small.jpg");
        QString error;
        QVERIFY2(writeJpeg(img, best, 1024, &error), qPrintable(error));
        // 102 of 1024 is about quality 10, low enough for the file to be less than half the size
        // of the best one.
        QVERIFY2(writeJpeg(img, small, 102, &error), qPrintable(error));
        QVERIFY(QFileInfo(small).size() < QFileInfo(best).size() / 2);
        const QImage back = readPhoto(best);
        QCOMPARE(back.size(), img.size());
        // JPEG loses detail even at its best quality, so pixels are compared by their mean
        // difference and only the size is exact.
        QVERIFY(mvtest::meanDifference(back.convertToFormat(QImage::Format_RGB32), img) < 2.0);
        QCOMPARE(QImageReader(best).format(), QByteArray("jpeg"));
    }

    void writeFailures_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("nullImage");
        // The target itself could be written, so the null picture is the only reason to fail.
        QTest::newRow("no picture") << "ok.jpg" << true;
        QTest::newRow("folder missing") << "no/such/folder/out.jpg" << false;
        QTest::newRow("folder is a file") << "plain.txt/out.jpg" << false;
    }
    void writeFailures()
    {
        QFETCH(QString, target);
        QFETCH(bool, nullImage);
        QVERIFY(writeBytes(path("plain.txt"), "x"));
        QString error;
        QVERIFY(!writeJpeg(nullImage ? QImage() : mvtest::scene(20, 20), path(target), 800, &error));
        QVERIFY2(!error.isEmpty(), "a failure must say why");
        // No file may be left behind either, not even an empty or partial one.
        QVERIFY(!QFile::exists(path(target)));
    }

    // A target that exists and is no ordinary file (a pipe, a folder, a link
    // to a pipe) is refused and left as it is, never replaced by a file.
    void specialTargetsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("pipe") << "pipe";
        QTest::newRow("folder") << "folder";
        QTest::newRow("link to a pipe") << "link";
    }
    void specialTargetsRefused()
    {
        QFETCH(QString, kind);
        const QString fifo = path("fifo-" + kind);
        // mkfifo fails on a name that exists, hence one pipe per kind. In the folder row it is
        // made but not used as the target.
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        QString target = fifo;
        if (kind == "folder") {
            target = path("folder.jpg");
            QVERIFY(QDir().mkpath(target));
        } else if (kind == "link") {
            target = path("link.jpg");
            QVERIFY(QFile::link(fifo, target));
        }
        QString error;
        QVERIFY(!writeJpeg(mvtest::scene(20, 20), target, 800, &error));
        QVERIFY2(error.contains(QDir::toNativeSeparators(target)), qPrintable(error));
        const QFileInfo after(target);
        // QFileInfo follows links, so for the link row this describes the pipe behind it; the next
        // check is the one that looks at the link itself.
        QVERIFY(after.exists() && !after.isFile());
        if (kind == "link")
            QVERIFY(after.isSymLink());
        // Guards against a write that goes through the link and puts a file where the pipe was.
        QVERIFY(!QFileInfo(fifo).isFile());
    }

    // A disk that fills up while the JPEG is written (a size limit, for root
    // too): the write fails and the earlier file keeps every byte, for a
    // small picture (the whole file in one write) and a large one, whether
    // nothing fits, the file is cut or only its last byte is lost (-1).
    void fullDiskKeepsOldFile_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("limit");
        QTest::newRow("small, nothing fits") << 20 << 0;
        QTest::newRow("small, cut") << 20 << 200;
        QTest::newRow("small, last byte lost") << 20 << -1;
        QTest::newRow("large, cut") << 1200 << (64 << 10);
        QTest::newRow("large, last byte lost") << 1200 << -1;
    }
    void fullDiskKeepsOldFile()
    {
        QFETCH(int, side);
        QFETCH(int, limit);
        const QString file = path("full.jpg");
        QVERIFY(writeBytes(file, "the old photo"));
        const QImage picture = mvtest::scene(side, side);
        QByteArray jpeg;
        // Encoded beforehand to learn the exact size, which the rows with -1 count back from. The
        // quality must be the one given to writeJpeg below, or the limit would fall in the wrong
        // place.
        QVERIFY(encodeJpeg(picture, 1024, jpeg));
        // A negative limit is relative to the encoded size, others are absolute: for a JPEG of 900
        // bytes, -1 allows 899 and 200 allows 200.
        const rlim_t bytes = limit < 0 ? rlim_t(jpeg.size() + limit) : rlim_t(limit);
        QString error;
        bool ok = true;
        {
            // The limit holds only inside this block, so that the checks and the second write
            // below run without it.
            const mvtest::FileSizeLimit full{bytes};
            QVERIFY(full.active());
            ok = writeJpeg(picture, file, 1024, &error);
        }
        QVERIFY(!ok);
        QVERIFY2(error.contains(QDir::toNativeSeparators(file)), qPrintable(error));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("the old photo"));
        // With room again it is written whole, as encodeJpeg encodes it.
        QVERIFY(writeJpeg(picture, file, 1024));
        // Closed and opened again so that the name is looked up afresh: an open handle would stay
        // on the earlier file if the write put a new one in its place. It also puts the reading
        // position back at the start.
        f.close();
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), jpeg);
    }

    // A failed write leaves the earlier file as it was.
    void failedWriteKeepsOldFile()
    {
        const QString file = path("kept.jpg");
        QVERIFY(writeJpeg(mvtest::scene(30, 30), file, 1024));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();
        // Fails because of the null picture alone: the same path was written successfully a few
        // lines above.
        QVERIFY(!writeJpeg(QImage(), file, 1024));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }

    // Preparing from the file gives the layout of MTraitImage on the whole
    // photo and practically the same pixels.
    void fileMatchesMemory_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("frame");
        QTest::newRow("web size with frame") << QSize(1203, 802) << 300 << true;
        QTest::newRow("thumbnail") << QSize(1200, 800) << 64 << false;
        // The photo is smaller than the size asked for, so this row covers the path where there is
        // nothing to reduce.
        QTest::newRow("no reduction") << QSize(200, 100) << 800 << true;
    }
    void fileMatchesMemory()
    {
        QFETCH(QSize, source);
        QFETCH(int, size);
        QFETCH(bool, frame);
        const QString file = path("photo.jpg");
        QVERIFY(writeJpeg(mvtest::scene(source.width(), source.height()), file, 1024));
        const ModulePrepPhoto::FrameSettings settings{frame, true, true, 10, 0x336699};
        // Both sides start from the same JPEG on disk, so the loss from encoding is common to them
        // and the difference measured comes from the preparation alone.
        const QImage memory =
            ModulePrepPhoto::MTraitImage(readPhoto(file), size, true, false, false, false, settings);
        QString error;
        const QImage fromFile =
            ModulePrepPhoto::MTraitFichier(file, size, true, false, false, false, settings, &error);
        QVERIFY2(!fromFile.isNull(), qPrintable(error));
        QCOMPARE(fromFile.size(), memory.size());
        QCOMPARE(fromFile.format(), QImage::Format_RGB32);
        QVERIFY(mvtest::meanDifference(fromFile, memory) < 2.0);
        // A point near the corner must show the frame's colour. The mask drops the alpha byte,
        // which is FF in an RGB32 pixel: FF336699 becomes 336699.
        if (frame)
            QCOMPARE(fromFile.pixel(5, 5) & 0xFFFFFF, 0x336699u);
    }

    void scaledReadGivesExactSize()
    {
        const QString png = path("photo.png");
        QVERIFY(mvtest::scene(400, 300).save(png));
        // 101 x 77 does not keep the 4:3 shape of the source (101 wide would be about 76 high), so
        // the size asked for wins over the proportions.
        QCOMPARE(readPhotoScaled(png, QSize(101, 77)).size(), QSize(101, 77));
        const QString jpg = path("photo2.jpg");
        QVERIFY(writeJpeg(mvtest::scene(1001, 601), jpg, 900));
        // 1001 to 133 is no simple fraction, so a decoder's own coarse reduction steps would not
        // be enough to land on this size.
        QCOMPARE(readPhotoScaled(jpg, QSize(133, 80)).size(), QSize(133, 80));
        // An invalid size asks for the photo at its full size; it is not an error.
        QCOMPARE(readPhotoScaled(jpg, QSize()).size(), QSize(1001, 601));
    }
};

MV_TEST_MAIN(TestPhotoFiles)
#include "tst_photofiles.moc"
