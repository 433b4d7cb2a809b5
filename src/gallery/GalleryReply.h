#pragma once
// Reading the gallery's replies: the cut before the JSON object and the few
// members the program looks at. Every reply is a JSON object whose member
// "stat" is "ok" when the method succeeded.

#include "platform/Dictionary.h"

#include <QString>
#include <QVariant>

#include <optional>

namespace gallery {

// The reply from its first "{" on (the brace kept): drops the status line and
// the header lines. A text without "{" is returned unchanged.
QString EraseHeader(const QString &reply);

// The reply parsed as a JSON object; none when it is not one.
std::optional<platform::Dictionary> parseReply(const QString &text);

// Whether a parsed reply's "stat" is "ok" (letter case ignored).
bool statOk(const platform::Dictionary &reply);
// A member as text: numbers in decimal, absent or null members empty.
QString memberText(const platform::Dictionary &object, const QString &key);
// A member that is an object; none when absent or of another kind.
std::optional<platform::Dictionary> memberObject(const platform::Dictionary &object,
                                                 const QString &key);

} // namespace gallery
