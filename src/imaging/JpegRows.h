#pragma once
// A colour JPEG photo decoded band by band while another thread encodes the
// rows already decoded into a second JPEG: the full-quality copy of a photo
// is made during its decoding instead of after it.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPair>
#include <QRect>
#include <QSize>
#include <QString>

#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>

class QIODevice;

class JpegRows {
public:
    // A photo file's bytes (PhotoFiles::readPhotoBytes()), kept while they
    // are decoded. Null when they are not a JPEG that this decodes exactly as
    // PhotoFiles::decodePhoto() does (not three colour components of 8 bits,
    // data that stop early, a size over the allocation limit): the caller
    // then decodes them that way. Comments and a colour profile become the
    // picture's texts and colour space, as the reader makes them.
    static std::unique_ptr<JpegRows> open(const QByteArray &bytes);

    // Ends the decoding if it has not run (the encoder then fails) and joins
    // the thread started by alongside().
    ~JpegRows();

    JpegRows(const JpegRows &) = delete;
    JpegRows &operator=(const JpegRows &) = delete;

    // The picture being decoded: its size and resolution are known from the
    // start; its rows only once decode() has returned.
    const QImage &picture() const { return m_picture; }

    // Runs `job` on a thread of its own, which calls encode(). At most once.
    void alongside(std::function<void()> job);
    // Waits for the job started by alongside().
    void join();

    // Something drawn on the decoded picture before its rows go to the
    // encoder: `draw` paints inside `area` only, and is called once every
    // row of the area is decoded.
    struct Overlay {
        QRect area;
        std::function<void(QImage &picture)> draw;
    };

    // Decodes the whole photo on the calling thread, handing each band of
    // rows on as it comes (with the overlay drawn, when there is one). The
    // picture (pixels and resolution as PhotoFiles::decodePhoto() gives
    // them), or a null picture when the data are corrupt or end early; once
    // only.
    QImage decode(const Overlay &overlay = {});

    // Encodes the rows as decode() makes them into `out`, at the quality
    // (0..1024), with the bytes PhotoFiles::writeJpegFile() writes for the
    // decoded picture. False, with `why`, when decoding or writing fails: it
    // returns only once the decoding has ended, so that a copy whose photo
    // fails at its very end is never taken for a whole one.
    bool encode(QIODevice &out, int quality1024, QString &why);

private:
    JpegRows() = default;
    void publish(int rows, bool failed, bool complete = false);

    struct Decoder;
    std::unique_ptr<Decoder> m_decoder;
    QImage m_picture;
    // What the encoder reads, set before any thread starts: the rows'
    // memory and the picture's size and resolution.
    uchar *m_bits = nullptr;
    qsizetype m_bytesPerLine = 0;
    int m_width = 0;
    int m_height = 0;
    int m_dpmX = 0;
    int m_dpmY = 0;
    // The comments and profile pieces the writer writes for the picture.
    QList<QPair<int, QByteArray>> m_markers;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_rows = 0;
    bool m_failed = false;
    bool m_complete = false; // decoded to the photo's end without a fault
    bool m_decoded = false;
    std::future<void> m_job;
};
