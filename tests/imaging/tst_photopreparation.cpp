// The one photo preparation, over a table of settings: the preview and the
// export give the pixels of the step-by-step preparation, and each batch
// writes (and the FTP batch sends) the files its own rules give; where the
// uses are meant to agree, they agree.

#include "FileCutter.h"
#include "FifoTrap.h"
#include "FileSizeLimit.h"
#include "TestSupport.h"

#include "ftp/FtpBatch.h"
#include "gallery/GalleryBatch.h"
#include "imaging/JpegRows.h"
#include "imaging/ModulePrepPhoto.h"
#include "imaging/PhotoFiles.h"
#include "imaging/PhotoPreparation.h"
#include "imaging/WatermarkRendering.h"
#include "main_window/JpegExport.h"
#include "platform/Dictionary.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImageReader>
#include <QPolygonF>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cmath>
#include <memory>

using namespace PhotoPreparation;

Q_DECLARE_METATYPE(ImageOptions)

namespace {

// The largest average difference over blocks of 8 x 8 pixels: rounding
// spreads thinly, a misplaced band or a missing mark does not.
double worstBlock(const QImage &a, const QImage &b)
{
    if (a.size() != b.size() || a.isNull())
        return 1e9;
    double worst = 0;
    for (int by = 0; by < a.height(); by += 8)
        for (int bx = 0; bx < a.width(); bx += 8) {
            double sum = 0;
            int n = 0;
            for (int y = by; y < std::min(by + 8, a.height()); ++y)
                for (int x = bx; x < std::min(bx + 8, a.width()); ++x, ++n) {
                    const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                    sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q))
                           + std::abs(qBlue(p) - qBlue(q));
                }
            worst = std::max(worst, sum / (3.0 * n));
        }
    return worst;
}

// The same picture but for the rounding of a resize made another way.
bool near(const QImage &a, const QImage &b)
{
    const double mean = mvtest::meanDifference(a, b);
    const double block = worstBlock(a, b);
    if (mean < 2.5 && block < 20)
        return true;
    qWarning("pictures differ: %dx%d / %dx%d, mean %.2f, worst block %.1f", a.width(), a.height(),
             b.width(), b.height(), mean, block);
    return false;
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QImage decoded(const QString &path)
{
    return PhotoFiles::readPhoto(path).convertToFormat(QImage::Format_RGB32);
}

// A picture as the platform's JPEG writer gives it back at that quality
// (0..1024): what a file of the picture holds.
QImage asWritten(const QImage &picture, qint32 quality)
{
    QByteArray jpeg;
    if (!PhotoFiles::encodeJpeg(picture, quality, jpeg))
        return QImage();
    return QImage::fromData(jpeg, "JPEG").convertToFormat(QImage::Format_RGB32);
}

// Pixels of the red caption: the scene never has so little blue.
qint64 markPixels(const QImage &picture)
{
    qint64 n = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            n += qRed(p) > 150 && qGreen(p) < 90 && qBlue(p) < 60;
        }
    return n;
}

enum class Place { None, TopLeft, Centre, BottomRight };

// The watermark window's dictionary for a bold red caption.
std::shared_ptr<platform::Dictionary> markDictionary(Place place)
{
    if (place == Place::None)
        return nullptr;
    auto d = std::make_shared<platform::Dictionary>();
    const QString caption = QStringLiteral("© Mirvane 2026");
    const QFont font = WatermarkRendering::captionFont(QString(), 28, 28, true, false, false);
    const QSize measured = WatermarkRendering::measureCaption(caption, font);
    d->setValue("Caption", caption);
    d->setValue("tcolor", QColor(220, 20, 20));
    d->setValue("textfont", QString());
    d->setValue("textsize", 28);
    d->setValue("bold", true);
    d->setValue("underline", false);
    d->setValue("italic", false);
    d->setValue("transparent", 1);
    d->setValue("Top", place == Place::TopLeft);
    d->setValue("XCenter", place == Place::Centre);
    d->setValue("Bottom", place == Place::BottomRight);
    d->setValue("Left", place == Place::TopLeft);
    d->setValue("CenterY", place == Place::Centre);
    d->setValue("Rigth", place == Place::BottomRight);
    d->setValue("FontSize", 28);
    d->setValue("TextWidth", measured.width());
    d->setValue("SaufPopFont", 0);
    d->setValue("SaufPopSize", 22);
    d->setValue("TextHeight", measured.height());
    return d;
}

// The preview made step by step, one routine at a time: resize and frame,
// watermark, rotation.
QImage stepByStepPreview(const QImage &picture, const ImageOptions &o, QRgb colour,
                         const platform::Dictionary *marks, const QImage &selected)
{
    const ModulePrepPhoto::FrameSettings frame{o.frame, o.border, o.shadow, o.frameSize, colour};
    QImage result = ModulePrepPhoto::MTraitImage(picture, o.size, o.resize && o.byMaxSide,
                                                 o.resize && o.byHeight, o.resize && o.byWidth,
                                                 false, frame);
    if (o.watermark) {
        const QImage mark = WatermarkRendering::MakeImgWatermark(marks, selected);
        if (!mark.isNull())
            WatermarkRendering::drawWatermark(result, mark,
                                              WatermarkRendering::RetPosXWatermark(marks, result),
                                              WatermarkRendering::RetPosYWatermark(marks, result));
    }
    if (o.rotation)
        result = ModulePrepPhoto::mRotate(result, o.angle);
    return result;
}

// The size a picture gets inside a limit of `size` (below 8: none) on the
// side `mode` names, less `room`: that side at the limit, the other in
// proportion, cut to a whole pixel; never enlarged.
QSize limited(QSize source, int size, SizeMode mode, int room)
{
    const qint64 limit = (size < 8 ? 9999 : size) - room;
    const qint64 w = source.width(), h = source.height();
    const bool byWidth = mode == SizeMode::Width || (mode == SizeMode::MaxSide && w >= h);
    const bool byHeight = mode == SizeMode::Height || (mode == SizeMode::MaxSide && h > w);
    if (byWidth && limit < w)
        return QSize(int(limit), int(h * limit / w));
    if (byHeight && limit < h)
        return QSize(int(w * limit / h), int(limit));
    return source;
}

// Where a rectangle of a canvas lands once the canvas is turned clockwise
// by `degrees` about its centre onto a canvas whose sides are swapped unless
// it is a half or whole turn: the box around its turned corners, within the
// new canvas.
QRect turnedRect(const QRect &rect, QSize canvas, int degrees)
{
    const bool swap = degrees % 180 != 0;
    const QSizeF to = swap ? QSizeF(canvas.transposed()) : QSizeF(canvas);
    const double a = degrees * M_PI / 180.0;
    const QPointF from(canvas.width() / 2.0, canvas.height() / 2.0);
    const QPointF centre(to.width() / 2.0, to.height() / 2.0);
    const QRectF r(rect);
    QPolygonF corners;
    for (const QPointF &p : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()}) {
        const QPointF d = p - from;
        corners << centre + QPointF(d.x() * std::cos(a) - d.y() * std::sin(a),
                                    d.x() * std::sin(a) + d.y() * std::cos(a));
    }
    return corners.boundingRect().toAlignedRect() & QRect(QPoint(0, 0), to.toSize());
}

// The box around the red caption's pixels; empty when there are none.
QRect markBounds(const QImage &picture)
{
    QRect box;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            if (qRed(p) > 150 && qGreen(p) < 90 && qBlue(p) < 60)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

} // namespace

class TestPhotoPreparation : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

    struct Row {
        QSize source;
        ImageOptions options;
        QRgb colour = 0xFFFFFF;
        std::shared_ptr<platform::Dictionary> marks;
        int selectedWidth = 0; // 0: the photo itself is the selected picture
        ThumbnailOptions thumbnails;
    };

    Row fetchRow()
    {
        QFETCH(QSize, source);
        QFETCH(ImageOptions, options);
        QFETCH(uint, colour);
        QFETCH(int, place);
        QFETCH(int, selectedWidth);
        QFETCH(QString, thumbSize);
        QFETCH(QString, thumbMode);
        Row r;
        r.source = source;
        r.options = options;
        r.colour = colour;
        r.marks = markDictionary(Place(place));
        r.selectedWidth = selectedWidth;
        r.thumbnails = {thumbSize, thumbMode};
        return r;
    }

    // The photo file of a row, made once per size.
    QString photoFile(QSize size)
    {
        const QString path = dir.filePath(
            QStringLiteral("photo-%1x%2.jpg").arg(size.width()).arg(size.height()));
        if (!QFile::exists(path))
            [&] { QVERIFY(PhotoFiles::writeJpeg(mvtest::scene(size.width(), size.height()), path, 900)); }();
        return path;
    }

    // The main window's selected picture: the photo itself, or one of the
    // given width.
    QImage selectedPicture(const Row &r, const QImage &photo) const
    {
        return r.selectedWidth > 0 ? QImage(r.selectedWidth, 1, QImage::Format_RGB32) : photo;
    }

    Settings settingsOf(Use use, const Row &r, const QImage &selected, const QString &folder = {})
    {
        return settingsFor(use, r.options, r.colour, WatermarkRendering::settingsOf(r.marks.get()),
                           selected.width(), r.thumbnails, folder);
    }

    // The size of the photo inside its frame.
    static QSize insideFrame(const Row &r, const Settings &s)
    {
        return ModulePrepPhoto::MCalculCadre(r.source, s.resize.size,
                                             s.resize.mode == SizeMode::MaxSide,
                                             s.resize.mode == SizeMode::Height,
                                             s.resize.mode == SizeMode::Width, false, s.frame)
            .picture();
    }

    QString freshFolder(const QString &name)
    {
        const QString path = dir.filePath(name);
        QDir(path).removeRecursively();
        QDir().mkpath(path);
        return path;
    }

private slots:
    void init()
    {
        // Whatever the main window's frame colour, the preparation uses its own.
        ModulePrepPhoto::PCouleurCadre = 0x00FF00;
    }

    void uses_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<ImageOptions>("options");
        QTest::addColumn<uint>("colour");
        QTest::addColumn<int>("place");
        QTest::addColumn<int>("selectedWidth");
        QTest::addColumn<QString>("thumbSize");
        QTest::addColumn<QString>("thumbMode");

        ImageOptions o;
        o.size = 300;
        o.frame = o.border = o.shadow = true;
        o.frameSize = 15;
        o.quality = 85;
        QTest::newRow("larger side, frame, border, shadow")
            << QSize(1203, 802) << o << 0x336699u << int(Place::None) << 0 << "128" << "1";

        o = ImageOptions();
        o.size = 400;
        o.byMaxSide = false;
        o.byHeight = true;
        o.watermark = true;
        o.rotation = true;
        o.angle = 90;
        o.quality = 70;
        QTest::newRow("height, mark bottom right, quarter turn")
            << QSize(900, 1200) << o << 0xFFFFFFu << int(Place::BottomRight) << 0 << "64" << "2";

        o = ImageOptions();
        o.size = 500;
        o.byMaxSide = false;
        o.byWidth = true;
        o.frame = o.shadow = true;
        o.frameSize = 20;
        o.watermark = true;
        o.rotation = true;
        o.angle = 180;
        QTest::newRow("width, mark top left on the frame, half turn")
            << QSize(1000, 700) << o << 0x000000u << int(Place::TopLeft) << 0 << "100" << "3";

        o = ImageOptions();
        o.resize = false;
        o.frame = o.border = true;
        o.frameSize = 10;
        o.watermark = true;
        o.rotation = true;
        o.angle = 0;
        QTest::newRow("no resize, mark in the middle, other thumbnail mode")
            << QSize(640, 480) << o << 0x880000u << int(Place::Centre) << 0 << "50" << "4";

        o = ImageOptions();
        o.size = 800;
        o.watermark = true;
        o.rotation = true;
        o.angle = 45;
        QTest::newRow("photo below the size, mark narrowed by the selected picture, 45 degrees")
            << QSize(300, 200) << o << 0xFFFFFFu << int(Place::BottomRight) << 120 << "128" << "1";

        o = ImageOptions();
        o.size = 250;
        o.watermark = true;
        QTest::newRow("watermark on, never set up")
            << QSize(700, 500) << o << 0xFFFFFFu << int(Place::None) << 0 << "128" << "1";
    }

    // The preview and the export: the step-by-step pixels, and the export
    // writes exactly the preview.
    void previewAndExport_data() { uses_data(); }
    void previewAndExport()
    {
        const Row r = fetchRow();
        const QString file = photoFile(r.source);
        const QImage photo = PhotoFiles::readPhoto(file);
        const QImage selected = selectedPicture(r, photo);
        const QImage expected =
            stepByStepPreview(photo, r.options, r.colour, r.marks.get(), selected);
        init();

        const Settings preview = settingsOf(Use::Preview, r, selected);
        const Result shown = prepare({QString(), photo}, preview);
        QVERIFY(shown.prepared());
        QCOMPARE(shown.picture, expected);
        QCOMPARE(shown.mark.isNull(), !(r.options.watermark && r.marks));
        QVERIFY(shown.photo.path.isEmpty() && shown.thumbnail.isNull());

        const QString target = dir.filePath(QStringLiteral("export.jpg"));
        Settings exporting = preview;
        exporting.photo = {true, target};
        exporting.quality = quality1024(r.options.quality);
        QCOMPARE(settingsOf(Use::Export, r, selected).photo.wanted, true);
        const Result exported = prepare({QString(), photo}, exporting);
        QVERIFY2(exported.photo.ok, qPrintable(exported.photo.error));
        QCOMPARE(exported.picture, expected);
        const QString plain = dir.filePath(QStringLiteral("plain.jpg"));
        QVERIFY(PhotoFiles::writeJpeg(expected, plain, exporting.quality));
        const QByteArray written = bytesOf(target);
        QCOMPARE(written, bytesOf(plain));
        QCOMPARE(exported.photo.md5,
                 QCryptographicHash::hash(written, QCryptographicHash::Md5).toHex());

        // The main window's export writes the same bytes, from its preview
        // when that was made with the same picture settings, else prepared
        // again from the source.
        QVERIFY(samePicture(exporting, preview));
        for (const bool fromPreview : {true, false}) {
            QVERIFY(QFile::remove(target));
            const File file = fromPreview ? exportPhoto(photo, exporting, shown.picture, preview)
                                          : exportPhoto(photo, exporting);
            QVERIFY2(file.ok, qPrintable(file.error));
            QCOMPARE(bytesOf(target), written);
            QCOMPARE(file.md5, exported.photo.md5);
        }
    }

    // Which settings make another picture: every option that changes a pixel.
    void samePictureSettings()
    {
        ImageOptions o;
        o.frame = o.border = o.shadow = o.rotation = o.watermark = true;
        o.angle = 90;
        const auto mark = WatermarkRendering::settingsOf(markDictionary(Place::TopLeft).get());
        const Settings base = settingsFor(Use::Preview, o, 0xFFFFFF, mark, 500);
        Settings other = settingsFor(Use::Export, o, 0xFFFFFF, mark, 500);
        other.quality = 10;
        other.photo.path = QStringLiteral("x.jpg");
        QVERIFY(samePicture(base, other));
        const QList<std::function<void(Settings &)>> changes = {
            [](Settings &s) { s.resize.size += 1; },
            [](Settings &s) { s.resize.mode = SizeMode::Width; },
            [](Settings &s) { s.frame.frame = false; },
            [](Settings &s) { s.frame.border = false; },
            [](Settings &s) { s.frame.shadow = false; },
            [](Settings &s) { s.frame.size += 1; },
            [](Settings &s) { s.frame.colour = 0x000000; },
            [](Settings &s) { s.watermark = false; },
            [](Settings &s) { s.mark->caption += QLatin1Char('x'); },
            [](Settings &s) { s.markWidthLimit = 400; },
            [](Settings &s) { s.markPlace = MarkPlace::OnFullSize; },
            [](Settings &s) { s.rotation = false; },
            [](Settings &s) { s.angle = 180; },
        };
        for (int i = 0; i < changes.size(); ++i) {
            Settings changed = base;
            changes[i](changed);
            QVERIFY2(!samePicture(base, changed), qPrintable(QString::number(i)));
        }
    }

    // The FTP batch, as it writes and queues one photo: the photo file has
    // the canvas the size mode and the frame give, turned as asked, with the
    // mark where its settings put it and the pixels of the step-by-step
    // preparation; the thumbnail the size its options give, without a frame;
    // the full-size file sent is the untouched source under its own name.
    void ftpBatch_data() { uses_data(); }
    void ftpBatch()
    {
        Row r = fetchRow();
        r.options.highResol = true;
        const QString file = photoFile(r.source);
        const QByteArray sourceBytes = bytesOf(file);
        const QImage photo = PhotoFiles::readPhoto(file);
        const QImage selected = selectedPicture(r, photo);
        const QImage expected =
            stepByStepPreview(photo, r.options, r.colour, r.marks.get(), selected);
        init();

        const QString folder = freshFolder(QStringLiteral("ftp"));
        FtpBatch::Options names;
        names.image = r.options;
        QList<CommandeFTPClasse> queue;
        QVERIFY(!FtpBatch::storePhoto(file,
                                      PhotoPreparation::prepare({file, QImage()},
                                                                FtpBatch::workerSettings(settingsOf(
                                                                    Use::FtpBatch, r, selected, folder))),
                                      folder, names, queue));
        const QString name = QFileInfo(file).fileName();
        const QString photoPath = QDir(folder).filePath(name);
        const QString thumbPath = QDir(folder).filePath(QStringLiteral("TN-") + name);
        QStringList sent;
        for (const CommandeFTPClasse &c : queue)
            sent << c.PCommande + QLatin1Char(' ') + c.PNomFichier + QLatin1Char(' ') + c.PFichier;
        QCOMPARE(sent, QStringList({"PUT " + name + " " + photoPath, "mkdir thumbnail ",
                                    "cd thumbnail ", "PUT TN-" + name + " " + thumbPath, "cd  ",
                                    "mkdir pwg_high ", "cd pwg_high ",
                                    "PUT " + name + " " + QFileInfo(file).absoluteFilePath(),
                                    "cd  "}));
        QCOMPARE(bytesOf(file), sourceBytes);

        // The canvas: the size limits the chosen side, less the frame bands
        // and the shadow's room, never enlarging; the rotation swaps the
        // sides unless it is a half or whole turn.
        const ImageOptions &o = r.options;
        const int band = o.frame ? o.frameSize : 0;
        const int shadow = o.frame && o.shadow ? 2 : 0;
        const SizeMode mode = !o.resize      ? SizeMode::None
                              : o.byMaxSide ? SizeMode::MaxSide
                              : o.byHeight  ? SizeMode::Height
                                            : SizeMode::Width;
        const QSize inside = limited(r.source, o.size, mode, 2 * band + shadow);
        const QSize canvas = inside + QSize(2 * band + shadow, 2 * band + shadow);
        const bool turned = o.rotation && o.angle % 180 != 0;
        const QSize written = turned ? canvas.transposed() : canvas;
        const QImage sentPhoto = decoded(photoPath);
        QCOMPARE(sentPhoto.size(), written);
        const QString plain = dir.filePath(QStringLiteral("ftp-expected.jpg"));
        QVERIFY(PhotoFiles::writeJpeg(expected, plain, quality1024(o.quality)));
        QVERIFY(near(sentPhoto, decoded(plain)));

        // The mark: the caption's pixels all lie in the place its settings
        // give it on the framed canvas, carried along by the rotation.
        const qint64 red = markPixels(sentPhoto);
        const auto marks = WatermarkRendering::settingsOf(r.marks.get());
        if (!o.watermark || !marks) {
            QCOMPARE(red, 0);
        } else {
            const QImage mark = WatermarkRendering::MakeImgWatermark(*marks, selected.width());
            const QImage blank(canvas, QImage::Format_RGB32);
            const QRect placed(WatermarkRendering::RetPosXWatermark(*marks, blank),
                               WatermarkRendering::RetPosYWatermark(*marks, blank), mark.width(),
                               mark.height());
            const QRect where = turnedRect(placed, canvas, o.rotation ? o.angle : 0)
                                    .adjusted(-3, -3, 3, 3);
            const QRect seen = markBounds(sentPhoto);
            QVERIFY2(where.contains(seen), qPrintable(QStringLiteral("mark at %1,%2 %3x%4")
                                                          .arg(seen.x()).arg(seen.y())
                                                          .arg(seen.width()).arg(seen.height())));
            if (o.angle % 90 == 0)
                QVERIFY(red > 100);
        }

        // The thumbnail: the photo as sent, resized by the thumbnail
        // options, no frame of its own.
        const QString &t = r.thumbnails.mode;
        const SizeMode thumbMode = t == "1" ? SizeMode::MaxSide
                                   : t == "2" ? SizeMode::Height
                                   : t == "3" ? SizeMode::Width
                                              : SizeMode::None;
        const QSize thumb = limited(written, r.thumbnails.size.toInt(), thumbMode, 0);
        QCOMPARE(QImageReader(thumbPath).size(), thumb);
        QVERIFY(PhotoFiles::writeJpeg(
            ModulePrepPhoto::MTraitImage(expected, r.thumbnails.size.toInt(),
                                         thumbMode == SizeMode::MaxSide,
                                         thumbMode == SizeMode::Height,
                                         thumbMode == SizeMode::Width, true, {}),
            plain, quality1024(o.quality)));
        QVERIFY(near(decoded(thumbPath), decoded(plain)));
    }

    // The gallery batch, as it runs: the full-size copy is the source at its
    // own size with the mark drawn at the mark's size; the web-size file is
    // that picture resized and framed as the size mode says, then turned; the
    // thumbnail is the web-size picture fitted into 128 x 128 without a frame;
    // the sums it sends are those of the files' bytes.
    void galleryBatch_data() { uses_data(); }
    void galleryBatch()
    {
        const Row r = fetchRow();
        const QString file = photoFile(r.source);
        const QImage photo = PhotoFiles::readPhoto(file);
        const QImage selected = selectedPicture(r, photo);
        const platform::Dictionary *marks = r.marks.get();
        const ImageOptions &o = r.options;

        // The same steps, one routine at a time.
        QImage full = photo.convertToFormat(QImage::Format_RGB32);
        const QImage mark = o.watermark ? WatermarkRendering::MakeImgWatermark(marks, selected)
                                        : QImage();
        if (!mark.isNull())
            WatermarkRendering::drawWatermark(full, mark,
                                              WatermarkRendering::RetPosXWatermark(marks, full),
                                              WatermarkRendering::RetPosYWatermark(marks, full));
        const ModulePrepPhoto::FrameSettings frame{o.frame, o.border, o.shadow, o.frameSize,
                                                   r.colour};
        QImage web = ModulePrepPhoto::MTraitImage(full, o.size, o.resize && o.byMaxSide,
                                                  o.resize && o.byHeight, o.resize && o.byWidth,
                                                  false, frame);
        const QSize framed = web.size();
        if (o.rotation)
            web = ModulePrepPhoto::mRotate(web, o.angle);
        const QImage thumb = ModulePrepPhoto::MTraitImage(web, kGalleryThumbnailSize, true, false,
                                                          false, true, frame);

        // The batch.
        const QString folder = freshFolder(QStringLiteral("gallery"));
        gallery::GalleryBatch batch;
        batch.folder = folder;
        QStringList shown;
        QList<gallery::PreparedPhoto> sent;
        batch.message = [&](const QString &t) { shown << t; };
        // The batch's files go when it ends: copies are kept as they were sent.
        const QString keptFolder = freshFolder(QStringLiteral("gallery-sent"));
        batch.send = [&](const gallery::PreparedPhoto &p) {
            gallery::PreparedPhoto copies = p;
            int n = 0;
            for (QString *file : {&copies.high, &copies.web, &copies.thumb}) {
                const QString copy = keptFolder + QStringLiteral("/%1.jpg").arg(n++);
                QFile::copy(*file, copy);
                *file = copy;
            }
            sent << copies;
            return gallery::Result<gallery::ImageSent>(gallery::ImageSent{gallery::ImageSent::Outcome::Added, {}});
        };
        QSignalSpy finished(&batch, &gallery::GalleryBatch::finished);
        batch.Do_TraitePaquet({{{file, true}}, o, settingsOf(Use::GalleryBatch, r, selected)});
        QVERIFY(!finished.isEmpty() || finished.wait(60000));
        QCOMPARE(shown, QStringList("Opération de transfert des Photos Terminée"));
        QCOMPARE(sent.size(), 1);
        const gallery::PreparedPhoto p = sent[0];
        const QImage copyWritten = decoded(p.high);
        const QImage webWritten = decoded(p.web);
        const QImage thumbWritten = decoded(p.thumb);

        const qint32 quality = quality1024(o.quality);
        QCOMPARE(copyWritten.size(), r.source);
        QVERIFY(near(copyWritten, asWritten(full, 1024)));
        if (!mark.isNull()) {
            const qint64 onCopy = markPixels(copyWritten);
            QVERIFY(onCopy > 50);
            QVERIFY(onCopy >= markPixels(asWritten(full, 1024)) * 9 / 10);
        }

        QCOMPARE(webWritten.size(), web.size());
        QVERIFY(near(webWritten, asWritten(web, quality)));
        // The side the mode limits has the size asked, frame and shadow
        // included, when the photo is larger.
        const int extra = o.frame ? 2 * o.frameSize + (o.shadow ? 2 : 0) : 0;
        const QSize inner = framed - QSize(extra, extra);
        if (!o.resize)
            QCOMPARE(inner, r.source);
        else if (o.byMaxSide && std::max(r.source.width(), r.source.height()) > o.size)
            QCOMPARE(std::max(framed.width(), framed.height()), o.size);
        else if (o.byHeight && r.source.height() > o.size)
            QCOMPARE(framed.height(), o.size);
        else if (o.byWidth && r.source.width() > o.size)
            QCOMPARE(framed.width(), o.size);
        if (o.rotation && o.angle % 180 != 0)
            QCOMPARE(webWritten.size(), framed.transposed());

        QCOMPARE(thumbWritten.size(), thumb.size());
        QVERIFY(thumb.width() <= kGalleryThumbnailSize && thumb.height() <= kGalleryThumbnailSize);
        QCOMPARE(std::max(thumb.width(), thumb.height()),
                 std::min(kGalleryThumbnailSize, std::max(web.width(), web.height())));
        QVERIFY(near(thumbWritten, asWritten(thumb, quality)));

        for (const auto &[path, sum] : {std::pair(p.high, p.highSum), std::pair(p.web, p.webSum),
                                        std::pair(p.thumb, p.thumbSum)})
            QCOMPARE(sum, QString::fromLatin1(
                              QCryptographicHash::hash(bytesOf(path), QCryptographicHash::Md5)
                                  .toHex()));

        // Unmarked, the web-size picture is the preview's. Marked, the mark
        // shrinks with the photo on it, where the preview keeps its size.
        const QImage preview =
            prepare({QString(), photo}, settingsOf(Use::Preview, r, selected)).picture;
        if (mark.isNull()) {
            QVERIFY(near(webWritten, asWritten(preview, quality)));
            return;
        }
        QCOMPARE(markPixels(photo), 0);
        const ModulePrepPhoto::Layout layout = ModulePrepPhoto::MCalculCadre(
            r.source, o.size, o.resize && o.byMaxSide, o.resize && o.byHeight,
            o.resize && o.byWidth, false, frame);
        if (layout.width < r.source.width() * 3 / 4)
            QVERIFY(markPixels(webWritten) < markPixels(preview) * 0.7);
    }

    // The gallery's copy of a JPEG is encoded while the photo decodes, the
    // mark drawn on the way: its bytes, and the photo's, are those of the
    // whole decoded picture marked and encoded, so the sum that names the
    // photo in the gallery does not depend on the way.
    void galleryCopyIsTheWholePictures_data()
    {
        QTest::addColumn<int>("place");
        QTest::newRow("no mark") << int(Place::None);
        QTest::newRow("top left") << int(Place::TopLeft);
        QTest::newRow("centre") << int(Place::Centre);
        QTest::newRow("bottom right") << int(Place::BottomRight);
    }
    void galleryCopyIsTheWholePictures()
    {
        QFETCH(int, place);
        const QString file = photoFile(QSize(900, 600));
        QVERIFY(JpegRows::open(bytesOf(file)) != nullptr);
        const auto dictionary = markDictionary(Place(place));
        const auto marks = WatermarkRendering::settingsOf(dictionary.get());
        ImageOptions o;
        o.size = 300;
        o.watermark = marks.has_value();
        const QString folder = freshFolder(QStringLiteral("wholecopy"));
        Settings s = settingsFor(Use::GalleryBatch, o, 0xFFFFFF, marks, 900, {}, folder);
        s.photo.path = QStringLiteral("a.jpg");
        s.thumbnailFile.path = QStringLiteral("TN-a.jpg");
        s.fullSizeCopy.path = QStringLiteral("HD/a.jpg");
        const Result r = prepare({file, QImage()}, s);
        QVERIFY2(r.prepared(), qPrintable(r.error));

        QImage whole = PhotoFiles::readPhoto(file);
        if (marks) {
            const QImage mark = WatermarkRendering::MakeImgWatermark(*marks, 900);
            QVERIFY(!mark.isNull());
            WatermarkRendering::drawWatermark(whole, mark,
                                              WatermarkRendering::RetPosXWatermark(*marks, whole),
                                              WatermarkRendering::RetPosYWatermark(*marks, whole));
        }
        const auto md5Of = [](const QImage &picture, qint32 quality) {
            QByteArray bytes;
            PhotoFiles::encodeJpeg(picture, quality, bytes);
            return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
        };
        QCOMPARE(r.fullSize.md5, md5Of(whole, 1024));
        QCOMPARE(QCryptographicHash::hash(bytesOf(r.fullSize.path), QCryptographicHash::Md5).toHex(),
                 r.fullSize.md5);
        const QImage web = ModulePrepPhoto::MTraitImage(whole, o.size, true, false, false, false,
                                                        {o.frame, o.border, o.shadow, o.frameSize,
                                                         0xFFFFFF});
        QCOMPARE(r.photo.md5, md5Of(web, s.quality));
    }

    // A photo cut short by another program while a batch prepares it (the
    // gallery's way, which encodes the copy while the photo decodes, and the
    // FTP batch's, which decodes it at its size): unreadable, with nothing
    // left in the working folder, or, when the cut came after its bytes were
    // read, prepared whole; never a picture with a part of it made up.
    void cutWhilePrepared_data()
    {
        QTest::addColumn<int>("use");
        QTest::addColumn<int>("after"); // mvtest::FileCutter::After
        QTest::addColumn<int>("nth");
        using After = mvtest::FileCutter::After;
        for (const Use use : {Use::GalleryBatch, Use::FtpBatch}) {
            const char *name = use == Use::GalleryBatch ? "gallery" : "FTP";
            QTest::addRow("%s, on opening", name) << int(use) << int(After::Opening) << 1;
            QTest::addRow("%s, on the second opening", name) << int(use) << int(After::Opening) << 2;
            QTest::addRow("%s, on the first read", name) << int(use) << int(After::Read) << 1;
            QTest::addRow("%s, on a later read", name) << int(use) << int(After::Read) << 3;
        }
    }
    void cutWhilePrepared()
    {
        QFETCH(int, use);
        QFETCH(int, after);
        QFETCH(int, nth);
        static const QByteArray whole = [] {
            QByteArray bytes;
            PhotoFiles::encodeJpeg(mvtest::grainyScene(3000, 2000), 980, bytes);
            return bytes;
        }();
        const QString file = dir.filePath(QStringLiteral("cut.jpg"));
        const auto restore = [&] {
            QFile f(file);
            return f.open(QIODevice::WriteOnly) && f.write(whole) == whole.size();
        };
        const QString folder = freshFolder(QStringLiteral("cut"));
        ImageOptions o;
        o.size = 600;
        Settings s = settingsFor(Use(use), o, 0xFFFFFF, std::nullopt, std::nullopt, {}, folder);
        s.photo.path = QStringLiteral("a.jpg");
        s.thumbnailFile.path = QStringLiteral("TN-a.jpg");
        if (Use(use) == Use::GalleryBatch)
            s.fullSizeCopy.path = QStringLiteral("HD/a.jpg");
        QVERIFY(restore());
        const Result uncut = prepare({file, QImage()}, s);
        QVERIFY2(uncut.prepared(), qPrintable(uncut.error));
        QVERIFY(QDir(folder).removeRecursively() && QDir().mkpath(folder));

        QVERIFY(restore());
        Result r;
        {
            mvtest::FileCutter cutter(file, mvtest::FileCutter::After(after), nth, whole.size() / 2);
            QVERIFY(cutter.armed());
            r = prepare({file, QImage()}, s);
        }
        if (r.prepared()) {
            QCOMPARE(r.photo.md5, uncut.photo.md5);
            QCOMPARE(r.thumbnailFile.md5, uncut.thumbnailFile.md5);
            QCOMPARE(r.fullSize.md5, uncut.fullSize.md5);
            return;
        }
        QCOMPARE(r.status, Status::SourceUnreadable);
        QVERIFY2(r.error.contains(QStringLiteral("cut.jpg")), qPrintable(r.error));
        QDirIterator left(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        QVERIFY2(!left.hasNext(), qPrintable(left.hasNext() ? left.next() : QString()));
    }

    // A photo of a batch that is a pipe now: unreadable at once, named in
    // the error, nothing left in the working folder, the pipe never waited on.
    void pipeIsUnreadable_data()
    {
        QTest::addColumn<int>("use");
        QTest::newRow("gallery") << int(Use::GalleryBatch);
        QTest::newRow("FTP") << int(Use::FtpBatch);
    }
    void pipeIsUnreadable()
    {
        QFETCH(int, use);
        const mvtest::FifoTrap pipe(dir.filePath(QStringLiteral("pipe.jpg")));
        QVERIFY(pipe.made());
        const QString folder = freshFolder(QStringLiteral("pipe"));
        Settings s = settingsFor(Use(use), ImageOptions(), 0xFFFFFF, std::nullopt, std::nullopt, {},
                                 folder);
        s.photo.path = QStringLiteral("a.jpg");
        s.thumbnailFile.path = QStringLiteral("TN-a.jpg");
        s.fullSizeCopy.path = QStringLiteral("HD/a.jpg");
        const Result r = prepare({dir.filePath(QStringLiteral("pipe.jpg")), QImage()}, s);
        QCOMPARE(r.status, Status::SourceUnreadable);
        QVERIFY2(r.error.contains(QStringLiteral("pipe.jpg"))
                     && r.error.endsWith(QStringLiteral("ce n'est pas un fichier ordinaire")),
                 qPrintable(r.error));
        QVERIFY(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
        QVERIFY(!pipe.caughtWaiting());
    }

    // A JPEG whose every row decodes but whose end is wrong (a second frame
    // header before its end marker: the decoder fails once the rows are
    // done): unreadable, and the full-size copy encoded while it decoded is
    // not left in the working folder, however far its encoding had come.
    void failureAtTheEndLeavesNoCopy()
    {
        const QString file = dir.filePath(QStringLiteral("bad-end.jpg"));
        {
            QByteArray bytes;
            QVERIFY(PhotoFiles::encodeJpeg(mvtest::grainyScene(1200, 800), 1024, bytes));
            const qsizetype sof = bytes.indexOf(QByteArray("\xFF\xC0", 2));
            QVERIFY(sof > 0 && bytes.endsWith(QByteArray("\xFF\xD9", 2)));
            const int length = (uchar(bytes[sof + 2]) << 8) | uchar(bytes[sof + 3]);
            bytes.insert(bytes.size() - 2, bytes.mid(sof, 2 + length));
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        }
        ImageOptions o;
        o.size = 300;
        for (int round = 0; round < 10; ++round) {
            const QString folder = freshFolder(QStringLiteral("badend"));
            Settings s = settingsFor(Use::GalleryBatch, o, 0xFFFFFF, std::nullopt, std::nullopt, {},
                                     folder);
            s.photo.path = QStringLiteral("a.jpg");
            s.thumbnailFile.path = QStringLiteral("TN-a.jpg");
            s.fullSizeCopy.path = QStringLiteral("HD/a.jpg");
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("two SOF markers"));
            const Result r = prepare({file, QImage()}, s);
            QCOMPARE(r.status, Status::SourceUnreadable);
            QVERIFY2(r.error.contains(QStringLiteral("bad-end.jpg")), qPrintable(r.error));
            QDirIterator left(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            QVERIFY2(!left.hasNext(), qPrintable(left.hasNext() ? left.next() : QString()));
        }
    }

    // Preparations running at the same time in several threads give what
    // each gives alone.
    void concurrentPreparations()
    {
        QList<std::pair<QString, Settings>> jobs;
        ImageOptions o;
        o.size = 200;
        o.frame = o.border = o.shadow = true;
        o.watermark = true;
        auto marks = WatermarkRendering::settingsOf(markDictionary(Place::BottomRight).get());
        for (int i = 0; i < 8; ++i) {
            o.frameSize = 5 + i;
            o.rotation = i % 2;
            o.angle = 90;
            const QString file = photoFile(QSize(800 + 10 * i, 600));
            const Use use = i % 3 == 0 ? Use::GalleryBatch : Use::FtpBatch;
            Settings s = settingsFor(use, o, 0x112233u * i, marks, 800, {}, QString());
            jobs.append({file, s}); // no paths: the bytes stay in memory
        }
        QList<QByteArray> alone;
        for (const auto &[file, s] : jobs) {
            const Result r = prepare({file, QImage()}, s);
            QVERIFY(r.prepared() && !r.photo.md5.isEmpty());
            alone << r.photo.md5 + r.thumbnailFile.md5;
        }

        QList<QByteArray> together(jobs.size());
        QList<QThread *> threads;
        for (int t = 0; t < 4; ++t)
            threads << QThread::create([&, t] {
                for (int round = 0; round < 3; ++round)
                    for (qsizetype i = t; i < jobs.size(); i += 2) {
                        const Result r = prepare({jobs[i].first, QImage()}, jobs[i].second);
                        if (round == 0 && t < 2)
                            together[i] = r.photo.md5 + r.thumbnailFile.md5;
                    }
            });
        for (QThread *t : threads)
            t->start();
        for (QThread *t : threads) {
            t->wait();
            delete t;
        }
        QCOMPARE(together, alone);
    }

    // Without paths the bytes stay in the result, to be written later under
    // names chosen then; they are the bytes a path would have received.
    void keptBytesStoredLater()
    {
        const QString folder = freshFolder(QStringLiteral("kept"));
        const QString file = photoFile(QSize(500, 400));
        ImageOptions o;
        o.size = 200;
        Settings s = settingsFor(Use::FtpBatch, o, 0xFFFFFF, std::nullopt, std::nullopt, {}, folder);
        const Result kept = prepare({file, QImage()}, s);
        QVERIFY(kept.photo.ok && kept.thumbnailFile.ok);
        QVERIFY(kept.photo.path.isEmpty() && !kept.photo.jpeg.isEmpty());
        QVERIFY(QDir(folder).isEmpty());

        const File stored = store(kept.photo, QStringLiteral("later/a001.jpg"), folder);
        QVERIFY2(stored.ok, qPrintable(stored.error));
        QCOMPARE(stored.path, QDir(folder).filePath(QStringLiteral("later/a001.jpg")));
        QVERIFY(stored.jpeg.isEmpty());
        QCOMPARE(bytesOf(stored.path), kept.photo.jpeg);
        QCOMPARE(stored.md5, kept.photo.md5);

        s.photo.path = QStringLiteral("direct.jpg");
        const Result direct = prepare({file, QImage()}, s);
        QCOMPARE(bytesOf(direct.photo.path), kept.photo.jpeg);

        const File outside = store(kept.photo, dir.filePath(QStringLiteral("nowhere/a.jpg")), folder);
        QVERIFY(!outside.ok && !outside.error.isEmpty());
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("nowhere"))));
    }

    // A write that fails on a full disk (a size limit, for root too): an
    // export onto a file of the user's leaves that file as it was; a file of
    // the working folder that could not be written goes, so that an older one
    // of the same name never passes for it.
    void fullDiskRemovesOnlyOwnFiles_data()
    {
        QTest::addColumn<bool>("inWorkingFolder");
        QTest::addColumn<bool>("folderSet");
        QTest::addColumn<bool>("kept"); // false: prepared first, stored later
        QTest::newRow("export onto a file of the user's") << false << false << false;
        QTest::newRow("export elsewhere, a working folder set") << false << true << false;
        QTest::newRow("kept bytes stored onto a file of the user's") << false << true << true;
        QTest::newRow("batch file in the working folder") << true << true << false;
        QTest::newRow("kept bytes stored in the working folder") << true << true << true;
    }
    void fullDiskRemovesOnlyOwnFiles()
    {
        QFETCH(bool, inWorkingFolder);
        QFETCH(bool, folderSet);
        QFETCH(bool, kept);
        const QString folder = freshFolder(QStringLiteral("work"));
        const QString user = freshFolder(QStringLiteral("user"));
        const QString target = QDir(inWorkingFolder ? folder : user).filePath("Vacances.jpg");
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the user's photo");
        old.close();

        ImageOptions o;
        o.size = 300;
        Settings s = settingsFor(Use::Export, o, 0xFFFFFF, std::nullopt, std::nullopt, {},
                                 folderSet ? folder : QString());
        s.folder = folderSet ? folder : QString();
        s.photo.path = kept ? QString() : target;
        const QImage photo = mvtest::scene(800, 600);
        File written;
        {
            const Result prepared = kept ? prepare({QString(), photo}, s) : Result();
            const mvtest::FileSizeLimit full{100};
            QVERIFY(full.active());
            written = kept ? store(prepared.photo, target, s.folder)
                           : prepare({QString(), photo}, s).photo;
        }
        QVERIFY(!written.ok);
        QVERIFY2(written.error.contains(QDir::toNativeSeparators(target)), qPrintable(written.error));
        if (inWorkingFolder) {
            QVERIFY(!QFileInfo::exists(target));
        } else {
            QCOMPARE(bytesOf(target), QByteArray("the user's photo"));
        }
        QCOMPARE(QDir(QFileInfo(target).absolutePath()).entryList(QDir::Files | QDir::Hidden).size(),
                 inWorkingFolder ? 0 : 1);
    }

    // The gallery's full-size copy is encoded while the photo and its
    // thumbnail are made: when the copy cannot be written (a full disk), the
    // photo and thumbnail made beside it go too, and nothing is left.
    void copyFailureLeavesNothing()
    {
        const QString folder = freshFolder(QStringLiteral("copyfails"));
        const QString source = dir.filePath(QStringLiteral("big.jpg"));
        QVERIFY(mvtest::scene(2400, 1600).save(source, "JPEG", 95));
        ImageOptions o;
        o.size = 200;
        Settings s = settingsFor(Use::GalleryBatch, o, 0xFFFFFF, std::nullopt, std::nullopt, {},
                                 folder);
        s.photo.path = QStringLiteral("a.jpg");
        s.thumbnailFile.path = QStringLiteral("TN-a.jpg");
        s.fullSizeCopy.path = QStringLiteral("HD/a.jpg");
        Result r;
        {
            // Room for the small files, not for the copy.
            const mvtest::FileSizeLimit full{256 * 1024};
            QVERIFY(full.active());
            r = prepare({source, QImage()}, s);
        }
        QCOMPARE(r.status, Status::CopyFailed);
        QVERIFY(!r.fullSize.ok);
        QVERIFY2(r.error.contains(QStringLiteral("a.jpg")), qPrintable(r.error));
        QDirIterator left(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        QVERIFY2(!left.hasNext(), qPrintable(left.hasNext() ? left.next() : QString()));
    }

    // Failures come back as values: nothing shown, nothing thrown.
    void failuresAreValues()
    {
        const QString folder = freshFolder(QStringLiteral("failures"));
        const QString bad = dir.filePath(QStringLiteral("not-a-photo.jpg"));
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
        f.close();

        ImageOptions o;
        for (Use use : {Use::FtpBatch, Use::GalleryBatch}) {
            Settings s = settingsFor(use, o, 0xFFFFFF, std::nullopt, std::nullopt, {}, folder);
            s.photo.path = QStringLiteral("a.jpg");
            s.thumbnailFile.path = QStringLiteral("TN-a.jpg");
            s.fullSizeCopy.path = QStringLiteral("HD/a.jpg");
            const Result r = prepare({bad, QImage()}, s);
            QCOMPARE(r.status, Status::SourceUnreadable);
            QVERIFY(r.error.contains(QStringLiteral("not-a-photo.jpg")));
            QVERIFY(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
        }
        QVERIFY(mvtest::dialogs().messages.isEmpty());

        // A photo file that cannot be written: said, removed, and the
        // thumbnail still made; a folder outside the working folder is
        // never made.
        const QString file = photoFile(QSize(400, 300));
        Settings s = settingsFor(Use::FtpBatch, o, 0xFFFFFF, std::nullopt, std::nullopt, {}, folder);
        s.photo.path = dir.filePath(QStringLiteral("elsewhere/a.jpg"));
        s.thumbnailFile.path = QStringLiteral("thumbs/TN-a.jpg");
        const Result r = prepare({file, QImage()}, s);
        QVERIFY(r.prepared());
        QVERIFY(!r.photo.ok);
        QVERIFY(!r.photo.error.isEmpty());
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("elsewhere"))));
        QVERIFY(r.thumbnailFile.ok);
        QCOMPARE(r.thumbnailFile.path, QDir(folder).filePath(QStringLiteral("thumbs/TN-a.jpg")));
        QVERIFY(mvtest::dialogs().messages.isEmpty());
    }
};

MV_TEST_MAIN(TestPhotoPreparation)
#include "tst_photopreparation.moc"
