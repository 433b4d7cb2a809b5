/*
 * Checks how a server's category reply becomes a tree of nodes and the rows of a CategoryList.
 * Replies are written as JSON text and parsed, and the resulting tree and rows are turned back
 * into short texts for comparison. Further tests cover malformed replies, replacing one tree by
 * another, trees built on another thread and the freeing of the old tree.
 */
#include "TestSupport.h"
#include "TreeText.h"

#include "platform/Json.h"
#include "treelist/CategoryTree.h"

#include <QSemaphore>
#include <QThreadPool>
#include <QtTest>

#include <thread>

namespace {

// "name#id(children)", "+" after a node flagged expanded.
QString dumpTree(const zovy_LBNodePtr &parent)
{
    QStringList out;
    // Children count from 1. The parent itself is not written, only what is below it, so the
    // result for a node without children is empty.
    for (qint32 i = 1; i <= parent->CountChildren(); ++i) {
        const auto c = parent->GetChild(i);
        QString word = c->name + QLatin1Char('#') + c->ref1;
        if (c->IsExpanded())
            word += QLatin1Char('+');
        if (c->IsContainer())
            word += QLatin1Char('(') + dumpTree(c) + QLatin1Char(')');
        out << word;
    }
    return out.join(QLatin1Char(','));
}

platform::Dictionary reply(const QString &categories)
{
    return JSON::parse(QStringLiteral("{\"stat\":\"ok\",\"result\":{\"categories\":[") + categories
                       + QStringLiteral("]}}"));
}

// 3000 categories, in threes: "N1", "N2" inside it, "N3" inside that, ...
platform::Dictionary manyCategories()
{
    QString big;
    // The ancestor list names just the direct parent: 1 gets "1", 2 gets "1,2" and 3 gets "2,3",
    // then 4 starts a new top category with "4". Both values go into one arg() call, which fills
    // the places together.
    for (int i = 1; i <= 3000; ++i)
        big += QStringLiteral("{\"id\":%1,\"name\":\"N%1\",\"uppercats\":\"%2\"},")
                   .arg(QString::number(i),
                        (i % 3 == 1 ? QString() : QString::number(i - 1) + u',') + QString::number(i));
    // The last comma would make the list invalid JSON.
    big.chop(1);
    return reply(big);
}

} // namespace

// Each data function feeds the test of the same name. The fixtures use ids that differ from the
// names, so a mix-up of the two shows.
class TestCategoryTree : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The tree column is in dumpTree()'s notation and the rows column in that of treetext::rows(),
    // where ">" marks a closed folder. As folders start closed, only top categories appear in the
    // rows.
    void build_data()
    {
        QTest::addColumn<QString>("categories");
        QTest::addColumn<QString>("tree");
        QTest::addColumn<QString>("rows");

        const QString trips = "{\"id\":1,\"name\":\"Trips\",\"uppercats\":\"1\"},"
                              "{\"id\":5,\"name\":\"Alps\",\"uppercats\":\"1,5\"},"
                              "{\"id\":9,\"name\":\"Summits\",\"uppercats\":\"1,5,9\"},"
                              "{\"id\":2,\"name\":\"Family\",\"uppercats\":\"2\"}";
        QTest::newRow("ids as numbers") << trips << "Trips#1(Alps#5(Summits#9)),Family#2" << "Trips> Family";
        QString asText = trips;
        // Puts quotes round each id, turning "id":5 into "id":"5". The expected tree stays the
        // same, so both forms must be read alike.
        asText.replace(QRegularExpression(QStringLiteral("\"id\":(\\d+)")), QStringLiteral("\"id\":\"\\1\""));
        QTest::newRow("ids as text") << asText << "Trips#1(Alps#5(Summits#9)),Family#2" << "Trips> Family";
        QTest::newRow("escaped names")
            << "{\"id\":3,\"name\":\"\\u00c9t\\u00e9 <b>\",\"uppercats\":\"3\"}" << "Été <b>#3" << "Été <b>";
        // Category 5 is absent from the reply, so 9 with the ancestors "1,5,9" goes under 1.
        QTest::newRow("nearest ancestor present")
            << "{\"id\":1,\"name\":\"A\",\"uppercats\":\"1\"},{\"id\":9,\"name\":\"C\",\"uppercats\":\"1,5,9\"}"
            << "A#1(C#9)" << "A>";
        QTest::newRow("reply order kept")
            << "{\"id\":1,\"name\":\"A\",\"uppercats\":\"1\"},{\"id\":2,\"name\":\"B\",\"uppercats\":\"2\"},"
               "{\"id\":4,\"name\":\"A2\",\"uppercats\":\"1,4\"},{\"id\":3,\"name\":\"A1\",\"uppercats\":\"1,3\"}"
            << "A#1(A2#4,A1#3),B#2" << "A> B";
        // Parents are looked for among the categories already read: when 9 comes, 1 is not there
        // yet, and 9 is not moved later.
        QTest::newRow("child before its parent goes to the top")
            << "{\"id\":9,\"name\":\"C\",\"uppercats\":\"1,9\"},{\"id\":1,\"name\":\"A\",\"uppercats\":\"1\"}"
            << "C#9,A#1" << "C A";
        QTest::newRow("orphan keeps its own id")
            << "{\"id\":1,\"name\":\"A\",\"uppercats\":\"1\"},{\"id\":7,\"name\":\"G\",\"uppercats\":\"3,7\"}"
            << "A#1,G#7" << "A G";
        // P comes first in the reply, but A5 lies inside A and is therefore displayed before P.
        // The later N, which names 5 as its parent, goes under A5.
        QTest::newRow("repeated id: first in display order")
            << "{\"id\":1,\"name\":\"A\",\"uppercats\":\"1\"},{\"id\":5,\"name\":\"P\",\"uppercats\":\"5\"},"
               "{\"id\":5,\"name\":\"A5\",\"uppercats\":\"1,5\"},{\"id\":9,\"name\":\"N\",\"uppercats\":\"1,5,9\"}"
            << "A#1(A5#5(N#9)),P#5" << "A> P";
        QTest::newRow("uppercats as a number") << "{\"id\":4,\"name\":\"D\",\"uppercats\":4}" << "D#4" << "D";
        // Only the last entry is usable. Its id "08" must come out as "08" and not as 8, so ids
        // are kept as text.
        QTest::newRow("garbage skipped")
            << "7,\"x\",null,[],{},"
               "{\"name\":\"no id\",\"uppercats\":\"1\"},"
               "{\"id\":1.5,\"name\":\"real id\",\"uppercats\":\"1\"},"
               "{\"id\":-3,\"name\":\"negative\",\"uppercats\":\"3\"},"
               "{\"id\":\"1;2\",\"name\":\"joined\",\"uppercats\":\"1\"},"
               "{\"id\":\"\",\"name\":\"empty id\",\"uppercats\":\"1\"},"
               "{\"id\":true,\"name\":\"bool id\",\"uppercats\":\"1\"},"
               "{\"id\":2,\"name\":\"bad uppercats\",\"uppercats\":\"1,x,2\"},"
               "{\"id\":2,\"name\":\"empty uppercats\",\"uppercats\":\"\"},"
               "{\"id\":2,\"name\":\"no uppercats\"},"
               "{\"id\":2,\"uppercats\":\"2\"},"
               "{\"id\":2,\"name\":12,\"uppercats\":\"2\"},"
               "{\"id\":\"08\",\"name\":\"kept\",\"uppercats\":\"08\"}"
            << "kept#08" << "kept";
        QTest::newRow("no categories") << "" << "" << "";
    }

    void build()
    {
        QFETCH(QString, categories);
        QFETCH(QString, tree);
        QFETCH(QString, rows);
        treelist::CategoryList list;
        QImage picture(2, 2, QImage::Format_ARGB32);
        picture.fill(Qt::green);
        list.rowPicture = [&] { return picture; };
        list.set(reply(categories));
        QCOMPARE(dumpTree(list.GetRoot()), tree);
        QCOMPARE(treetext::rows(list), rows);
        // The first row is selected when there is one, otherwise the index is -1.
        QCOMPARE(list.ListIndex(), list.ListCount() > 0 ? 0 : -1);
        for (int r = 0; r < list.ListCount(); ++r) {
            QCOMPARE(list.RowPicture(r), picture);
            // Rows count from 0 and children from 1. They match one to one here because no folder
            // is open yet.
            QCOMPARE(list.GetNodeAtRow(r), list.GetRoot()->GetChild(r + 1));
        }
        // Opening a folder row shows its categories as the row building does.
        if (list.ListCount() > 0 && list.IsFolderRow(0)) {
            // Once row 0 is open, its first child takes row 1, which a top category may have held
            // before.
            list.SetExpanded(0, true);
            QCOMPARE(list.GetNodeAtRow(1), list.GetRoot()->GetChild(1)->GetChild(1));
            QCOMPARE(list.RowPicture(1), picture);
        }
    }

    void malformedReplies_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("no result") << "{\"stat\":\"ok\"}";
        QTest::newRow("result not an object") << "{\"result\":[1,2]}";
        QTest::newRow("null categories") << "{\"result\":{\"categories\":null}}";
        QTest::newRow("categories not a list") << "{\"result\":{\"categories\":{\"id\":1}}}";
    }

    void malformedReplies()
    {
        QFETCH(QString, text);
        treelist::CategoryList list;
        // A good reply goes in first, so the checks below show that a malformed one clears the old
        // tree, selection and last added node rather than leaving them.
        list.set(reply(QStringLiteral("{\"id\":1,\"name\":\"old\",\"uppercats\":\"1\"}")));
        list.set(JSON::parse(text));
        QCOMPARE(list.ListCount(), 0);
        QCOMPARE(list.GetRoot()->CountChildren(), 0);
        QCOMPARE(list.ListIndex(), -1);
        QVERIFY(!list.GetLastAddedNode());
    }

    // The tree built on another thread shows as set(reply) shows it; the tree
    // it replaces is freed elsewhere, but what the program still holds of it
    // stays whole.
    void treeBuiltApart()
    {
        treelist::CategoryList list;
        list.set(manyCategories());
        // Holds the first category, N1. As dumpTree() leaves out the node it is given, the text
        // starts with its child N2.
        const zovy_LBNodePtr held = list.GetRoot()->GetChild(1);
        const QString heldTree = dumpTree(held);
        QCOMPARE(heldTree, QStringLiteral("N2#2(N3#3)"));

        const platform::Dictionary next = reply(QStringLiteral(
            "{\"id\":1,\"name\":\"A\",\"uppercats\":\"1\"},{\"id\":2,\"name\":\"B\",\"uppercats\":\"1,2\"}"));
        treelist::CategoryTree tree;
        std::thread worker([&] { tree = treelist::CategoryList::build(next); });
        // The join comes before the tree is touched here, so the two threads never use it at the
        // same time.
        worker.join();
        list.set(std::move(tree));
        QCOMPARE(dumpTree(list.GetRoot()), QStringLiteral("A#1(B#2)"));
        QCOMPARE(treetext::rows(list), QStringLiteral("A>"));
        QCOMPARE(list.ListIndex(), 0);
        QCOMPARE(list.GetLastAddedNode()->ref1, QStringLiteral("2"));
        // The held node and its children must survive the freeing of the tree they came from.
        QCOMPARE(dumpTree(held), heldTree);
    }

    // A large tree replaced is freed on the list's own thread, which the
    // list waits for as it goes: nothing of it is left queued or running,
    // however busy Qt's shared pool is.
    void replacedTreeGoesWithItsList()
    {
        QThreadPool &shared = *QThreadPool::globalInstance();
        const int threads = shared.maxThreadCount();
        // With one thread, and that one blocked on the semaphore, the shared pool can run nothing
        // else. A tree handed to it for freeing would still be alive at the check below.
        shared.setMaxThreadCount(1);
        QSemaphore busy;
        shared.start([&busy] { busy.acquire(); });
        std::weak_ptr<zovy_LBNode> old;
        {
            treelist::CategoryList list;
            list.set(manyCategories());
            // A weak pointer does not keep the old root alive, so it can tell whether the root is
            // gone.
            old = list.GetRoot();
            list.set(reply(QStringLiteral("{\"id\":1,\"name\":\"A\",\"uppercats\":\"1\"}")));
        }
        // The result is stored and checked last, because a failing QVERIFY returns at once and
        // would leave the pool blocked and limited to one thread. The semaphore is released before
        // waitForDone(), which would otherwise wait for ever.
        const bool freed = old.expired();
        busy.release();
        shared.waitForDone();
        shared.setMaxThreadCount(threads);
        QVERIFY(freed);
    }

    void secondSetReplacesAndLooksUpById()
    {
        treelist::CategoryList list;
        list.set(reply(QStringLiteral("{\"id\":1,\"name\":\"A\",\"uppercats\":\"1\"}")));
        list.set(reply(QStringLiteral("{\"id\":3,\"name\":\"C\",\"uppercats\":\"3\"},"
                                      "{\"id\":4,\"name\":\"D\",\"uppercats\":\"3,4\"}")));
        QCOMPARE(dumpTree(list.GetRoot()), QStringLiteral("C#3(D#4)"));
        QCOMPARE(list.GetLastAddedNode()->ref1, QStringLiteral("4"));
        QVERIFY(!list.FindByNameNode(QStringLiteral("4"))); // inside a closed category
        // Opening all categories gives 4 a row of its own, so the search that just failed now
        // finds it.
        list.ExpandAll();
        QCOMPARE(list.FindByNameNode(QStringLiteral("4"))->name, QStringLiteral("D"));
        QVERIFY(!list.FindByNameNode(QStringLiteral("D"))); // the key is the id
    }
};

// Makes the main() that hands a new test object to runTests(). The moc file included after it is
// needed because the Q_OBJECT class is defined in a source file, not in a header.
MV_TEST_MAIN(TestCategoryTree)
#include "tst_categorytree.moc"
