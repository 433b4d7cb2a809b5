#pragma once
// The tree list box without its widget: a tree of nodes under an invisible
// root ("root", a container) shown as the rows of a RowList. Every operation
// keeps rows and tree in step: the rows are the nodes in display order, a
// folder row is open exactly when its node is flagged expanded.
//
// Used through vy_ListBox (site list, vy_LBNode) and zovy_ListBox (gallery
// categories, zovy_LBNode); tests drive TreeList<NodeT> directly.
//
// Inserts never return the new node: read it with GetLastAddedNode(). A
// refused insert raises onErrMsg(-1) for a node already in the tree (or one
// that would end up inside itself) and onErrMsg(-2) for a child given to a
// leaf; other refusals are silent.

#include "treelist/RowList.h"
#include "treelist/TreeNode.h"

#include <QTimer>

#include <functional>

namespace treelist {

// The field FindByNameNode compares: the name in the site list, the category
// id in the category list.
inline const QString &keyOf(const vy_LBNode &node) { return node.name; }
inline const QString &keyOf(const zovy_LBNode &node) { return node.ref1; }

// What the drag timer needs to know of the pointer, in screen coordinates.
struct PointerState {
    bool buttonHeld = false;
    int x = 0;
    int y = 0;
    int listLeft = 0; // the list's place on the screen
    int listTop = 0;
    int listWidth = 0;
    int listHeight = 0;
};

template <typename NodeT>
class TreeList : public RowList {
public:
    using Ptr = std::shared_ptr<NodeT>;
    using Array = NodeArray<NodeT>;

    TreeList();
    ~TreeList() override;

    // Error of an insert: -1 node already in the tree, -2 child for a leaf.
    std::function<void(int)> onErrMsg;
    // The picture the row building gives every row it adds (may be null).
    std::function<QImage()> rowPicture;

    // Tree and rows.
    void SetRoot(const Ptr &node);
    Ptr GetRoot() const { return m_root; }
    void Rebuild(bool redraw);
    void ExpandAll();
    void CollapseAll();
    void MyCollapseAll();
    void FixExpandedStates();

    // Lookups. GetNodeAtRow follows the rows shown; GetNodeRow and
    // FindByNameNode follow the nodes' expanded flags.
    Ptr GetNodeAtRow(int row) const;
    int GetNodeRow(const Ptr &node) const;
    Ptr GetSelectedNode() const { return GetNodeAtRow(ListIndex()); }
    void SelectNode(const Ptr &node);
    Ptr GetLastAddedNode() const { return m_lastAdded; }
    int RowDepth(int row) const;
    Ptr ParentOf(const Ptr &node) const { return m_root->ParentOf(node); }
    Ptr FindByNameNode(const QString &key) const;

    // Inserting. Node forms take a node not yet in the tree (it may bring
    // children); text forms make a new node.
    void Append(const Ptr &node) { AppendNode(node); }
    void AppendNode(const Ptr &node);
    void Append(const QString &text, bool isContainer) { AppendNode(make(text, isContainer)); }
    void AddChildToNode(const Ptr &parent, const Ptr &node);
    void AddChildToNode(const Ptr &parent, const QString &text, bool isContainer)
    {
        AddChildToNode(parent, make(text, isContainer));
    }
    void AddChildToSelection(const Ptr &node) { AddChildToNode(GetSelectedNode(), node); }
    void AddChildToSelection(const QString &text, bool isContainer)
    {
        AddChildToNode(GetSelectedNode(), make(text, isContainer));
    }
    void AddChildToLastAdded(const Ptr &node) { AddChildToNode(Ptr(m_lastAdded), node); }
    void AddChildToLastAdded(const QString &text, bool isContainer)
    {
        AddChildToNode(Ptr(m_lastAdded), make(text, isContainer));
    }
    void InsertAfter(const Ptr &reference, const Ptr &node);
    void InsertAfter(const Ptr &reference, const QString &text, bool isContainer)
    {
        InsertAfter(reference, make(text, isContainer));
    }
    void InsertAfterSelection(const Ptr &node) { InsertAfter(GetSelectedNode(), node); }
    void InsertAfterSelection(const QString &text, bool isContainer)
    {
        InsertAfter(GetSelectedNode(), make(text, isContainer));
    }
    void InsertAfterLastAdded(const Ptr &node) { InsertAfter(Ptr(m_lastAdded), node); }
    void InsertAfterLastAdded(const QString &text, bool isContainer)
    {
        InsertAfter(Ptr(m_lastAdded), make(text, isContainer));
    }
    void InsertBefore(const Ptr &reference, const Ptr &node);
    void InsertBefore(const Ptr &reference, const QString &text, bool isContainer)
    {
        InsertBefore(reference, make(text, isContainer));
    }
    void InsertBeforeSelection(const Ptr &node) { InsertBefore(GetSelectedNode(), node); }
    void InsertBeforeSelection(const QString &text, bool isContainer)
    {
        InsertBefore(GetSelectedNode(), make(text, isContainer));
    }
    void InsertBeforeLastAdded(const Ptr &node) { InsertBefore(Ptr(m_lastAdded), node); }
    void InsertBeforeLastAdded(const QString &text, bool isContainer)
    {
        InsertBefore(Ptr(m_lastAdded), make(text, isContainer));
    }
    // Before the node shown at row; with indent equal to that row's depth
    // (RowDepth), after it.
    void Insert(int row, const Ptr &node, int indent);
    void Insert(int row, const QString &text, int indent, bool isContainer)
    {
        Insert(row, make(text, isContainer), indent);
    }

    // Removing.
    void RemoveSelected();
    void RemoveAllNodes();
    void RemoveLastAddedNode();

    // The custom drag reordering (off unless switched on).
    void SetDragReorderOption(bool on) { m_doCustomDragReorder = on; }
    bool GetDragReorderOption() const { return m_doCustomDragReorder; }
    bool IsMouseInside() const { return m_mouseInside; }
    // A press at (x, y) in the cell of row; true when the drag takes it.
    bool Event_CellClick(int row, int column, int x, int y);
    // Pointer movement over the list, in list coordinates.
    void Event_MouseMove(int x, int y, bool buttonHeld);
    void Event_MouseEnter() { m_mouseInside = true; }
    void Event_MouseExit() { m_mouseInside = false; }
    void CellReleased();
    void DoCellDrag(int x, int y);
    // The drag timer's action (every 100 ms while a press lasts).
    void DragTimerAction(const PointerState &pointer);
    // How the drag timer reads the pointer; set by the view.
    std::function<PointerState()> pointerState;
    bool dragTimerActive() const { return m_dragTimer.isActive(); }
    int cellMouseMode() const { return m_cellMouseMode; }
    Ptr draggingNode() const { return m_draggingNode; }

protected:
    void AddToHierarchy(const Ptr &node);
    bool PrepareDragMove(int row);
    void FinalizeDragMove(int row, bool wasExpanded);

    void onExpandRow(int row) override;
    void onCollapseRow(int row) override;

    // Replaces rows and tree at once by newRoot's: nodes already placed under
    // it, all closed; the rows become the top-level nodes, none selected
    // (used by the category tree). Answers the tree and rows replaced.
    struct Shown {
        Ptr root;
        QList<Row> rows;
    };
    [[nodiscard]] Shown showTopLevel(const Ptr &newRoot);

    Ptr m_root;
    Ptr m_lastAdded;
    Array tempExpanded;

private:
    static Ptr make(const QString &text, bool isContainer) { return NodeT::Create(text, isContainer); }
    // The two checks of every insert: false when node is null, or (raising -1)
    // already in the tree or an ancestor of (or equal to) target.
    bool insertable(const Ptr &node, const Ptr &target);
    void insertTopLevelRow(int index, const Ptr &node);
    void reopen(const Ptr &node);
    void appendChildRows(const NodeT &parent, int depth, bool openAll, QList<Row> &rows,
                         int *lastOpening = nullptr);
    QImage picture() const { return rowPicture ? rowPicture() : QImage(); }

    int m_lastMouseY = 0;
    int m_cellMouseMode = 0;
    int m_mouseDownRow = 0;
    bool m_doCustomDragReorder = false;
    bool m_mouseInside = false;
    Ptr m_draggingNode;
    Ptr m_savedNode;
    QTimer m_dragTimer;
};

extern template class TreeList<vy_LBNode>;
extern template class TreeList<zovy_LBNode>;

} // namespace treelist
