/*
 * Small helpers without shared state: text lookup with a fallback, comparison without regard to
 * case, number conversions that give a value for any input, and the detection and replacement of
 * control characters.
 */
#include "platform/Text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {

QString translate(const Dico &dico, const QString &key, const QString &frenchDefault)
{
    return dico ? dico(key, frenchDefault) : frenchDefault;
}

bool textEquals(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

qint32 toInt32(double x)
{
    if (std::isnan(x))
        return 0;
    constexpr double lo = static_cast<double>(std::numeric_limits<qint64>::min());
    // As a double this rounds up to 2^63, one more than a qint64 holds, so the test below must
    // include equality.
    constexpr double hi = static_cast<double>(std::numeric_limits<qint64>::max());
    qint64 wide;
    if (x <= lo)
        wide = std::numeric_limits<qint64>::min();
    else if (x >= hi)
        wide = std::numeric_limits<qint64>::max();
    else
        wide = static_cast<qint64>(std::trunc(x));
    // Keeps the low 32 bits: 4294967297.0 gives 1 and 2147483648.0 gives -2147483648. Beyond the
    // 64-bit range, 1e300 gives -1 and -1e300 gives 0.
    return static_cast<qint32>(static_cast<quint32>(static_cast<quint64>(wide)));
}

qint32 numberInText(const QString &text)
{
    int i = 0;
    const int n = text.size();
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    // isDigit() also accepts digits of other scripts, hence the ASCII bound. "+ 5" gives 0, "
    // -12abc" gives -12.
    if (i >= n || !text[i].isDigit() || text[i].unicode() > 127)
        return 0;
    qint64 value = 0;
    // One above the largest qint32, so that -2147483648 can still be reached; capping at each
    // digit keeps a long number from overflowing.
    constexpr qint64 cap = qint64(std::numeric_limits<qint32>::max()) + 1;
    for (; i < n && text[i].unicode() >= '0' && text[i].unicode() <= '9'; ++i) {
        value = value * 10 + (text[i].unicode() - '0');
        if (value > cap)
            value = cap;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<qint32>::max())
        value = std::numeric_limits<qint32>::max();
    if (value < std::numeric_limits<qint32>::min())
        value = std::numeric_limits<qint32>::min();
    return static_cast<qint32>(value);
}

QString boolText(bool value)
{
    return value ? QStringLiteral("Oui") : QStringLiteral("Non");
}

namespace {

bool isControlCharacter(QChar c)
{
    // The line and paragraph separators have categories of their own, so they are named here. Tabs
    // and line breaks count as controls: printable() turns a tab into "?".
    return c.category() == QChar::Other_Control || c == QChar(0x2028) || c == QChar(0x2029);
}

} // namespace

bool hasControlCharacter(const QString &text)
{
    return std::any_of(text.begin(), text.end(), isControlCharacter);
}

QString printable(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (isControlCharacter(c))
            c = QLatin1Char('?');
    }
    return out;
}

} // namespace platform
