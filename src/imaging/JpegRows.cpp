#include "imaging/JpegRows.h"

#include "imaging/PhotoFiles.h"

#include <QColorSpace>
#include <QIODevice>
#include <QImageReader>
#include <QMap>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

extern "C" {
#include <jpeglib.h>
#include <jerror.h>
}

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not
// return: it jumps back to the setjmp of the call that failed. Every frame
// it crosses holds only plain data.
struct ErrorJump {
    // Must stay the first member: libjpeg hands back a pointer to the manager, and jumpOnError
    // casts it to the whole struct. The two other structs with a manager rely on the same layout.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

extern "C" void jumpOnError(j_common_ptr info)
{
    auto *e = reinterpret_cast<ErrorJump *>(info->err);
    (*info->err->format_message)(info, e->message);
    // The message is formatted before the jump, because the caller that lands in setjmp may read
    // it from the struct.
    std::longjmp(e->jump, 1);
}

// Warnings (corrupt data that the decoder goes over) are passed over, as
// the platform's reader does: the picture is what the decoder makes of it.
// Data that end early are an error, though: the rest of the picture would be
// made up.
extern "C" void onMessage(j_common_ptr info, int level)
{
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
        jumpOnError(info);
}

void useErrorJump(jpeg_error_mgr *&err, ErrorJump &e)
{
    err = jpeg_std_error(&e.manager);
    e.manager.error_exit = jumpOnError;
    e.manager.emit_message = onMessage;
    e.message[0] = '\0';
}

// RGB32 as it lies in memory.
constexpr J_COLOR_SPACE kPixelLayout =
    Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;

// Sets how often decode publishes, and so how soon a waiting encoder can go on: a height of 40
// goes in bands of 16, 16 and 8.
constexpr int kBand = 16; // rows decoded or encoded at a time

// Writes the encoder's output to a device; a write that the device does not
// take whole stops the encoding.
struct DeviceDestination {
    jpeg_destination_mgr manager;
    QIODevice *device;
    // Tells a device failure from a libjpeg error, so that encode knows which of the two texts to
    // report.
    bool writeFailed;
    JOCTET buffer[4096];
};

extern "C" void startDestination(j_compress_ptr info)
{
    auto *d = reinterpret_cast<DeviceDestination *>(info->dest);
    d->manager.next_output_byte = d->buffer;
    d->manager.free_in_buffer = sizeof d->buffer;
}

// Zero bytes count as success without touching the device, which happens when the data ended
// exactly at a buffer boundary.
bool writeOut(DeviceDestination *d, qint64 n)
{
    if (n > 0 && d->device->write(reinterpret_cast<const char *>(d->buffer), n) != n) {
        d->writeFailed = true;
        return false;
    }
    return true;
}

extern "C" boolean emptyDestination(j_compress_ptr info)
{
    auto *d = reinterpret_cast<DeviceDestination *>(info->dest);
    // libjpeg calls this when the buffer is full, and its two position fields need not be current
    // then, so the whole 4096 bytes are written whatever free_in_buffer says.
    if (!writeOut(d, qint64(sizeof d->buffer)))
        (*info->err->error_exit)(reinterpret_cast<j_common_ptr>(info));
    d->manager.next_output_byte = d->buffer;
    d->manager.free_in_buffer = sizeof d->buffer;
    return TRUE;
}

extern "C" void endDestination(j_compress_ptr info)
{
    auto *d = reinterpret_cast<DeviceDestination *>(info->dest);
    // The last piece is what the buffer holds so far: with 4000 of 4096 bytes free, 96 are
    // written.
    if (!writeOut(d, qint64(sizeof d->buffer - d->manager.free_in_buffer)))
        (*info->err->error_exit)(reinterpret_cast<j_common_ptr>(info));
}

// What the platform's reader gives a picture besides its pixels: each
// comment as a text ("Key: value", else a description) and the profile's
// pieces, taken in the order they come, as its colour space.
void readerMetadata(const jpeg_decompress_struct &info, QImage &picture)
{
    QByteArray profile;
    for (jpeg_saved_marker_ptr m = info.marker_list; m; m = m->next) {
        const auto *data = reinterpret_cast<const char *>(m->data);
        if (m->marker == JPEG_COM) {
            const QString s = QString::fromUtf8(data, qsizetype(m->data_length));
            const qsizetype colon = s.indexOf(QLatin1String(": "));
            if (colon == -1 || s.indexOf(QLatin1Char(' ')) < colon)
                picture.setText(QStringLiteral("Description"), s);
            else
                picture.setText(s.left(colon), s.mid(colon + 2));
        } else if (m->marker == JPEG_APP0 + 2 && m->data_length > 128 + 4 + 14
                   && std::memcmp(data, "ICC_PROFILE", 12) == 0) {
            profile.append(data + 14, qsizetype(m->data_length) - 14);
        }
    }
    if (!profile.isEmpty())
        picture.setColorSpace(QColorSpace::fromIccProfile(profile));
}

// The markers the platform's writer writes for a picture after the JFIF
// header: a comment for each text, in the order of their keys, then the
// colour space's profile in pieces.
QList<QPair<int, QByteArray>> writerMarkers(const QImage &picture)
{
    QList<QPair<int, QByteArray>> markers;
    constexpr qsizetype kLargest = 65533; // a marker's data at most
    QMap<QString, QString> texts;
    for (const QString &key : picture.textKeys()) {
        if (!key.isEmpty())
            texts.insert(key, picture.text(key));
    }
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        QByteArray comment = it.key().toUtf8() + ": " + it.value().toUtf8();
        if (comment.size() > kLargest)
            comment.truncate(kLargest);
        markers.append({JPEG_COM, comment});
    }
    const QByteArray profile = picture.colorSpace().iccProfile();
    const QByteArray signature("ICC_PROFILE", 12);
    constexpr qsizetype kPiece = kLargest - (12 + 2);
    const qsizetype pieces = (profile.size() + kPiece - 1) / kPiece;
    for (qsizetype piece = 0; piece < pieces; ++piece) {
        markers.append({JPEG_APP0 + 2, signature + char(piece + 1) + char(pieces)
                                           + profile.mid(piece * kPiece, kPiece)});
    }
    return markers;
}

} // namespace

struct JpegRows::Decoder {
    QByteArray bytes; // the file's, never changed while they are decoded
    jpeg_decompress_struct info;
    ErrorJump error;
    // Set once the libjpeg struct exists; until then its fields are uninitialised and destroying
    // it would follow garbage pointers.
    bool created = false;

    ~Decoder()
    {
        if (created)
            jpeg_destroy_decompress(&info);
    }
};

std::unique_ptr<JpegRows> JpegRows::open(const QByteArray &bytes)
{
    if (bytes.size() < 3 || uchar(bytes[0]) != 0xFF || uchar(bytes[1]) != 0xD8)
        return nullptr;
    std::unique_ptr<JpegRows> rows(new JpegRows);
    rows->m_decoder = std::make_unique<Decoder>();
    Decoder &d = *rows->m_decoder;
    d.bytes = bytes;

    useErrorJump(d.info.err, d.error);
    if (setjmp(d.error.jump))
        return nullptr;
    jpeg_create_decompress(&d.info);
    d.created = true;
    jpeg_mem_src(&d.info, reinterpret_cast<const unsigned char *>(d.bytes.constData()),
                 static_cast<unsigned long>(d.bytes.size()));
    jpeg_save_markers(&d.info, JPEG_COM, 0xFFFF);
    jpeg_save_markers(&d.info, JPEG_APP0 + 2, 0xFFFF);
    if (jpeg_read_header(&d.info, TRUE) != JPEG_HEADER_OK)
        return nullptr;
    // Data that stop early, and the other whole-file checks, go the reader's
    // way, which says why.
    if (!PhotoFiles::incompleteCause(d.bytes, QSize(int(d.info.image_width),
                                                    int(d.info.image_height)))
             .isEmpty())
        return nullptr;
    if (d.info.num_components != 3 || d.info.data_precision != 8
        || (d.info.jpeg_color_space != JCS_YCbCr && d.info.jpeg_color_space != JCS_RGB))
        return nullptr;
    d.info.out_color_space = kPixelLayout;
    jpeg_calc_output_dimensions(&d.info);
    const QSize size(int(d.info.output_width), int(d.info.output_height));
    const qint64 limit = qint64(QImageReader::allocationLimit()) << 20;
    if (size.isEmpty() || (limit > 0 && qint64(size.width()) * size.height() * 4 > limit))
        return nullptr;
    rows->m_picture = QImage(size, QImage::Format_RGB32);
    if (rows->m_picture.isNull())
        return nullptr;
    // Its texts and colour space as the reader gives them, and the markers
    // the writer makes of them, known before any thread starts.
    readerMetadata(d.info, rows->m_picture);
    rows->m_markers = writerMarkers(rows->m_picture);
    // The resolution the reader gives the picture, set before any thread
    // reads it.
    if (d.info.density_unit == 1) {
        rows->m_picture.setDotsPerMeterX(int(100. * d.info.X_density / 2.54));
        rows->m_picture.setDotsPerMeterY(int(100. * d.info.Y_density / 2.54));
    } else if (d.info.density_unit == 2) {
        rows->m_picture.setDotsPerMeterX(int(100. * d.info.X_density));
        rows->m_picture.setDotsPerMeterY(int(100. * d.info.Y_density));
    }
    rows->m_bits = rows->m_picture.bits();
    rows->m_bytesPerLine = rows->m_picture.bytesPerLine();
    rows->m_width = size.width();
    rows->m_height = size.height();
    rows->m_dpmX = rows->m_picture.dotsPerMeterX();
    rows->m_dpmY = rows->m_picture.dotsPerMeterY();
    return rows;
}

JpegRows::~JpegRows()
{
    // Without a finished or failed decode, an encoder in the job would wait for rows that never
    // come, and join would hang.
    if (!m_decoded)
        publish(0, true);
    join();
}

void JpegRows::alongside(std::function<void()> job)
{
    // The async policy forces a thread of its own; a deferred job would start only in join, after
    // the decoding it should accompany.
    m_job = std::async(std::launch::async, std::move(job));
}

void JpegRows::join()
{
    // get also rethrows an exception of the job. It empties the future, so a second join does
    // nothing.
    if (m_job.valid())
        m_job.get();
}

void JpegRows::publish(int rows, bool failed, bool complete)
{
    {
        std::lock_guard lock(m_mutex);
        m_rows = rows;
        m_failed = m_failed || failed;
        m_complete = m_complete || complete;
    }
    m_changed.notify_all();
}

QImage JpegRows::decode(const Overlay &overlay)
{
    Decoder &d = *m_decoder;
    const int height = m_height;
    const QRect area = overlay.draw ? overlay.area.intersected(m_picture.rect()) : QRect();
    bool drawn = area.isEmpty();
    // The decompressor and the file's bytes go as soon as the rows are made.
    const auto release = [&d] {
        jpeg_destroy_decompress(&d.info);
        d.created = false;
        d.bytes = QByteArray();
    };
    if (setjmp(d.error.jump)) {
        release();
        m_decoded = true;
        publish(0, true);
        return QImage();
    }
    jpeg_start_decompress(&d.info);
    while (int(d.info.output_scanline) < height) {
        JSAMPROW band[kBand];
        const int first = int(d.info.output_scanline);
        const int count = std::min(kBand, height - first);
        for (int i = 0; i < count; ++i)
            band[i] = m_bits + (first + i) * m_bytesPerLine;
        int done = 0;
        while (done < count) {
            const int n = int(jpeg_read_scanlines(&d.info, band + done, JDIMENSION(count - done)));
            if (n <= 0)
                std::longjmp(d.error.jump, 1);
            done += n;
        }
        const int decoded = first + count;
        if (!drawn && decoded > area.bottom()) {
            overlay.draw(m_picture);
            drawn = true;
            if (m_picture.constBits() != m_bits) // the painter made a copy of its own
                std::longjmp(d.error.jump, 1);
        }
        // Rows of the area wait until it is drawn on.
        publish(drawn ? decoded : std::min(decoded, area.top()), false);
    }
    jpeg_finish_decompress(&d.info);
    release();
    m_decoded = true;
    publish(height, false, true);
    return m_picture;
}

bool JpegRows::encode(QIODevice &out, int quality1024, QString &why)
{
    const int width = m_width;
    const int height = m_height;
    const int dpmX = m_dpmX;
    const int dpmY = m_dpmY;

    jpeg_compress_struct info;
    ErrorJump error;
    DeviceDestination destination;
    destination.manager.init_destination = startDestination;
    destination.manager.empty_output_buffer = emptyDestination;
    destination.manager.term_destination = endDestination;
    destination.device = &out;
    destination.writeFailed = false;
    useErrorJump(info.err, error);
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        why = destination.writeFailed ? out.errorString() : QString::fromLocal8Bit(error.message);
        return false;
    }
    jpeg_create_compress(&info);
    info.dest = &destination.manager;
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 4;
    info.in_color_space = kPixelLayout;
    jpeg_set_defaults(&info);
    // The platform's writer: the resolution in whichever unit keeps it
    // closer, baseline tables at the quality asked.
    const double diffInch = qAbs(dpmX * 2.54 / 100. - qRound(dpmX * 2.54 / 100.))
                            + qAbs(dpmY * 2.54 / 100. - qRound(dpmY * 2.54 / 100.));
    const double diffCm = (qAbs(dpmX / 100. - qRound(dpmX / 100.))
                           + qAbs(dpmY / 100. - qRound(dpmY / 100.)))
                          * 2.54;
    if (diffInch < diffCm) {
        info.density_unit = 1;
        info.X_density = UINT16(qRound(dpmX * 2.54 / 100.));
        info.Y_density = UINT16(qRound(dpmY * 2.54 / 100.));
    } else {
        info.density_unit = 2;
        info.X_density = UINT16((dpmX + 50) / 100);
        info.Y_density = UINT16((dpmY + 50) / 100);
    }
    jpeg_set_quality(&info, PhotoFiles::jpegQuality(quality1024), TRUE);
    jpeg_start_compress(&info, TRUE);
    for (const auto &[code, data] : m_markers)
        jpeg_write_marker(&info, code, reinterpret_cast<const JOCTET *>(data.constData()),
                          unsigned(data.size()));
    while (int(info.next_scanline) < height) {
        int ready = 0;
        bool failed = false;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_failed || m_rows > int(info.next_scanline); });
            ready = m_rows;
            failed = m_failed;
        }
        if (failed) {
            std::snprintf(error.message, sizeof error.message, "%s", "decoding failed");
            std::longjmp(error.jump, 1);
        }
        while (int(info.next_scanline) < ready) {
            JSAMPROW band[kBand];
            const int first = int(info.next_scanline);
            const int count = std::min(kBand, ready - first);
            for (int i = 0; i < count; ++i)
                band[i] = m_bits + (first + i) * m_bytesPerLine;
            jpeg_write_scanlines(&info, band, JDIMENSION(count));
        }
    }
    // Every row is encoded, but the decoding can still fail at the photo's
    // end: the copy ends (and its file is kept) only once it has not.
    bool whole = false;
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_failed || m_complete; });
        whole = !m_failed;
    }
    if (!whole) {
        std::snprintf(error.message, sizeof error.message, "%s", "decoding failed");
        std::longjmp(error.jump, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}
