#pragma once
// Whole-file reads and atomic whole-file writes.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <functional>

class QFile;
class QIODevice;

namespace platform {

// Opens a file for reading only when it is a regular file, without waiting
// on the way: a pipe, a device or a folder under the name is refused at once
// (checked on the opened file, so that nothing can take its place between
// the check and the opening), where a plain open would wait for a pipe's
// writer without end. False, with *error set to the cause, when refused or
// when the file cannot be opened.
bool openRegularFile(const QString &path, QFile &file, QString *error = nullptr);

// The size and the time of the last change of an open file, as the system
// has them now: two that differ tell that the file was written or cut in
// between. Invalid (size -1) when the system cannot say.
struct FileStamp {
    qint64 size = -1;
    qint64 changedNs = 0;
    bool operator==(const FileStamp &) const = default;
};
FileStamp fileStamp(const QFile &file);

// Reads a whole regular file (opened as above). False when it cannot be
// opened or read.
bool readWholeFile(const QString &path, QByteArray &content);

enum class FileAccess { Default, OwnerOnly };

// Writes a whole file through a temporary file that replaces the old one
// only once every byte has reached the disk: each write is sent to the
// system as it is made (nothing waits in a buffer to be written when the
// file is closed), a write taken only partly fails, and the file is synced
// before it takes the old one's place. Any failure (a full disk, a size
// limit, a folder that cannot be written) keeps the old file as it was.
// A target that exists and is no ordinary file (a device, a pipe, a folder)
// is refused and left as it is. On failure returns false and, when given,
// sets *error to a readable text.
bool writeFileAtomically(const QString &path, const QByteArray &content,
                         FileAccess access = FileAccess::Default,
                         QString *error = nullptr);

// The same with the bytes made by `write` onto the device it is handed (a
// JPEG writer, say), so that they need not be held in memory. Every write
// onto the device must be taken whole, else it fails and so does the file;
// `write` returns false to give up (the old file stays), setting its second
// argument to why.
bool writeFileAtomically(const QString &path,
                         const std::function<bool(QIODevice &, QString &)> &write,
                         FileAccess access = FileAccess::Default,
                         QString *error = nullptr);

// Removes every item of a folder, in one pass: folders are emptied and
// removed, links are removed without being followed; an item that vanishes
// meanwhile counts as removed. Stops at the first item it cannot delete, or
// before the next item once `stop` is set, and returns false then. The
// folder itself stays.
bool emptyFolder(const QString &path, const std::atomic<bool> *stop = nullptr);

} // namespace platform
