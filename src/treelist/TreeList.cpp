/*
 * Joins a tree of nodes to the flat rows of RowList. Edits change the nodes under m_root first or
 * alongside the rows, and a folder whose children changed is closed and opened again so that its
 * rows are made anew. GetNodeRow finds a row by counting nodes along the expanded flags, so those
 * flags have to agree with the open rows; onExpandRow and onCollapseRow keep them so. The last
 * part moves a node while the mouse drags it: a press, then moves or timer ticks, then
 * CellReleased, with the node taken out and reinserted at each step.
 */
#include "treelist/TreeList.h"

#include "app/Pictures.h"
#include "platform/Text.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace treelist {

namespace {

// Walks the nodes below root in display order, entering a folder only when
// its expanded flag is set; visit(node, row) answers true to stop there.
template <typename NodeT, typename Visit>
void walkByFlags(const NodeT &root, Visit visit)
{
    struct Frame {
        const NodeT *parent;
        qsizetype index;
    };
    // An explicit stack, so deep trees do not deepen the call stack. The index is advanced before
    // a folder is pushed, because push_back can move the frames and leave f dangling.
    std::vector<Frame> stack{{&root, 0}};
    int row = 0;
    while (!stack.empty()) {
        Frame &f = stack.back();
        if (f.index >= f.parent->children().size()) {
            stack.pop_back();
            continue;
        }
        const auto &child = f.parent->children().at(f.index++);
        if (visit(child, row))
            return;
        // Counts visited nodes: with A open above A1, then B, the rows are A 0, A1 1, B 2.
        ++row;
        if (child->IsExpanded() && child->CountChildren() > 0)
            stack.push_back({child.get(), 0});
    }
}

// The row picture of each variant.
QImage variantPicture(const vy_LBNode *) { return imgreseau(); }
// The argument's type alone picks the overload; the pointer passed is null and must not be read.
QImage variantPicture(const zovy_LBNode *) { return imgfolder(); }

} // namespace

template <typename NodeT>
TreeList<NodeT>::TreeList()
    : rowPicture([] { return variantPicture(static_cast<const NodeT *>(nullptr)); }),
      m_root(NodeT::Create(QStringLiteral("root"), true))
{
    // Ticks every 100 ms from a press until CellReleased stops it. Without a pointerState callback
    // a default PointerState is used.
    m_dragTimer.setInterval(100);
    m_dragTimer.setSingleShot(false);
    QObject::connect(&m_dragTimer, &QTimer::timeout, [this] {
        DragTimerAction(pointerState ? pointerState() : PointerState{});
    });
}

template <typename NodeT>
TreeList<NodeT>::~TreeList() = default;

template <typename NodeT>
void TreeList<NodeT>::SetRoot(const Ptr &node)
{
    // The root must stay a folder the tree can hang from.
    if (!node || !node->IsContainer())
        return;
    m_root = node;
    Rebuild(true);
    // The last added node belonged to the tree just replaced.
    m_lastAdded = nullptr;
}

template <typename NodeT>
void TreeList<NodeT>::Rebuild(bool redraw)
{
    // Removes the rows without collapse notifications, so the nodes keep the expanded flags that
    // appendChildRows reads next.
    DeleteAllRows();
    QList<Row> rows;
    appendChildRows(*m_root, 0, false, rows);
    AddRows(std::move(rows));
    FixExpandedStates();
    if (redraw)
        Refresh();
}

template <typename NodeT>
void TreeList<NodeT>::appendChildRows(const NodeT &parent, int depth, bool openAll, QList<Row> &rows,
                                      int *lastOpening)
{
    // The rows of parent's children in display order, each folder entered
    // when it is flagged open (or, with openAll, every folder, flagged on the
    // way): what opening the rows one by one adds, built without a
    // notification per row. lastOpening: the last folder with children that
    // was not flagged yet.
    struct Frame {
        const NodeT *parent;
        qsizetype index;
    };
    std::vector<Frame> stack{{&parent, 0}};
    QImage pic;
    bool picTaken = false;
    while (!stack.empty()) {
        Frame &f = stack.back();
        if (f.index >= f.parent->children().size()) {
            stack.pop_back();
            continue;
        }
        const Ptr &child = f.parent->children().at(f.index++);
        // The picture is fetched at the first child and shared by the rows that follow; a folder
        // without children never asks for it.
        if (!picTaken) {
            pic = picture();
            picTaken = true;
        }
        const bool folder = child->IsContainer();
        // The flag is set before open is read below, so the same pass enters the folder.
        // rows.size() is the index its row is about to get.
        if (folder && openAll && !child->IsExpanded()) {
            child->SetExpanded(true);
            if (lastOpening && child->CountChildren() > 0)
                *lastOpening = int(rows.size());
        }
        // A leaf flagged open still gets a closed row; an empty folder flagged open shows open but
        // is not entered.
        const bool open = folder && child->IsExpanded();
        // The stack size gives the level: with depth 1 and two frames the row gets depth 2. The
        // folder's own frame is pushed only afterwards, so it does not count itself.
        rows.append(Row{child, child->name, pic, depth + int(stack.size()) - 1, folder, open, false});
        if (open && child->CountChildren() > 0)
            stack.push_back({child.get(), 0});
    }
}

template <typename NodeT>
void TreeList<NodeT>::AddToHierarchy(const Ptr &node)
{
    if (!node)
        return;
    // The node's row, and when it is flagged open its children's, nested.
    QList<Row> rows;
    // The node's row has depth 0 and its children start at 1; AddRows shifts them all together
    // when a folder is being opened.
    const bool open = node->IsContainer() && node->IsExpanded();
    rows.append(Row{node, node->name, picture(), 0, node->IsContainer(), open, false});
    if (open)
        appendChildRows(*node, 1, false, rows);
    AddRows(std::move(rows));
}

template <typename NodeT>
void TreeList<NodeT>::onExpandRow(int row)
{
    const Ptr node = GetNodeAtRow(row);
    if (!node)
        return;
    // Sets the flag GetNodeRow counts by. Depths start at 0 because AddRows puts the rows one
    // level below the opening folder. Subfolders still flagged open come back open with their
    // children.
    node->SetExpanded(true);
    QList<Row> rows;
    appendChildRows(*node, 0, false, rows);
    AddRows(std::move(rows));
}

template <typename NodeT>
void TreeList<NodeT>::onCollapseRow(int row)
{
    // Clears this node's flag only; folders inside it keep theirs and reappear open when it is
    // opened again.
    if (const Ptr node = GetNodeAtRow(row))
        node->SetExpanded(false);
}

template <typename NodeT>
void TreeList<NodeT>::ExpandAll()
{
    // Opening the rows one by one from the top, each opened row's children
    // added right under it and reached by the loop in turn, ends with every
    // folder row open and each folder it opened flagged; rows already open
    // stay as they are. The same rows are built here in one pass and shown
    // at once.
    QList<Row> rows;
    rows.reserve(ListCount());
    int lastOpening = -1; // the last row (in display order) whose opening adds rows
    bool anyOpens = false;
    for (int i = 0; i < ListCount(); ++i) {
        // A copy, so selection, text and picture survive the replacement. Children of a folder
        // already open follow as rows of their own and are handled by later turns of this loop.
        Row r = rowAt(i);
        const bool opens = r.folder && !r.expanded;
        anyOpens = anyOpens || opens;
        r.expanded = r.folder;
        const auto node = std::static_pointer_cast<NodeT>(r.node);
        rows.append(std::move(r));
        if (!opens || !node)
            continue;
        node->SetExpanded(true);
        // Recorded before the children are appended, so that a folder opened deeper down, which
        // comes later in display order, overrides it.
        if (node->CountChildren() > 0)
            lastOpening = int(rows.size()) - 1;
        appendChildRows(*node, rows.last().depth + 1, true, rows, &lastOpening);
    }
    // With no closed folder row the list is left as it is, without a reset.
    if (!anyOpens)
        return;
    // Row by row, the last row added was the last of the block of the last
    // folder opened with children: no folder inside that block had any rows
    // left to add.
    int last = LastIndex();
    // For A with children A1 and A2 followed by B, and A the last folder opened, last moves from
    // row 0 to row 2.
    if (lastOpening >= 0) {
        const int depth = rows.at(lastOpening).depth;
        last = lastOpening;
        while (last + 1 < rows.size() && rows.at(last + 1).depth > depth)
            ++last;
    }
    ReplaceRows(std::move(rows), last);
}

template <typename NodeT>
void TreeList<NodeT>::CollapseAll()
{
    // Closing a top-level folder removes the rows beneath it before the loop reaches them, so
    // nested folders keep their flags. ListCount() has to be read on each turn.
    for (int row = 0; row < ListCount(); ++row)
        SetExpanded(row, false);
}

template <typename NodeT>
void TreeList<NodeT>::MyCollapseAll()
{
    // Changes the flags of the nodes shown, nested ones included, but no rows; a Rebuild after it
    // shows the top level closed.
    for (int row = 0; row < ListCount(); ++row)
        if (const Ptr node = GetNodeAtRow(row))
            node->SetExpanded(false);
}

template <typename NodeT>
void TreeList<NodeT>::FixExpandedStates()
{
    // Rows added by an opening lie below the current one, so the loop reaches them too.
    for (int row = 0; row < ListCount(); ++row)
        if (const Ptr node = GetNodeAtRow(row))
            SetExpanded(row, node->IsExpanded());
}

template <typename NodeT>
typename TreeList<NodeT>::Ptr TreeList<NodeT>::GetNodeAtRow(int row) const
{
    return std::static_pointer_cast<NodeT>(rowNode(row));
}

template <typename NodeT>
int TreeList<NodeT>::GetNodeRow(const Ptr &node) const
{
    // Stays -1 for a null node, one outside the tree and one inside a closed folder. The walk
    // starts at the root each time, so the cost grows with the rows above the node.
    int found = -1;
    if (node)
        walkByFlags(*m_root, [&](const Ptr &n, int row) {
            if (n != node)
                return false;
            found = row;
            return true;
        });
    return found;
}

template <typename NodeT>
void TreeList<NodeT>::SelectNode(const Ptr &node)
{
    // A node hidden in a closed folder has no row, so asking for it clears the selection.
    SetListIndex(node ? GetNodeRow(node) : -1);
}

template <typename NodeT>
int TreeList<NodeT>::RowDepth(int row) const
{
    const Ptr node = GetNodeAtRow(row);
    if (!node)
        return 0;
    // Counts from 1 for a top-level node, unlike RowIndent, which counts from 0; here 0 means
    // there is no such row.
    int depth = 1;
    for (Ptr p = m_root->ParentOf(node); p && p != m_root; p = m_root->ParentOf(p))
        ++depth;
    return depth;
}

template <typename NodeT>
typename TreeList<NodeT>::Ptr TreeList<NodeT>::FindByNameNode(const QString &key) const
{
    // Finds the first match in display order; nodes inside closed folders are not searched.
    Ptr found;
    walkByFlags(*m_root, [&](const Ptr &n, int) {
        if (!platform::textEquals(keyOf(*n), key))
            return false;
        found = n;
        return true;
    });
    return found;
}

template <typename NodeT>
bool TreeList<NodeT>::insertable(const Ptr &node, const Ptr &target)
{
    if (!node)
        return false;
    // A node may not be placed next to or below itself, nor below one of its own descendants.
    // Together with the check that it is not in the tree yet, this keeps every node in one place.
    const bool cycle = target && (target == node || node->ContainsNode(target));
    if (node == m_root || m_root->ContainsNode(node) || cycle) {
        if (onErrMsg)
            onErrMsg(-1);
        return false;
    }
    return true;
}

template <typename NodeT>
void TreeList<NodeT>::insertTopLevelRow(int index, const Ptr &node)
{
    // The row is made closed and then opened through SetExpanded, so the child rows come from
    // onExpandRow. LastIndex() is the row just inserted, even if index was clamped.
    if (node->IsContainer())
        InsertFolder(index, node->name, 0, node);
    else
        InsertRow(index, node->name, 0, node);
    // A node that arrives flagged open shows open, with its children.
    if (node->IsExpanded())
        SetExpanded(LastIndex(), true);
}

template <typename NodeT>
void TreeList<NodeT>::reopen(const Ptr &node)
{
    // Closing drops the outdated child rows and opening reads the node's children afresh. A closed
    // or hidden folder needs nothing. Selected rows inside are lost, so callers remember the
    // selected node and select it again.
    const int row = GetNodeRow(node);
    if (row >= 0 && Expanded(row)) {
        SetExpanded(row, false);
        SetExpanded(row, true);
    }
}

template <typename NodeT>
void TreeList<NodeT>::AppendNode(const Ptr &node)
{
    if (!insertable(node, nullptr))
        return;
    // The new row goes below all others and no folder is closed for it, so the selection needs no
    // restoring.
    m_root->AppendChild(node);
    insertTopLevelRow(ListCount(), node);
    m_lastAdded = node;
}

template <typename NodeT>
void TreeList<NodeT>::AddChildToNode(const Ptr &parent, const Ptr &node)
{
    if (!insertable(node, parent) || !parent)
        return;
    if (!parent->IsContainer()) {
        if (onErrMsg)
            onErrMsg(-2);
        return;
    }
    if (!m_root->ContainsNode(parent))
        return;
    const Ptr selected = GetSelectedNode();
    const int row = GetNodeRow(parent);
    if (row >= 0 && Expanded(row)) {
        // Closed before the child is added and opened after it, so the opening builds the rows
        // with the new child included.
        SetExpanded(row, false);
        parent->AppendChild(node);
        SetExpanded(row, true);
    } else {
        parent->AppendChild(node);
    }
    m_lastAdded = node;
    SelectNode(selected);
}

template <typename NodeT>
void TreeList<NodeT>::InsertAfter(const Ptr &reference, const Ptr &node)
{
    if (!insertable(node, reference) || !reference)
        return;
    const Ptr selected = GetSelectedNode();
    // Right below an open folder is the place of its first child, so the node goes inside. After a
    // closed folder or a leaf it becomes the next sibling.
    if (reference->IsExpanded()) {
        if (reference->CountChildren() > 0)
            reference->InsertFirstChild(node);
        else
            reference->AppendChild(node);
        reopen(reference);
    } else {
        const Ptr parent = m_root->ParentOf(reference);
        if (!parent)
            return;
        parent->InsertChildAfter(reference, node);
        // The reference is not open here and takes up one row, so the new row is the one right
        // after it.
        if (parent == m_root)
            insertTopLevelRow(GetNodeRow(reference) + 1, node);
        else
            reopen(parent);
    }
    m_lastAdded = node;
    SelectNode(selected);
}

template <typename NodeT>
void TreeList<NodeT>::InsertBefore(const Ptr &reference, const Ptr &node)
{
    if (!insertable(node, reference) || !reference)
        return;
    const Ptr parent = m_root->ParentOf(reference);
    if (!parent)
        return;
    const Ptr selected = GetSelectedNode();
    if (parent == m_root) {
        // The row is read before the tree changes; afterwards the walk would count the new node
        // and answer one too many.
        const int row = GetNodeRow(reference);
        m_root->InsertChildBefore(reference, node);
        insertTopLevelRow(row, node);
    } else {
        parent->InsertChildBefore(reference, node);
        reopen(parent);
    }
    m_lastAdded = node;
    SelectNode(selected);
}

template <typename NodeT>
void TreeList<NodeT>::Insert(int row, const Ptr &node, int indent)
{
    if (!insertable(node, nullptr))
        return;
    const Ptr shown = GetNodeAtRow(row);
    if (!shown)
        return;
    const Ptr parent = m_root->ParentOf(shown);
    if (!parent)
        return;
    const Ptr selected = GetSelectedNode();
    // An indent equal to the row's depth means after, anything else before: on a top-level row 1
    // inserts after, 0 or 2 before.
    const bool after = indent != 0 && indent == RowDepth(row);
    if (after)
        parent->InsertChildAfter(shown, node);
    else
        parent->InsertChildBefore(shown, node);
    // After an open folder the row goes below its whole block: row 2 with three rows beneath it
    // gives index 6.
    if (parent == m_root)
        insertTopLevelRow(after ? endOfBlock(row) : row, node);
    else
        reopen(parent);
    m_lastAdded = node;
    SelectNode(selected);
}

template <typename NodeT>
void TreeList<NodeT>::RemoveSelected()
{
    const int row = ListIndex();
    if (row < 0)
        return;
    // Taken before the row goes, since the index then means another row. Of several selected rows
    // only the first is removed; the others are deselected.
    const Ptr node = GetNodeAtRow(row);
    RemoveRow(row);
    SetListIndex(-1);
    m_root->RemoveNode(node);
    if (node && m_lastAdded == node)
        m_lastAdded = nullptr;
}

template <typename NodeT>
void TreeList<NodeT>::RemoveAllNodes()
{
    m_root = NodeT::Create(QStringLiteral("root"), true);
    DeleteAllRows();
    m_lastAdded = nullptr;
}

template <typename NodeT>
void TreeList<NodeT>::RemoveLastAddedNode()
{
    const Ptr node = m_lastAdded;
    if (!node)
        return;
    // Has to be found while the node is still in the tree, because GetNodeRow walks the tree.
    const int row = GetNodeRow(node);
    m_root->RemoveNode(node);
    if (row >= 0)
        RemoveRow(row);
    m_lastAdded = nullptr;
}

template <typename NodeT>
typename TreeList<NodeT>::Shown TreeList<NodeT>::showTopLevel(const Ptr &newRoot)
{
    // The old root and rows are handed back so that the caller decides where they are freed. The
    // caller also has to set m_lastAdded, which is not touched here.
    Shown old{std::exchange(m_root, newRoot), {}};
    QList<Row> rows;
    const QImage pic = newRoot->CountChildren() > 0 ? picture() : QImage();
    rows.reserve(newRoot->CountChildren());
    // Rows are made closed whatever the nodes say, so the new nodes must not be flagged open, or
    // GetNodeRow would count rows that do not exist.
    for (const Ptr &child : newRoot->children())
        rows.append(Row{child, child->name, pic, 0, child->IsContainer(), false, false});
    old.rows = ResetRows(std::move(rows));
    return old;
}

// ---- custom drag reordering ------------------------------------------------

template <typename NodeT>
bool TreeList<NodeT>::Event_CellClick(int row, int, int x, int)
{
    // False means the press was not taken: reordering is off or x is 14 or less.
    if (!m_doCustomDragReorder || x <= 14)
        return false;
    m_mouseDownRow = row;
    SetListIndex(row);
    tempExpanded.Clear();
    m_draggingNode = nullptr;
    // Mode 0 is idle, 1 pressed but not yet moved, 2 dragging.
    m_cellMouseMode = 1;
    m_dragTimer.stop();
    m_dragTimer.start();
    return true;
}

template <typename NodeT>
void TreeList<NodeT>::Event_MouseMove(int x, int y, bool buttonHeld)
{
    if (m_doCustomDragReorder) {
        if (m_cellMouseMode == 1) {
            if (buttonHeld) {
                // The first move with the button held starts the drag and falls through to the
                // mode 2 block below. The last added node is saved because each reinsertion
                // overwrites it; CellReleased puts it back.
                m_cellMouseMode = 2;
                m_savedNode = m_lastAdded;
                m_draggingNode = GetNodeAtRow(m_mouseDownRow);
            } else {
                CellReleased();
            }
        }
        if (m_cellMouseMode == 2) {
            if (!buttonHeld)
                CellReleased();
            else if (y != m_lastMouseY)
                DoCellDrag(x, y);
        }
    }
    m_lastMouseY = y;
}

template <typename NodeT>
void TreeList<NodeT>::CellReleased()
{
    if (m_cellMouseMode == 2) {
        m_cellMouseMode = 0;
        tempExpanded.SetExpandedAll(false);
        tempExpanded.Clear();
        m_draggingNode = nullptr;
        Refresh();
        m_lastAdded = m_savedNode;
    } else {
        m_cellMouseMode = 0;
    }
    m_dragTimer.stop();
}

template <typename NodeT>
bool TreeList<NodeT>::PrepareDragMove(int row)
{
    // Closing first removes the child rows and clears the node's flag, so it arrives closed and
    // FinalizeDragMove can reopen it. It must leave the tree, or insertable would refuse it;
    // m_draggingNode keeps it alive meanwhile.
    const bool wasExpanded = Expanded(row);
    SetExpanded(row, false);
    RemoveRow(row);
    m_root->RemoveNode(m_draggingNode);
    return wasExpanded;
}

template <typename NodeT>
void TreeList<NodeT>::FinalizeDragMove(int row, bool wasExpanded)
{
    // The moves below always find their place; should one not, the node goes
    // back at the end rather than being lost.
    if (!m_root->ContainsNode(m_draggingNode))
        AppendNode(m_draggingNode);
    // Selects before reopening: the node's own row does not move when its children appear below
    // it.
    SetListIndex(row);
    if (wasExpanded)
        SetExpanded(row, true);
}

template <typename NodeT>
void TreeList<NodeT>::DoCellDrag(int, int y)
{
    const int h = DefaultRowHeight();
    const int s = ScrollPosition();
    int r = s + (h != 0 ? y / h : 0);
    if (r >= ListCount())
        r = ListCount() - 1;
    // With height 18, scroll 5 and y 38, r is 7 and its middle is 45, so a is -7. That exceeds
    // 0.33 * 18 = 5.94, so the pointer is in the upper part.
    const int middle = int((r - s + 0.5) * h);
    const int a = y - middle;
    const bool upper = a < 0 && std::abs(a) > 0.33 * h;
    const bool lower = a > 0 && a > 0.33 * h;

    const Ptr node = m_draggingNode;
    const int m = GetNodeRow(node);
    if (r == m || r < 0 || !node)
        return;
    const Ptr ownParent = m_root->ParentOf(node);
    Ptr target = GetNodeAtRow(r);
    int skipped = 0;
    // A node cannot land inside itself, so its own shown descendants are passed over. Dragging row
    // 2 with children at 3 and 4 while pointing at 3 gives r = 5 and skipped = 2.
    while (target && node->ContainsNode(target)) {
        ++r;
        target = GetNodeAtRow(r);
        ++skipped;
    }
    if (!target)
        return;

    // Downwards: beyond the next row, or in the lower part, the node goes after the target. At the
    // next row's other parts it goes before it only if the parent differs; otherwise it is already
    // there. Removing the node shifts the target, so the new row is looked up again.
    if (m < r) {
        const bool far = (skipped == 0 && r - m > 1) || (skipped >= 1 && skipped + 1 < r - m) || lower;
        if (far) {
            const bool was = PrepareDragMove(m);
            InsertAfter(target, node);
            FinalizeDragMove(GetNodeRow(node), was);
        } else if (ParentOf(target) != ownParent) {
            const bool was = PrepareDragMove(m);
            InsertBefore(target, node);
            FinalizeDragMove(GetNodeRow(node), was);
        }
    } else if (m - r > 1 || upper) {
        // Upwards, rows above m keep their index when the node is taken out, so r stays valid.
        // Indent 0 inserts before the row.
        const bool was = PrepareDragMove(m);
        Insert(r, node, 0);
        FinalizeDragMove(r, was);
    } else if (target != ownParent) {
        // The target is directly above and the node becomes its sibling or, if it is an open empty
        // folder, its child; both end at row r + 1. Under its own parent the node is already
        // first, so nothing moves.
        const bool was = PrepareDragMove(m);
        if (target->CountChildren() == 0 && target->IsExpanded())
            AddChildToNode(target, node);
        else
            InsertAfter(target, node);
        FinalizeDragMove(r + 1, was);
    }
    Refresh();
}

template <typename NodeT>
void TreeList<NodeT>::DragTimerAction(const PointerState &p)
{
    // Ends the drag when the button was released without a mouse move reporting it.
    if (!p.buttonHeld) {
        CellReleased();
        return;
    }
    if (m_mouseInside)
        return;
    if (p.x < p.listLeft || p.x > p.listLeft + p.listWidth)
        return;
    if (p.y < p.listTop) {
        // The farther the pointer is from the list, the faster it scrolls: 25 pixels above gives
        // 25 / 10 + 1 = 3 rows per tick. The drag then continues at the list's edge.
        SetScrollPosition(ScrollPosition() - ((p.listTop - p.y) / 10 + 1));
        DoCellDrag(0, 0);
    } else {
        SetScrollPosition(ScrollPosition() + ((p.y - (p.listTop + p.listHeight)) / 10 + 1));
        DoCellDrag(0, p.listHeight);
    }
}

// The method bodies are in a source file, so each node type has to be instantiated here to link.
template class TreeList<vy_LBNode>;
template class TreeList<zovy_LBNode>;

} // namespace treelist
