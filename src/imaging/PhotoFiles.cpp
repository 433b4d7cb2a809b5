#include "imaging/PhotoFiles.h"

#include "platform/Files.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cstring>

namespace PhotoFiles {

namespace {

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

QString readError(const QString &path, const QString &cause)
{
    return QStringLiteral("Impossible de lire l'image %1 : %2")
        .arg(QDir::toNativeSeparators(path), cause);
}

// A JPEG stream walked marker by marker: true when its end-of-image marker
// comes after the last scan, false when the data stops before it. Segments
// are skipped by their length, so an end marker inside an embedded preview
// does not count; stray bytes between segments are passed over, as the
// decoder does.
bool jpegReachesEnd(const uchar *d, qint64 n)
{
    qint64 i = 2; // after the start-of-image marker
    while (i < n) {
        // The next marker: 0xFF (fill bytes allowed) and a code.
        const void *ff = std::memchr(d + i, 0xFF, size_t(n - i));
        if (!ff)
            return false;
        i = static_cast<const uchar *>(ff) - d;
        while (i < n && d[i] == 0xFF)
            ++i;
        if (i >= n)
            return false;
        const uchar code = d[i++];
        if (code == 0xD9)
            return true;
        if (code == 0x00 || code == 0x01 || code == 0xD8 || (code >= 0xD0 && code <= 0xD7))
            continue; // no length follows
        if (i + 2 > n)
            return false;
        const int length = (d[i] << 8) | d[i + 1];
        if (length < 2)
            return false;
        i += length;
        if (i > n)
            return false;
        if (code != 0xDA)
            continue;
        // The coded data of a scan runs to the next marker that is not a
        // stuffed byte or a restart marker.
        for (;;) {
            const void *next = std::memchr(d + i, 0xFF, size_t(n - i));
            if (!next)
                return false;
            i = static_cast<const uchar *>(next) - d;
            if (i + 1 >= n)
                return false;
            const uchar after = d[i + 1];
            if (after == 0x00 || (after >= 0xD0 && after <= 0xD7)) {
                i += 2;
                continue;
            }
            if (after == 0xFF) {
                ++i;
                continue;
            }
            break; // a marker at i
        }
    }
    return false;
}

// True for a frame coded with arithmetic coding, which can pack a plain
// picture into far fewer bytes than any Huffman-coded one.
bool jpegArithmetic(const uchar *d, qint64 n)
{
    qint64 i = 2;
    while (i + 4 <= n && d[i] == 0xFF) {
        const uchar code = d[i + 1];
        if ((code >= 0xC9 && code <= 0xCB) || (code >= 0xCD && code <= 0xCF))
            return true;
        if (code == 0xDA || code == 0xD9)
            return false;
        i += 2 + ((d[i + 2] << 8) | d[i + 3]);
    }
    return false;
}

// The format a reader given the file itself tries first: the one its name
// says (then the one its content says).
QByteArray formatHint(const QString &path)
{
    return QFileInfo(path).suffix().toLower().toLatin1();
}

// Passes writes on to another device, showing each to an observer first
// (a hash of the bytes, say).
class Observed final : public QIODevice {
public:
    Observed(QIODevice &target, const std::function<void(const char *, qint64)> &observer)
        : m_target(target), m_observer(observer)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 len) override
    {
        const qint64 n = m_target.write(data, len);
        if (n > 0 && m_observer)
            m_observer(data, n);
        if (n != len)
            setErrorString(m_target.errorString());
        return n;
    }

private:
    QIODevice &m_target;
    const std::function<void(const char *, qint64)> &m_observer;
};

} // namespace

void prepareReader(QImageReader &reader)
{
    // Raised once, whichever thread reads first; never written again, so
    // readers in other threads only read it.
    static const bool raised = [] {
        if (QImageReader::allocationLimit() != 0
            && QImageReader::allocationLimit() < kAllocationLimitMB)
            QImageReader::setAllocationLimit(kAllocationLimitMB);
        return true;
    }();
    Q_UNUSED(raised);
    reader.setAutoTransform(false);
}

QString incompleteCause(const QByteArray &bytes, QSize declared)
{
    const auto *d = reinterpret_cast<const uchar *>(bytes.constData());
    const qint64 n = bytes.size();
    if (n < 3 || d[0] != 0xFF || d[1] != 0xD8 || d[2] != 0xFF)
        return {};
    const QString incomplete = QStringLiteral("les données de l'image s'arrêtent avant sa fin");
    if (!jpegReachesEnd(d, n))
        return incomplete;
    if (declared.isValid() && !jpegArithmetic(d, n)
        && qint64(declared.width()) * declared.height() > n * 4096)
        return incomplete;
    return {};
}

bool readPhotoBytes(const QString &path, QByteArray &bytes, QString *error,
                    const std::atomic<bool> *stop)
{
    bytes.clear();
    QFile file;
    QString cause;
    if (!platform::openRegularFile(path, file, &cause)) {
        setError(error, readError(path, cause));
        return false;
    }
    // Read in pieces up to the end the reads find, whatever size the file
    // had when it was opened: a file cut short meanwhile gives fewer bytes.
    // The bytes are the file's only when it did not change during the read:
    // a read that crosses a cut can give the old length with a part of it
    // zeroed.
    constexpr qint64 kPiece = qint64(4) << 20;
    constexpr qint64 kLargest = qint64(kAllocationLimitMB) << 20;
    const platform::FileStamp before = platform::fileStamp(file);
    const qint64 size = before.size;
    if (size > 0 && size <= kLargest)
        bytes.reserve(size + 1);
    for (;;) {
        if (stop && stop->load()) {
            bytes.clear();
            setError(error, readError(path, QStringLiteral("lecture interrompue")));
            return false;
        }
        const qint64 at = bytes.size();
        if (at > kLargest) {
            bytes.clear();
            setError(error, readError(path, QStringLiteral("fichier trop grand")));
            return false;
        }
        // At least one byte past the size seen at the start, so that the
        // end is found by a read.
        const qint64 want = size + 1 - at;
        const qint64 piece = want > 0 ? std::min(want, kPiece) : kPiece;
        bytes.resize(at + piece);
        const qint64 n = file.read(bytes.data() + at, piece);
        if (n < 0) {
            const QString cause = file.errorString();
            bytes.clear();
            setError(error, readError(path, cause));
            return false;
        }
        bytes.resize(at + n);
        if (n == 0)
            break;
    }
    const platform::FileStamp after = platform::fileStamp(file);
    if (after.size < 0 || after != before || bytes.size() != size) {
        bytes.clear();
        setError(error, readError(path, QStringLiteral("le fichier a changé pendant sa lecture")));
        return false;
    }
    return true;
}

QImage decodePhotoScaled(const QByteArray &bytes, const QString &path,
                         const std::function<QSize(QSize stored)> &sizeFor, QString *error)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, formatHint(path));
    prepareReader(reader);
    const QSize stored = reader.size();
    const QString cause = incompleteCause(bytes, stored);
    if (!cause.isEmpty()) {
        setError(error, readError(path, cause));
        return {};
    }
    QSize size;
    if (sizeFor && stored.isValid()) {
        size = sizeFor(stored);
        if (size.isValid() && !size.isEmpty() && size != stored
            && size.width() <= stored.width() && size.height() <= stored.height())
            reader.setScaledSize(size);
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        setError(error, readError(path, reader.errorString()));
        return {};
    }
    // Formats without their own scaling, or a stored size that differed.
    if (size.isValid() && !size.isEmpty() && image.size() != size
        && size.width() <= image.width() && size.height() <= image.height())
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage decodePhoto(const QByteArray &bytes, const QString &path, QString *error)
{
    return decodePhotoScaled(bytes, path, {}, error);
}

QImage readPhoto(const QString &path, QString *error)
{
    QByteArray bytes;
    if (!readPhotoBytes(path, bytes, error))
        return {};
    return decodePhoto(bytes, path, error);
}

QImage readPhotoScaled(const QString &path, QSize size, QString *error)
{
    QByteArray bytes;
    if (!readPhotoBytes(path, bytes, error))
        return {};
    return decodePhotoScaled(bytes, path, [size](QSize) { return size; }, error);
}

QSize headerSize(const QString &path)
{
    QFile file;
    if (!platform::openRegularFile(path, file))
        return {};
    QImageReader reader(&file, formatHint(path));
    prepareReader(reader);
    return reader.size();
}

QSize photoSize(const QString &path)
{
    QByteArray bytes;
    if (!readPhotoBytes(path, bytes))
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, formatHint(path));
    prepareReader(reader);
    const QSize size = reader.size();
    return incompleteCause(bytes, size).isEmpty() ? size : QSize();
}

int jpegQuality(int quality1024)
{
    return std::clamp(qRound(quality1024 * 100.0 / 1024.0), 0, 100);
}

bool writeJpeg(const QImage &image, const QString &path, int quality1024, QString *error)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (image.isNull()) {
        setError(error, QStringLiteral("Aucune image à enregistrer dans %1").arg(shown));
        return false;
    }
    // Encoded straight into the file; the old file stays until every byte
    // is on the disk.
    QString cause;
    if (!writeJpegFile(image, path, quality1024, &cause)) {
        setError(error, QStringLiteral("Impossible d'écrire %1 : %2").arg(shown, cause));
        return false;
    }
    return true;
}

bool writeJpegFile(const QImage &image, const QString &path, int quality1024, QString *error,
                   const std::function<void(const char *, qint64)> &written)
{
    const auto encode = [&](QIODevice &out, QString &why) {
        return encodeJpegTo(image, quality1024, out, why);
    };
    return writeEncodedFile(encode, path, error, written);
}

bool encodeJpegTo(const QImage &image, int quality1024, QIODevice &out, QString &why)
{
    QImageWriter writer(&out, "jpeg");
    writer.setQuality(jpegQuality(quality1024));
    if (writer.write(image))
        return true;
    why = writer.errorString();
    return false;
}

bool writeEncodedFile(const JpegEncoder &encode, const QString &path, QString *error,
                      const std::function<void(const char *, qint64)> &written)
{
    const auto observed = [&](QIODevice &file, QString &why) {
        Observed out(file, written);
        return encode(out, why);
    };
    return platform::writeFileAtomically(path, observed, platform::FileAccess::Default, error);
}

bool encodeJpeg(const QImage &image, int quality1024, QByteArray &jpeg, QString *error)
{
    jpeg.clear();
    if (image.isNull()) {
        setError(error, QStringLiteral("Aucune image à enregistrer"));
        return false;
    }
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QString why;
    if (!encodeJpegTo(image, quality1024, buffer, why)) {
        setError(error, why);
        jpeg.clear();
        return false;
    }
    return true;
}

} // namespace PhotoFiles
