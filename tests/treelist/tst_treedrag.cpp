#include "TestSupport.h"
#include "TreeText.h"

#include <QtTest>

using List = treelist::TreeList<vy_LBNode>;

namespace {

// Rows are 18 pixels high: a row's upper band is its first 3 pixels, its lower
// band its last 3, the rest its middle.
constexpr int kRow = 18;
// Row 1 covers pixels 18 to 35, so middleOf(1) is 27, lowerOf(1) is 34 and upperOf(1) is 19.
int middleOf(int row) { return row * kRow + 9; }
int lowerOf(int row) { return row * kRow + 16; }
int upperOf(int row) { return row * kRow + 1; }

// The y values used in the tests are computed for 18-pixel rows, so the constructor checks the
// list's own row height before a drag relies on them.
struct DragFixture {
    List list;
    explicit DragFixture(const QString &tree)
    {
        list.rowPicture = [] { return QImage(); };
        list.SetRoot(treetext::tree<vy_LBNode>(tree));
        list.SetDragReorderOption(true);
        QCOMPARE(list.DefaultRowHeight(), kRow);
    }
    // A failed QVERIFY returns from press alone: the test is marked as failed, but its caller runs
    // on.
    void press(int row) { QVERIFY(list.Event_CellClick(row, 0, 20, 5)); }
};

} // namespace

class TestTreeDrag : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pressNeedsTheOptionAndRoom()
    {
        List list;
        list.SetRoot(treetext::tree<vy_LBNode>(QStringLiteral("A,B")));
        QVERIFY(!list.GetDragReorderOption());
        QVERIFY(!list.Event_CellClick(1, 0, 40, 5));
        QVERIFY(!list.dragTimerActive());
        list.Event_MouseEnter();
        QVERIFY(list.IsMouseInside());
        list.Event_MouseExit();
        QVERIFY(!list.IsMouseInside());

        list.SetDragReorderOption(true);
        QVERIFY(list.GetDragReorderOption());
        QVERIFY(!list.Event_CellClick(1, 0, 14, 5));
        QVERIFY(list.Event_CellClick(1, 0, 15, 5));
        QCOMPARE(list.ListIndex(), 1);
        QCOMPARE(list.cellMouseMode(), 1);
        QVERIFY(list.dragTimerActive());

        // Released without moving: the next tick ends the press, nothing moves.
        list.Append(QStringLiteral("last"), false);
        const auto last = list.GetLastAddedNode();
        list.DragTimerAction(treelist::PointerState{});
        QCOMPARE(list.cellMouseMode(), 0);
        QVERIFY(!list.dragTimerActive());
        QCOMPARE(treetext::rows(list), QStringLiteral("A B last"));
        QCOMPARE(list.GetLastAddedNode(), last);
        QCOMPARE(list.ListIndex(), 1);
    }

    void moves_data()
    {
        QTest::addColumn<QString>("tree");
        QTest::addColumn<int>("dragged");
        QTest::addColumn<int>("y");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("selected");

        QTest::newRow("onto the next sibling's middle: stays")
            << "A,B,C" << 0 << middleOf(1) << "A B C" << 0;
        QTest::newRow("into the next sibling's lower band") << "A,B,C" << 0 << lowerOf(1) << "B A C" << 1;
        // Y leaves F without entering the closed G: it stays at row 2 and only its depth changes,
        // from 1 to 0.
        QTest::newRow("last child onto the next top folder")
            << "F+(X,Y),G(Z)" << 2 << middleOf(3) << "F+ .X Y G>" << 2;
        QTest::newRow("two rows down onto a leaf") << "A,B,C,D" << 0 << middleOf(2) << "B C A D" << 2;
        // An open folder takes the dragged node as its first child, whereas the leaf in the case
        // above gets it as the next sibling.
        QTest::newRow("two rows down onto an open folder")
            << "A,B,F+(X)" << 0 << middleOf(2) << "B F+ .A .X" << 2;
        QTest::newRow("past the last row") << "A,B" << 0 << 200 << "B A" << 1;
        QTest::newRow("up into an open empty folder") << "E+(),A" << 1 << middleOf(0) << "E+ .A" << 1;
        QTest::newRow("up onto its own parent: stays") << "F+(X)" << 1 << middleOf(0) << "F+ .X" << 1;
        QTest::newRow("up into the upper band") << "A,B,C" << 1 << upperOf(0) << "B A C" << 0;
        QTest::newRow("two rows up") << "A,B,C" << 2 << middleOf(0) << "C A B" << 0;
        // y is 63, on Y, which belongs to the dragged F. A node cannot land inside its own
        // subtree, so the rows stay as they were.
        QTest::newRow("over its own children to the end: stays")
            << "A,F+(X,Y)" << 1 << middleOf(3) << "A F+ .X .Y" << 1;
        QTest::newRow("open folder moved stays open")
            << "F+(X),A,B" << 0 << middleOf(3) << "A B F+ .X" << 2;
    }

    void moves()
    {
        QFETCH(QString, tree);
        QFETCH(int, dragged);
        QFETCH(int, y);
        QFETCH(QString, expected);
        QFETCH(int, selected);
        DragFixture f(tree);
        // Fetched before the drag, so the checks below show that the very same node was moved and
        // selected, not a copy.
        const auto node = f.list.GetNodeAtRow(dragged);
        f.press(dragged);
        // One move event both starts the drag and makes the step, so mode 2 is expected even where
        // the row stays put.
        f.list.Event_MouseMove(20, y, true);
        QCOMPARE(f.list.cellMouseMode(), 2);
        QCOMPARE(treetext::rows(f.list), expected);
        QCOMPARE(f.list.ListIndex(), selected);
        QCOMPARE(f.list.GetSelectedNode(), node);
        QVERIFY(f.list.GetRoot()->ContainsNode(node));
    }

    void releaseRestoresLastAdded()
    {
        DragFixture f(QStringLiteral("A,B,C"));
        f.list.Append(QStringLiteral("D"), false);
        const auto before = f.list.GetLastAddedNode();
        f.press(0);
        f.list.Event_MouseMove(20, middleOf(2), true);
        QCOMPARE(treetext::rows(f.list), QStringLiteral("B C A D"));
        // During the drag the moved node counts as the last added one; the release below has to
        // bring back D.
        QCOMPARE(f.list.GetLastAddedNode()->name, QStringLiteral("A"));
        f.list.Event_MouseMove(25, middleOf(2), true); // only x changed: no step
        QCOMPARE(treetext::rows(f.list), QStringLiteral("B C A D"));
        f.list.Event_MouseMove(25, middleOf(2), false);
        QCOMPARE(f.list.cellMouseMode(), 0);
        QVERIFY(!f.list.draggingNode());
        QVERIFY(!f.list.dragTimerActive());
        QCOMPARE(f.list.GetLastAddedNode(), before);
    }

    void timerScrollsOutsideTheList()
    {
        DragFixture f(QStringLiteral("R0,R1,R2,R3,R4,R5,R6,R7,R8,R9"));
        f.list.SetScrollPosition(5);
        f.press(5);
        f.list.Event_MouseMove(20, 0, true); // the drag begins, same height: no step
        QCOMPARE(f.list.cellMouseMode(), 2);

        // The button is held and the pointer is at x 110, y 75. The list starts at 100 both ways,
        // so x is within it and y is above it.
        treelist::PointerState p{true, 110, 75, 100, 100, 200, 90};
        f.list.DragTimerAction(p); // 25 pixels above the list
        QCOMPARE(f.list.ScrollPosition(), 2);
        // R5 has followed the scrolling and now sits at row 2, the new scroll position.
        QCOMPARE(treetext::rows(f.list), QStringLiteral("R0 R1 R5 R2 R3 R4 R6 R7 R8 R9"));

        p.x = 50; // beside the list
        f.list.DragTimerAction(p);
        QCOMPARE(f.list.ScrollPosition(), 2);
        p.x = 110;
        f.list.Event_MouseEnter(); // over the list: movement drives the drag
        f.list.DragTimerAction(p);
        QCOMPARE(f.list.ScrollPosition(), 2);
        f.list.Event_MouseExit();

        p.buttonHeld = false;
        f.list.DragTimerAction(p);
        QCOMPARE(f.list.cellMouseMode(), 0);
        QVERIFY(!f.list.dragTimerActive());
    }

    void emptyListDragsNothing()
    {
        DragFixture f{QString()};
        // Called directly, without a press, because there is no row to press.
        f.list.DoCellDrag(0, 30);
        QCOMPARE(f.list.ListCount(), 0);
    }
};

MV_TEST_MAIN(TestTreeDrag)
#include "tst_treedrag.moc"
