/*
 * Keeps a flat list of rows in display order and tells an observer what changed. Adding,
 * inserting, replacing and removing all end in insertAt, insertBlock, ReplaceRows or removeRange;
 * these bracket the change of m_rows with the observer's will and did calls and keep m_openings,
 * the stack of folder rows whose expand handler is running, in step with it. Rows added meanwhile
 * go below the innermost of them. A changed selection is announced last, once the rows are
 * consistent again.
 */
#include "treelist/RowList.h"

#include <algorithm>
#include <iterator>

namespace treelist {

int RowList::ListIndex() const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).selected)
            return i;
    return -1;
}

void RowList::SetListIndex(int row)
{
    bool differs = false;
    for (int i = 0; i < m_rows.size(); ++i) {
        const bool want = (i == row);
        if (m_rows.at(i).selected != want) {
            m_rows[i].selected = want;
            differs = true;
        }
    }
    if (differs)
        selectionTouched();
}

void RowList::SetSelection(const QList<int> &rows)
{
    bool differs = false;
    bool first = true;
    for (int i = 0; i < m_rows.size(); ++i) {
        // Without multiple selection only the topmost requested row is kept, whatever the order in
        // rows: {5, 2} selects row 2.
        const bool want = rows.contains(i) && (m_multiple || first);
        if (want)
            first = false;
        if (m_rows.at(i).selected != want) {
            m_rows[i].selected = want;
            differs = true;
        }
    }
    if (differs)
        selectionTouched();
}

bool RowList::Selected(int row) const
{
    return row >= 0 && row < m_rows.size() && m_rows.at(row).selected;
}

void RowList::SetSelected(int row, bool selected)
{
    if (row < 0 || row >= m_rows.size() || m_rows.at(row).selected == selected)
        return;
    // SetListIndex clears the old row and marks the new one in one pass, so one notification
    // covers both.
    if (selected && !m_multiple) {
        SetListIndex(row);
        return;
    }
    m_rows[row].selected = selected;
    selectionTouched();
}

QString RowList::Cell(int row, int column) const
{
    if (column != 0 || row < 0 || row >= m_rows.size())
        return {};
    return m_rows.at(row).text;
}

void RowList::SetCell(int row, int column, const QString &text)
{
    if (column != 0 || row < 0 || row >= m_rows.size())
        return;
    m_rows[row].text = text;
    changed(row, row);
}

QImage RowList::RowPicture(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    return m_rows.at(row).picture;
}

void RowList::SetRowPicture(int row, const QImage &picture)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows[row].picture = picture;
    changed(row, row);
}

bool RowList::Expanded(int row) const
{
    return row >= 0 && row < m_rows.size() && m_rows.at(row).expanded;
}

bool RowList::IsFolderRow(int row) const
{
    return row >= 0 && row < m_rows.size() && m_rows.at(row).folder;
}

int RowList::RowIndent(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).depth : 0;
}

void RowList::SetExpanded(int row, bool open)
{
    if (row < 0 || row >= m_rows.size())
        return;
    Row &r = m_rows[row];
    if (!r.folder || r.expanded == open)
        return;
    if (open) {
        // The flag is set before the handler runs. r must not be used after onExpandRow, since
        // rows added there can move the storage it refers to.
        r.expanded = true;
        changed(row, row);
        // Opening row 3 pushes {3, 4}: its first child goes to row 4, and each row added there
        // moves next down by one.
        m_openings.append({row, row + 1});
        onExpandRow(row);
        if (!m_openings.isEmpty()) // a reset of every row ends every opening
            m_openings.removeLast();
    } else {
        r.expanded = false;
        changed(row, row);
        onCollapseRow(row);
        // The handler may have changed the rows; close what stands there now.
        if (row < m_rows.size())
            removeRange(row + 1, endOfBlock(row) - row - 1);
    }
}

void RowList::SetDefaultRowHeight(int height)
{
    // Kept at 1 or more, so a zero or negative height never becomes the row height.
    m_rowHeight = std::max(1, height);
    if (m_observer)
        m_observer->redrawRequested();
}

void RowList::SetHeading(bool shown, const QString &text)
{
    m_hasHeading = shown;
    m_heading = text;
    if (m_observer)
        m_observer->headingEdited();
}

void RowList::SetScrollPosition(int row)
{
    // The inner max keeps the upper bound at 0 for an empty list; std::clamp needs bounds in
    // order.
    const int bounded = std::clamp(row, 0, std::max(0, int(m_rows.size()) - 1));
    if (bounded == m_scroll)
        return;
    m_scroll = bounded;
    if (m_observer)
        m_observer->scrollEdited();
}

void RowList::Refresh()
{
    if (m_observer)
        m_observer->redrawRequested();
}

void RowList::InsertFolder(int row, const QString &text, int indent, std::shared_ptr<void> node)
{
    insertAt(std::clamp(row, 0, int(m_rows.size())),
             Row{std::move(node), text, {}, std::max(0, indent), true, false, false});
}

void RowList::InsertRow(int row, const QString &text, int indent, std::shared_ptr<void> node)
{
    insertAt(std::clamp(row, 0, int(m_rows.size())),
             Row{std::move(node), text, {}, std::max(0, indent), false, false, false});
}

void RowList::RemoveRow(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    // A plain or closed row has no deeper row right below it, so the block is then that row alone.
    removeRange(row, endOfBlock(row) - row);
}

void RowList::DeleteAllRows()
{
    removeRange(0, int(m_rows.size()));
    m_scroll = 0;
}

QList<RowList::Row> RowList::ResetRows(QList<Row> rows)
{
    // As removing every row, then adding these: no row added, no LastIndex.
    const int last = rows.isEmpty() ? m_lastIndex : int(rows.size()) - 1;
    return ReplaceRows(std::move(rows), last, 0);
}

const std::shared_ptr<void> &RowList::rowNode(int row) const
{
    // The result is a reference, so the answer for a row out of range needs an object that
    // outlives the call.
    static const std::shared_ptr<void> none;
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).node : none;
}

int RowList::endOfBlock(int row) const
{
    const int depth = m_rows.at(row).depth;
    // For depths 0, 1, 2, 1, 0 the block of row 0 ends at 4. The row must exist.
    int end = row + 1;
    while (end < m_rows.size() && m_rows.at(end).depth > depth)
        ++end;
    return end;
}

void RowList::AddRows(QList<Row> rows)
{
    if (rows.isEmpty())
        return;
    int index = int(m_rows.size());
    int depth = 0;
    if (!m_openings.isEmpty()) {
        // The innermost running opening takes the rows; their depths, counted from 0, are shifted
        // to one below its folder row.
        index = m_openings.last().next;
        depth = m_rows.at(m_openings.last().row).depth + 1;
    }
    if (depth != 0)
        for (Row &r : rows)
            r.depth += depth;
    insertBlock(index, std::move(rows));
}

QList<RowList::Row> RowList::ReplaceRows(QList<Row> rows, int lastIndex, int scroll)
{
    const auto selectedCount = [this] {
        return std::count_if(m_rows.cbegin(), m_rows.cend(), [](const Row &r) { return r.selected; });
    };
    // Counted before the swap and compared after it. ExpandAll carries the selected flags over in
    // its rows, so it raises no notification here.
    const auto selectedBefore = selectedCount();
    if (m_observer)
        m_observer->willResetRows();
    // After the swap the parameter holds the old rows; returning them lets the caller choose where
    // they are freed.
    std::swap(m_rows, rows);
    // The openings index the replaced rows. SetExpanded checks for an empty stack because this can
    // happen inside its handler.
    m_openings.clear();
    m_lastIndex = lastIndex;
    if (scroll >= 0)
        m_scroll = scroll;
    m_scroll = std::clamp(m_scroll, 0, std::max(0, int(m_rows.size()) - 1));
    if (m_observer)
        m_observer->didResetRows();
    if (selectedCount() != selectedBefore)
        selectionTouched();
    return rows;
}

void RowList::add(const QString &text, bool folder, std::shared_ptr<void> node)
{
    int index = int(m_rows.size());
    int depth = 0;
    if (!m_openings.isEmpty()) {
        index = m_openings.last().next;
        depth = m_rows.at(m_openings.last().row).depth + 1;
    }
    insertAt(index, Row{std::move(node), text, {}, depth, folder, false, false});
}

void RowList::insertAt(int index, Row row)
{
    if (m_observer)
        m_observer->willInsertRows(index, 1);
    m_rows.insert(index, std::move(row));
    // An insertion exactly at next must move next too, or later children would land above earlier
    // ones. With {3, 4}, inserting at 4 gives {3, 5}; inserting at 2 gives {4, 5}.
    for (Opening &o : m_openings) {
        if (o.row >= index)
            ++o.row;
        if (o.next >= index)
            ++o.next;
    }
    // Removals do not adjust this index, so it is to be read right after the insertion, as
    // insertTopLevelRow does.
    m_lastIndex = index;
    if (m_observer)
        m_observer->didInsertRows();
}

void RowList::insertBlock(int index, QList<Row> rows)
{
    const int count = int(rows.size());
    if (count == 1) {
        insertAt(index, std::move(rows.first()));
        return;
    }
    if (m_observer)
        m_observer->willInsertRows(index, count);
    if (index == m_rows.size()) {
        if (m_rows.isEmpty())
            m_rows = std::move(rows);
        else
            m_rows.append(std::move(rows));
    } else {
        // One move of the rows below, whatever the number of rows added.
        QList<Row> joined;
        joined.reserve(m_rows.size() + count);
        std::move(m_rows.begin(), m_rows.begin() + index, std::back_inserter(joined));
        std::move(rows.begin(), rows.end(), std::back_inserter(joined));
        std::move(m_rows.begin() + index, m_rows.end(), std::back_inserter(joined));
        m_rows = std::move(joined);
    }
    // The same correction as in insertAt, by the whole count, so the next block follows this one.
    for (Opening &o : m_openings) {
        if (o.row >= index)
            o.row += count;
        if (o.next >= index)
            o.next += count;
    }
    m_lastIndex = index + count - 1;
    if (m_observer)
        m_observer->didInsertRows();
}

void RowList::removeRange(int first, int count)
{
    if (count <= 0)
        return;
    bool selectionLost = false;
    // The flags have to be read before the rows go; the notification waits until the end of the
    // method.
    for (int i = first; i < first + count; ++i)
        selectionLost = selectionLost || m_rows.at(i).selected;
    if (m_observer)
        m_observer->willRemoveRows(first, count);
    m_rows.remove(first, count);
    // Positions below the removed range move up, those inside it fall back to first. Removing 3
    // rows from row 4 turns a next of 8 into 5 and a next of 5 into 4.
    for (Opening &o : m_openings) {
        if (o.row >= first)
            o.row = std::max(first, o.row - count);
        if (o.next > first)
            o.next = std::max(first, o.next - count);
    }
    if (m_observer)
        m_observer->didRemoveRows();
    // Fewer rows can leave the scroll position past the end; SetScrollPosition clamps it, to 0 for
    // an empty list.
    if (m_scroll >= m_rows.size())
        SetScrollPosition(int(m_rows.size()) - 1);
    if (selectionLost)
        selectionTouched();
}

void RowList::changed(int first, int last)
{
    if (m_observer)
        m_observer->rowsEdited(first, last);
}

void RowList::selectionTouched()
{
    // The observer hears of the change before the program's handler. The handler is optional, and
    // calling an empty std::function would throw.
    if (m_observer)
        m_observer->selectionEdited();
    if (onSelectionChange)
        onSelectionChange();
}

} // namespace treelist
