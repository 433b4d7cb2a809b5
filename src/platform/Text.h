#pragma once
// Small text and number helpers shared by every part of the program.

#include <QString>
#include <QtGlobal>

namespace platform {

// Text equality that ignores letter case: preference keys, dictionary keys,
// menu handler names, file suffixes, duplicate paths.
bool textEquals(const QString &a, const QString &b);

// Int(x): a double converted to a signed 32-bit integer. The value is
// truncated toward zero in 64-bit arithmetic, then narrowed to 32 bits.
qint32 toInt32(double x);

// The decimal number a text starts with: optional leading blanks, an optional
// sign, digits and an optional fraction that is dropped; clamped to 32 bits.
// 0 when the text does not start with a number ("800px" gives 800).
qint32 numberInText(const QString &text);

// Yes/no settings are stored as the texts "Oui" and "Non".
QString boolText(bool value);

// Whether a character ends or breaks a line of text: a control character, or
// a line or paragraph separator.
bool isControlCharacter(QChar c);
// The text with those characters shown as "?", for messages.
QString printable(const QString &text);

} // namespace platform
