// The exchange sort's order, equal items included, as the plain sort leaves
// it: over a table of names and over many random lists of few values.
#include "TestSupport.h"

#include "platform/ExchangeSort.h"

#include <QRandomGenerator>
#include <QtTest>

#include <vector>

namespace {

struct Named {
    QString name;
    int id = 0;
};

bool nameLess(const Named &a, const Named &b)
{
    return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
}

// The plain exchange sort: the order's definition.
template <typename T, typename Less>
void plainExchangeSort(std::vector<T> &items, Less less)
{
    for (std::size_t i = 0; i + 1 < items.size(); ++i)
        for (std::size_t j = i + 1; j < items.size(); ++j)
            if (less(items[j], items[i]))
                std::swap(items[i], items[j]);
}

// "name#id" for each, in order.
QStringList written(const std::vector<Named> &items)
{
    QStringList out;
    for (const Named &n : items)
        out << n.name + u'#' + QString::number(n.id);
    return out;
}

} // namespace

class TestExchangeSort : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void names_data()
    {
        QTest::addColumn<QStringList>("names"); // given ids 1, 2, ... in this order
        QTest::addColumn<QStringList>("sorted");
        QTest::newRow("empty") << QStringList{} << QStringList{};
        QTest::newRow("one") << QStringList{"a.jpg"} << QStringList{"a.jpg#1"};
        QTest::newRow("numbers as text") << QStringList{"img10.jpg", "img2.jpg", "img1.jpg", "IMG_9.jpg"}
                                         << QStringList{"img1.jpg#3", "img10.jpg#1", "img2.jpg#2", "IMG_9.jpg#4"};
        QTest::newRow("case ignored") << QStringList{"b.jpg", "A.jpg", "a2.jpg", "B2.JPG"}
                                      << QStringList{"A.jpg#2", "a2.jpg#3", "b.jpg#1", "B2.JPG#4"};
        // Code units after case folding: e < z < é.
        QTest::newRow("accents") << QStringList{"été.jpg", "ete.jpg", "Zèbre.jpg", "eté.jpg"}
                                 << QStringList{"ete.jpg#2", "eté.jpg#4", "Zèbre.jpg#3", "été.jpg#1"};
        // Equal names: the later one ends first when a lesser name followed
        // both...
        QTest::newRow("tie turned") << QStringList{"B.jpg", "c.jpg", "b.jpg", "a.jpg"}
                                    << QStringList{"a.jpg#4", "b.jpg#3", "B.jpg#1", "c.jpg#2"};
        // ... and they stay when it came between them.
        QTest::newRow("tie kept") << QStringList{"c.jpg", "B.jpg", "a.jpg", "b.jpg"}
                                  << QStringList{"a.jpg#3", "B.jpg#2", "b.jpg#4", "c.jpg#1"};
        QTest::newRow("three equal turned twice")
            << QStringList{"x", "X", "x", "b", "a"} << QStringList{"a#5", "b#4", "x#3", "x#1", "X#2"};
        QTest::newRow("accented capital equals its small letter")
            << QStringList{"Été", "été", "a"} << QStringList{"a#3", "été#2", "Été#1"};
        QTest::newRow("all equal") << QStringList{"a", "A", "a"} << QStringList{"a#1", "A#2", "a#3"};
    }
    void names()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, sorted);
        std::vector<Named> items;
        for (const QString &name : names)
            items.push_back({name, int(items.size()) + 1});
        std::vector<Named> plain = items;
        plainExchangeSort(plain, nameLess);
        QCOMPARE(written(plain), sorted); // the table is the plain sort's
        platform::exchangeSort(items, nameLess);
        QCOMPARE(written(items), sorted);
    }

    // Lists of up to 60 items over 1 to 8 values, many equal.
    void randomListsAsThePlainSort()
    {
        QRandomGenerator random(20270104);
        for (int round = 0; round < 3000; ++round) {
            const int size = int(random.bounded(61));
            const int values = 1 + int(random.bounded(8));
            std::vector<std::pair<int, int>> items; // value, id
            for (int k = 0; k < size; ++k)
                items.push_back({int(random.bounded(values)), k});
            const auto less = [](const auto &a, const auto &b) { return a.first < b.first; };
            std::vector<std::pair<int, int>> plain = items;
            plainExchangeSort(plain, less);
            platform::exchangeSort(items, less);
            if (items != plain)
                QFAIL(qPrintable(QStringLiteral("round %1 (%2 items, %3 values)").arg(round).arg(size).arg(values)));
        }
    }

    // QList, as the main window keeps its dropped items.
    void qlist()
    {
        QList<QString> names{"b", "a", "C", "c"};
        platform::exchangeSort(names, [](const QString &a, const QString &b) {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        });
        QCOMPARE(names, (QList<QString>{"a", "b", "C", "c"}));
    }
};

MV_TEST_MAIN(TestExchangeSort)
#include "tst_exchangesort.moc"
