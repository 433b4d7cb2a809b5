#pragma once
// How texts from outside (file and folder names, the site's settings, names
// typed by the user) are written into lines of the command-line ftp client.
// The client splits a line into arguments at blanks; a double-quoted run is
// taken literally, and outside quotes a backslash takes the next character
// literally. Nothing may end a line early, so control characters are refused
// (platform::hasControlCharacter).

#include <QString>

namespace ftpargs {

// The text as one double-quoted argument; an inner double quote is written
// as a closed quote, an escaped quote and a reopened quote.
QString quoted(const QString &text);

// The text unchanged when it is one plain word, else quoted().
QString argument(const QString &text);

// Whether a name may be used as a file name in the local folder of a
// transfer: one plain name (no "/", not "." or ".."), not one that the client
// reads as a pipe to a command ("|...") or as its own terminal ("-").
bool isSafeLocalName(const QString &name);

// The name an upload is sent under until it is complete: beside the final
// name, in the same remote folder, and plainly not a finished file. Renamed
// to the final name once the server has taken every byte.
QString partialName(const QString &name);

} // namespace ftpargs
