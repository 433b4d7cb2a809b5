/*
 * Turns a password into marked hexadecimal text and back. Encoding goes from characters to Mac OS
 * Roman bytes, then to hexadecimal digits, then to positions in the key table; decoding undoes
 * these steps in groups of four characters. MEncodePassword and MDecodePassword handle the marker,
 * length and filler around that core. MEncodCar draws from the shared generator PRd, which
 * MEncodePassword has to create first.
 */
#include "sites/PassCodage.h"

#include <QDate>
#include <QLocale>
#include <QRandomGenerator>

#include <array>
#include <optional>

namespace PassCodage {

namespace {

// Fixed for good: texts scrambled with one table only unscramble with it.
// Each of the sixteen digits occurs sixteen times.
constexpr char16_t kKeyTable[] =
    u"AE659E33268B3561D8F6C0C984626B6955EF46DB1B41AD3554B5A3477EC2ED27"
    u"54704FEBD293CC76F63C2D259E1ED4752EBC3063AC9A025E19DD80868206A748"
    u"17FC1E1C5ECDA399197394B03C980393CFAD0C7CABAAB28FA82FF00F4A4B7971"
    u"9082BA7EF9108B3A1757684BEEDD8AF65404F206BD75508431FDF1C1B1F2E2D8";
// 256 digits and the closing zero. A two-digit hexadecimal position, 0 to 255, thus always falls
// inside the table.
static_assert(sizeof(kKeyTable) / sizeof(char16_t) == 257);

// Bytes 0x80..0xFF of Mac OS Roman (bytes below are ASCII).
constexpr std::array<char16_t, 128> kMacRomanHigh = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, // 80
    0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8, // 88
    0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, // 90
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, // 98
    0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF, // A0
    0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, // A8
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211, // B0
    0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, // B8
    0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, // C0
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153, // C8
    0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, // D0
    0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, // D8
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, // E0
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, // E8
    0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC, // F0
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7, // F8
};

// The generator of the last scrambling; each scrambling makes a new one.
std::optional<QRandomGenerator> PRd;

const QString kHexDigits = QStringLiteral("0123456789ABCDEF");

// Only upper-case digits count; anything else gives 0, which keeps MDesHex within 0..255 even on
// damaged text.
int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return 0;
}

// Two digits, high one first: 65 gives "41". Only the low eight bits are used.
QString twoHex(int value)
{
    return QString(kHexDigits.at((value >> 4) & 15)) + kHexDigits.at(value & 15);
}

QString decodeGroups(QStringView groups)
{
    QString out;
    out.reserve(groups.size() / 4);
    for (qsizetype i = 0; i + 4 <= groups.size(); i += 4)
        out += MDecodCar(groups.mid(i, 4));
    return out; // an incomplete last group is left out
}

} // namespace

QStringView keyTable()
{
    return QStringView(kKeyTable, 256);
}

// ASCII maps to itself; other characters are searched for in the upper half, and the index found
// plus 0x80 is the byte.
int toMacRoman(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return u;
    for (int i = 0; i < 128; ++i)
        if (kMacRomanHigh[i] == u)
            return 0x80 + i;
    return -1;
}

QChar fromMacRoman(quint8 byte)
{
    return byte < 0x80 ? QChar(byte) : QChar(kMacRomanHigh[byte - 0x80]);
}

// The length is tested first, so a password that fails on both counts reports TooLong.
Refusal checkStorable(const QString &password)
{
    if (password.size() > kMaxLength)
        return Refusal::TooLong;
    for (QChar c : password)
        if (toMacRoman(c) < 0)
            return Refusal::NotMacRoman;
    return Refusal::None;
}

// PRd must hold a generator before this is called.
QString MEncodCar(QChar digit)
{
    const QStringView table = keyTable();
    // Start position drawn from 1..256; the search wraps from 256 to 1.
    const int start = int(PRd->bounded(256));
    // One full turn visits each position once: from 250 it goes on to 255, then 0, up to 249.
    for (int step = 0; step < 256; ++step) {
        const int index = (start + step) % 256;
        if (table.at(index) == digit)
            return twoHex(index);
    }
    return QString(); // not a hexadecimal digit: cannot happen from MEncodePassword
}

// "abc" becomes "003", 13 filler characters and "abc": 19 characters, 38 digits, and 76 characters
// after the marker.
QString MEncodePassword(const QString &password)
{
    if (checkStorable(password) != Refusal::None)
        return QString();
    PRd.emplace(QRandomGenerator::securelySeeded());

    const qsizetype length = password.size();
    QString padded = password;
    // The C locale gives the date in plain ASCII, so every filler character has a Mac OS Roman
    // byte. Taking the right 16 characters keeps the password whole at the end.
    if (length < 16) {
        // Filler in front of a short password; the unscrambling drops it.
        const QString date = QLocale::c().toString(QDate::currentDate(), QLocale::LongFormat);
        padded = (QStringLiteral("aaaaaaaaaaaaaaaa") + date + date + password).right(16);
    }
    // The length is that of the password without filler, always three digits: 7 gives "007".
    const QString text = QStringLiteral("%1").arg(length, 3, 10, QLatin1Char('0')) + padded;

    QString digits;
    digits.reserve(text.size() * 2);
    for (QChar c : text)
        digits += twoHex(toMacRoman(c));

    QString out = QString::fromLatin1(kMarker);
    out.reserve(out.size() + digits.size() * 2);
    for (QChar d : digits)
        out += MEncodCar(d);
    return out;
}

int MDesHex(QChar high, QChar low)
{
    return hexValue(high) * 16 + hexValue(low);
}

// The two halves of the group are table positions; the digits found there form the byte of the
// character.
QChar MDecodCar(QStringView group)
{
    if (group.size() < 4)
        return QChar();
    const QStringView table = keyTable();
    const int a = MDesHex(group.at(0), group.at(1));
    const int b = MDesHex(group.at(2), group.at(3));
    return fromMacRoman(quint8(MDesHex(table.at(a), table.at(b))));
}

QString MDecodePassword(const QString &stored)
{
    const QLatin1StringView marker(kMarker);
    const QLatin1StringView oldMarker(kOldMarker);
    // The older form has no length or filler, so its decoded text is the whole password.
    if (stored.startsWith(oldMarker))
        return decodeGroups(QStringView(stored).mid(oldMarker.size()));
    if (!stored.startsWith(marker))
        return stored;

    QString text = decodeGroups(QStringView(stored).mid(marker.size()));
    bool ok = false;
    // An unreadable or negative length counts as 0, which gives an empty password.
    int n = text.left(3).toInt(&ok);
    if (!ok || n < 0)
        n = 0;
    text.remove(0, 3);
    // Below 16 the text was padded, and only its last n characters are the password: with n = 3,
    // the 13 filler characters go. From 16 up there is no filler to cut.
    if (n < 16)
        text = text.right(n);
    return text;
}

} // namespace PassCodage
