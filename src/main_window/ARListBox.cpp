/*
 * Makes a flat two-column list out of a tree widget, paints stripes under its cells and separates
 * two kinds of drag. Drags that start in the list go to the base class, which moves rows; drags
 * from elsewhere that carry URLs pass through dropFilter and end in filesDropped. Rows are looked
 * up with topLevelItem, which gives null outside the list, so reading a bad row yields an empty
 * text or false.
 */
#include "main_window/ARListBox.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QPainter>
#include <QStyledItemDelegate>

namespace {

class StripeDelegate final : public QStyledItemDelegate {
public:
    explicit StripeDelegate(ARListBox *list)
        : QStyledItemDelegate(list)
        , m_list(list)
    {
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        // The stripe comes first, so that the selection and the text are drawn over it.
        m_list->Event_CellBackgroundPaint(*painter, option.rect, index.row(), index.column());
        QStyledItemDelegate::paint(painter, option, index);
    }

private:
    ARListBox *m_list;
};

} // namespace

ARListBox::ARListBox(QWidget *parent)
    : QTreeWidget(parent)
{
    setColumnCount(2);
    // Hidden, the column still keeps its text, so Cell(row, 1) and sorting by it work.
    setColumnHidden(1, true);
    setHeaderHidden(true);
    header()->setSectionsMovable(false);
    header()->setStretchLastSection(true);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    setDropIndicatorShown(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setItemDelegate(new StripeDelegate(this));
}

namespace {

QTreeWidgetItem *makeRow(const QString &name, const QString &path)
{
    // Created without a parent: the caller must add it to the tree, which then owns it.
    auto *item = new QTreeWidgetItem(QStringList{name, path});
    // A row can be moved between rows but never dropped onto another row.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled
                   | Qt::ItemNeverHasChildren);
    return item;
}

} // namespace

void ARListBox::AddRow(const QString &name, const QString &path)
{
    addTopLevelItem(makeRow(name, path));
}

void ARListBox::AddRows(const QList<QPair<QString, QString>> &rows)
{
    if (rows.isEmpty())
        return;
    QList<QTreeWidgetItem *> items;
    items.reserve(rows.size());
    for (const auto &[name, path] : rows)
        items.append(makeRow(name, path));
    addTopLevelItems(items);
}

void ARListBox::RemoveRow(int row)
{
    // takeTopLevelItem only detaches the row and hands over its ownership, so it is deleted here.
    // A row outside the list gives null, and deleting that does nothing.
    delete takeTopLevelItem(row);
}

QString ARListBox::Cell(int row, int column) const
{
    const QTreeWidgetItem *item = topLevelItem(row);
    return item ? item->text(column) : QString();
}

bool ARListBox::Selected(int row) const
{
    const QTreeWidgetItem *item = topLevelItem(row);
    return item && item->isSelected();
}

void ARListBox::SetSelected(int row, bool selected)
{
    if (QTreeWidgetItem *item = topLevelItem(row))
        item->setSelected(selected);
}

int ARListBox::SelCount() const
{
    int n = 0;
    for (int row = 0; row < ListCount(); ++row)
        n += Selected(row) ? 1 : 0;
    return n;
}

int ARListBox::ListIndex() const
{
    // Goes by the selection and not by Qt's current item: with rows 2 and 5 selected the answer is
    // 2, even if 5 was clicked last.
    for (int row = 0; row < ListCount(); ++row)
        if (Selected(row))
            return row;
    return -1;
}

void ARListBox::SetListIndex(int row)
{
    QTreeWidgetItem *item = topLevelItem(row);
    if (!item) {
        clearSelection();
        // NoUpdate moves only the current item; the selection was already cleared above.
        setCurrentItem(nullptr, 0, QItemSelectionModel::NoUpdate);
        return;
    }
    setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void ARListBox::SortByColumn(int column)
{
    // Sorts once, comparing text, so "10.jpg" comes before "9.jpg". Rows added later go to the
    // end.
    sortItems(column, Qt::AscendingOrder);
}

bool ARListBox::Event_CellBackgroundPaint(QPainter &g, const QRect &cell, int row, int) const
{
    if (bAlternateRows && row % 2 == 0)
        g.fillRect(cell, QColor::fromRgb(kStripe));
    return false;
}

bool ARListBox::isOutsideDrop(const QDropEvent *event) const
{
    // The source is null for a drag from another program, which therefore counts as outside.
    // Testing it first keeps the list's own row drags with the base class.
    return event->source() != this && event->mimeData()->hasUrls();
}

QList<QUrl> ARListBox::takenFiles(const QDropEvent *event) const
{
    const QList<QUrl> urls = event->mimeData()->urls();
    // Runs on entering, on moves and again on the drop, so a filter should be quick and free of
    // side effects.
    return dropFilter ? dropFilter(urls) : urls;
}

void ARListBox::dragEnterEvent(QDragEnterEvent *event)
{
    // Answered here because the base class, in InternalMove mode, refuses drags that come from
    // another source.
    if (isOutsideDrop(event)) {
        if (takenFiles(event).isEmpty())
            event->ignore();
        else
            event->acceptProposedAction();
        return;
    }
    QTreeWidget::dragEnterEvent(event);
}

void ARListBox::dragMoveEvent(QDragMoveEvent *event)
{
    if (isOutsideDrop(event)) {
        if (takenFiles(event).isEmpty())
            event->ignore();
        else
            event->acceptProposedAction();
        return;
    }
    QTreeWidget::dragMoveEvent(event);
}

void ARListBox::dropEvent(QDropEvent *event)
{
    if (isOutsideDrop(event)) {
        // Filtered afresh: what is emitted is the filter's answer at the moment of the drop. No
        // row is added here; the list only passes the files on.
        const QList<QUrl> taken = takenFiles(event);
        if (taken.isEmpty()) {
            event->ignore();
            return;
        }
        event->acceptProposedAction();
        emit filesDropped(taken);
        return;
    }
    QTreeWidget::dropEvent(event);
}
