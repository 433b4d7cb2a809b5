/*
 * Checks the scrambling of site passwords: a stored text is a marker followed by groups of four
 * hex digits, and decoding must give back exactly what was encoded. The tests start with the two
 * tables the scrambler rests on, go through round trips and refusals, and end with texts that must
 * still be read: passwords in clear, the older form and damaged input.
 */
#include "TestSupport.h"

#include "sites/PassCodage.h"

#include <QRegularExpression>
#include <QSet>
#include <QtTest>

using namespace PassCodage;

namespace {

// Every character the scrambler accepts, in Mac OS Roman byte order.
QString everyMacRomanCharacter()
{
    QString all;
    for (int b = 0; b < 256; ++b)
        all += fromMacRoman(quint8(b));
    return all;
}

// A text of the older form, built by hand: one group per character, each
// digit replaced by its first position in the key table.
QString oldForm(const QString &password)
{
    const QStringView table = keyTable();
    QString out = QLatin1String(kOldMarker);
    for (QChar c : password) {
        // For é, byte 8E, the digits 8 and E are looked up one at a time and each position is
        // written as two hex digits, so a character takes four. Two digits are enough because the
        // table has 256 places.
        const QString hex = QStringLiteral("%1").arg(toMacRoman(c), 2, 16, QLatin1Char('0')).toUpper();
        for (QChar d : hex)
            out += QStringLiteral("%1").arg(table.indexOf(d), 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

} // namespace

class TestPassCodage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A digit missing from the table would have no position to be written as: indexOf() would give
    // -1 for it.
    void keyTableHoldsEveryDigit()
    {
        QCOMPARE(keyTable().size(), 256);
        for (QChar d : QStringLiteral("0123456789ABCDEF"))
            QVERIFY(keyTable().contains(d));
        for (QChar c : keyTable())
            QVERIFY(QStringLiteral("0123456789ABCDEF").contains(c));
    }

    // Each byte must come back from its own character, and no two bytes may share one, or
    // different passwords could be stored alike. The -1 for a character without a byte cannot
    // clash with 0 to 255.
    void macRomanTableIsOneToOne()
    {
        QSet<char16_t> seen;
        for (int b = 0; b < 256; ++b) {
            const QChar c = fromMacRoman(quint8(b));
            QCOMPARE(toMacRoman(c), b);
            seen.insert(c.unicode());
        }
        QCOMPARE(seen.size(), 256);
        QCOMPARE(toMacRoman(QChar(0x00E9)), 0x8E); // é
        QCOMPARE(toMacRoman(QChar(0x20AC)), 0xDB); // €
        QCOMPARE(toMacRoman(QChar(0x0142)), -1);   // ł has no byte
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("empty") << QString();
        QTest::newRow("5 characters") << "abcde";
        QTest::newRow("16 characters") << "0123456789abcdef";
        QTest::newRow("17 characters") << "0123456789abcdefg";
        QTest::newRow("tab and low codes") << QStringLiteral("a\tb") + QChar(1) + QChar(0) + QChar(15);
        QTest::newRow("blanks and semicolon") << "  pa;ss word  ";
        QTest::newRow("accented") << QString::fromUtf8("Mötörhéad€™ﬁ");
        QTest::newRow("looks like a marker") << "-EncodDarnu-0000";
        QTest::newRow("every accepted character") << everyMacRomanCharacter();
        QTest::newRow("999 characters") << QString(999, QLatin1Char('x'));
    }
    void roundTrip()
    {
        QFETCH(QString, password);
        const QString stored = MEncodePassword(password);
        const qsizetype length = password.size();
        // Three groups come on top of the password, and a password under 16 characters is filled
        // up to 16. Lengths 0, 5 and 16 thus give 12 + 4 * 19 = 88, 17 gives 92, and 999 gives
        // 4020.
        QCOMPARE(stored.size(), 12 + 4 * (3 + qMax<qsizetype>(length, 16)));
        QVERIFY(stored.startsWith(QLatin1String(kMarker)));
        static const QRegularExpression hexOnly(QStringLiteral("^[0-9A-F]*$"));
        QVERIFY(hexOnly.match(stored.mid(12)).hasMatch()); // never a ";" nor a line end
        QCOMPARE(MDecodePassword(stored), password);
    }

    void everyCharacterAloneRoundTrips()
    {
        for (QChar c : everyMacRomanCharacter())
            QCOMPARE(MDecodePassword(MEncodePassword(QString(c))), QString(c));
    }

    void scramblingTwiceDiffers()
    {
        const QString a = MEncodePassword(QStringLiteral("secret"));
        const QString b = MEncodePassword(QStringLiteral("secret"));
        QVERIFY(a != b);
        QCOMPARE(MDecodePassword(a), QStringLiteral("secret"));
        QCOMPARE(MDecodePassword(b), QStringLiteral("secret"));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("why");
        QTest::newRow("1000 characters") << QString(1000, QLatin1Char('x')) << int(Refusal::TooLong);
        QTest::newRow("outside Mac OS Roman") << QString::fromUtf8("Łódź") << int(Refusal::NotMacRoman);
        // The emoji is two QChar halves in a QString, and neither half has a Mac OS Roman byte.
        QTest::newRow("emoji") << QString::fromUtf8("pass\U0001F600") << int(Refusal::NotMacRoman);
    }
    void refusals()
    {
        QFETCH(QString, password);
        QFETCH(int, why);
        QCOMPARE(int(checkStorable(password)), why);
        // Null, not merely empty, marks a refusal; an empty password is accepted and gives 88
        // characters.
        QVERIFY(MEncodePassword(password).isNull()); // never stored altered
    }

    void storedForms_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("password");
        // A text without a marker is a password in clear and comes back unchanged, semicolon
        // included.
        QTest::newRow("clear text") << "plain;pass" << "plain;pass";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("older form") << oldForm(QString::fromUtf8("Vieux é")) << QString::fromUtf8("Vieux é");
        // The three leading digits could pass for a length. The older form carries no length, so
        // they must stay part of the password.
        QTest::newRow("older form, no prefix taken") << oldForm("005abcdefgh") << "005abcdefgh";
        QTest::newRow("marker alone") << "-EncodDarnu-" << "";
    }
    void storedForms()
    {
        QFETCH(QString, stored);
        QFETCH(QString, password);
        QCOMPARE(MDecodePassword(stored), password);
    }

    void damagedTextGivesNoFailure()
    {
        const QString stored = MEncodePassword(QStringLiteral("abcdef"));
        // An incomplete last group is left out; stray characters count as 0.
        QCOMPARE(MDecodePassword(stored + QStringLiteral("7")), QStringLiteral("abcdef"));
        QCOMPARE(MDecodePassword(QStringLiteral("-EncodDarnu-zz")), QString());
        QCOMPARE(MDecodePassword(QStringLiteral("<EncodDarnu>123")), QString());
    }

    void desHex_data()
    {
        QTest::addColumn<QString>("pair");
        QTest::addColumn<int>("value");
        QTest::newRow("FF") << "FF" << 255;
        QTest::newRow("0A") << "0A" << 10;
        QTest::newRow("lower case counts 0") << "ff" << 0;
        // G counts as 0 and 1 is the low digit: 0 * 16 + 1 = 1.
        QTest::newRow("other characters") << "G1" << 1;
    }
    void desHex()
    {
        QFETCH(QString, pair);
        QFETCH(int, value);
        QCOMPARE(MDesHex(pair.at(0), pair.at(1)), value);
    }
};

MV_TEST_MAIN(TestPassCodage)
#include "tst_passcodage.moc"
