#pragma once
// The widget of a tree list box: a QTreeView over a flat model of the rows of
// a RowList. It paints the indentation, the disclosure triangle and the row
// picture, passes clicks, edits and pointer movement to the rows, and follows
// them through RowObserver. It keeps no state of its own: selection, scroll
// position, heading and row height all live in the RowList.

#include "treelist/RowList.h"

#include <QTreeView>

class QAbstractItemDelegate;

namespace treelist {

class RowModel;
class RowDelegate;

class TreeListView : public QTreeView, public RowObserver {
    Q_OBJECT
    // For translation: the heading text (empty without a heading).
    Q_PROPERTY(QString initialValue READ initialValue WRITE setInitialValue)
public:
    ~TreeListView() override;

    QString initialValue() const;
    void setInitialValue(const QString &value);

    // Starts editing the cell in place. Every key typed in the editor goes to
    // onCellKeyDown(row, column, key text) first ("\r" for Return and Enter,
    // "\t" for Tab, which have already put the typed text into the cell);
    // true consumes the key. Return and Tab then end the edit; leaving the
    // cell otherwise puts the text into the cell and runs cellEditEnded.
    void EditCell(int row, int column);
    std::function<bool(int, int, const QString &)> onCellKeyDown;

    // Model roles beside the text and the picture (DecorationRole).
    enum Role { IndentRole = Qt::UserRole + 1, FolderRole, OpenRole };

    // The width of one level of indentation, in pixels.
    static constexpr int kIndent = 16;
    // Where a cell's content starts: indentation plus the disclosure triangle.
    int contentLeft(int row) const;

Q_SIGNALS:
    void Open();
    void ErrMsg(int code);

protected:
    explicit TreeListView(QWidget *parent);
    // Connects the view to its rows; called once by the list box. The list
    // box detaches before its rows are destroyed.
    void attach(RowList *rows);
    void detach();
    // Measures the row height from the font (at least 18) into the rows.
    void SetRowHeight();

    // Hooks for the list box: the pointer for the drag reordering, and the end
    // of an in-place edit.
    // (No-ops here: events that arrive while the widget is destroyed end here.)
    virtual bool cellPressed(int, int, int) { return false; }
    virtual void pointerMoved(int, int, bool) {}
    virtual bool pointerCaptured() const { return false; }
    virtual void pointerEntered() {}
    virtual void pointerLeft() {}
    virtual void cellEditEnded(int, int) {}

    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

    // RowObserver
    void willInsertRows(int first, int count) override;
    void didInsertRows() override;
    void willRemoveRows(int first, int count) override;
    void didRemoveRows() override;
    void willResetRows() override;
    void didResetRows() override;
    void rowsEdited(int first, int last) override;
    void selectionEdited() override;
    void scrollEdited() override;
    void headingEdited() override;
    void redrawRequested() override;

    bool m_opened = false;

private:
    friend class RowDelegate;
    // A key typed in the editor; true when it is consumed.
    bool editorKey(QWidget *editor, QKeyEvent *event);
    bool m_endedByKey = false;

    void selectionFromCore();
    void selectionFromView();
    bool onTriangle(int row, int x) const;

    RowList *m_rows = nullptr;
    RowModel *m_model = nullptr;
    bool m_syncing = false;
    int m_editRow = -1;
};

} // namespace treelist
