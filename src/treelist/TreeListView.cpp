/*
 * Shows a RowList in a one-column QTreeView and carries changes both ways. The RowList holds
 * texts, indents, open state, selection and scroll position; the model reads them on demand, and
 * the delegate paints a flat list so that it looks like a tree. Input in the view is turned into
 * calls on the RowList, whose observer calls (willInsertRows(), rowsEdited(), scrollEdited() and
 * so on) then bring the view in step. m_syncing is set while the view follows the rows, so that
 * the signals this causes are not written back as if the user had acted. attach() creates the
 * model these calls work on, so it has to come first.
 */
#include "treelist/TreeListView.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>

namespace treelist {

namespace {

// Width in pixels kept for the triangle, on leaf rows too, so that texts of equal indent line up.
// Painting, editor placement and hit testing must all use the same value.
constexpr int kTriangle = 14;

} // namespace

// Paints a row: indentation, disclosure triangle for folder rows, then the
// picture and the text (always plain text) as the standard delegate does.
class RowDelegate : public QStyledItemDelegate {
public:
    RowDelegate(const RowList &rows, TreeListView *view)
        : QStyledItemDelegate(view), m_rows(rows), m_view(view)
    {
    }

    // Key presses in the open editor go to the view first. Answering true swallows the key: the
    // editor neither types it nor closes on it.
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && object->isWidgetType()
            && m_view->editorKey(static_cast<QWidget *>(object), static_cast<QKeyEvent *>(event)))
            return true;
        return QStyledItemDelegate::eventFilter(object, event);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // Return and Tab have put the text into the cell already, and the
        // owner may have changed it since.
        if (!m_view->m_endedByKey)
            QStyledItemDelegate::setModelData(editor, model, index);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const int left = index.data(TreeListView::IndentRole).toInt() * TreeListView::kIndent;
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // Selection background across the whole row.
        QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
        // Drawn while opt still has the full row rectangle; after the left edge moves below, the
        // indentation would stay without the selection colour.
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, opt.widget);
        if (index.data(TreeListView::FolderRole).toBool()) {
            QStyleOptionViewItem branch = opt;
            branch.rect = QRect(opt.rect.left() + left, opt.rect.top(), kTriangle, opt.rect.height());
            // The state is replaced rather than extended, so selection and hover flags of the row
            // do not reach the triangle. State_Children asks the style for the triangle,
            // State_Open for its open form.
            branch.state = QStyle::State_Item | QStyle::State_Children;
            if (index.data(TreeListView::OpenRole).toBool())
                branch.state |= QStyle::State_Open;
            style->drawPrimitive(QStyle::PE_IndicatorBranch, &branch, painter, opt.widget);
        }
        // Only the left edge moves, so the text loses width on the left and still ends at the
        // cell's right edge.
        opt.rect.setLeft(opt.rect.left() + left + kTriangle);
        QStyledItemDelegate::paint(painter, opt, index);
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setWidth(size.width() + index.data(TreeListView::IndentRole).toInt() * TreeListView::kIndent + kTriangle);
        // The same height for every row, which setUniformRowHeights(true) in the view relies on.
        size.setHeight(m_rows.DefaultRowHeight());
        return size;
    }

    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        // The same shift as in paint(), so the editor lies over the text and leaves the triangle
        // visible.
        opt.rect.setLeft(opt.rect.left() + index.data(TreeListView::IndentRole).toInt() * TreeListView::kIndent
                         + kTriangle);
        QStyledItemDelegate::updateEditorGeometry(editor, opt, index);
    }

private:
    const RowList &m_rows;
    TreeListView *m_view;
};

// The rows as a one-column flat model; every answer comes from the RowList.
class RowModel : public QAbstractListModel {
public:
    RowModel(RowList &rows, QObject *parent) : QAbstractListModel(parent), m_rows(rows) {}

    int rowCount(const QModelIndex &parent = {}) const override
    {
        // A valid parent is a row, and rows have no children here: depth exists only as
        // IndentRole.
        return parent.isValid() ? 0 : m_rows.ListCount();
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        const int row = index.row();
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return m_rows.Cell(row, 0);
        case Qt::DecorationRole: {
            // A null picture becomes an empty QVariant, so the delegate reserves no space for a
            // decoration.
            const QImage picture = m_rows.RowPicture(row);
            return picture.isNull() ? QVariant() : QVariant(picture);
        }
        case TreeListView::IndentRole:
            return m_rows.RowIndent(row);
        case TreeListView::FolderRole:
            return m_rows.IsFolderRow(row);
        case TreeListView::OpenRole:
            return m_rows.Expanded(row);
        default:
            return {};
        }
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (role != Qt::EditRole)
            return false;
        // dataChanged is not emitted here; it comes from edited(), which the view calls in
        // rowsEdited().
        m_rows.SetCell(index.row(), 0, value.toString());
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        // Each row is editable for the model, but the view has NoEditTriggers, so clicks and keys
        // do not start an edit; EditCell() does.
        Qt::ItemFlags f = QAbstractListModel::flags(index) | Qt::ItemIsEditable;
        if (dragOut)
            f |= Qt::ItemIsDragEnabled;
        return f;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return m_rows.Heading();
        return {};
    }

    // Qt wants the begin call before the rows change and the end call after it, hence the will/did
    // pairs. The last row is inclusive: first 3 and count 2 announce rows 3 to 4.
    void willInsert(int first, int count) { beginInsertRows({}, first, first + count - 1); }
    void didInsert() { endInsertRows(); }
    void willRemove(int first, int count) { beginRemoveRows({}, first, first + count - 1); }
    void willReset() { beginResetModel(); }
    void didReset() { endResetModel(); }
    void didRemove() { endRemoveRows(); }
    void edited(int first, int last) { Q_EMIT dataChanged(index(first), index(last)); }
    void headingEdited() { Q_EMIT headerDataChanged(Qt::Horizontal, 0, 0); }

    // Whether Qt may start a drag from a row; attach() takes it from the view's dragEnabled().
    bool dragOut = false;

private:
    RowList &m_rows;
};

TreeListView::TreeListView(QWidget *parent) : QTreeView(parent)
{
    // QTreeView's own branches, indentation and expanding are switched off because the model is
    // flat; the delegate and the mouse and key handlers below do that work.
    setRootIsDecorated(false);
    setIndentation(0);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setEditTriggers(NoEditTriggers);
    // Scrolling by item makes the scroll bar's value a row number, which is what is exchanged with
    // ScrollPosition().
    setVerticalScrollMode(ScrollPerItem);
    setHeaderHidden(true);
    setDragDropMode(NoDragDrop);
    header()->setStretchLastSection(true);
}

TreeListView::~TreeListView() = default;

void TreeListView::detach()
{
    if (!m_rows)
        return;
    // The observer goes first, so the rows cannot call into a view whose model is being taken
    // away.
    m_rows->setObserver(nullptr);
    setModel(nullptr);
    delete m_model;
    m_model = nullptr;
    m_rows = nullptr;
}

void TreeListView::attach(RowList *rows)
{
    m_rows = rows;
    m_model = new RowModel(*rows, this);
    setModel(m_model);
    setItemDelegate(new RowDelegate(*rows, this));
    setSelectionMode(rows->MultipleSelection() ? ExtendedSelection : SingleSelection);
    m_model->dragOut = dragEnabled();
    // Set only once the model is in place, because the observer calls use m_model.
    rows->setObserver(this);
    // setModel() gives the view a new selection model, so this connection has to be made after it.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { selectionFromView(); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (!m_syncing && m_rows)
            m_rows->SetScrollPosition(value);
    });
    SetRowHeight();
    headingEdited();
}

void TreeListView::SetRowHeight()
{
    // At least 18 pixels: a text height of 15 gives 18, one of 22 gives 22.
    const int textHeight = QFontMetrics(font()).height();
    m_rows->SetDefaultRowHeight(std::max(textHeight, 18));
}

QString TreeListView::initialValue() const
{
    return m_rows && m_rows->HasHeading() ? m_rows->Heading() : QString();
}

void TreeListView::setInitialValue(const QString &value)
{
    // Only the first line becomes the heading: "Name\nSize" gives "Name". Without a heading the
    // value is ignored.
    if (m_rows && m_rows->HasHeading())
        m_rows->SetHeading(true, value.section(QLatin1Char('\n'), 0, 0));
}

void TreeListView::EditCell(int row, int column)
{
    if (column != 0 || row < 0 || row >= m_rows->ListCount())
        return;
    const QModelIndex index = m_model->index(row);
    // Scrolled into view first, so that the editor opens over a visible row. Rows out of range and
    // columns other than 0 were turned away above.
    scrollTo(index);
    QTreeView::edit(index);
}

bool TreeListView::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    const bool started = QTreeView::edit(index, trigger, event);
    if (started) {
        // The row is remembered here because editorKey() is handed only the editor widget. A
        // refused edit leaves both fields alone.
        m_editRow = index.row();
        m_endedByKey = false;
    }
    return started;
}

bool TreeListView::editorKey(QWidget *editor, QKeyEvent *event)
{
    const int row = m_editRow;
    if (row < 0 || !m_rows)
        return false;
    const int key = event->key();
    const bool ends = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab;
    QString text = event->text();
    // The text is stored before onCellKeyDown runs, so the callback finds the new text in the
    // cell. It is told "\r" for Return and Enter alike, and "\t" for Tab.
    if (ends) {
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            m_rows->SetCell(row, 0, line->text());
        text = key == Qt::Key_Tab ? QStringLiteral("\t") : QStringLiteral("\r");
    }
    // A callback answering true keeps the key from the editor, which stays open although an ending
    // key has already stored its text.
    if (onCellKeyDown && onCellKeyDown(row, 0, text))
        return true;
    // Tells setModelData() not to store the text again when the delegate commits, which would
    // overwrite a change made by the callback.
    if (ends)
        m_endedByKey = true;
    return false;
}

void TreeListView::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    QTreeView::closeEditor(editor, hint);
    const int row = m_editRow;
    const bool byKey = m_endedByKey;
    m_editRow = -1;
    m_endedByKey = false;
    if (row >= 0 && !byKey)
        cellEditEnded(row, 0);
}

int TreeListView::contentLeft(int row) const
{
    // Measured from the cell's left edge: a row at indent 2 begins its picture or text at 2 *
    // kIndent + 14.
    return m_rows->RowIndent(row) * kIndent + kTriangle;
}

bool TreeListView::onTriangle(int row, int x) const
{
    const int left = m_rows->RowIndent(row) * kIndent;
    // The same strip paint() draws in, right end excluded: at indent 0, x from 0 to 13 hits and 14
    // does not. Leaf rows never hit.
    return m_rows->IsFolderRow(row) && x >= left && x < left + kTriangle;
}

void TreeListView::mousePressEvent(QMouseEvent *event)
{
    if (!m_rows)
        return;
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    if (index.isValid() && event->button() == Qt::LeftButton) {
        const QRect cell = visualRect(index);
        const int row = index.row();
        // Measured from the cell, not the viewport, so it still holds when the list is scrolled
        // sideways. The triangle is tried before cellPressed(), so toggling a folder neither
        // starts a drag nor reaches the standard selection.
        if (onTriangle(row, pos.x() - cell.left())) {
            m_rows->SetExpanded(row, !m_rows->Expanded(row));
            event->accept();
            return;
        }
        if (cellPressed(row, pos.x() - cell.left(), pos.y() - cell.top())) {
            event->accept();
            return;
        }
    }
    QTreeView::mousePressEvent(event);
}

void TreeListView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // Reported before asking pointerCaptured(), since the move itself may change the answer. While
    // captured, Qt's own handling is skipped, so it cannot select rows along the way.
    pointerMoved(pos.x(), pos.y(), event->buttons() & Qt::LeftButton);
    if (!pointerCaptured())
        QTreeView::mouseMoveEvent(event);
}

void TreeListView::mouseReleaseEvent(QMouseEvent *event)
{
    if (pointerCaptured()) {
        const QPoint pos = event->position().toPoint();
        // A release ends the capture as a move with the button up; the base class does not see it.
        pointerMoved(pos.x(), pos.y(), false);
        event->accept();
        return;
    }
    QTreeView::mouseReleaseEvent(event);
}

void TreeListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!m_rows)
        return;
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    // A double click on the triangle is two quick toggles, not an activation.
    if (index.isValid() && onTriangle(index.row(), pos.x() - visualRect(index).left())) {
        // Qt delivers the second of two quick presses as a double click instead of a press, so
        // without this the second toggle would be lost.
        m_rows->SetExpanded(index.row(), !m_rows->Expanded(index.row()));
        event->accept();
        return;
    }
    QTreeView::mouseDoubleClickEvent(event);
}

void TreeListView::keyPressEvent(QKeyEvent *event)
{
    if (!m_rows)
        return;
    const int row = currentIndex().isValid() ? currentIndex().row() : m_rows->ListIndex();
    if (row >= 0 && state() != EditingState
        && (event->key() == Qt::Key_Right || event->key() == Qt::Key_Left)) {
        // Right opens and Left closes. The keys are taken on leaf rows too, so they never reach
        // QTreeView's own handling of them while a row is current and no editor is open.
        m_rows->SetExpanded(row, event->key() == Qt::Key_Right);
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void TreeListView::enterEvent(QEnterEvent *event)
{
    pointerEntered();
    QTreeView::enterEvent(event);
}

void TreeListView::leaveEvent(QEvent *event)
{
    pointerLeft();
    QTreeView::leaveEvent(event);
}

void TreeListView::showEvent(QShowEvent *event)
{
    QTreeView::showEvent(event);
    if (!m_opened && m_rows) {
        // Set before the signal, so Open is emitted once even if a handler hides and shows the
        // view again. A view shown without rows waits for a later show.
        m_opened = true;
        SetRowHeight();
        Q_EMIT Open();
    }
}

// ---- following the rows ------------------------------------------------------

void TreeListView::willInsertRows(int first, int count)
{
    // Stays set until didInsertRows(): Qt may move the scroll bar or the selection in between, and
    // that must not be written into rows that are just changing.
    m_syncing = true;
    m_model->willInsert(first, count);
}

void TreeListView::didInsertRows()
{
    m_model->didInsert();
    m_syncing = false;
    selectionFromCore();
}

void TreeListView::willRemoveRows(int first, int count)
{
    m_syncing = true;
    m_model->willRemove(first, count);
}

void TreeListView::didRemoveRows()
{
    m_model->didRemove();
    m_syncing = false;
    // Has to follow the clearing of m_syncing, as selectionFromCore() returns at once while it is
    // set. It restores what the rows say is selected after Qt has dropped the removed ones.
    selectionFromCore();
}

void TreeListView::willResetRows()
{
    m_syncing = true;
    m_model->willReset();
}

void TreeListView::didResetRows()
{
    m_model->didReset();
    // The view scrolls to where the rows say, in the rows laid out anew.
    doItemsLayout();
    // The layout above had to come first, because the bar limits a value to its current range. If
    // the rows say 40 and the range ends at 25, the bar stands at 25 and the rows are then given
    // 25.
    verticalScrollBar()->setValue(m_rows->ScrollPosition());
    m_syncing = false;
    if (verticalScrollBar()->value() != m_rows->ScrollPosition())
        m_rows->SetScrollPosition(verticalScrollBar()->value());
    selectionFromCore();
}

void TreeListView::rowsEdited(int first, int last)
{
    m_model->edited(first, last);
}

void TreeListView::selectionEdited()
{
    selectionFromCore();
}

void TreeListView::scrollEdited()
{
    // Keeps the valueChanged handler from writing back a value the bar has merely limited; the
    // comparison below does that once the bar has settled.
    m_syncing = true;
    verticalScrollBar()->setValue(m_rows->ScrollPosition());
    m_syncing = false;
    // The view cannot scroll past its last page: the rows learn where it is.
    if (verticalScrollBar()->value() != m_rows->ScrollPosition())
        m_rows->SetScrollPosition(verticalScrollBar()->value());
}

void TreeListView::headingEdited()
{
    setHeaderHidden(!m_rows->HasHeading());
    m_model->headingEdited();
}

void TreeListView::redrawRequested()
{
    doItemsLayout();
    viewport()->update();
}

void TreeListView::selectionFromCore()
{
    // During a row change the model's indexes do not yet match the rows; the matching did call
    // comes back here.
    if (m_syncing)
        return;
    QItemSelection selection;
    for (int row = 0; row < m_rows->ListCount(); ++row)
        if (m_rows->Selected(row))
            selection.select(m_model->index(row), m_model->index(row));
    m_syncing = true;
    // An equal selection is left alone, which avoids needless signals and repainting.
    if (selection != selectionModel()->selection())
        selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    const int current = m_rows->ListIndex();
    if (current >= 0)
        selectionModel()->setCurrentIndex(m_model->index(current), QItemSelectionModel::NoUpdate);
    m_syncing = false;
}

void TreeListView::selectionFromView()
{
    if (m_syncing || !m_rows)
        return;
    QList<int> rows;
    for (const QModelIndex &index : selectionModel()->selectedRows())
        rows.append(index.row());
    // Qt lists the rows in no promised order; sorted, rows picked as 5 then 2 arrive as 2, 5. With
    // nothing selected the list is empty, which is passed on as well.
    std::sort(rows.begin(), rows.end());
    m_rows->SetSelection(rows);
}

} // namespace treelist
