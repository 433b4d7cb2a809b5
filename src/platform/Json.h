#pragma once
// JSON reader (the gallery's web-API replies are its input).
//
// parse() reads one top-level object and ignores whatever follows it. Values:
// object -> platform::Dictionary inside a QVariant (keys without regard to
// case, a repeated key keeps the later value), array -> QVariantList, string ->
// QString, integer -> qint32 when it fits, else qint64 (exact), number with a
// point or an exponent -> double, true/false -> bool, null -> an invalid
// QVariant (the key is present, with no value). Literals are read in any
// letter case; an exponent may have no digits; control characters are kept
// in strings. Every departure from that grammar throws JSON::UnsupportedFormat.

#include "platform/Dictionary.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <exception>

namespace JSON {

class UnsupportedFormat : public std::exception {
public:
    const char *what() const noexcept override;
};

platform::Dictionary parse(const QString &text);

// Readers of parsed values.
bool isObject(const QVariant &value);
platform::Dictionary toObject(const QVariant &value); // empty when not an object
bool isArray(const QVariant &value);
bool isInteger(const QVariant &value); // qint32 or qint64
// A scalar as text: texts as they are, integers in decimal, a real number
// that is whole and within the 64-bit range as that integer ("500.0" gives
// "500"), any other real number in its own shortest form ("0.5"; with an
// exponent beyond the 64-bit range: "1e+300"),
// true/false as words; null, objects and arrays give the empty text.
QString toText(const QVariant &value);

} // namespace JSON
