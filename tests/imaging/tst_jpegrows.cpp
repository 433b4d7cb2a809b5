// A photo decoded band by band while its copy is encoded on another thread:
// the picture is the reader's, the copy's bytes are the writer's (so its MD5
// is the one the whole-picture way gives), a mark drawn on the way lands
// where it would on the whole picture, and a failure on either side ends
// both without a hang.

#include "TestSupport.h"

#include "imaging/JpegRows.h"
#include "imaging/PhotoFiles.h"
#include "imaging/PhotoPreparation.h"
#include "imaging/WatermarkRendering.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cmath>
#include <cstdio>

extern "C" {
#include <jpeglib.h>
}

namespace {

struct Coding {
    int hSamp = 2, vSamp = 2; // of the luminance
    bool progressive = false;
    int restartRows = 0;
    int unit = 0, xDensity = 1, yDensity = 1;
    QByteArray app1;     // an Exif segment, say
    QByteArrayList comments; // COM segments
    QByteArray profile;  // an ICC profile
    bool grey = false;
    bool cmyk = false;
    bool rgbCoded = false; // components kept as R, G, B (an Adobe marker says so)
};

// A JPEG file of `picture` made with the library directly, for the codings
// the platform's writer never makes.
bool writeCoded(const QString &path, const QImage &picture, const Coding &c)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    std::FILE *file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        return false;
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = JDIMENSION(rgb.width());
    info.image_height = JDIMENSION(rgb.height());
    info.input_components = c.grey ? 1 : c.cmyk ? 4 : 3;
    info.in_color_space = c.grey ? JCS_GRAYSCALE : c.cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 92, TRUE);
    if (!c.grey && !c.cmyk) {
        info.comp_info[0].h_samp_factor = c.hSamp;
        info.comp_info[0].v_samp_factor = c.vSamp;
    }
    if (c.rgbCoded)
        jpeg_set_colorspace(&info, JCS_RGB);
    if (c.progressive)
        jpeg_simple_progression(&info);
    info.restart_in_rows = c.restartRows;
    info.density_unit = UINT8(c.unit);
    info.X_density = UINT16(c.xDensity);
    info.Y_density = UINT16(c.yDensity);
    jpeg_start_compress(&info, TRUE);
    if (!c.app1.isEmpty())
        jpeg_write_marker(&info, JPEG_APP0 + 1, reinterpret_cast<const JOCTET *>(c.app1.constData()),
                          unsigned(c.app1.size()));
    for (const QByteArray &comment : c.comments)
        jpeg_write_marker(&info, JPEG_COM, reinterpret_cast<const JOCTET *>(comment.constData()),
                          unsigned(comment.size()));
    if (!c.profile.isEmpty())
        jpeg_write_icc_profile(&info, reinterpret_cast<const JOCTET *>(c.profile.constData()),
                               unsigned(c.profile.size()));
    QByteArray row(rgb.width() * info.input_components, '\0');
    while (info.next_scanline < info.image_height) {
        const uchar *in = rgb.constScanLine(int(info.next_scanline));
        for (int x = 0; x < rgb.width(); ++x) {
            const uchar r = in[3 * x], g = in[3 * x + 1], b = in[3 * x + 2];
            if (c.grey) {
                row[x] = char((r * 3 + g * 6 + b) / 10);
            } else if (c.cmyk) {
                row[4 * x] = char(255 - r);
                row[4 * x + 1] = char(255 - g);
                row[4 * x + 2] = char(255 - b);
                row[4 * x + 3] = char(255);
            } else {
                row[3 * x] = char(r);
                row[3 * x + 1] = char(g);
                row[3 * x + 2] = char(b);
            }
        }
        JSAMPROW rows[1] = {reinterpret_cast<JSAMPROW>(row.data())};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(file) == 0;
}

// A matrix and curves profile of the platform's sRGB whose curves are
// tables of 12000 steps: about 72 KB, more than one JPEG marker holds.
QByteArray largeProfile()
{
    QByteArray icc = QColorSpace(QColorSpace::SRgb).iccProfile();
    while (icc.size() % 4)
        icc.append('\0'); // tags start on 4 bytes
    const auto be32 = [](QByteArray &b, qsizetype at, quint32 v) {
        qToBigEndian(v, reinterpret_cast<uchar *>(b.data() + at));
    };
    const int tags = int(qFromBigEndian<quint32>(reinterpret_cast<const uchar *>(icc.constData()) + 128));
    constexpr int kSteps = 12000;
    int channel = 0;
    for (int i = 0; i < tags; ++i) {
        const qsizetype entry = 132 + 12 * i;
        if (!icc.mid(entry, 4).endsWith("TRC"))
            continue;
        QByteArray curve("curv\0\0\0\0\0\0\0\0", 12);
        be32(curve, 8, kSteps);
        for (int k = 0; k < kSteps; ++k) {
            const double gamma = 2.2 + 0.1 * channel;
            const auto v = quint16(std::lround(65535.0 * std::pow(k / double(kSteps - 1), gamma)));
            curve.append(char(v >> 8)).append(char(v & 0xFF));
        }
        be32(icc, entry + 4, quint32(icc.size()));
        be32(icc, entry + 8, quint32(curve.size()));
        icc += curve;
        ++channel;
    }
    be32(icc, 0, quint32(icc.size()));
    return icc;
}

// A half-transparent mark with a hard edge and a soft one.
QImage markPicture()
{
    QImage mark(61, 29, QImage::Format_ARGB32);
    // A QImage made from a size and a format has undefined pixels until it is filled.
    mark.fill(Qt::transparent);
    QPainter p(&mark);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(250, 20, 20, 160));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(2.5, 1.5, 55, 25));
    // Drawn last, so the opaque strip covers the top of the ellipse: three full rows with a sharp
    // lower edge, against the smoothed outline of the rest.
    p.fillRect(QRect(0, 0, 61, 3), QColor(255, 255, 255, 255));
    return mark;
}

std::unique_ptr<JpegRows> openRows(const QString &path)
{
    QByteArray bytes;
    if (!PhotoFiles::readPhotoBytes(path, bytes))
        return nullptr;
    return JpegRows::open(bytes);
}

// Decodes `path` with its copy encoded alongside at `quality`; the picture
// and the copy's bytes.
std::pair<QImage, QByteArray> streamed(const QString &path, int quality, const QImage &mark = {},
                                       QPoint at = {})
{
    std::unique_ptr<JpegRows> rows = openRows(path);
    if (!rows)
        return {};
    QByteArray bytes;
    bool encoded = false;
    JpegRows *feed = rows.get();
    rows->alongside([&bytes, &encoded, feed, quality] {
        QBuffer out(&bytes);
        out.open(QIODevice::WriteOnly);
        QString why;
        encoded = feed->encode(out, quality, why);
    });
    JpegRows::Overlay overlay;
    if (!mark.isNull()) {
        overlay.area = QRect(at, mark.size());
        overlay.draw = [&](QImage &picture) {
            WatermarkRendering::drawWatermark(picture, mark, at.x(), at.y());
        };
    }
    const QImage picture = rows->decode(overlay);
    rows->join();
    return {picture, encoded ? bytes : QByteArray()};
}

// The rows of `path` give the reader's picture `read` (pixels, format,
// resolution, texts, colour space) and a copy whose bytes are the writer's
// for it, at two qualities; and so with a mark drawn at each of `marks`.
void sameAsReadAndWritten(const QString &path, const QImage &read, const QList<QPoint> &marks)
{
    for (int quality : {1024, 870}) {
        const auto [picture, copy] = streamed(path, quality);
        QCOMPARE(picture.format(), read.format());
        QVERIFY(picture == read);
        QCOMPARE(picture.dotsPerMeterX(), read.dotsPerMeterX());
        QCOMPARE(picture.dotsPerMeterY(), read.dotsPerMeterY());
        QCOMPARE(picture.textKeys(), read.textKeys());
        for (const QString &key : read.textKeys())
            QCOMPARE(picture.text(key), read.text(key));
        QCOMPARE(picture.colorSpace().iccProfile(), read.colorSpace().iccProfile());
        QCOMPARE(picture.colorSpace(), read.colorSpace());
        QByteArray written;
        QVERIFY(PhotoFiles::encodeJpeg(read, quality, written));
        QCOMPARE(copy.size(), written.size());
        QVERIFY(copy == written);
    }
    const QImage mark = markPicture();
    for (const QPoint at : marks) {
        QImage marked = read;
        WatermarkRendering::drawWatermark(marked, mark, at.x(), at.y());
        const auto [picture, copy] = streamed(path, 1024, mark, at);
        QVERIFY(picture == marked);
        QByteArray written;
        QVERIFY(PhotoFiles::encodeJpeg(marked, 1024, written));
        QVERIFY(copy == written);
    }
}

// A device that takes `room` bytes, then refuses.
class FullDevice final : public QIODevice {
public:
    explicit FullDevice(qint64 room) : m_room(room) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 len) override
    {
        // A block is taken whole or refused whole, without a short write. With room for 20000, a
        // block of 16384 leaves 3616, and a second one that size is refused with -1.
        if (len > m_room) {
            setErrorString(QStringLiteral("disque plein"));
            return -1;
        }
        m_room -= len;
        return len;
    }

private:
    qint64 m_room;
};

} // namespace

class TestJpegRows : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    // An empty string means the file could not be written; tests check for it so that a missing
    // source is not taken for a result.
    QString coded(const QString &name, QSize size, const Coding &c)
    {
        const QString path = dir.filePath(name);
        return writeCoded(path, mvtest::scene(size.width(), size.height()), c) ? path : QString();
    }

private slots:
    void sameAsReaderAndWriter_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("hSamp");
        QTest::addColumn<int>("vSamp");
        QTest::addColumn<bool>("progressive");
        QTest::addColumn<int>("restartRows");
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("density");
        QTest::addColumn<bool>("exif");
        QTest::addColumn<bool>("rgbCoded");
        QTest::newRow("4:2:0, no resolution") << QSize(333, 250) << 2 << 2 << false << 0 << 0 << 1 << false << false;
        QTest::newRow("4:4:4, 300 dpi") << QSize(301, 203) << 1 << 1 << false << 0 << 1 << 300 << false << false;
        QTest::newRow("4:2:2, dots per cm") << QSize(250, 333) << 2 << 1 << false << 0 << 2 << 118 << false << false;
        QTest::newRow("progressive") << QSize(640, 427) << 2 << 2 << true << 0 << 1 << 72 << false << false;
        QTest::newRow("restart markers, Exif") << QSize(400, 300) << 2 << 2 << false << 1 << 1 << 96 << true << false;
        QTest::newRow("one row") << QSize(97, 1) << 2 << 2 << false << 0 << 0 << 1 << false << false;
        QTest::newRow("one column") << QSize(1, 97) << 1 << 1 << false << 0 << 0 << 1 << false << false;
        QTest::newRow("coded as RGB") << QSize(120, 90) << 1 << 1 << false << 0 << 0 << 1 << false << true;
    }
    void sameAsReaderAndWriter()
    {
        QFETCH(QSize, size);
        Coding c;
        QFETCH(int, hSamp);
        QFETCH(int, vSamp);
        c.hSamp = hSamp;
        c.vSamp = vSamp;
        QFETCH(bool, progressive);
        c.progressive = progressive;
        QFETCH(int, restartRows);
        c.restartRows = restartRows;
        QFETCH(int, unit);
        QFETCH(int, density);
        c.unit = unit;
        c.xDensity = c.yDensity = density;
        QFETCH(bool, exif);
        if (exif)
            c.app1 = mvtest::exifTurnedSegment();
        QFETCH(bool, rgbCoded);
        c.rgbCoded = rgbCoded;
        const QString path = coded(QStringLiteral("photo.jpg"), size, c);
        QVERIFY(!path.isEmpty());
        const QImage read = PhotoFiles::readPhoto(path);
        QVERIFY(!read.isNull());

        // A mark across bands of rows and one cut by the picture's edges.
        sameAsReadAndWritten(path, read, {QPoint(size.width() / 3, 13),
                                          QPoint(size.width() - 20, size.height() - 9)});
    }

    // Photos from phones and cameras: comments and a colour profile become
    // the picture's texts and colour space as the reader makes them, and
    // the copy carries them as the writer writes them (its MD5 sum is the
    // whole-picture way's), with Exif and restart markers too.
    void metadataSameAsReaderAndWriter_data()
    {
        QTest::addColumn<QByteArrayList>("comments");
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<bool>("exif");
        QTest::addColumn<int>("restartRows");
        const QByteArray p3 = QColorSpace(QColorSpace::DisplayP3).iccProfile();
        QTest::newRow("profile") << QByteArrayList{} << p3 << false << 0;
        QTest::newRow("profile in two pieces") << QByteArrayList{} << largeProfile() << false << 0;
        QTest::newRow("profile the reader cannot use") << QByteArrayList{} << QByteArray(300, 'p')
                                                       << false << 0;
        QTest::newRow("comment") << QByteArrayList{"Description: en vacances"} << QByteArray() << false
                                 << 0;
        QTest::newRow("comments without keys, accents")
            << QByteArrayList{"en vacances à la plage", "Photo : été", ": rien"} << QByteArray()
            << false << 0;
        QTest::newRow("comments by key, the last one kept")
            << QByteArrayList{"Title: one", "Author: Moi", "Title: two"} << QByteArray() << false << 0;
        QTest::newRow("longest comment") << QByteArrayList{"Note: " + QByteArray(65527, 'n')}
                                         << QByteArray() << false << 0;
        QTest::newRow("comment longer once read (bytes not UTF-8)")
            << QByteArrayList{"Note: " + QByteArray(40000, char(0xE9))} << QByteArray() << false << 0;
        QTest::newRow("comment and profile, Exif, restart markers")
            << QByteArrayList{"Description: appareil"} << p3 << true << 2;
    }
    void metadataSameAsReaderAndWriter()
    {
        QFETCH(QByteArrayList, comments);
        QFETCH(QByteArray, profile);
        QFETCH(bool, exif);
        QFETCH(int, restartRows);
        Coding c;
        c.comments = comments;
        c.profile = profile;
        if (exif)
            c.app1 = mvtest::exifTurnedSegment();
        c.restartRows = restartRows;
        c.unit = 1;
        c.xDensity = c.yDensity = 300;
        const QString path = coded(QStringLiteral("camera.jpg"), {401, 299}, c);
        QVERIFY(!path.isEmpty());
        const QImage read = PhotoFiles::readPhoto(path);
        QVERIFY(!read.isNull());
        QCOMPARE(read.colorSpace().iccProfile().isEmpty(), profile.isEmpty()); // the case is there
        QCOMPARE(read.textKeys().isEmpty(), comments.isEmpty());

        // With a mark drawn on the way too.
        sameAsReadAndWritten(path, read, {QPoint(150, 200)});
    }

    // What the rows cannot give exactly as the reader does goes the
    // reader's way.
    void goesTheReadersWay_data()
    {
        QTest::addColumn<QString>("path");
        Coding grey;
        grey.grey = true;
        Coding cmyk;
        cmyk.cmyk = true;
        QTest::newRow("grey") << coded(QStringLiteral("grey.jpg"), {64, 48}, grey);
        QTest::newRow("CMYK") << coded(QStringLiteral("cmyk.jpg"), {64, 48}, cmyk);

        const QString png = dir.filePath(QStringLiteral("photo.png"));
        mvtest::scene(64, 48).save(png, "PNG");
        QTest::newRow("PNG") << png;
        const QString whole = coded(QStringLiteral("whole.jpg"), {200, 150}, Coding());
        QFile in(whole);
        in.open(QIODevice::ReadOnly);
        const QByteArray bytes = in.readAll();
        const QString cut = dir.filePath(QStringLiteral("cut.jpg"));
        QFile out(cut);
        out.open(QIODevice::WriteOnly);
        out.write(bytes.left(bytes.size() / 2));
        out.close();
        QTest::newRow("data that stop early") << cut;
        QTest::newRow("no file") << dir.filePath(QStringLiteral("gone.jpg"));
    }
    void goesTheReadersWay()
    {
        QFETCH(QString, path);
        QVERIFY(QFileInfo::exists(path) || path.endsWith(QLatin1String("gone.jpg")));
        QVERIFY(openRows(path) == nullptr);
    }

    // The copy's device fills up: the encoder stops with the device's
    // cause, the decoding still ends with the whole picture.
    void copyThatCannotBeWritten()
    {
        const QString path = coded(QStringLiteral("big.jpg"), {900, 700}, Coding());
        std::unique_ptr<JpegRows> rows = openRows(path);
        QVERIFY(rows);
        bool encoded = true;
        QString why;
        JpegRows *feed = rows.get();
        rows->alongside([&encoded, &why, feed] {
            FullDevice out(20000);
            encoded = feed->encode(out, 1024, why);
        });
        const QImage picture = rows->decode();
        rows->join();
        QVERIFY(!encoded);
        QCOMPARE(why, QStringLiteral("disque plein"));
        QVERIFY(picture == PhotoFiles::readPhoto(path));
    }

    // Rows that never come (no decoding, data the decoder gives up on)
    // end the encoder, which writes nothing whole.
    void encoderEndsWithoutRows()
    {
        const QString path = coded(QStringLiteral("never.jpg"), {300, 200}, Coding());
        bool encoded = true;
        {
            std::unique_ptr<JpegRows> rows = openRows(path);
            QVERIFY(rows);
            JpegRows *feed = rows.get();
            rows->alongside([&encoded, feed] {
                QByteArray bytes;
                QBuffer out(&bytes);
                out.open(QIODevice::WriteOnly);
                QString why;
                encoded = feed->encode(out, 1024, why);
            });
        } // gone before decoding
        QVERIFY(!encoded);

        // A progressive file whose second scan asks what no scan may.
        Coding c;
        c.progressive = true;
        const QString bad = coded(QStringLiteral("badscan.jpg"), {300, 200}, c);
        QFile f(bad);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QByteArray bytes = f.readAll();
        const qsizetype first = bytes.indexOf("\xFF\xDA");
        const qsizetype second = bytes.indexOf("\xFF\xDA", first + 2);
        QVERIFY(second > first && first > 0);
        const int components = uchar(bytes[second + 4]);
        bytes[second + 5 + 2 * components] = char(0);      // Ss: a DC scan
        bytes[second + 5 + 2 * components + 1] = char(63); // Se: with AC coefficients
        f.seek(0);
        f.write(bytes);
        f.close();
        const auto [picture, copy] = streamed(bad, 1024);
        QVERIFY(picture.isNull());
        QVERIFY(copy.isEmpty());

        // The preparation then takes the reader's way: an unreadable photo,
        // nothing left in the working folder.
        const QString folder = dir.filePath(QStringLiteral("work"));
        QVERIFY(QDir().mkpath(folder));
        ImageOptions o;
        o.size = 100;
        PhotoPreparation::Settings s = PhotoPreparation::settingsFor(
            PhotoPreparation::Use::GalleryBatch, o, 0xFFFFFF, std::nullopt, std::nullopt, {}, folder);
        s.photo.path = QStringLiteral("a.jpg");
        s.thumbnailFile.path = QStringLiteral("TN-a.jpg");
        s.fullSizeCopy.path = QStringLiteral("HD/a.jpg");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Invalid progressive parameters"));
        const PhotoPreparation::Result r = PhotoPreparation::prepare({bad, QImage()}, s);
        QCOMPARE(r.status, PhotoPreparation::Status::SourceUnreadable);
        QVERIFY2(r.error.contains(QStringLiteral("badscan.jpg")), qPrintable(r.error));
        QDirIterator left(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        QVERIFY2(!left.hasNext(), qPrintable(left.hasNext() ? left.next() : QString()));
    }
};

QTEST_MAIN(TestJpegRows)
#include "tst_jpegrows.moc"
