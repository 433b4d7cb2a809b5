#pragma once
// Whether the maker announces a newer version of the program: the version file
// "mirvaneversion.txt" fetched over plain HTTP, one "application;version;date"
// line per application, this program's first.

#include "app/UpdateAnswer.h"

#include <QObject>
#include <QString>

#include <functional>

namespace UpdateCheck {

// The update server's host name: the preference "PPUpdateHost", empty when
// it is not set (the program ships with no update server; nothing is asked
// until the preference file names one). "host:port" is accepted.
QString host();
QString versionFileUrl(const QString &host);

// CR LF and LF line ends become CR.
QString normalizeLineEnds(QString text);
// The decimal number a text starts with (digits, optionally a point and more
// digits); 0 when it starts with none.
double leadingNumber(const QString &text);
// True when the reply's first two fields announce a version that is not
// written exactly as the running one and whose number is not smaller.
bool announcesNewer(const QString &normalizedReply, const QString &longVersion);

// True when the reply's first line is this program's: its first ";" field
// is the long version's first word (the program's name), whatever the case.
bool namesProgram(const QString &normalizedReply, const QString &longVersion);

// The largest version file taken; a longer answer is no version file.
constexpr qsizetype kMaxReplyBytes = 64 * 1024;

// How long the check waits without progress (connecting included): 15
// seconds unless set otherwise (tests wait less for a silent server).
void setIdleTimeoutSeconds(int seconds);

// Fetches the version file in the background and calls `done` from the
// event loop with the answer and the normalised reply; never during this
// call. Without a host nothing is asked: the answer is NoServer. The check is
// NotMade, with an empty reply, unless a whole answer with a success status
// came whose first line is this program's; then the judgement above decides.
// Nothing is called when `context` is destroyed first, and destroying it
// cancels the request.
void start(QObject *context, const QString &longVersion,
           std::function<void(UpdateAnswer answer, const QString &reply)> done);

} // namespace UpdateCheck
