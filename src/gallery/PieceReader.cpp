/*
 * Reads a file ahead on its own thread and hands it over as base64 pieces through a bounded queue.
 * begin() lends the file to the thread, next() takes pieces until it gives an empty array (all
 * read) or nothing (failed), and end() takes the file back. One mutex guards the shared state, and
 * one condition variable wakes both sides.
 */
#include "gallery/PieceReader.h"

#include "platform/Files.h"

namespace gallery {

// Four base64 characters carry three bytes: 1000 characters give 750 bytes. A multiple of three
// keeps padding out of all but the last piece. Needs at least 4 characters.
PieceReader::PieceReader(qsizetype pieceChars) : m_pieceBytes(pieceChars / 4 * 3)
{
    m_thread = std::thread([this] { run(); });
}

PieceReader::~PieceReader()
{
    {
        std::lock_guard lock(m_lock);
        m_stop = m_quit = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void PieceReader::begin(QFile &file)
{
    {
        std::lock_guard lock(m_lock);
        m_file = &file;
        m_ready.clear();
        m_ended = m_failed = m_stop = false;
    }
    m_changed.notify_all();
}

std::optional<QByteArray> PieceReader::next()
{
    std::unique_lock lock(m_lock);
    m_changed.wait(lock, [this] { return !m_ready.empty() || m_ended; });
    // Queued pieces go out before the end is reported, as the thread may finish well ahead of the
    // caller.
    if (!m_ready.empty()) {
        QByteArray piece = std::move(m_ready.front());
        m_ready.pop_front();
        lock.unlock();
        m_changed.notify_all();
        return piece;
    }
    if (m_failed)
        return std::nullopt;
    return QByteArray();
}

void PieceReader::end()
{
    std::unique_lock lock(m_lock);
    m_stop = true;
    m_changed.notify_all();
    // The caller may close or destroy the file only after the thread has let go of it.
    m_changed.wait(lock, [this] { return m_file == nullptr; });
    m_ready.clear();
    m_ended = true;
}

void PieceReader::run()
{
    std::unique_lock lock(m_lock);
    for (;;) {
        m_changed.wait(lock, [this] { return m_quit || (m_file && !m_ended); });
        if (m_quit) {
            m_file = nullptr;
            return;
        }
        QFile &file = *m_file;
        // readPieces() takes this lock itself, and next() needs it during the reading.
        lock.unlock();
        const bool whole = readPieces(file);
        lock.lock();
        m_ended = true;
        m_failed = !whole;
        // Nothing more of a file that did not read whole is sent.
        if (m_failed)
            m_ready.clear();
        m_file = nullptr; // let go
        m_changed.notify_all();
    }
}

bool PieceReader::readPieces(QFile &file)
{
    try {
        const platform::FileStamp before = platform::fileStamp(file);
        if (before.size < 0)
            return false;
        QByteArray bytes(m_pieceBytes, Qt::Uninitialized);
        for (qint64 at = 0; at < before.size;) {
            {
                std::unique_lock lock(m_lock);
                m_changed.wait(lock, [this] { return m_ready.size() < kAhead || m_stop; });
                if (m_stop)
                    return false;
            }
            const qint64 want = qMin(qint64(m_pieceBytes), before.size - at);
            qint64 got = 0;
            // A read may give less than asked; a piece cut short midway would put padding inside
            // the text.
            while (got < want) {
                const qint64 n = file.read(bytes.data() + got, want - got);
                if (n <= 0)
                    return false; // the file ends early
                got += n;
            }
            at += got;
            QByteArray piece = QByteArray::fromRawData(bytes.constData(), got).toBase64();
            {
                std::lock_guard lock(m_lock);
                m_ready.push_back(std::move(piece));
            }
            m_changed.notify_all();
        }
        // A file changed during the reading counts as failed, even if every byte arrived.
        return platform::fileStamp(file) == before;
    } catch (...) {
        return false; // out of memory: the file counts as unreadable
    }
}

} // namespace gallery
