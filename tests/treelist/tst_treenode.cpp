/*
 * Checks the tree nodes behind the list boxes, and the array that holds such nodes, without a
 * widget. Small trees are built from folders and leaves, changed, and mostly compared as a line of
 * child names. Positions count from 1 in both types, and a bad position must change nothing or
 * give null. Ownership is shared, so a node a test still holds outlives its removal.
 */
#include "TestSupport.h"

#include "treelist/TreeNode.h"

#include <QtTest>

namespace {

vy_LBNodePtr folder(const QString &name) { return vy_LBNode::Create(name, true); }
vy_LBNodePtr leaf(const QString &name) { return vy_LBNode::Create(name, false); }

// The loop includes CountChildren itself because positions start at 1. A node without children
// gives an empty string.
QString names(const vy_LBNode &node)
{
    QStringList out;
    for (qint32 i = 1; i <= node.CountChildren(); ++i)
        out << node.GetChild(i)->name;
    return out.join(QLatin1Char(' '));
}

} // namespace

class TestTreeNode : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newNode()
    {
        const auto n = leaf(QStringLiteral("site"));
        QCOMPARE(n->CountChildren(), 0);
        QVERIFY(!n->GetChild(1));
        QVERIFY(!n->IsExpanded());
        QVERIFY(!n->IsContainer());
        QCOMPARE(n->GetName(), QStringLiteral("site"));
        QCOMPARE(n->TypeSite, 0);
        QVERIFY(n->baseUrl.isEmpty() && n->Mdp.isEmpty() && n->Directory.isEmpty());
        QVERIFY(zovy_LBNode::Create(QString(), false)->ref1.isEmpty());
    }

    // The refusal is silent: the calls leave the node as it was, so a caller who needs to know
    // must check IsContainer.
    void leafRefusesChildrenAndExpansion()
    {
        const auto n = leaf(QStringLiteral("x"));
        n->AppendChild(leaf(QStringLiteral("y")));
        n->InsertFirstChild(leaf(QStringLiteral("z")));
        n->SetExpanded(true);
        QCOMPARE(n->CountChildren(), 0);
        QVERIFY(!n->IsExpanded());
    }

    void positions()
    {
        const auto f = folder(QStringLiteral("f"));
        for (const char *s : {"a", "b", "c"})
            f->AppendChild(leaf(QString::fromLatin1(s)));
        // With three children, 0 and 4 are the nearest positions outside the range. GetChild gives
        // null there, and RemoveNode below leaves the list alone.
        QVERIFY(!f->GetChild(0));
        QVERIFY(!f->GetChild(4));
        QCOMPARE(f->GetChild(3)->name, QStringLiteral("c"));
        f->RemoveNode(0);
        f->RemoveNode(4);
        QCOMPARE(names(*f), QStringLiteral("a b c"));
        f->RemoveNode(3);
        QCOMPARE(names(*f), QStringLiteral("a b"));
        // A null child is dropped here, whereas vy_LBNodeArray stores and counts one.
        f->AppendChild(nullptr);
        QCOMPARE(f->CountChildren(), 2);
    }

    void setContainerFalseDropsChildren()
    {
        const auto f = folder(QStringLiteral("f"));
        const auto sub = folder(QStringLiteral("sub"));
        sub->AppendChild(leaf(QStringLiteral("deep")));
        f->AppendChild(sub);
        f->SetExpanded(true);
        // A leaf may have neither children nor an open state, so both are cleared, and turning the
        // node back into a folder does not restore them. The detached sub keeps its own child.
        f->SetContainer(false);
        QCOMPARE(f->CountChildren(), 0);
        QVERIFY(!f->IsExpanded());
        QCOMPARE(sub->CountChildren(), 1);
        f->SetContainer(true);
        QCOMPARE(f->CountChildren(), 0);
    }

    void searches()
    {
        const auto root = folder(QStringLiteral("root"));
        const auto a = folder(QStringLiteral("a"));
        const auto a1 = leaf(QStringLiteral("a1"));
        const auto b = leaf(QStringLiteral("b"));
        a->AppendChild(a1);
        root->AppendChild(a);
        root->AppendChild(b);
        const auto stranger = leaf(QStringLiteral("s"));

        QVERIFY(root->ContainsNode(a1));
        QVERIFY(!root->ContainsNode(root));
        QVERIFY(!root->ContainsNode(nullptr));
        QVERIFY(!root->ContainsNode(stranger));
        // The search starts at root but returns the direct parent, so a1 gives a.
        QCOMPARE(root->ParentOf(a), root);
        QCOMPARE(root->ParentOf(a1), a);
        QVERIFY(!root->ParentOf(root));
        QVERIFY(!root->ParentOf(stranger));
        QVERIFY(!root->ParentOf(nullptr));

        // Null as argument starts a walk over the direct children and null as result ends it. Null
        // also comes back for a node that is no direct child, such as a1.
        QCOMPARE(root->GetNextChild(nullptr), a);
        QCOMPARE(root->GetNextChild(a), b);
        QVERIFY(!root->GetNextChild(b));
        QVERIFY(!root->GetNextChild(a1)); // a grandchild
        QVERIFY(!b->GetNextChild(nullptr));
    }

    void removeByNodeAtAnyDepth()
    {
        const auto root = folder(QStringLiteral("root"));
        const auto a = folder(QStringLiteral("a"));
        const auto x = leaf(QStringLiteral("x"));
        for (const char *s : {"a1", "a2"})
            a->AppendChild(leaf(QString::fromLatin1(s)));
        a->InsertChildAfter(a->GetChild(1), x);
        root->AppendChild(a);
        root->AppendChild(leaf(QStringLiteral("b")));
        // A number removes the direct child at that position, but a node is looked up at any
        // depth: x is a child of a, yet root can remove it.
        root->RemoveNode(x);
        QCOMPARE(names(*a), QStringLiteral("a1 a2"));
        QCOMPARE(names(*root), QStringLiteral("a b"));
        root->RemoveNode(a);
        QCOMPARE(names(*root), QStringLiteral("b"));
        QCOMPARE(a->CountChildren(), 2); // the removed node keeps its subtree
    }

    // The node g is a child of b, not of f. An insert needs a direct child as its reference, so
    // the grandchild rows expect an unchanged list.
    void inserts_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("expected");
        QTest::newRow("after last") << "after" << "c" << "a b c n";
        QTest::newRow("after middle") << "after" << "a" << "a n b c";
        QTest::newRow("after grandchild") << "after" << "g" << "a b c";
        QTest::newRow("before first") << "before" << "a" << "n a b c";
        QTest::newRow("before grandchild") << "before" << "g" << "a b c";
        QTest::newRow("first") << "first" << "" << "n a b c";
    }

    void inserts()
    {
        QFETCH(QString, op);
        QFETCH(QString, reference);
        QFETCH(QString, expected);
        const auto f = folder(QStringLiteral("f"));
        // b has to be a folder, or it would refuse g.
        for (const char *s : {"a", "b", "c"})
            f->AppendChild(s == QStringLiteral("b") ? folder(QStringLiteral("b")) : leaf(QString::fromLatin1(s)));
        const auto g = leaf(QStringLiteral("g"));
        f->GetChild(2)->AppendChild(g);
        vy_LBNodePtr ref = reference == QStringLiteral("g") ? g : nullptr;
        for (qint32 i = 1; i <= f->CountChildren(); ++i)
            if (f->GetChild(i)->name == reference)
                ref = f->GetChild(i);
        const auto n = leaf(QStringLiteral("n"));
        if (op == QStringLiteral("after"))
            f->InsertChildAfter(ref, n);
        else if (op == QStringLiteral("before"))
            f->InsertChildBefore(ref, n);
        else
            f->InsertFirstChild(n);
        QCOMPARE(names(*f), expected);
    }

    void insertFirstIntoEmptyFolder()
    {
        const auto f = folder(QStringLiteral("f"));
        f->InsertFirstChild(leaf(QStringLiteral("only")));
        QCOMPARE(names(*f), QStringLiteral("only"));
    }

    void deepChainIsDroppedWithoutRecursion()
    {
        auto top = folder(QStringLiteral("0"));
        auto p = top;
        // Builds a chain of 200000 folders. Once p moves on, a node in between is held by its
        // parent alone, so releasing top frees the chain down to p.
        for (int i = 1; i < 200000; ++i) {
            auto c = folder(QString::number(i));
            p->AppendChild(c);
            p = c;
        }
        // The search goes down 199999 levels, so it must not recurse per level either.
        QVERIFY(top->ContainsNode(p));
        top.reset(); // must not overflow the stack
        QCOMPARE(p->CountChildren(), 0);
    }

    void nodeArray()
    {
        vy_LBNodeArray array;
        const auto a = folder(QStringLiteral("a"));
        const auto b = leaf(QStringLiteral("b"));
        const auto n = leaf(QStringLiteral("n"));
        // Insert needs the position of an existing element, so an empty array has no valid one.
        array.Insert(1, n);
        QCOMPARE(array.Count(), 0);
        QVERIFY(!array.Pop());
        array.Append(a);
        array.Append(b);
        // With two elements, 3 is one past the end and is ignored; 2 below puts n before b, giving
        // a n b.
        array.Insert(3, n);
        QCOMPARE(array.Count(), 2);
        array.Insert(2, n);
        QCOMPARE(array.Item(2), n);
        QCOMPARE(array.Item(array.Count()), b);
        QVERIFY(!array.Item(0));
        QVERIFY(!array.Contains(nullptr));
        QVERIFY(array.Contains(n));
        // Remove takes a node or a position: a n b becomes a b, then a.
        array.Remove(n);
        QVERIFY(!array.Contains(n));
        array.Remove(array.Count());
        QCOMPARE(array.Count(), 1);
        array.Append(b);
        QCOMPARE(array.Pop(), b);
        QCOMPARE(array.Count(), 1);
        array.Append(nullptr);
        QCOMPARE(array.Count(), 2);
        array.Clear();
        QCOMPARE(array.Count(), 0);
    }

    void nodeArrayTreeQueries()
    {
        const auto a = folder(QStringLiteral("a"));
        const auto sub = folder(QStringLiteral("sub"));
        const auto deep = leaf(QStringLiteral("deep"));
        sub->AppendChild(deep);
        a->AppendChild(sub);
        const auto b = leaf(QStringLiteral("b"));
        vy_LBNodeArray array;
        array.Append(nullptr);
        array.Append(a);
        array.Append(b);
        // The null entry in front must not stop the search. deep lies two levels below a, so an
        // ancestor at any depth counts.
        QVERIFY(array.ContainsParentOf(deep));
        QVERIFY(array.ContainsParentOf(sub));
        QVERIFY(!array.ContainsParentOf(a)); // an element itself, no ancestor of it
        QVERIFY(!array.ContainsParentOf(nullptr));
        QVERIFY(!vy_LBNodeArray().ContainsParentOf(deep));
        // Reaches the elements but not their children: a opens, the leaf b refuses, and sub stays
        // closed.
        array.SetExpandedAll(true);
        QVERIFY(a->IsExpanded());
        QVERIFY(!b->IsExpanded());
        QVERIFY(!sub->IsExpanded());
    }
};

MV_TEST_MAIN(TestTreeNode)
#include "tst_treenode.moc"
