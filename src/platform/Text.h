#pragma once
// Small text and number helpers shared by every part of the program.

#include <QString>
#include <QtGlobal>

#include <functional>

namespace platform {

// The translated text of a dictionary key, with its French default: what a
// window gives the classes of the core library (App::Dico).
using Dico = std::function<QString(const QString &key, const QString &frenchDefault)>;
// dico's text for the key; the French default when there is no dico.
QString translate(const Dico &dico, const QString &key, const QString &frenchDefault);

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

// Whether the text holds a character that ends or breaks a line: a control
// character, or a line or paragraph separator.
bool hasControlCharacter(const QString &text);
// The text with those characters shown as "?", for messages.
QString printable(const QString &text);

} // namespace platform
