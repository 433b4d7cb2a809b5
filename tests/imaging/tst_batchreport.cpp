/*
 * Checks the exact text that BatchReport::notSent builds when photos of a batch fail to transfer.
 * One table-driven test compares whole messages for small lists, a second sends 500 failures to
 * check the cap on named photos, and a third passes its own dictionary to see that the texts come
 * from it. The helpers build the long lists, and the tests share no mutable state.
 */
#include "TestSupport.h"

#include "imaging/BatchReport.h"

#include <QtTest>

using BatchReport::Missing;

// Lets QTest keep the list in a table column and QFETCH read it back by type.
Q_DECLARE_METATYPE(QList<Missing>)

namespace {

const QString kFailed = QStringLiteral("Le transfert des photos a échoué : ");

// The reason of photo `i`: its "%1" made the photo's number.
QString reasonOf(const QString &reason, int i)
{
    // The test matters for the empty reason: QString::arg on a text without a place marker prints
    // a warning.
    return reason.contains("%1") ? reason.arg(i) : reason;
}

// The photos p0.jpg, p1.jpg... with their reasons.
QList<Missing> photos(int count, const QString &reason)
{
    QList<Missing> list;
    for (int i = 0; i < count; ++i)
        list.append({QStringLiteral("p%1.jpg").arg(i), reasonOf(reason, i)});
    return list;
}

} // namespace

// Qt Test pairs a slot with its rows by name, layout with layout_data, so rename both together.
class TestBatchReport : public QObject {
    Q_OBJECT

private slots:
    void layout_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QList<Missing>>("missing");
        // QTest checks each value's type against its column, hence the qsizetype(...) around the
        // plain numbers in the rows.
        QTest::addColumn<qsizetype>("batch");
        QTest::addColumn<QString>("expected");
        QTest::newRow("reasons grouped, in the order they came")
            << "connexion coupée." << QList<Missing>{{"a.jpg", "illisible"}, {"b.jpg", "refusée"},
                                                     {"c.jpg", "illisible"}}
            << qsizetype(5)
            << kFailed + "connexion coupée.\nPhotos non transférées :\na.jpg, c.jpg : illisible\n"
                         "b.jpg : refusée";
        QTest::newRow("no reason: the names on the heading's line")
            << "aucune session." << QList<Missing>{{"a.jpg", ""}, {"b.jpg", ""}} << qsizetype(2)
            << kFailed + "aucune session.\nPhotos non transférées : a.jpg, b.jpg";
        QTest::newRow("some without a reason")
            << "le serveur a refusé." << QList<Missing>{{"a.jpg", ""}, {"b.jpg", "illisible"}}
            << qsizetype(2)
            << kFailed + "le serveur a refusé.\nPhotos non transférées :\na.jpg\nb.jpg : illisible";
        // With an empty failure, the sentence is made from the list's size and the batch: 1
        // missing out of 3.
        QTest::newRow("nothing stopped the batch: counted")
            << "" << QList<Missing>{{"a.jpg", "illisible"}} << qsizetype(3)
            << kFailed + "1 photo(s) sur 3 non transférée(s).\nPhotos non transférées :\n"
                         "a.jpg : illisible";
        // Each control character gives one ?, so \r\n gives two; U+2028 is replaced too, while the
        // no-break space U+00A0 stays.
        QTest::newRow("control characters as ?")
            << "x." << QList<Missing>{{"b\x01.jpg", "dit\u00a0: \"non\"\r\n"}, {"c\u2028.jpg", ""}}
            << qsizetype(2)
            << kFailed + "x.\nPhotos non transférées :\nb?.jpg : dit\u00a0: \"non\"??\nc?.jpg";
        QTest::newRow("none named") << "connexion coupée." << QList<Missing>() << qsizetype(0)
                                    << kFailed + "connexion coupée.";
    }
    void layout()
    {
        QFETCH(QString, failure);
        QFETCH(QList<Missing>, missing);
        QFETCH(qsizetype, batch);
        QFETCH(QString, expected);
        QCOMPARE(BatchReport::notSent({}, failure, missing, batch), expected);
    }

    // A batch of 500 failures gives a box that fits the screen: the first
    // photos named, the rest counted, whatever their reasons.
    void manyFailuresCapped_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::newRow("one reason for all") << "transfert interrompu";
        QTest::newRow("a reason each") << "refusée (%1)";
        QTest::newRow("no reason") << "";
    }
    void manyFailuresCapped()
    {
        QFETCH(QString, reason);
        const QList<Missing> missing = photos(500, reason);
        const QString text = BatchReport::notSent({}, QStringLiteral("x."), missing, 500);
        const QStringList lines = text.split('\n');
        // The three extra lines are the failure, the heading and the closing count. "a reason
        // each" reaches the limit, as no two photos can share a line.
        QVERIFY2(lines.size() <= BatchReport::kShownNames + 3, qPrintable(text));
        QCOMPARE(lines.last(), QStringLiteral("et %1 autre(s)").arg(500 - BatchReport::kShownNames));
        for (int i = 0; i < 500; ++i) {
            const QString name = QStringLiteral("p%1.jpg").arg(i);
            // The escape keeps the dot of the name literal in the pattern.
            const bool named = text.contains(QRegularExpression("\\b" + QRegularExpression::escape(name)));
            QVERIFY2(named == (i < BatchReport::kShownNames), qPrintable(name));
        }
        // The reasons of the photos named.
        QVERIFY(text.contains(reasonOf(reason, BatchReport::kShownNames - 1)));
        // Exactly kShownNames missing photos leave no rest to count, even in a batch of 500: the
        // rest comes from the list, not from the batch.
        QVERIFY(!BatchReport::notSent({}, "x.", missing.mid(0, BatchReport::kShownNames), 500)
                     .contains("autre(s)"));
    }

    // Every text of the message is the dictionary's.
    void textsFromTheDictionary()
    {
        // Only the two keys that receive numbers carry place markers; the angle brackets show
        // which texts went through the dictionary.
        const platform::Dico dico = [](const QString &key, const QString &) {
            return key == QLatin1String("KSendNombre") || key == QLatin1String("KSendManquantesAutres")
                       ? "<" + key + " %1 %2>"
                       : "<" + key + ">";
        };
        const QString text =
            BatchReport::notSent(dico, QString(), photos(BatchReport::kShownNames + 1, ""), 40);
        // 31 is kShownNames + 1 written out, so this line must follow a change of that constant.
        QVERIFY2(text.startsWith("<KSendEchec><KSendNombre 31 40>\n<KSendManquantes>p0.jpg, "),
                 qPrintable(text));
        // %2 survives because the closing line is given one number only, here the single photo
        // beyond the cap.
        QVERIFY2(text.endsWith("\n<KSendManquantesAutres 1 %2>"), qPrintable(text));
    }
};

// The .moc include stays below the class, since Q_OBJECT is used in a .cpp and the generated code
// needs the full declaration.
MV_TEST_MAIN(TestBatchReport)
#include "tst_batchreport.moc"
