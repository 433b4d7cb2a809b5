#pragma once
// The two tree list boxes, widgets over TreeList (see TreeList.h for every
// operation: Append, AddChildToSelection, InsertAfterSelection, RemoveSelected,
// GetNodeAtRow, GetNodeRow, SelectNode, GetLastAddedNode, ExpandAll, GetRoot,
// ...), and over RowList for the rows themselves (ListCount, ListIndex,
// SetListIndex, LastIndex, Cell, SetCell, RowPicture, SetRowPicture, Expanded,
// SetExpanded, Selected).
//
// vy_ListBox, the site list: nodes vy_LBNode, one selected row, row picture
// imgreseau, no heading. Signals Change() on every selection change (also from
// code) and CellLostFocus(row, column) when an in-place edit (EditCell) ends.
//
// zovy_ListBox, the category list: nodes zovy_LBNode (ref1 = category id),
// several rows may be selected, row picture imgfolder, rows can be dragged
// out, FindByNameNode compares ref1; set(reply) builds the tree from the
// parsed reply of pwg.categories.getAdminList.
//
// Both: signals Open() (first show, or Event_Open()) and ErrMsg(code) (-1 node
// already in the tree, -2 child for a leaf).
// Typical site-manager use:
//     lb->Append(QString(), true);           // a new folder
//     vy_LBNodePtr n = lb->GetLastAddedNode(); n->name = ...;
//     lb->SetCell(lb->LastIndex(), 0, n->name);
//     for (int r = 0; r < lb->ListCount(); ++r) lb->GetNodeAtRow(r);

#include "platform/Dictionary.h"
#include "treelist/CategoryTree.h"
#include "treelist/TreeList.h"
#include "treelist/TreeListView.h"

#include <QCursor>
#include <QGuiApplication>

namespace treelist {

// Joins a TreeList to its view; no state of its own.
template <typename NodeT, typename Core = TreeList<NodeT>>
class ListBox : public TreeListView, public Core {
public:
    // The list's open handling: row height from the font, then Open().
    void Event_Open()
    {
        m_opened = true;
        SetRowHeight();
        Q_EMIT Open();
    }

    ~ListBox() override { detach(); }

protected:
    explicit ListBox(QWidget *parent, bool multipleSelection, bool dragOut) : TreeListView(parent)
    {
        this->SetMultipleSelection(multipleSelection);
        setDragEnabled(dragOut);
        if (dragOut)
            setDragDropMode(DragOnly);
        this->onErrMsg = [this](int code) { Q_EMIT ErrMsg(code); };
        this->pointerState = [this] {
            PointerState p;
            p.buttonHeld = QGuiApplication::mouseButtons() & Qt::LeftButton;
            p.x = QCursor::pos().x();
            p.y = QCursor::pos().y();
            const QPoint origin = viewport()->mapToGlobal(QPoint(0, 0));
            p.listLeft = origin.x();
            p.listTop = origin.y();
            p.listWidth = viewport()->width();
            p.listHeight = viewport()->height();
            return p;
        };
        attach(this);
    }

    bool cellPressed(int row, int x, int y) override { return this->Event_CellClick(row, 0, x, y); }
    void pointerMoved(int x, int y, bool held) override { this->Event_MouseMove(x, y, held); }
    bool pointerCaptured() const override { return this->cellMouseMode() != 0; }
    void pointerEntered() override { this->Event_MouseEnter(); }
    void pointerLeft() override { this->Event_MouseExit(); }
};

} // namespace treelist

class vy_ListBox : public treelist::ListBox<vy_LBNode> {
    Q_OBJECT
public:
    explicit vy_ListBox(QWidget *parent = nullptr);

Q_SIGNALS:
    void Change();
    void CellLostFocus(int row, int column);

protected:
    void cellEditEnded(int row, int column) override { Q_EMIT CellLostFocus(row, column); }
};

class zovy_ListBox : public treelist::ListBox<zovy_LBNode, treelist::CategoryList> {
    Q_OBJECT
public:
    explicit zovy_ListBox(QWidget *parent = nullptr);

    // Replaces the whole tree by the categories of the parsed reply, shows the
    // top-level categories closed and selects the first one. The wait cursor
    // shows over the window meanwhile.
    void set(const platform::Dictionary &reply);
    // The same with a tree already made by CategoryList::build (on a worker
    // thread): only the top-level rows are made here.
    void set(treelist::CategoryTree tree);
};
