/*
 * Turns JSON text into nested QVariant values and offers small readers for them. parse() makes a
 * Reader for one call; its parsers share one position, each starting on the first character of its
 * value and stopping just after the last. parseValue() picks the parser from the next character,
 * and objects and arrays call it again for their contents. A refused text throws from any depth,
 * so no partial result comes back. The readers after parse() go by the stored type of a value, and
 * so depend on the types the Reader chose.
 */
#include "platform/Json.h"

#include <cmath>
#include <limits>

namespace JSON {

const char *UnsupportedFormat::what() const noexcept
{
    return "unsupported JSON format";
}

namespace {

// Deeper nesting than any reply of the gallery; beyond it the text is refused
// rather than exhausting the stack.
constexpr int kMaxDepth = 512;

// Takes an int so that the -1 peek() gives at the end of the text counts as no digit.
bool isDigit(int c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char16_t c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A recursive-descent reader over one text; pos is the next character.
class Reader {
public:
    // Keeps a reference to the text, not a copy, so the text must outlive the Reader.
    explicit Reader(const QString &text) : m_text(text), m_size(text.size()) {}

    platform::Dictionary top()
    {
        skipWhiteSpace();
        // An empty text is refused here too, as are a top-level array and a bare value.
        if (peek() != '{')
            throw UnsupportedFormat();
        return parseObject();
    }

private:
    // Marked noreturn so that the parsers need no return value after calling it.
    [[noreturn]] static void fail() { throw UnsupportedFormat(); }

    // The end gives -1, which no UTF-16 unit (0 to 65535) can equal.
    int peek() const { return m_pos < m_size ? m_text.at(m_pos).unicode() : -1; }
    // Moves on even at the end, so m_pos may pass m_size. Tests against the end must therefore
    // compare with < or <=, never with equality.
    int get()
    {
        const int c = peek();
        ++m_pos;
        return c;
    }

    void skipWhiteSpace()
    {
        while (m_pos < m_size) {
            const char16_t c = m_text.at(m_pos).unicode();
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                break;
            ++m_pos;
        }
    }

    bool literalAhead(const char *word) const
    {
        const qsizetype length = qsizetype(qstrlen(word));
        return m_pos + length <= m_size
               && QStringView(m_text).mid(m_pos, length).compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    QVariant parseValue()
    {
        // Nothing looks at the character after the word: in [nullx] four characters are taken,
        // then the array fails on the x.
        if (literalAhead("true")) {
            m_pos += 4;
            return true;
        }
        if (literalAhead("false")) {
            m_pos += 5;
            return false;
        }
        if (literalAhead("null")) {
            m_pos += 4;
            return {};
        }
        const int c = peek();
        if (c == '-' || isDigit(c))
            return parseNumber();
        if (c == '"')
            return parseString();
        if (c == '{')
            return QVariant::fromValue(parseObject());
        if (c == '[')
            return parseArray();
        // The enclosing object or array still fails: for {"a": its next get() gives -1, which is
        // neither a comma nor a closing brace.
        if (c < 0)
            return {}; // the end of the text reads as no value
        fail();
    }

    // Counts one level while it lives, so each way out of parseObject() or parseArray() gives the
    // level back. Both share the count: 512 levels pass and the 513th throws.
    struct Nesting {
        explicit Nesting(int &depth) : m_depth(depth)
        {
            if (++m_depth > kMaxDepth)
                fail();
        }
        ~Nesting() { --m_depth; }
        int &m_depth;
    };

    platform::Dictionary parseObject()
    {
        const Nesting nesting(m_depth);
        platform::Dictionary object;
        if (get() != '{')
            fail();
        skipWhiteSpace();
        if (peek() == '}') {
            ++m_pos;
            return object;
        }
        // A comma must be followed by another key, so {"a":1,} is refused: parseString() finds the
        // brace where it needs a quote.
        for (;;) {
            skipWhiteSpace();
            const QString key = parseString();
            skipWhiteSpace();
            if (get() != ':')
                fail();
            skipWhiteSpace();
            object.setValue(key, parseValue());
            skipWhiteSpace();
            const int c = get();
            if (c == '}')
                return object;
            if (c != ',')
                fail();
        }
    }

    QVariantList parseArray()
    {
        const Nesting nesting(m_depth);
        QVariantList array;
        if (get() != '[')
            fail();
        skipWhiteSpace();
        if (peek() == ']') {
            ++m_pos;
            return array;
        }
        // [1,] is refused as well, since parseValue() has no case for a closing bracket.
        for (;;) {
            skipWhiteSpace();
            array.append(parseValue());
            skipWhiteSpace();
            const int c = get();
            if (c == ']')
                return array;
            if (c != ',')
                fail();
        }
    }

    // Four hexadecimal digits at pos as a code, or -1 when they are not.
    int hexCodeAt(qsizetype at) const
    {
        if (at + 4 > m_size)
            return -1;
        bool ok = false;
        const QStringView digits = QStringView(m_text).mid(at, 4);
        // Checked one by one because toInt() in base 16 would also accept a sign or a prefix, as
        // in "+12f" or "0x1f".
        for (const QChar ch : digits)
            if (!isHexDigit(ch.unicode()))
                return -1;
        const int code = digits.toInt(&ok, 16);
        return ok ? code : -1;
    }

    // Called with m_pos just after the u. Fewer than four characters left is an error.
    void unicodeEscape(QString &out)
    {
        if (m_pos + 4 > m_size)
            fail();
        const int code = hexCodeAt(m_pos);
        m_pos += 4;
        if (code < 0)
            return; // not hexadecimal: dropped
        const QChar ch{char16_t(code)};
        if (ch.isHighSurrogate()) {
            // Joined with the low half when an escape of it follows.
            if (m_pos + 6 <= m_size && m_text.at(m_pos) == u'\\' && m_text.at(m_pos + 1) == u'u') {
                const int low = hexCodeAt(m_pos + 2);
                if (low >= 0 && QChar(char16_t(low)).isLowSurrogate()) {
                    out.append(ch);
                    out.append(QChar(char16_t(low)));
                    m_pos += 6;
                    return;
                }
            }
            out.append(QChar(QChar::ReplacementCharacter));
        } else if (ch.isLowSurrogate()) {
            out.append(QChar(QChar::ReplacementCharacter));
        } else {
            out.append(ch);
        }
    }

    // Reads keys as well as values. m_pos must be on the opening quote.
    QString parseString()
    {
        if (get() != '"')
            fail();
        QString out;
        for (;;) {
            // Plain characters are taken as one run.
            const qsizetype start = m_pos;
            while (m_pos < m_size && m_text.at(m_pos) != u'"' && m_text.at(m_pos) != u'\\')
                ++m_pos;
            out.append(QStringView(m_text).mid(start, m_pos - start));
            const int c = get();
            if (c < 0 || c == '"')
                return out; // the end of the text also ends the string
            // An unknown escape throws, and so does a text that ends right after the backslash.
            switch (get()) {
            case '"': out.append(u'"'); break;
            case '\\': out.append(u'\\'); break;
            case '/': out.append(u'/'); break;
            case 'b': out.append(QChar(8)); break;
            case 'f': out.append(QChar(12)); break;
            case 'n': out.append(QChar(10)); break;
            case 'r': out.append(QChar(13)); break;
            case 't': out.append(QChar(9)); break;
            case 'u': unicodeEscape(out); break;
            default: fail();
            }
        }
    }

    void skipDigits()
    {
        while (isDigit(peek()))
            ++m_pos;
    }

    // The characters decide the type: a point or an exponent makes a double even for a whole
    // number, so 1e2 is the double 100 while 100 is a qint32.
    QVariant parseNumber()
    {
        const qsizetype start = m_pos;
        if (peek() == '-')
            ++m_pos;
        const int first = get();
        if (!isDigit(first))
            fail();
        // Nothing may follow a leading zero but a point or an exponent: in [012] the number ends
        // after the 0 and the array fails on the 1.
        if (first != '0')
            skipDigits();
        bool real = false;
        if (peek() == '.') {
            real = true;
            ++m_pos;
            if (!isDigit(peek()))
                fail();
            skipDigits();
        }
        bool exponentWithoutDigits = false;
        if (peek() == 'e' || peek() == 'E') {
            real = true;
            ++m_pos;
            if (peek() == '+' || peek() == '-')
                ++m_pos;
            exponentWithoutDigits = !isDigit(peek());
            skipDigits();
        }
        const QStringView number = QStringView(m_text).mid(start, m_pos - start);
        if (real) {
            // "2e" is converted as "2e0" and "2e-" as "2e-0"; both give 2.
            if (exponentWithoutDigits) // counts as an exponent of 0
                return (number.toString() + u'0').toDouble();
            return number.toDouble();
        }
        bool ok = false;
        const qint64 value = number.toLongLong(&ok);
        if (!ok)
            return number.toDouble(); // beyond 64 bits
        // 5 is stored as qint32 and 3000000000 as qint64, so callers must expect either;
        // isInteger() accepts both.
        if (value >= std::numeric_limits<qint32>::min() && value <= std::numeric_limits<qint32>::max())
            return QVariant(qint32(value));
        return QVariant(value);
    }

    const QString &m_text;
    const qsizetype m_size;
    qsizetype m_pos = 0;
    int m_depth = 0;
};

} // namespace

platform::Dictionary parse(const QString &text)
{
    return Reader(text).top();
}

// Compares the exact stored type, with no conversion, so a text or a number is never taken for an
// object.
bool isObject(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<platform::Dictionary>();
}

platform::Dictionary toObject(const QVariant &value)
{
    return isObject(value) ? value.value<platform::Dictionary>() : platform::Dictionary();
}

bool isArray(const QVariant &value)
{
    return value.metaType() == QMetaType::fromType<QVariantList>();
}

// A double is no integer here even when whole: 5.0 gives false, though toText() writes it as "5".
bool isInteger(const QVariant &value)
{
    const int id = value.metaType().id();
    return id == QMetaType::Int || id == QMetaType::LongLong;
}

QString toText(const QVariant &value)
{
    if (!value.isValid() || isObject(value) || isArray(value))
        return QString();
    if (value.typeId() == QMetaType::Double) {
        const double d = value.toDouble();
        // 2^63 is exact as a double; casting anything at or beyond it (or
        // not finite) to a 64-bit integer would be undefined.
        constexpr double kLimit = 9223372036854775808.0;
        // The lower bound is included and the upper is not, because a qint64 holds -2^63 but stops
        // at 2^63 - 1.
        if (std::isfinite(d) && std::trunc(d) == d && d >= -kLimit && d < kLimit)
            return QString::number(qint64(d));
        // Beyond the 64-bit range always with an exponent, so that the text
        // never passes for an exact integer.
        return QString::number(d, std::fabs(d) >= kLimit ? 'e' : 'g', QLocale::FloatingPointShortest);
    }
    return value.toString();
}

} // namespace JSON
