#pragma once
// Whole-file reads and atomic whole-file writes.

#include <QByteArray>
#include <QString>

namespace platform {

// Reads a whole file. False when it cannot be opened or read.
bool readWholeFile(const QString &path, QByteArray &content);

enum class FileAccess { Default, OwnerOnly };

// Writes a whole file through a temporary file that replaces the old one
// only once everything is written: a failure midway keeps the old file.
// A target that exists and is no ordinary file (a device, a pipe, a folder)
// is refused and left as it is. On failure returns false and, when given,
// sets *error to a readable text.
bool writeFileAtomically(const QString &path, const QByteArray &content,
                         FileAccess access = FileAccess::Default,
                         QString *error = nullptr);

// Removes every item of a folder, in one pass: folders are emptied and
// removed, links are removed without being followed. Stops at the first item
// it cannot delete and returns false then. The folder itself stays.
bool emptyFolder(const QString &path);

} // namespace platform
