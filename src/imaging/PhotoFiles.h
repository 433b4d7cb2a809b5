#pragma once
// Reading photos and writing prepared pictures as JPEG files.

#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>
#include <functional>

class QIODevice;
class QImageReader;

namespace PhotoFiles {

// Qt's image allocation limit while the program reads photos, in megabytes.
// The default of 256 MB refuses photos above about 67 megapixels.
constexpr int kAllocationLimitMB = 2048;

// Sets up a reader for a photo: the picture is used as stored (no automatic
// rotation from its orientation tag) and large photos are allowed.
void prepareReader(QImageReader &reader);

// Reads a photo file's bytes into memory: only a regular file, opened
// without waiting (platform::openRegularFile()), in pieces up to the end
// that the reads find (a photo's file is never mapped: one cut short
// meanwhile gives fewer bytes, never a fault). False, with *error set to a
// readable text naming the file and the cause, when it cannot be read;
// `stop`, once set, ends the read (false).
bool readPhotoBytes(const QString &path, QByteArray &bytes, QString *error = nullptr,
                    const std::atomic<bool> *stop = nullptr);

// Why the bytes of a JPEG file cannot be a whole picture of the size it
// declares, or an empty text when nothing says so (always for other
// formats). A JPEG must reach its end marker after its last scan, and hold
// at least one byte for every 4096 pixels it declares: even a plain grey
// picture takes a bit for each block of 8 x 8 pixels.
QString incompleteCause(const QByteArray &bytes, QSize declared);

// Decodes a photo's bytes as stored; `path` names it in error texts and its
// suffix gives the format tried first, as for the file itself. Data that
// stop early are unreadable. On failure returns a null picture and, when
// given, sets *error to a readable text naming the file and the cause.
QImage decodePhoto(const QByteArray &bytes, const QString &path, QString *error = nullptr);

// The same, decoded straight at sizeFor(stored size) (JPEG photos at a
// reduced scale, then averaged down) when the stored size is known from the
// header; an invalid or larger size, or none known, decodes it whole.
QImage decodePhotoScaled(const QByteArray &bytes, const QString &path,
                         const std::function<QSize(QSize stored)> &sizeFor,
                         QString *error = nullptr);

// Reads a picture file as stored (readPhotoBytes, then decodePhoto).
QImage readPhoto(const QString &path, QString *error = nullptr);

// Reads a picture file decoded straight at `size` (JPEG files are decoded at
// a reduced scale, then averaged down), as readPhoto followed by an
// averaging resize would give. An invalid or larger size reads it whole.
QImage readPhotoScaled(const QString &path, QSize size, QString *error = nullptr);

// The stored size of a picture file without decoding it; invalid when the
// file cannot be read as a picture.
QSize photoSize(const QString &path);

// The size a picture file's header declares, read from the header alone
// (the file is opened as readPhotoBytes() opens it); invalid when it cannot
// be read.
QSize headerSize(const QString &path);

// A JPEG quality on the 0..1024 scale of the program's settings mapped onto
// Qt's 0..100 (out-of-range values are clamped).
int jpegQuality(int quality1024);

// Writes `image` as a JPEG file of the given quality (0..1024). The file is
// replaced only once it is completely written. False on any failure (no
// picture, folder missing or unwritable, disk full, a target that exists and
// is no ordinary file), with *error set.
bool writeJpeg(const QImage &image, const QString &path, int quality1024,
               QString *error = nullptr);

// The same, encoding straight into the file (the bytes are never all held in
// memory), each piece written shown to `written` when given. *error gets the
// cause alone.
bool writeJpegFile(const QImage &image, const QString &path, int quality1024,
                   QString *error = nullptr,
                   const std::function<void(const char *, qint64)> &written = {});

// Encodes a JPEG file into a device: false, with the cause in `why`, when
// encoding or writing fails.
using JpegEncoder = std::function<bool(QIODevice &out, QString &why)>;

// Encodes `image` at the quality (0..1024) into `out` with the platform's
// JPEG writer.
bool encodeJpegTo(const QImage &image, int quality1024, QIODevice &out, QString &why);

// writeJpegFile with the encoding given.
bool writeEncodedFile(const JpegEncoder &encode, const QString &path, QString *error = nullptr,
                      const std::function<void(const char *, qint64)> &written = {});

// The bytes of `image` as a JPEG file of the given quality (0..1024), as
// writeJpeg writes them. False for no picture or when encoding fails.
bool encodeJpeg(const QImage &image, int quality1024, QByteArray &jpeg,
                QString *error = nullptr);

} // namespace PhotoFiles
