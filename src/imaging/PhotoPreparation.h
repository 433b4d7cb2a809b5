#pragma once
// The one preparation of a photo, for every use: the main window's preview
// and export, the FTP batch and the gallery batch. A Settings value holds
// everything the preparation needs; where the uses differ (where the
// watermark goes, which full-size file goes with the photo, which files are
// written), that is a field of the value.
//
// prepare() reads no shared variable, shows nothing and throws nothing: its
// failures come back in the result. Any number of calls may run at the same
// time in worker threads.
//
// Steps, in this order:
//   1. the source: the picture given, or the file decoded (straight at the
//      size it gets inside the frame when nothing needs it whole);
//   2. with the mark on the full-size picture: the watermark drawn on the
//      source; with a full-size copy: the copy written, the photo made from
//      the same picture;
//   3. resize onto a white canvas with frame, border lines and shadow;
//   4. with the mark on the prepared picture: the watermark drawn on it;
//   5. the rotation;
//   6. the photo file, then the thumbnail (from the prepared picture, no
//      frame of its own) and its file.

#include "imaging/ImageOptions.h"
#include "imaging/ModulePrepPhoto.h"
#include "imaging/WatermarkRendering.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace PhotoPreparation {

// Which side the size limits; None keeps the picture's size.
enum class SizeMode { None, MaxSide, Height, Width };

struct Resize {
    qint32 size = 0; // below 8: no limit
    SizeMode mode = SizeMode::None;

    bool operator==(const Resize &) const = default;
};

// Where the watermark is drawn.
enum class MarkPlace {
    OnPrepared, // on the resized and framed picture, before the rotation
    OnFullSize, // on the source at full size, before the full-size copy is written
};

// The full-size file that goes with the photo.
enum class FullSize {
    None,       // none (preview, export)
    Source,     // the untouched source file itself; nothing is written
    MarkedCopy, // a copy of the source, marked when asked, written as JPEG
                // first; the photo is made from the same full-size picture
};

// A JPEG file the preparation produces.
struct Output {
    bool wanted = false;
    // Absolute, or relative to Settings::folder. Empty: the bytes are kept in
    // the result instead of being written.
    QString path;

    bool operator==(const Output &) const = default;
};

struct Settings {
    Resize resize;
    ModulePrepPhoto::FrameSettings frame;

    // The watermark option is on. With no mark settings (the watermark
    // window never validated) nothing is drawn.
    bool watermark = false;
    std::optional<WatermarkRendering::Settings> mark;
    // The width of the picture selected in the main window, which limits the
    // mark's width; none: no limit.
    std::optional<int> markWidthLimit;
    MarkPlace markPlace = MarkPlace::OnPrepared;

    bool rotation = false;
    qint32 angle = 0; // degrees

    // Files. `folder` is the working folder that relative paths are in; a
    // missing folder of an output inside it is made, for its owner only. A
    // file is written atomically: a failure leaves what was there as it was,
    // except inside `folder`, where a file that could not be written is
    // removed (an older one of the same name must not pass for it).
    QString folder;
    Output photo;            // the prepared picture
    qint32 quality = 1024;   // of the photo and the thumbnail, 0..1024
    FullSize fullSize = FullSize::None;
    Output fullSizeCopy;     // MarkedCopy: where the copy goes
    qint32 fullSizeQuality = 1024;
    bool thumbnail = false;  // make a thumbnail of the prepared picture
    Resize thumbnailSize;
    Output thumbnailFile;
};

// Where the source comes from: a picture already decoded (used as is), else
// the file.
struct Source {
    QString path;
    QImage picture;
};

// One file of the result.
struct File {
    QString path;      // as written (absolute); empty when kept in memory
    QByteArray jpeg;   // the bytes, when no path was given
    QByteArray md5;    // hex MD5 of the bytes written or kept
    bool ok = false;   // written (or encoded) completely
    QString error;     // why not, when it was wanted and is not ok
};

enum class Status {
    Prepared,
    SourceUnreadable, // nothing done; `error` says why
    CopyFailed,       // the full-size copy could not be made; nothing more was done
};

struct Result {
    Status status = Status::SourceUnreadable;
    QString error;
    QImage picture;   // the prepared picture (null unless Prepared)
    QImage thumbnail; // null when none was asked
    QImage mark;      // the watermark drawn; null when none was
    File photo;
    File thumbnailFile;
    File fullSize;    // Source: the source's path, ok when it exists

    bool prepared() const { return status == Status::Prepared; }
};

Result prepare(const Source &source, const Settings &settings);

// Writes a file whose bytes prepare() kept (an output without a path) to
// `path` (absolute, or relative to `folder`), as prepare() writes its files:
// atomically, a missing folder made only inside `folder`, a failed file
// removed when it is inside `folder`. The result is the file as written,
// without the bytes.
File store(const File &kept, const QString &path, const QString &folder = {});

// Writes a picture prepare() gave as it writes its files (to `out`, at the
// JPEG quality 0..1024), or keeps its bytes when `out` has no path.
File write(const QImage &picture, const Output &out, const QString &folder, qint32 quality);

// Whether the two settings make the same prepared picture of one source
// (they may differ in the files written and their quality).
bool samePicture(const Settings &a, const Settings &b);

// ---- Building the value ---------------------------------------------------

enum class Use { Preview, Export, FtpBatch, GalleryBatch };

// The thumbnail options as the application stores them.
struct ThumbnailOptions {
    QString size = QStringLiteral("128"); // the number its text begins with
    QString mode = QStringLiteral("1");   // "1" larger side, "2" height, "3" width
};

// Side of the square every gallery thumbnail fits in.
constexpr qint32 kGalleryThumbnailSize = 128;

// The JPEG quality (0..1024) of the quality slider's 0..100.
qint32 quality1024(int slider);

// The settings of one use from the main window's options and the
// application's: the frame colour, the watermark settings (none when the
// watermark window was never validated), the width of the selected picture,
// the thumbnail options (FTP batch only) and the working folder (batches).
// File names are the caller's: set photo.path, thumbnailFile.path and
// fullSizeCopy.path afterwards (the export: photo.path).
//   Preview: no file.  Export: the photo file at the slider's quality.
//   FtpBatch: photo and thumbnail (the thumbnail options), full size = the
//     source.  GalleryBatch: the mark on the full-size copy (quality 1024),
//     photo and a thumbnail fitting 128 x 128.
Settings settingsFor(Use use, const ImageOptions &options, QRgb frameColour,
                     const std::optional<WatermarkRendering::Settings> &mark,
                     std::optional<int> selectedWidth,
                     const ThumbnailOptions &thumbnails = {}, const QString &folder = {});

} // namespace PhotoPreparation
