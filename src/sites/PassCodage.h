#pragma once
// Scrambling of the passwords kept in the account file. The stored text never
// holds a password in clear; this is obfuscation, not protection.
//
// Every hexadecimal digit of the password's Mac OS Roman bytes is replaced by
// the position of one of its occurrences in a fixed key table, found from a
// random start, so the same password scrambles differently each time.

#include <QChar>
#include <QString>
#include <QStringView>

namespace PassCodage {

// The marker of the current form: length prefix, filler, then the password.
inline constexpr char kMarker[] = "-EncodDarnu-";
// The marker of the older form (read, never written): the password alone.
inline constexpr char kOldMarker[] = "<EncodDarnu>";
// The longest password the three-digit length prefix can carry.
inline constexpr int kMaxLength = 999;

enum class Refusal { None, TooLong, NotMacRoman };

// Whether a password can be scrambled unchanged: at most 999 characters, every
// one of them in Mac OS Roman.
Refusal checkStorable(const QString &password);

// The scrambled text of the current form. A password that checkStorable
// refuses gives a null QString: it is never stored altered.
QString MEncodePassword(const QString &password);
// The password of a stored text: current form, older form, or (without a
// marker) the text itself. Never fails; damaged input gives wrong characters.
QString MDecodePassword(const QString &stored);

// One hexadecimal digit to the two-digit position of one of its occurrences.
QString MEncodCar(QChar digit);
// A group of four characters back to one character.
QChar MDecodCar(QStringView group);
// Two hexadecimal characters to 0..255; any other character counts 0.
int MDesHex(QChar high, QChar low);

// Mac OS Roman: the byte of a character, or -1 when it has none.
int toMacRoman(QChar c);
QChar fromMacRoman(quint8 byte);

// The key table (256 upper-case hexadecimal digits).
QStringView keyTable();

} // namespace PassCodage
