/*
 * Checks a tree list against the node tree behind it: building rows, opening and closing,
 * searching, inserting, removing and selecting. Trees are written as short text, where "+" marks
 * an open folder and parentheses hold children, and the rows are read back as text with ">" for a
 * closed folder and a dot per level. Most editing cases are table rows whose script Fixture::run
 * turns into list calls, after which inStep compares rows and nodes independently of that text.
 * Fixture also records error codes and counts selection changes, so refused and silent calls can
 * be told apart.
 */
#include "TestSupport.h"
#include "TreeText.h"

#include <QtTest>

using List = treelist::TreeList<vy_LBNode>;
using treetext::find;
using treetext::rows;

namespace {

// Rows and tree agree: the rows are the nodes in display order by their
// flags, with their names, folder kinds and open states.
void appendExpected(const vy_LBNodePtr &parent, int depth, QList<std::pair<vy_LBNodePtr, int>> &out)
{
    // Children are numbered from 1. A closed folder is listed but not entered, so "A+(A1),B(B1)"
    // gives A at depth 0, A1 at 1 and B at 0.
    for (qint32 i = 1; i <= parent->CountChildren(); ++i) {
        const auto c = parent->GetChild(i);
        out.append({c, depth});
        if (c->IsExpanded())
            appendExpected(c, depth + 1, out);
    }
}

bool inStep(const List &list)
{
    QList<std::pair<vy_LBNodePtr, int>> expected;
    appendExpected(list.GetRoot(), 0, expected);
    // The sizes must match before the loop, which indexes the expected list by row number.
    if (expected.size() != list.ListCount())
        return false;
    for (int r = 0; r < list.ListCount(); ++r) {
        const auto &[node, depth] = expected.at(r);
        // The mapping is checked in both directions, row to node and node to row, because the
        // flags-and-rows test shows that the two lookups can give different answers.
        if (list.GetNodeAtRow(r) != node || list.GetNodeRow(node) != r || list.RowIndent(r) != depth
            || list.Cell(r, 0) != node->name || list.IsFolderRow(r) != node->IsContainer()
            || list.Expanded(r) != node->IsExpanded())
            return false;
    }
    return true;
}

// The callbacks stored in the list capture this, so a Fixture must stay where it was built and not
// be copied or moved.
struct Fixture {
    List list;
    QList<int> errors;
    int changes = 0;

    explicit Fixture(const QString &tree)
    {
        list.rowPicture = [] { return QImage(); };
        list.SetRoot(treetext::tree<vy_LBNode>(tree));
        // Both callbacks are set after SetRoot, so nothing reported while the list is first filled
        // is recorded.
        list.onErrMsg = [this](int code) { errors << code; };
        list.onSelectionChange = [this] { ++changes; };
    }

    // Turns a script word into a node. The order of the tests matters: "G+(G1)" must be seen as a
    // new subtree and "F/" as a new folder before the name lookup. A name already in the tree
    // yields that same node, which is how the duplicate cases are made, and an unknown name
    // becomes a new leaf outside the tree.
    vy_LBNodePtr node(const QString &token)
    {
        if (token == QStringLiteral("-"))
            return nullptr;
        if (token == QStringLiteral("root"))
            return list.GetRoot();
        if (token.contains(u'(')) // a new subtree
            return treetext::tree<vy_LBNode>(token)->GetChild(1);
        if (token.endsWith(u'/'))
            return vy_LBNode::Create(token.chopped(1), true);
        if (auto existing = find(list.GetRoot(), token))
            return existing;
        return vy_LBNode::Create(token, false);
    }

    // Runs steps such as "Append F/;AddChildLast N" in order. For After, Before and AddChild the
    // first word is the existing node and the second the one to insert. Words are split at spaces
    // and empty parts dropped, so a script cannot name a node with an empty name.
    void run(const QString &script)
    {
        for (const QString &step : script.split(u';', Qt::SkipEmptyParts)) {
            const QStringList w = step.split(u' ', Qt::SkipEmptyParts);
            const QString &op = w.at(0);
            if (op == QStringLiteral("Append"))
                list.Append(node(w.at(1)));
            else if (op == QStringLiteral("AddChild"))
                list.AddChildToNode(node(w.at(1)), node(w.at(2)));
            else if (op == QStringLiteral("AddChildSel"))
                list.AddChildToSelection(node(w.at(1)));
            else if (op == QStringLiteral("AddChildLast"))
                list.AddChildToLastAdded(node(w.at(1)));
            else if (op == QStringLiteral("After"))
                list.InsertAfter(node(w.at(1)), node(w.at(2)));
            else if (op == QStringLiteral("AfterSel"))
                list.InsertAfterSelection(node(w.at(1)));
            else if (op == QStringLiteral("AfterLast"))
                list.InsertAfterLastAdded(node(w.at(1)));
            else if (op == QStringLiteral("Before"))
                list.InsertBefore(node(w.at(1)), node(w.at(2)));
            else if (op == QStringLiteral("BeforeSel"))
                list.InsertBeforeSelection(node(w.at(1)));
            else if (op == QStringLiteral("BeforeLast"))
                list.InsertBeforeLastAdded(node(w.at(1)));
            else if (op == QStringLiteral("Insert"))
                list.Insert(w.at(1).toInt(), node(w.at(2)), w.at(3).toInt());
            else if (op == QStringLiteral("RemoveSel"))
                list.RemoveSelected();
            else if (op == QStringLiteral("RemoveLast"))
                list.RemoveLastAddedNode();
            else if (op == QStringLiteral("RemoveAll"))
                list.RemoveAllNodes();
            else if (op == QStringLiteral("Select"))
                list.SelectNode(node(w.at(1)));
            else if (op == QStringLiteral("Open"))
                list.SetExpanded(list.GetNodeRow(node(w.at(1))), true);
            else
                QFAIL(qPrintable(QStringLiteral("unknown step ") + op));
        }
    }
};

// An empty list gives an empty string, which is what the table holds for cases without errors.
QString errorText(const QList<int> &codes)
{
    QStringList out;
    for (int c : codes)
        out << QString::number(c);
    return out.join(u',');
}

} // namespace

class TestTreeList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newList()
    {
        List list;
        QCOMPARE(list.ListCount(), 0);
        QVERIFY(!list.GetNodeAtRow(0));
        QVERIFY(!list.GetSelectedNode());
        QVERIFY(list.GetRoot()->IsContainer());
        QCOMPARE(list.GetRoot()->name, QStringLiteral("root"));
        // The root itself is never shown as a row, so it has no row number.
        QCOMPARE(list.GetNodeRow(list.GetRoot()), -1);
        QVERIFY(!list.GetLastAddedNode());
        QVERIFY(list.DefaultRowHeight() >= 18);
    }

    void rebuild_data()
    {
        QTest::addColumn<QString>("tree");
        QTest::addColumn<QString>("expected");
        QTest::newRow("open and closed") << "A+(A1,A2),B(B1),D" << "A+ .A1 .A2 B> D";
        QTest::newRow("open inside open") << "A+(B+(C),X)" << "A+ .B+ ..C .X";
        // B is flagged open, but its parent A is closed, so neither B nor C gets a row.
        QTest::newRow("open inside closed") << "A(B+(C))" << "A>";
        QTest::newRow("open empty folder") << "E+(),L" << "E+ L";
        QTest::newRow("empty") << "" << "";
    }

    void rebuild()
    {
        QFETCH(QString, tree);
        QFETCH(QString, expected);
        Fixture f(tree);
        QCOMPARE(rows(f.list), expected);
        QVERIFY(inStep(f.list));
        // A second build from unchanged flags must replace the rows, not add to them.
        f.list.Rebuild(false);
        QCOMPARE(rows(f.list), expected);
    }

    void rowsAndNodesBothWays()
    {
        Fixture f(QStringLiteral("A+(A1,A2),B(B1),D"));
        List &l = f.list;
        const QStringList order{"A", "A1", "A2", "B", "D"};
        for (int r = 0; r < order.size(); ++r)
            QCOMPARE(l.GetNodeAtRow(r)->name, order.at(r));
        // Five rows are shown, numbered 0 to 4, so 5 is the first number past the end.
        QVERIFY(!l.GetNodeAtRow(5));
        QVERIFY(!l.GetNodeAtRow(-1));
        // B1 is in the tree but inside a closed folder, so it has no row.
        QCOMPARE(l.GetNodeRow(find(l.GetRoot(), QStringLiteral("B1"))), -1);
        QCOMPARE(l.GetNodeRow(find(l.GetRoot(), QStringLiteral("B"))), 3);
        QCOMPARE(l.GetNodeRow(nullptr), -1);

        // Opening B adds B1 under it; closing A removes its rows.
        l.SetExpanded(3, true);
        QCOMPARE(rows(l), QStringLiteral("A+ .A1 .A2 B+ .B1 D"));
        QVERIFY(find(l.GetRoot(), QStringLiteral("B"))->IsExpanded());
        l.SetExpanded(0, false);
        QCOMPARE(rows(l), QStringLiteral("A> B+ .B1 D"));
        QVERIFY(!find(l.GetRoot(), QStringLiteral("A"))->IsExpanded());
        QVERIFY(inStep(l));
        // Setting a row to the state it has changes nothing; a plain row stays plain.
        l.SetExpanded(0, false);
        // After A was closed the rows are A, B, B1 and D, so row 2 is the leaf B1.
        l.SetExpanded(2, true);
        QCOMPARE(rows(l), QStringLiteral("A> B+ .B1 D"));
    }

    void flagsAndRowsCanDisagreeUntilFixed()
    {
        Fixture f(QStringLiteral("A+(A1,A2),B(B1),D"));
        List &l = f.list;
        l.SetExpanded(0, false);
        const auto a = find(l.GetRoot(), QStringLiteral("A"));
        const auto b = find(l.GetRoot(), QStringLiteral("B"));
        a->SetExpanded(true); // the node alone: its row stays closed
        // GetNodeRow counts by the nodes' flags: A, A1 and A2 come before B, which gives 3.
        // GetNodeAtRow goes by the rows actually shown, where B is still at 1 and row 3 does not
        // exist.
        QCOMPARE(l.GetNodeRow(b), 3);
        QCOMPARE(l.GetNodeAtRow(1), b);
        QVERIFY(!l.GetNodeAtRow(3));
        // Brings the rows into line with the flags, after which both lookups agree on row 3 for B.
        l.FixExpandedStates();
        QCOMPARE(rows(l), QStringLiteral("A+ .A1 .A2 B> D"));
        QCOMPARE(l.GetNodeAtRow(3), b);
    }

    void reopeningKeepsInnerFolders()
    {
        Fixture f(QStringLiteral("A+(S+(X),T)"));
        // Closing A clears A's own flag and leaves S flagged open, so reopening A shows X again
        // without touching S.
        f.list.SetExpanded(0, false);
        QCOMPARE(rows(f.list), QStringLiteral("A>"));
        f.list.SetExpanded(0, true);
        QCOMPARE(rows(f.list), QStringLiteral("A+ .S+ ..X .T"));
    }

    void expandAndCollapseAll()
    {
        Fixture f(QStringLiteral("A+(A1,A2),B(B1,C(C1)),D"));
        f.list.ExpandAll();
        QCOMPARE(rows(f.list), QStringLiteral("A+ .A1 .A2 B+ .B1 .C+ ..C1 D"));
        QVERIFY(find(f.list.GetRoot(), QStringLiteral("C"))->IsExpanded());
        f.list.CollapseAll();
        QCOMPARE(rows(f.list), QStringLiteral("A> B> D"));
        QVERIFY(!find(f.list.GetRoot(), QStringLiteral("A"))->IsExpanded());
        // Inner flags stay: opening B again opens C with it.
        f.list.SetExpanded(1, true);
        QCOMPARE(rows(f.list), QStringLiteral("A> B+ .B1 .C+ ..C1 D"));

        // Clears the flags of the nodes and leaves the rows alone; the rebuild that follows makes
        // the change visible.
        f.list.MyCollapseAll();
        QCOMPARE(rows(f.list), QStringLiteral("A> B+ .B1 .C+ ..C1 D")); // rows untouched
        f.list.Rebuild(true);
        QCOMPARE(rows(f.list), QStringLiteral("A> B> D"));
    }

    // ExpandAll shows at once what opening the rows one by one from the top
    // shows: the same rows, flags, selection and last added row.
    void expandAllAsRowByRow_data()
    {
        QTest::addColumn<QString>("tree");
        QTest::addColumn<QString>("setup"); // steps before: "close ROW", "cell ROW TEXT", "unflag NAME", "select ROW"
        QTest::addColumn<QString>("rows");
        QTest::addColumn<int>("lastIndex");
        // Row by row, D's child is added after E's (E opens with R, D later).
        QTest::newRow("inner folder opened later") << "R(D(d1),E+(e1),L)" << "" << "R+ .D+ ..d1 .E+ ..e1 .L" << 2;
        QTest::newRow("last opened folder is nested")
            << "A(B(C(c1),c2)),Z" << "" << "A+ .B+ ..C+ ...c1 ..c2 Z" << 3;
        // The edited text exists in the row only if A's open rows are left alone; building them
        // again would bring back "x".
        QTest::newRow("open rows keep what they show")
            << "A+(x),B(y)" << "cell 1 edited" << "A+ .edited B+ .y" << 3;
        // A's row is open while its node is flagged closed. B has no children, so opening it adds
        // no row and the last index stays at 2.
        QTest::newRow("open row of an unflagged node stays so")
            << "A+(x),B()" << "unflag A" << "A+ .x B+" << 2;
        // Opening A brings in x, which is still flagged open, and with it y at row 2, the last row
        // added.
        QTest::newRow("closed row with an open folder inside")
            << "A+(x+(y)),B" << "close 0" << "A+ .x+ ..y B" << 2;
        QTest::newRow("only leaves and empty folders") << "L,F(),M" << "" << "L F+ M" << 2;
        // B is selected at row 1 and ends up at row 3, below a1 and a2.
        QTest::newRow("selection moves with its rows")
            << "A(a1,a2),B(b1)" << "select 1" << "A+ .a1 .a2 B+ .b1" << 4;
        QTest::newRow("no rows") << "" << "" << "" << -1;
    }

    void expandAllAsRowByRow()
    {
        QFETCH(QString, tree);
        QFETCH(QString, setup);
        QFETCH(QString, rows);
        QFETCH(int, lastIndex);
        Fixture once(tree);
        Fixture byRow(tree);
        // Both fixtures get the same setup, so any later difference comes from the way the rows
        // were opened.
        for (Fixture *f : {&once, &byRow}) {
            const QStringList w = setup.split(u' ', Qt::SkipEmptyParts);
            if (w.value(0) == QStringLiteral("close"))
                f->list.SetExpanded(w.at(1).toInt(), false);
            else if (w.value(0) == QStringLiteral("cell"))
                f->list.SetCell(w.at(1).toInt(), 0, w.at(2));
            else if (w.value(0) == QStringLiteral("unflag"))
                find(f->list.GetRoot(), w.at(1))->SetExpanded(false);
            else if (w.value(0) == QStringLiteral("select"))
                f->list.SetListIndex(w.at(1).toInt());
            // The select step counts as a change, so the counter is cleared before the part under
            // test.
            f->changes = 0;
        }
        once.list.ExpandAll();
        // ListCount is read again on each pass because opening a row adds rows below it, and these
        // have to be opened in turn.
        for (int row = 0; row < byRow.list.ListCount(); ++row)
            byRow.list.SetExpanded(row, true);

        // The local variable rows, fetched from the table, hides the function of that name, hence
        // the full qualification.
        QCOMPARE(treetext::rows(once.list), rows);
        QCOMPARE(treetext::rows(byRow.list), rows);
        QCOMPARE(once.list.LastIndex(), lastIndex);
        QCOMPARE(byRow.list.LastIndex(), lastIndex);
        QCOMPARE(once.list.ListIndex(), byRow.list.ListIndex());
        // ExpandAll may shift the selected row, but the selected node is the same, so no change is
        // reported.
        QCOMPARE(once.changes, 0);
        // Walks the whole tree, including nodes without a row, and writes each name with + or -
        // for its flag. A std::function is used because the lambda has to call itself.
        const auto flags = [](const List &l) {
            QStringList out;
            std::function<void(const vy_LBNodePtr &)> walk = [&](const vy_LBNodePtr &n) {
                for (const auto &c : n->children()) {
                    out << c->name + (c->IsExpanded() ? u'+' : u'-');
                    walk(c);
                }
            };
            walk(l.GetRoot());
            return out.join(u' ');
        };
        QCOMPARE(flags(once.list), flags(byRow.list));
        for (int r = 0; r < once.list.ListCount(); ++r) {
            // The two lists hold separate trees, so nodes cannot be compared directly. The name
            // from one tree is looked up in the other, which relies on the names in a case being
            // unique.
            QCOMPARE(once.list.GetNodeAtRow(r), find(once.list.GetRoot(), byRow.list.GetNodeAtRow(r)->name));
            QCOMPARE(once.list.RowIndent(r), byRow.list.RowIndent(r));
        }
    }

    void findByName_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("row"); // -1: not found
        QTest::newRow("first of two") << "twin" << 1;
        QTest::newRow("other case") << "TWIN" << 1;
        QTest::newRow("folder before its children") << "A" << 0;
        QTest::newRow("inside closed folder") << "hidden" << -1;
        QTest::newRow("empty key") << "" << 4;
        QTest::newRow("absent") << "nobody" << -1;
    }

    void findByName()
    {
        QFETCH(QString, key);
        QFETCH(int, row);
        // The rows are A, twin, x, twin, a leaf with an empty name, and B. An empty key therefore
        // matches row 4 like any other name, and "twin" stops at row 1 rather than 3.
        Fixture f(QStringLiteral("A+(twin,x),twin,,B(hidden)"));
        const auto found = f.list.FindByNameNode(key);
        QCOMPARE(found ? f.list.GetNodeRow(found) : -1, row);
    }

    void rowDepth()
    {
        Fixture f(QStringLiteral("A+(B+(C)),D"));
        // RowDepth counts from 1 for top rows, unlike RowIndent, which starts at 0. That leaves 0
        // free for a row past the end.
        QCOMPARE(f.list.RowDepth(0), 1);
        QCOMPARE(f.list.RowDepth(1), 2);
        QCOMPARE(f.list.RowDepth(2), 3);
        QCOMPARE(f.list.RowDepth(3), 1);
        QCOMPARE(f.list.RowDepth(4), 0);
    }

    void picturesOnBuiltRowsOnly()
    {
        // A plain list is used because Fixture installs a callback that supplies no picture.
        List list;
        QImage picture(4, 4, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        list.rowPicture = [&] { return picture; };
        list.SetRoot(treetext::tree<vy_LBNode>(QStringLiteral("A+(B+(C),L)")));
        for (int r = 0; r < list.ListCount(); ++r)
            QCOMPARE(list.RowPicture(r), picture);
        // Pictures are set when rows are built from the tree, so a row appended afterwards has
        // none.
        list.Append(QStringLiteral("new"), false);
        QVERIFY(list.RowPicture(list.LastIndex()).isNull());
        list.rowPicture = [] { return QImage(); }; // a missing picture: no picture
        // Replacing the callback does not alter existing rows; the rebuild asks it again.
        list.Rebuild(false);
        QVERIFY(list.RowPicture(0).isNull());
    }

    void appendEmptyFolder()
    {
        Fixture f{QString()};
        f.list.Append(QString(), true);
        // The name is empty, so only the closed folder mark remains in the row text.
        QCOMPARE(rows(f.list), QStringLiteral(">"));
        QCOMPARE(f.list.LastIndex(), 0);
        QCOMPARE(f.list.GetLastAddedNode(), f.list.GetRoot()->GetChild(1));
        QVERIFY(f.list.GetLastAddedNode()->IsContainer());
    }

    void operations_data()
    {
        QTest::addColumn<QString>("tree");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("selectedRow");
        QTest::addColumn<QString>("lastAdded"); // "" for none
        QTest::addColumn<QString>("errors");

        QTest::newRow("after selection")
            << "S1,S2,S3" << "S2" << "AfterSel T1" << "S1 S2 T1 S3" << 1 << "T1" << "";
        QTest::newRow("before selection")
            << "S1,S2,S3" << "S2" << "BeforeSel T2" << "S1 T2 S2 S3" << 2 << "T2" << "";
        // After an open folder means inside it, as its first child; after a closed folder, in the
        // next case, means beside it. The selection stays on F at row 0 both times.
        QTest::newRow("after selected open folder")
            << "F+(X),Z" << "F" << "AfterSel T" << "F+ .T .X Z" << 0 << "T" << "";
        QTest::newRow("after selected closed folder")
            << "F(X),Z" << "F" << "AfterSel T" << "F> T Z" << 0 << "T" << "";
        QTest::newRow("after open folder")
            << "F+(X,Y)" << "" << "After F N" << "F+ .N .X .Y" << -1 << "N" << "";
        QTest::newRow("after open empty folder")
            << "F+(),Z" << "" << "After F N" << "F+ .N Z" << -1 << "N" << "";
        QTest::newRow("after child in open folder")
            << "F+(X,Y)" << "Y" << "After X N" << "F+ .X .N .Y" << 3 << "N" << "";
        QTest::newRow("before first child")
            << "F+(X,Y)" << "" << "Before X N" << "F+ .N .X .Y" << -1 << "N" << "";
        QTest::newRow("before open top folder")
            << "A,F+(X)" << "X" << "Before F N" << "A N F+ .X" << 3 << "N" << "";
        // N goes after Y's whole subtree, at row 4, and moves the selected Z from row 4 to 5.
        QTest::newRow("child of open folder")
            << "F+(X,Y+(Y1)),Z" << "Z" << "AddChild F N" << "F+ .X .Y+ ..Y1 .N Z" << 5 << "N" << "";
        // The node is added to the tree and becomes the last added one although no row appears;
        // the next case opens F to show it.
        QTest::newRow("child of closed folder")
            << "F(X),Z" << "" << "AddChild F N" << "F> Z" << -1 << "N" << "";
        QTest::newRow("closed folder shows it when opened")
            << "F(X),Z" << "" << "AddChild F N;Open F" << "F+ .X .N Z" << -1 << "N" << "";
        QTest::newRow("child of selection")
            << "F+(X)" << "F" << "AddChildSel N/" << "F+ .X .N>" << 0 << "N" << "";
        QTest::newRow("child of last added")
            << "A" << "" << "Append F/;AddChildLast N" << "A F>" << -1 << "N" << "";
        // A leaf cannot take children: the call reports -2 and N does not become the last added
        // node.
        QTest::newRow("child of leaf") << "L" << "" << "AddChild L N" << "L" << -1 << "" << "-2";
        QTest::newRow("child of leaf outside the tree")
            << "L" << "" << "AddChild Q N" << "L" << -1 << "" << "-2";
        // Adding to the root or to a missing selection does nothing and reports no error, unlike
        // adding to a leaf.
        QTest::newRow("child of root") << "L" << "" << "AddChild root N" << "L" << -1 << "" << "";
        QTest::newRow("child of no selection") << "F()" << "" << "AddChildSel N" << "F>" << -1 << "" << "";
        QTest::newRow("duplicate at top") << "A,F(B)" << "" << "Append A" << "A F>" << -1 << "" << "-1";
        // B is found inside the closed F, so the duplicate check covers hidden nodes. It also
        // comes before the check for a selection, since the first step reports -1 with nothing
        // selected.
        QTest::newRow("duplicate deep, no selection")
            << "A,F(B)" << "" << "AddChildSel B;After A B" << "A F>" << -1 << "" << "-1,-1";
        QTest::newRow("null node") << "A" << "A" << "Append -;After A -" << "A" << 0 << "" << "";
        QTest::newRow("insert at row 0") << "A,B" << "A" << "Insert 0 N 0" << "N A B" << 1 << "N" << "";
        // With two rows the last valid number is 1, so row 2 is ignored without an error.
        QTest::newRow("insert past the end") << "A,B" << "" << "Insert 2 N 0" << "A B" << -1 << "" << "";
        QTest::newRow("insert inside folder")
            << "F+(X,Y)" << "" << "Insert 2 N 0" << "F+ .X .N .Y" << -1 << "N" << "";
        // N becomes A's next sibling, below A1, although A is open. This differs from "After F N"
        // above, which goes inside the open folder.
        QTest::newRow("insert after, at top")
            << "A+(A1),B" << "" << "Insert 0 N 1" << "A+ .A1 N B" << -1 << "N" << "";
        QTest::newRow("insert after, inside")
            << "F+(X,Y)" << "" << "Insert 1 N 2" << "F+ .X .N .Y" << -1 << "N" << "";
        QTest::newRow("after last added, none") << "A" << "" << "RemoveAll;AfterLast N" << "" << -1 << "" << "";
        QTest::newRow("before last added")
            << "A" << "" << "Append B;BeforeLast N" << "A N B" << -1 << "N" << "";
        // N leaves the tree along with F but is still reported as last added. In the next case the
        // removed node is itself the last added one, and then none is left.
        QTest::newRow("remove open folder holding last added")
            << "F+(X),Z" << "F" << "AddChild F N;RemoveSel" << "Z" << -1 << "N" << "";
        QTest::newRow("remove last added folder")
            << "Z" << "" << "Append F/;Select F;RemoveSel" << "Z" << -1 << "" << "";
        QTest::newRow("remove without selection") << "A,B" << "" << "RemoveSel" << "A B" << -1 << "" << "";
        // The first removal leaves no last added node, so the second has nothing to do and A
        // stays.
        QTest::newRow("remove last added twice")
            << "A" << "" << "Append L;RemoveLast;RemoveLast" << "A" << -1 << "" << "";
        QTest::newRow("remove all then append") << "A,B" << "B" << "RemoveAll;Append N" << "N" << -1 << "N" << "";
        // A subtree flagged open brings its visible children with it, while the last added node is
        // its top node G, not G1.
        QTest::newRow("append subtree flagged open")
            << "A" << "" << "Append G+(G1)" << "A G+ .G1" << -1 << "G" << "";
        QTest::newRow("child flagged open into open folder")
            << "F+()" << "" << "AddChild F G+(G1)" << "F+ .G+ ..G1" << -1 << "G" << "";
        QTest::newRow("before, flagged open, at top")
            << "A" << "" << "Before A G+(G1)" << "G+ .G1 A" << -1 << "G" << "";
    }

    void operations()
    {
        QFETCH(QString, tree);
        QFETCH(QString, selected);
        QFETCH(QString, script);
        QFETCH(QString, expected);
        QFETCH(int, selectedRow);
        QFETCH(QString, lastAdded);
        QFETCH(QString, errors);
        Fixture f(tree);
        // Selected before the script runs, so the expected row also shows how the script's steps
        // moved or cleared the selection.
        if (!selected.isEmpty())
            f.list.SelectNode(find(f.list.GetRoot(), selected));
        f.run(script);
        QCOMPARE(rows(f.list), expected);
        QVERIFY(inStep(f.list));
        QCOMPARE(f.list.ListIndex(), selectedRow);
        const auto last = f.list.GetLastAddedNode();
        QCOMPARE(last ? last->name : QString(), lastAdded);
        QCOMPARE(errorText(f.errors), errors);
    }

    void refusedInsertChangesNothing()
    {
        Fixture f(QStringLiteral("A,F+(B)"));
        f.list.Append(QStringLiteral("keep"), false);
        const auto keep = f.list.GetLastAddedNode();
        f.list.SelectNode(find(f.list.GetRoot(), QStringLiteral("B")));
        // SelectNode has already raised the counter, so the value is saved here and compared
        // instead of expecting 0.
        const int changes = f.changes;
        // B is already in the tree under F, so inserting it after A is refused; it must not be
        // moved either.
        f.list.InsertAfter(find(f.list.GetRoot(), QStringLiteral("A")), find(f.list.GetRoot(), QStringLiteral("B")));
        QCOMPARE(rows(f.list), QStringLiteral("A F+ .B keep"));
        QCOMPARE(f.list.GetLastAddedNode(), keep);
        QCOMPARE(f.list.ListIndex(), 2);
        QCOMPARE(f.changes, changes);
    }

    void noCycles_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("root appended") << "root";
        QTest::newRow("into itself") << "self";
        QTest::newRow("after its open child") << "child";
        QTest::newRow("into its grandchild") << "grandchild";
    }

    void noCycles()
    {
        QFETCH(QString, how);
        Fixture f(QStringLiteral("A"));
        // P holds C, and C holds G, all outside the list's tree. Looking for duplicates under the
        // list's root would not find them, so the refusals need a check on the inserted subtree
        // itself.
        const auto outside = treetext::tree<vy_LBNode>(QStringLiteral("P+(C+(G()))"))->GetChild(1);
        const auto child = outside->GetChild(1);
        if (how == QStringLiteral("root"))
            f.list.Append(f.list.GetRoot());
        else if (how == QStringLiteral("self"))
            f.list.AddChildToNode(outside, outside);
        else if (how == QStringLiteral("child"))
            f.list.InsertAfter(child, outside);
        else
            f.list.InsertAfter(child->GetChild(1), outside);
        // Exactly one error is expected per attempt, the same code as for a duplicate.
        QCOMPARE(errorText(f.errors), QStringLiteral("-1"));
        QVERIFY(!outside->ContainsNode(outside));
        QVERIFY(!f.list.GetRoot()->ContainsNode(f.list.GetRoot()));
        QCOMPARE(rows(f.list), QStringLiteral("A"));
    }

    void setRootNeedsAFolder()
    {
        Fixture f(QStringLiteral("A,B"));
        f.list.Append(QStringLiteral("C"), false);
        // Both calls are ignored as a whole: the rows and the last added node survive. Only the
        // folder given further down replaces the tree, and that also clears the last added node.
        f.list.SetRoot(nullptr);
        f.list.SetRoot(vy_LBNode::Create(QStringLiteral("leaf"), false));
        QCOMPARE(rows(f.list), QStringLiteral("A B C"));
        QVERIFY(f.list.GetLastAddedNode());
        f.list.SetRoot(treetext::tree<vy_LBNode>(QStringLiteral("X(Y)")));
        QCOMPARE(rows(f.list), QStringLiteral("X>"));
        QVERIFY(!f.list.GetLastAddedNode());
    }

    void selectionNotifications()
    {
        Fixture f(QStringLiteral("A,B,F+(X)"));
        f.list.SetListIndex(1);
        QCOMPARE(f.changes, 1);
        f.list.SetListIndex(1);
        QCOMPARE(f.changes, 1); // the same row again is no change
        f.list.InsertBefore(find(f.list.GetRoot(), QStringLiteral("A")), QStringLiteral("N"), false);
        QCOMPARE(f.list.ListIndex(), 2); // the row moved, the selection with it
        QCOMPARE(f.changes, 1);
        // Removing the selected row leaves nothing selected, which counts as a change.
        f.list.RemoveSelected();
        QCOMPARE(f.changes, 2);
        QCOMPARE(f.list.ListIndex(), -1);
        f.list.SelectNode(find(f.list.GetRoot(), QStringLiteral("X")));
        // With N inserted and B removed the rows are N, A, F and X, so X is at row 3.
        QCOMPARE(f.list.ListIndex(), 3);
        f.list.SetExpanded(2, false); // closing hides the selected row
        QCOMPARE(f.list.ListIndex(), -1);
        // Selecting X was the third change and losing it by closing F the fourth. Selecting null
        // afterwards adds none, because nothing is selected by then.
        QCOMPARE(f.changes, 4);
        f.list.SelectNode(nullptr);
        QCOMPARE(f.changes, 4);
    }
};

MV_TEST_MAIN(TestTreeList)
#include "tst_treelist.moc"
