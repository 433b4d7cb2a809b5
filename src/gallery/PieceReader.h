#pragma once
// The Base64 text of a file, in the pieces that pwg.images.addChunk sends,
// read from the file and encoded in a thread of the reader's own a few pieces
// ahead of the requests that send them: while the gallery takes one piece,
// the next ones are being made, and the file is never held whole in memory.
//
// Each piece is the Base64 text of its own part of the file (a whole number
// of 3-byte groups), so the pieces are those of the whole file's text cut
// every `pieceChars` characters.
//
// A file is read up to the size it had when begin() was called. Data that
// end early (the file cut meanwhile), or a file whose size or change time is
// not the same after its last piece, make the file unreadable: next() then
// gives nothing (the pieces made ahead are dropped).
//
// The thread starts with the reader and serves one file after another: a
// thread started while photos are being prepared waits for the memory those
// threads hand back to the system, and so would every piece behind it. One
// file at a time, from one thread at a time (the one that sends).

#include <QByteArray>
#include <QFile>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

namespace gallery {

class PieceReader {
public:
    // Pieces of `pieceChars` characters (a multiple of 4).
    explicit PieceReader(qsizetype pieceChars);
    // Stops the file under way, if any, and ends the thread.
    ~PieceReader();
    PieceReader(const PieceReader &) = delete;
    PieceReader &operator=(const PieceReader &) = delete;

    // Starts reading `file`, open for reading; the reader holds it until
    // end().
    void begin(QFile &file);
    // The next piece in order, waiting for it if needed; an empty text once
    // every piece has been given; nothing when the file could not be read
    // whole.
    std::optional<QByteArray> next();
    // Stops reading the file (its pieces not taken are dropped) and returns
    // once the thread has let go of it.
    void end();

    // Pieces made ahead of the one being sent, at most.
    static constexpr int kAhead = 2;

private:
    void run();
    // Reads `file` into pieces; whether it read whole.
    bool readPieces(QFile &file);

    const qsizetype m_pieceBytes;
    std::mutex m_lock;
    std::condition_variable m_changed;
    // Guarded by m_lock.
    QFile *m_file = nullptr;        // the file being read; null once let go
    std::deque<QByteArray> m_ready; // made, not taken yet
    bool m_ended = true;            // the file's every piece made, or its reading failed
    bool m_failed = false;
    bool m_stop = false; // end(): the file's reading stops
    bool m_quit = false; // the destructor: the thread ends
    std::thread m_thread;
};

} // namespace gallery
