#pragma once
// Checks on the thumbnail options typed in the thumbnail sheet. The prefix
// becomes part of local and remote file names and the folder a remote folder
// name sent to the FTP client, so neither may hold control characters or
// line breaks, and the prefix may not lead out of the working folder.

#include <QString>

namespace thumbnails {

enum class Problem {
    None,
    ControlCharacter, // a control character or a line break
    PathCharacter,    // "/", "\" or ".."
};

Problem prefixProblem(const QString &prefix);
Problem folderProblem(const QString &folder);

} // namespace thumbnails
