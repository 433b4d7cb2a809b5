/*
 * Runs the JSON reader on short texts and compares the outcome with a compact notation. parsed()
 * calls the parser and passes the result to dump(), which marks each number with its kind, so that
 * 1 and 1.0 do not look alike; a refused text becomes the word ERROR. The table tests pair a _data
 * slot with the slot of the same name, which Qt Test runs once per row. The other checks read
 * members straight from the parsed dictionary, by keys in another case and as text.
 */
#include "TestSupport.h"

#include "platform/Json.h"

#include <QtTest>

namespace {

// A parsed value as text, with its kind: i: 32-bit, l: 64-bit, d: double.
QString dump(const QVariant &v)
{
    if (JSON::isObject(v)) {
        const platform::Dictionary d = JSON::toObject(v);
        // Members are listed in the dictionary's own key order and spelling, so the expected texts
        // also check which spelling of a repeated key is kept.
        QStringList members;
        for (const QString &k : d.keys())
            members << k + QLatin1Char(':') + dump(d.value(k));
        return QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}');
    }
    if (JSON::isArray(v)) {
        QStringList items;
        for (const QVariant &item : v.toList())
            items << dump(item);
        return QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    // JSON null is held as an invalid QVariant. It is caught before the switch, whose default
    // would print it as "?".
    if (!v.isValid())
        return QStringLiteral("null");
    switch (v.metaType().id()) {
    case QMetaType::Int: return QStringLiteral("i:") + QString::number(v.toInt());
    case QMetaType::LongLong: return QStringLiteral("l:") + QString::number(v.toLongLong());
    // 17 significant digits identify a double exactly, so a value that is off in its last bit
    // gives another text.
    case QMetaType::Double: return QStringLiteral("d:") + QString::number(v.toDouble(), 'g', 17);
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Contents are written without escaping, so expected texts hold the decoded characters
    // themselves.
    case QMetaType::QString: return QLatin1Char('"') + v.toString() + QLatin1Char('"');
    default: return QStringLiteral("?");
    }
}

QString parsed(const QString &text)
{
    try {
        return dump(QVariant::fromValue(JSON::parse(text)));
    } catch (const JSON::UnsupportedFormat &) {
        // Only the parser's own refusal counts as ERROR. Another exception would leave this
        // function and fail the test.
        return QStringLiteral("ERROR");
    }
}

} // namespace

class TestJson : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void grammar_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        QTest::newRow("empty object") << "{}" << "{}";
        QTest::newRow("blank inside") << " \t\r\n{ \n }" << "{}";
        // Reading stops at the brace that closes the top-level object, and what follows is not
        // looked at.
        QTest::newRow("trailing text ignored") << "{\"a\":1} this is not JSON [" << "{a:i:1}";
        QTest::newRow("nested") << "{\"r\":{\"c\":[1,\"x\",[],{}]}}" << "{r:{c:[i:1,\"x\",[],{}]}}";
        QTest::newRow("array order and null items") << "{\"a\":[3,null,1]}" << "{a:[i:3,null,i:1]}";
        // Keys that differ only in case are one key: the first spelling, k, stays and takes the
        // later value, 2.
        QTest::newRow("repeated key keeps later") << "{\"k\":1,\"K\":2}" << "{k:i:2}";
        QTest::newRow("null member present") << "{\"n\":null}" << "{n:null}";
        QTest::newRow("literals in any case") << "{\"a\":TRUE,\"b\":False,\"c\":NULL,\"d\":true}"
                                              << "{a:true,b:false,c:null,d:true}";
        // The C++ literal puts a real tab inside the JSON string, not a backslash and a t; it is
        // accepted and kept.
        QTest::newRow("control characters kept") << "{\"s\":\"a\tb\"}" << "{s:\"a\tb\"}";

        QTest::newRow("int32 max") << "{\"n\":2147483647}" << "{n:i:2147483647}";
        // 2147483647 is the last value that fits 32 bits, so one more switches the kind from i to
        // l.
        QTest::newRow("int32 max + 1") << "{\"n\":2147483648}" << "{n:l:2147483648}";
        QTest::newRow("int32 min") << "{\"n\":-2147483648}" << "{n:i:-2147483648}";
        // This is 2^53 + 1, which a double cannot hold. Going through one would give ...992, so
        // the row shows that integers are read as integers.
        QTest::newRow("64-bit exact") << "{\"n\":9007199254740993}" << "{n:l:9007199254740993}";
        QTest::newRow("minus zero") << "{\"n\":-0}" << "{n:i:0}";
        QTest::newRow("one point zero") << "{\"n\":1.0}" << "{n:d:1}";
        QTest::newRow("half") << "{\"n\":0.5}" << "{n:d:0.5}";
        QTest::newRow("negative fraction") << "{\"n\":-0.25}" << "{n:d:-0.25}";
        // An exponent alone, without a point, is enough to make the number a double, even when the
        // value is whole.
        QTest::newRow("zero exponent") << "{\"n\":0e5}" << "{n:d:0}";
        QTest::newRow("negative exponent") << "{\"n\":1.5e-3}" << "{n:d:0.0015}";
        QTest::newRow("capital E") << "{\"n\":1E2,\"m\":1e2}" << "{n:d:100,m:d:100}";
        QTest::newRow("exponent without digits") << "{\"n\":2e}" << "{n:d:2}";

        QTest::newRow("empty text") << "" << "ERROR";
        QTest::newRow("blanks only") << "   " << "ERROR";
        QTest::newRow("top-level array") << "[1]" << "ERROR";
        QTest::newRow("trailing comma in object") << "{\"a\":1,}" << "ERROR";
        QTest::newRow("trailing comma in array") << "{\"a\":[1,]}" << "ERROR";
        QTest::newRow("key without quotes") << "{a:1}" << "ERROR";
        QTest::newRow("missing colon") << "{\"a\" 1}" << "ERROR";
        QTest::newRow("unclosed object") << "{\"a\":1" << "ERROR";
        QTest::newRow("string cut off") << "{\"a\":\"abc" << "ERROR";
        // A number may start with 0 only if no other digit follows directly, so 012 is refused and
        // not read as 12 or as octal.
        QTest::newRow("leading zero") << "{\"n\":012}" << "ERROR";
        QTest::newRow("plus sign") << "{\"n\":+1}" << "ERROR";
        QTest::newRow("point first") << "{\"n\":.5}" << "ERROR";
        QTest::newRow("no digit after point") << "{\"n\":1.}" << "ERROR";
        QTest::newRow("minus alone") << "{\"n\":-}" << "ERROR";
        QTest::newRow("word") << "{\"n\":yes}" << "ERROR";
        QTest::newRow("half a literal") << "{\"n\":fals}" << "ERROR";
        QTest::newRow("too deep") << QString(600, u'[').prepend(QStringLiteral("{\"a\":")) << "ERROR";
    }

    void grammar()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(parsed(text), expected);
    }

    void escapes_data()
    {
        QTest::addColumn<QString>("body"); // inside the quotes of a string
        QTest::addColumn<QString>("expected");
        QTest::newRow("the simple ones") << "\\\" \\\\ \\/ \\b\\f\\n\\r\\t"
                                         << QStringLiteral("\" \\ / \b\f\n\r\t");
        QTest::newRow("table code, lower case") << "\\u00e9t\\u00E9" << QStringLiteral("été");
        QTest::newRow("any code point") << "\\u00C9t\\u00e9" << QStringLiteral("Été");
        QTest::newRow("beyond Latin-1") << "\\u20AC \\u4e2d" << QStringLiteral("€ 中");
        // The two halves join into one code point: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A
        // half without its partner becomes U+FFFD, as the next two rows show.
        QTest::newRow("surrogate pair") << "\\ud83d\\ude00" << QStringLiteral("😀");
        QTest::newRow("lone high surrogate") << "a\\ud83db" << QStringLiteral("a\uFFFDb");
        QTest::newRow("lone low surrogate") << "\\ude00" << QStringLiteral("\uFFFD");
        QTest::newRow("not hexadecimal: dropped") << "a\\uZZZZb" << "ab";
        QTest::newRow("unknown letter") << "\\N" << "ERROR";
        QTest::newRow("backslash at the end") << "\\" << "ERROR";
        QTest::newRow("short code") << "\\u12" << "ERROR";
    }

    void escapes()
    {
        QFETCH(QString, body);
        QFETCH(QString, expected);
        const bool cut = body == QStringLiteral("\\") || body == QStringLiteral("\\u12");
        const QString text = QStringLiteral("{\"s\":\"") + body + (cut ? QString() : QStringLiteral("\"}"));
        const QString result = parsed(text);
        QCOMPARE(result, expected == QStringLiteral("ERROR") ? expected : QStringLiteral("{s:\"") + expected + "\"}");
    }

    // Members read as text, as the client reads "err", "id" or "stat": a
    // number beyond the 64-bit range keeps its own text instead of being
    // forced into an integer.
    void memberAsText_data()
    {
        QTest::addColumn<QString>("value"); // the member's JSON value
        QTest::addColumn<QString>("expected");
        QTest::newRow("integer") << "415" << "415";
        QTest::newRow("negative 64-bit") << "-9007199254740993" << "-9007199254740993";
        // A real with a whole value inside the 64-bit range is written as an integer, without
        // point or exponent.
        QTest::newRow("whole real") << "500.0" << "500";
        QTest::newRow("whole real with exponent") << "5e2" << "500";
        QTest::newRow("minus zero") << "-0.0" << "0";
        QTest::newRow("fraction") << "0.5" << "0.5";
        QTest::newRow("far beyond 64 bits") << "1e300" << "1e+300";
        QTest::newRow("far below") << "-1e300" << "-1e+300";
        // 2^63 is one more than the largest 64-bit integer, so it keeps the notation of a real.
        // -2^63 in the next row is the smallest one and still fits.
        QTest::newRow("2^63 exactly") << "9223372036854775808.0" << "9.223372036854776e+18";
        QTest::newRow("-2^63 exactly") << "-9223372036854775808.0" << "-9223372036854775808";
        QTest::newRow("integer digits beyond 64 bits") << "123456789012345678901234567890"
                                                       << "1.2345678901234568e+29";
        QTest::newRow("overflows to infinity") << "1e400" << "inf";
        QTest::newRow("text") << "\"ok\"" << "ok";
        QTest::newRow("true") << "true" << "true";
        // Null, objects and arrays have no text of their own and give an empty string, not an
        // error.
        QTest::newRow("null") << "null" << "";
        QTest::newRow("object") << "{\"a\":1}" << "";
        QTest::newRow("array") << "[1]" << "";
    }
    void memberAsText()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        const platform::Dictionary d = JSON::parse(QStringLiteral("{\"err\":") + value + u'}');
        // Stored as "err" and asked for as "ERR", so the lookup ignoring case is part of each row.
        QCOMPARE(JSON::toText(d.value(QStringLiteral("ERR"))), expected);
    }

    void keysIgnoreCaseInTheResult()
    {
        const platform::Dictionary d = JSON::parse(QStringLiteral("{\"Stat\":\"ok\",\"result\":{\"id\":7}}"));
        QCOMPARE(d.value(QStringLiteral("stat")).toString(), QStringLiteral("ok"));
        QCOMPARE(JSON::toObject(d.value(QStringLiteral("RESULT"))).value(QStringLiteral("ID")).toInt(), 7);
        QVERIFY(!JSON::isObject(d.value(QStringLiteral("stat"))));
        // toObject() on a value that is no object gives an empty dictionary, so a caller can chain
        // lookups without testing the kind first.
        QCOMPARE(JSON::toObject(d.value(QStringLiteral("stat"))).count(), 0);
    }
};

MV_TEST_MAIN(TestJson)
#include "tst_json.moc"
