#include "imaging/PhotoPreparation.h"

#include "imaging/JpegRows.h"
#include "imaging/PhotoFiles.h"
#include "platform/Files.h"
#include "platform/Folders.h"
#include "platform/Text.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <future>
#include <memory>
#include <tuple>

namespace PhotoPreparation {

namespace {

using ModulePrepPhoto::FrameSettings;

QImage resized(const QImage &source, const Resize &r, bool noFrame, const FrameSettings &frame)
{
    return ModulePrepPhoto::MTraitImage(source, r.size, r.mode == SizeMode::MaxSide,
                                        r.mode == SizeMode::Height, r.mode == SizeMode::Width,
                                        noFrame, frame);
}

QString absolutePath(const QString &folder, const QString &path)
{
    if (folder.isEmpty() || QDir::isAbsolutePath(path))
        return QFileInfo(path).absoluteFilePath();
    return QFileInfo(QDir(folder).filePath(path)).absoluteFilePath();
}

// Whether `path` lies inside the working folder, where every file is the
// preparation's own.
bool insideFolder(const QString &path, const QString &folder)
{
    if (folder.isEmpty())
        return false;
    const QString root = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath()).startsWith(root + QLatin1Char('/'));
}

// Writes the file at its path with `write` (atomically: a failure leaves
// what was there as it was). A file of the working folder that could not be
// written is removed, so that an older file of the same name never passes for
// this one; a file elsewhere (an export onto a file of the user's) is never
// removed.
void writeFile(File &file, const QString &folder,
               const std::function<bool(const QString &path, QString *error)> &write)
{
    auto fail = [&](const QString &cause) {
        file.ok = false;
        file.error = QStringLiteral("Impossible d'écrire %1 : %2")
                         .arg(QDir::toNativeSeparators(file.path), cause);
        if (insideFolder(file.path, folder) && QFileInfo(file.path).isFile())
            QFile::remove(file.path);
    };
    // Folders are made inside the working folder only, never elsewhere.
    const QString dir = QFileInfo(file.path).absolutePath();
    if (!QFileInfo(dir).isDir() && insideFolder(dir, folder)
        && !platform::makeOwnerOnlyFolder(dir))
        return fail(QStringLiteral("dossier impossible à créer"));
    QString error;
    if (!write(file.path, &error))
        return fail(error);
    file.ok = true;
    file.error.clear();
}

void writeBytes(File &file, const QByteArray &bytes, const QString &folder)
{
    writeFile(file, folder, [&](const QString &path, QString *error) {
        return platform::writeFileAtomically(path, bytes, platform::FileAccess::Default, error);
    });
}

// Writes what `encode` encodes where the output says (straight into the
// file, the bytes never all in memory), or keeps the bytes.
File produceWith(const PhotoFiles::JpegEncoder &encode, const Output &out, const QString &folder)
{
    File file;
    if (out.path.isEmpty()) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QString error;
        if (!encode(buffer, error)) {
            file.error = error;
            return file;
        }
        file.md5 = QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
        file.jpeg = bytes;
        file.ok = true;
        return file;
    }
    file.path = absolutePath(folder, out.path);
    QCryptographicHash md5(QCryptographicHash::Md5);
    writeFile(file, folder, [&](const QString &path, QString *error) {
        return PhotoFiles::writeEncodedFile(encode, path, error, [&](const char *data, qint64 n) {
            md5.addData(QByteArrayView(data, n));
        });
    });
    if (file.ok)
        file.md5 = md5.result().toHex();
    return file;
}

// Encodes the picture and writes it where the output says, or keeps the
// bytes.
File produce(const QImage &picture, const Output &out, const QString &folder, qint32 quality)
{
    return produceWith(
        [&](QIODevice &device, QString &why) {
            if (picture.isNull()) {
                why = out.path.isEmpty() ? QStringLiteral("Aucune image à enregistrer")
                                         : QStringLiteral("aucune image");
                return false;
            }
            return PhotoFiles::encodeJpegTo(picture, quality, device, why);
        },
        out, folder);
}

} // namespace

File write(const QImage &picture, const Output &out, const QString &folder, qint32 quality)
{
    return produce(picture, out, folder, quality);
}

bool samePicture(const Settings &a, const Settings &b)
{
    const auto frame = [](const FrameSettings &f) {
        return std::make_tuple(f.frame, f.border, f.shadow, f.size, f.colour);
    };
    const auto marked = [](const Settings &s) { return s.watermark && s.mark.has_value(); };
    return a.resize == b.resize && frame(a.frame) == frame(b.frame)
           && marked(a) == marked(b)
           && (!marked(a)
               || (*a.mark == *b.mark && a.markWidthLimit == b.markWidthLimit
                   && a.markPlace == b.markPlace))
           && a.rotation == b.rotation && (!a.rotation || a.angle == b.angle);
}

File store(const File &kept, const QString &path, const QString &folder)
{
    File file = kept;
    file.jpeg.clear();
    file.path = absolutePath(folder, path);
    if (!kept.ok || kept.jpeg.isEmpty()) {
        file.ok = false;
        if (file.error.isEmpty())
            file.error = QStringLiteral("Aucune image à enregistrer dans %1")
                             .arg(QDir::toNativeSeparators(file.path));
        return file;
    }
    writeBytes(file, kept.jpeg, folder);
    return file;
}

namespace {

QString sourceName(const Source &source)
{
    return source.path.isEmpty() ? QStringLiteral("(image)") : source.path;
}

} // namespace

Result prepare(const Source &source, const Settings &s)
{
    Result result;
    const bool marking = s.watermark && s.mark.has_value();
    const bool markFullSize = marking && s.markPlace == MarkPlace::OnFullSize;
    const bool copy = s.fullSize == FullSize::MarkedCopy;

    // The picture drawn inside the frame, and where.
    QImage inner;
    ModulePrepPhoto::Layout layout;
    const auto laidOut = [&](const QImage &source) {
        return ModulePrepPhoto::MCalculCadre(source.size(), s.resize.size,
                                             s.resize.mode == SizeMode::MaxSide,
                                             s.resize.mode == SizeMode::Height,
                                             s.resize.mode == SizeMode::Width, false, s.frame);
    };
    // The copy, when it is encoded apart: by the rows' encoder while the
    // photo decodes, or from the decoded picture on a thread of its own.
    // Both are joined before the result goes (also on the way out of an
    // early return): `rows` before `streamedCopy`, which its encoder fills.
    File streamedCopy;
    std::unique_ptr<JpegRows> rows;
    std::future<File> copyJob;
    const auto copyPending = [&] { return rows != nullptr || copyJob.valid(); };
    const auto takeCopy = [&] {
        if (rows) {
            rows->join();
            rows.reset();
            return streamedCopy;
        }
        return copyJob.get();
    };
    if (markFullSize || copy) {
        const QImage mark =
            markFullSize ? WatermarkRendering::MakeImgWatermark(*s.mark, s.markWidthLimit) : QImage();
        // The photo is made from the same picture as the copy, which spares
        // decoding the copy again: the two differ only by the copy's
        // rounding at top quality. Encoding the copy is the longest step:
        // it runs beside the rest when the photo and its thumbnail stay in
        // memory or in the working folder (and so can go again if the copy
        // fails); else it comes first.
        const Output out = s.fullSizeCopy.wanted ? s.fullSizeCopy : Output{true, QString()};
        const auto own = [&](const Output &o) {
            return !o.wanted || o.path.isEmpty()
                   || insideFolder(absolutePath(s.folder, o.path), s.folder);
        };
        const bool alongside = copy && own(s.photo) && (!s.thumbnail || own(s.thumbnailFile));

        QImage full = source.picture;
        if (full.isNull()) {
            // The file is read once, then decoded from its bytes.
            QByteArray bytes;
            if (!PhotoFiles::readPhotoBytes(source.path, bytes, &result.error)) {
                result.status = Status::SourceUnreadable;
                return result;
            }
            // A plain JPEG's rows are encoded into the copy as they are
            // decoded, the mark drawn on them on the way.
            if (alongside)
                rows = JpegRows::open(bytes);
            if (rows) {
                JpegRows *feed = rows.get();
                rows->alongside([&streamedCopy, feed, out, folder = s.folder,
                                 q = s.fullSizeQuality] {
                    streamedCopy = produceWith(
                        [&](QIODevice &device, QString &why) { return feed->encode(device, q, why); },
                        out, folder);
                });
                JpegRows::Overlay overlay;
                if (!mark.isNull()) {
                    const QImage &target = rows->picture();
                    const QPoint at(WatermarkRendering::RetPosXWatermark(*s.mark, target),
                                    WatermarkRendering::RetPosYWatermark(*s.mark, target));
                    overlay.area = QRect(at, mark.size());
                    overlay.draw = [&mark, at](QImage &picture) {
                        WatermarkRendering::drawWatermark(picture, mark, at.x(), at.y());
                    };
                }
                full = rows->decode(overlay);
                if (full.isNull()) {
                    // Data the decoder gives up on: the reader has its say
                    // (its picture or its error) and the copy is made again.
                    rows.reset();
                    streamedCopy = File();
                }
            }
            if (full.isNull()) {
                full = PhotoFiles::decodePhoto(bytes, source.path, &result.error);
                if (full.isNull()) {
                    if (result.error.isEmpty())
                        result.error = QStringLiteral("Impossible de lire l'image %1").arg(sourceName(source));
                    result.status = Status::SourceUnreadable;
                    return result;
                }
            }
        }
        if (markFullSize) {
            result.mark = mark;
            if (!mark.isNull() && !rows) {
                full = full.convertToFormat(QImage::Format_RGB32);
                WatermarkRendering::drawWatermark(full, mark,
                                                  WatermarkRendering::RetPosXWatermark(*s.mark, full),
                                                  WatermarkRendering::RetPosYWatermark(*s.mark, full));
            }
        }
        if (copy && !rows) {
            if (alongside) {
                copyJob = std::async(std::launch::async,
                                     [full, out, folder = s.folder, q = s.fullSizeQuality] {
                                         return produce(full, out, folder, q);
                                     });
            } else {
                result.fullSize = produce(full, out, s.folder, s.fullSizeQuality);
                if (!result.fullSize.ok) {
                    result.error = result.fullSize.error;
                    result.status = Status::CopyFailed;
                    return result;
                }
            }
        }
        layout = laidOut(full);
        inner = std::move(full);
    } else if (!source.picture.isNull()) {
        layout = laidOut(source.picture);
        inner = source.picture;
    } else {
        // Nothing needs the whole photo: decode it at the size it gets.
        inner = ModulePrepPhoto::MLitFichier(
            source.path, s.resize.size, s.resize.mode == SizeMode::MaxSide,
            s.resize.mode == SizeMode::Height, s.resize.mode == SizeMode::Width, false, s.frame,
            &layout, &result.error);
    }

    // Framed, marked and turned: with a rotation in one go, so that the
    // unturned canvas is never whole beside the turned one.
    QImage picture;
    QImage mark;
    if (!inner.isNull()) {
        ModulePrepPhoto::Overlay overlay;
        if (marking && !markFullSize) {
            mark = WatermarkRendering::MakeImgWatermark(*s.mark, s.markWidthLimit);
            if (!mark.isNull()) {
                const QSize canvas = layout.canvas();
                overlay = {mark, QPoint(WatermarkRendering::RetPosXWatermark(*s.mark, canvas),
                                        WatermarkRendering::RetPosYWatermark(*s.mark, canvas))};
            }
        }
        picture = ModulePrepPhoto::MDessineTourne(inner, layout, false, s.frame, overlay,
                                                  s.rotation ? s.angle : 0);
        // The source's pixels are no longer needed (a full-size one goes now).
        inner = QImage();
    }
    if (picture.isNull()) {
        if (copyPending()) {
            result.fullSize = takeCopy();
            if (!result.fullSize.ok) {
                result.error = result.fullSize.error;
                result.status = Status::CopyFailed;
                return result;
            }
        }
        if (result.error.isEmpty())
            result.error = QStringLiteral("Impossible de lire l'image %1").arg(sourceName(source));
        result.status = Status::SourceUnreadable;
        return result;
    }

    if (marking && !markFullSize)
        result.mark = mark;

    result.status = Status::Prepared;
    result.picture = picture;
    if (s.photo.wanted)
        result.photo = produce(picture, s.photo, s.folder, s.quality);
    if (s.thumbnail) {
        result.thumbnail = resized(picture, s.thumbnailSize, true, s.frame);
        if (s.thumbnailFile.wanted)
            result.thumbnailFile = produce(result.thumbnail, s.thumbnailFile, s.folder, s.quality);
    }
    if (s.fullSize == FullSize::Source) {
        result.fullSize.path = QFileInfo(source.path).absoluteFilePath();
        result.fullSize.ok = !source.path.isEmpty() && QFileInfo(source.path).isFile();
    }
    if (copyPending()) {
        result.fullSize = takeCopy();
        if (!result.fullSize.ok) {
            // No copy: the photo and thumbnail made beside it go too.
            for (const File *made : {&result.photo, &result.thumbnailFile}) {
                if (made->ok && insideFolder(made->path, s.folder) && QFileInfo(made->path).isFile())
                    QFile::remove(made->path);
            }
            Result failed;
            failed.error = result.fullSize.error;
            failed.fullSize = result.fullSize;
            failed.mark = result.mark;
            failed.status = Status::CopyFailed;
            return failed;
        }
    }
    return result;
}

qint32 quality1024(int slider)
{
    return platform::toInt32(double(qint64(slider) * 1024) / 100.0);
}

Settings settingsFor(Use use, const ImageOptions &o, QRgb frameColour,
                     const std::optional<WatermarkRendering::Settings> &mark,
                     std::optional<int> selectedWidth, const ThumbnailOptions &thumbnails,
                     const QString &folder)
{
    Settings s;
    s.resize.size = o.size;
    s.resize.mode = !o.resize      ? SizeMode::None
                    : o.byMaxSide ? SizeMode::MaxSide
                    : o.byHeight  ? SizeMode::Height
                    : o.byWidth   ? SizeMode::Width
                                  : SizeMode::None;
    s.frame = {o.frame, o.border, o.shadow, o.frameSize, frameColour};
    s.watermark = o.watermark;
    s.mark = mark;
    s.markWidthLimit = selectedWidth;
    s.rotation = o.rotation;
    s.angle = o.angle;
    s.quality = quality1024(o.quality);

    switch (use) {
    case Use::Preview:
        break;
    case Use::Export:
        s.photo.wanted = true;
        break;
    case Use::FtpBatch: {
        s.folder = folder;
        s.photo.wanted = true;
        s.fullSize = FullSize::Source;
        s.thumbnail = true;
        s.thumbnailFile.wanted = true;
        s.thumbnailSize.size = platform::numberInText(thumbnails.size);
        const QString &m = thumbnails.mode;
        s.thumbnailSize.mode = m == QLatin1String("1")   ? SizeMode::MaxSide
                               : m == QLatin1String("2") ? SizeMode::Height
                               : m == QLatin1String("3") ? SizeMode::Width
                                                         : SizeMode::None;
        break;
    }
    case Use::GalleryBatch:
        s.folder = folder;
        s.markPlace = MarkPlace::OnFullSize;
        s.fullSize = FullSize::MarkedCopy;
        s.fullSizeCopy.wanted = true;
        s.fullSizeQuality = 1024;
        s.photo.wanted = true;
        s.thumbnail = true;
        s.thumbnailFile.wanted = true;
        s.thumbnailSize = {kGalleryThumbnailSize, SizeMode::MaxSide};
        break;
    }
    return s;
}

} // namespace PhotoPreparation
