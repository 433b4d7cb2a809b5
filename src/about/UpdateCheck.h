#pragma once
// Whether the maker announces a newer version of the program: the version file
// "mirvaneversion.txt" fetched over plain HTTP, one "application;version;date"
// line per application, this program's first.

#include <QObject>
#include <QString>

#include <functional>

namespace UpdateCheck {

// The update server's host name: the preference "PPUpdateHost" when it is
// set, a neutral default otherwise. "host:port" is accepted.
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

// The largest version file taken; a longer answer counts as no newer
// version (and an empty reply).
constexpr qsizetype kMaxReplyBytes = 64 * 1024;

// Fetches the version file in the background (15 seconds without progress at
// most) and calls `done` from the event loop with the judgement and the
// normalised reply; never during this call. Nothing is called when `context`
// is destroyed first, and destroying it cancels the request.
void start(QObject *context, const QString &longVersion,
           std::function<void(bool newer, const QString &reply)> done);

} // namespace UpdateCheck
