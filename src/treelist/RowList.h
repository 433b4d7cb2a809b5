#pragma once
// The rows of a hierarchical list box, without any widget: a flat list in
// display order. A folder row opens and closes; rows of a closed folder do not
// exist. While the expand notification of a folder row runs, the rows added
// become its children, right below it (this nests). Rows count from 0.
//
// A view (TreeListView) shows these rows and reports the user's clicks back;
// it keeps nothing of its own. RowObserver tells it what changed.

#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace treelist {

class RowObserver {
public:
    virtual ~RowObserver() = default;
    virtual void willInsertRows(int first, int count) = 0;
    virtual void didInsertRows() = 0;
    virtual void willRemoveRows(int first, int count) = 0;
    virtual void didRemoveRows() = 0;
    // Every row may have changed at once (selection flags and scroll position
    // are the RowList's as they stand after the change).
    virtual void willResetRows() = 0;
    virtual void didResetRows() = 0;
    virtual void rowsEdited(int first, int last) = 0;
    virtual void selectionEdited() = 0;
    virtual void scrollEdited() = 0;
    virtual void headingEdited() = 0;
    virtual void redrawRequested() = 0;
};

class RowList {
public:
    RowList() = default;
    RowList(const RowList &) = delete;
    RowList &operator=(const RowList &) = delete;
    virtual ~RowList() = default;

    int ListCount() const { return int(m_rows.size()); }
    // The first selected row, -1 when none is selected.
    int ListIndex() const;
    // Selects only row (-1 or out of range: none); a change raises the
    // selection notification, as a click does.
    void SetListIndex(int row);
    bool Selected(int row) const;
    void SetSelected(int row, bool selected);
    // Selects exactly these rows (the user's click); one notification.
    void SetSelection(const QList<int> &rows);
    bool MultipleSelection() const { return m_multiple; }
    void SetMultipleSelection(bool on) { m_multiple = on; }

    // The row most recently added or inserted, by whatever call; -1 at first.
    int LastIndex() const { return m_lastIndex; }

    // The control works on column 0 only; other columns read empty.
    QString Cell(int row, int column) const;
    void SetCell(int row, int column, const QString &text);
    QImage RowPicture(int row) const;
    void SetRowPicture(int row, const QImage &picture);

    // Whether row is an open folder row (false for plain and closed rows).
    bool Expanded(int row) const;
    // Opens or closes a folder row, with its notification; a plain row, a row
    // out of range and a row already in that state change nothing.
    void SetExpanded(int row, bool open);
    bool IsFolderRow(int row) const;
    // 0 for a top-level row, one more per folder above it.
    int RowIndent(int row) const;

    int DefaultRowHeight() const { return m_rowHeight; }
    void SetDefaultRowHeight(int height);
    bool HasHeading() const { return m_hasHeading; }
    QString Heading() const { return m_heading; }
    void SetHeading(bool shown, const QString &text);

    // Index of the first visible row.
    int ScrollPosition() const { return m_scroll; }
    void SetScrollPosition(int row);

    // Redraws the view at once, background included.
    void Refresh();

    void setObserver(RowObserver *observer) { m_observer = observer; }

    // Raised when the set of selected rows changes.
    std::function<void()> onSelectionChange;

protected:
    struct Row {
        std::shared_ptr<void> node;
        QString text;
        QImage picture;
        int depth = 0;
        bool folder = false;
        bool expanded = false;
        bool selected = false;
    };

    // Adds at the end at top level, or inside the folder row whose expand
    // notification is running.
    void AddFolder(const QString &text, std::shared_ptr<void> node) { add(text, true, std::move(node)); }
    void AddRow(const QString &text, std::shared_ptr<void> node) { add(text, false, std::move(node)); }
    // Inserts at row with the given indent; later rows move down one.
    void InsertFolder(int row, const QString &text, int indent, std::shared_ptr<void> node);
    void InsertRow(int row, const QString &text, int indent, std::shared_ptr<void> node);
    // Removes row and, for an open folder row, the rows beneath it.
    void RemoveRow(int row);
    // Removes every row without collapse notifications.
    void DeleteAllRows();
    // Puts rows (in display order, all closed, none selected) in place of
    // every row at once, scrolled to the top, and answers the rows replaced.
    [[nodiscard]] QList<Row> ResetRows(QList<Row> rows);
    // Adds rows (in display order, depths counted from 0) where AddRow would
    // add one, as one insertion: the last of them becomes LastIndex.
    void AddRows(QList<Row> rows);
    // Puts rows in place of every row at once, with one notification, and
    // answers the rows replaced; the selection is whatever the rows carry
    // (notified when the number of selected rows changes).
    // lastIndex becomes LastIndex; scroll (-1: kept) the scroll position.
    QList<Row> ReplaceRows(QList<Row> rows, int lastIndex, int scroll = -1);
    const Row &rowAt(int row) const { return m_rows.at(row); }

    const std::shared_ptr<void> &rowNode(int row) const;
    // The first row after row's descendant rows.
    int endOfBlock(int row) const;

    virtual void onExpandRow(int) {}
    virtual void onCollapseRow(int) {}

private:
    void add(const QString &text, bool folder, std::shared_ptr<void> node);
    void insertAt(int index, Row row);
    void insertBlock(int index, QList<Row> rows);
    void removeRange(int first, int count);
    void changed(int first, int last);
    void selectionTouched();

    struct Opening {
        int row;  // the folder row being opened
        int next; // where its next child row goes
    };

    QList<Row> m_rows;
    QList<Opening> m_openings;
    RowObserver *m_observer = nullptr;
    int m_lastIndex = -1;
    int m_rowHeight = 18;
    int m_scroll = 0;
    bool m_multiple = false;
    bool m_hasHeading = false;
    QString m_heading;
};

} // namespace treelist
