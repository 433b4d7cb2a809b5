/*
 * Shows a tree of SiteNode objects as flat rows and lets a row's text be edited in place. The tree
 * under m_root is the source: the methods that change its structure alter the nodes, then call
 * rebuild, which recreates the items and m_rowNodes together so that row numbers match nodes.
 * Edits start in EditCell, pass through the delegate's key filter and finish in editEnded. The
 * owner learns of events through the on... callbacks, and has to copy edited text into the node
 * itself, since SetCell changes only the item.
 */
#include "sites/SiteListStandIn.h"

#include "app/Pictures.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QStyledItemDelegate>

// Reports the keys that end an edit, then lets the usual handling go on.
class SiteListDelegate : public QStyledItemDelegate {
public:
    explicit SiteListDelegate(SiteListStandIn *list) : QStyledItemDelegate(list), m_list(list) {}

    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *editor = qobject_cast<QLineEdit *>(object);
        if (editor && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab) {
                const int row = m_list->m_editRow;
                // The typed text is stored before the callback runs, so the callback can read it
                // with Cell.
                m_list->SetCell(row, 0, editor->text());
                // Remembered until closeEditor arrives, where it tells editEnded that a key ended
                // the edit.
                m_byKey = true;
                if (m_list->onCellKeyDown)
                    m_list->onCellKeyDown(row, 0, key == Qt::Key_Tab ? QStringLiteral("\t")
                                                                     : QStringLiteral("\r"));
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

    // Reads and resets the flag, so one key press cannot affect the next edit.
    bool takeByKey() { return std::exchange(m_byKey, false); }

private:
    SiteListStandIn *m_list;
    bool m_byKey = false;
};

SiteListStandIn::SiteListStandIn(QWidget *parent)
    : QListWidget(parent), m_root(SiteNode::Create(QStringLiteral("root"), true))
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Qt's own edit triggers are off, so edits go through EditCell, which records the row being
    // edited.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto *delegate = new SiteListDelegate(this);
    setItemDelegate(delegate);
    connect(delegate, &QAbstractItemDelegate::closeEditor, this, [this, delegate] {
        editEnded(m_editRow, delegate->takeByKey());
    });
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        if (onSelectionChange)
            onSelectionChange();
    });
    connect(this, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        // The row is looked up first because SetExpanded rebuilds the list, which deletes the
        // item.
        const int r = row(item);
        if (auto node = GetNodeAtRow(r); node && node->IsContainer())
            SetExpanded(r, !node->IsExpanded());
    });
}

SiteNodePtr SiteListStandIn::GetNodeAtRow(int row) const
{
    return row >= 0 && row < m_rowNodes.size() ? m_rowNodes.at(row) : nullptr;
}

// Nodes hold no link to their parent, so the tree is searched from the root. Null for the root
// itself and for a node no longer in the tree.
SiteNodePtr SiteListStandIn::parentOf(const SiteNodePtr &node) const
{
    QList<SiteNodePtr> pending{m_root};
    while (!pending.isEmpty()) {
        SiteNodePtr p = pending.takeLast();
        if (p->children().contains(node))
            return p;
        pending += p->children();
    }
    return nullptr;
}

// Recreates all rows from the tree and selects the same node again if it is still shown. Pictures
// and texts set directly on items are replaced.
void SiteListStandIn::rebuild()
{
    const SiteNodePtr selected = GetNodeAtRow(ListIndex());
    // Keeps clearing and reselecting from reaching onSelectionChange.
    const QSignalBlocker blocker(this);
    clear();
    m_rowNodes.clear();
    m_lastIndex = -1;
    struct Pending { SiteNodePtr node; int depth; };
    QList<Pending> stack;
    // Pushed in reverse, because the stack hands back the last entry first. With an open folder A
    // holding A1 and A2, followed by B, the rows come out as A, A1, A2, B.
    for (auto it = m_root->children().crbegin(); it != m_root->children().crend(); ++it)
        stack.append({*it, 0});
    while (!stack.isEmpty()) {
        const Pending p = stack.takeLast();
        auto *item = new QListWidgetItem(QString(p.depth * 4, QLatin1Char(' ')) + p.node->name, this);
        // The bare name is kept apart from the indented display text; Cell and the editor use this
        // one.
        item->setData(Qt::UserRole, p.node->name);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        item->setSizeHint(QSize(0, m_rowHeight));
        if (p.depth > 0)
            item->setIcon(QPixmap::fromImage(imgreseau()));
        // m_lastIndex stays -1 when the last added node lies inside a closed folder.
        if (p.node == m_lastAdded)
            m_lastIndex = int(m_rowNodes.size());
        m_rowNodes.append(p.node);
        if (p.node->IsExpanded())
            for (auto it = p.node->children().crbegin(); it != p.node->children().crend(); ++it)
                stack.append({*it, p.depth + 1});
    }
    // With no selection before, or a node now hidden or removed, indexOf gives -1 and nothing is
    // selected.
    const int row = int(m_rowNodes.indexOf(selected));
    if (row >= 0)
        setCurrentRow(row);
}

void SiteListStandIn::SelectNode(const SiteNodePtr &node)
{
    SetListIndex(node ? int(m_rowNodes.indexOf(node)) : -1);
}

void SiteListStandIn::Append(const QString &name, bool isContainer)
{
    m_lastAdded = SiteNode::Create(name, isContainer);
    m_root->children().append(m_lastAdded);
    rebuild();
}

void SiteListStandIn::AddChildToSelection(const QString &name, bool isContainer)
{
    const SiteNodePtr parent = GetNodeAtRow(ListIndex());
    if (!parent)
        return;
    if (!parent->IsContainer()) {
        // The only error reported here is a selected row that is a site, which cannot take
        // children.
        if (onErrMsg)
            onErrMsg(-2);
        return;
    }
    m_lastAdded = SiteNode::Create(name, isContainer);
    parent->children().append(m_lastAdded);
    rebuild();
}

void SiteListStandIn::InsertAfterSelection(const QString &name, bool isContainer)
{
    const SiteNodePtr reference = GetNodeAtRow(ListIndex());
    if (!reference)
        return;
    m_lastAdded = SiteNode::Create(name, isContainer);
    // Right after an open folder's row comes its first child, so the new node goes there;
    // otherwise it becomes the next sibling.
    if (reference->IsExpanded()) {
        reference->children().prepend(m_lastAdded);
    } else {
        const SiteNodePtr parent = parentOf(reference);
        parent->children().insert(parent->children().indexOf(reference) + 1, m_lastAdded);
    }
    rebuild();
}

void SiteListStandIn::ExpandAll()
{
    QList<SiteNodePtr> pending{m_root};
    while (!pending.isEmpty()) {
        SiteNodePtr p = pending.takeLast();
        // SetExpanded on a node ignores sites, so only folders open.
        p->SetExpanded(true);
        pending += p->children();
    }
    rebuild();
}

void SiteListStandIn::SetExpanded(int row, bool open)
{
    if (auto node = GetNodeAtRow(row); node && node->IsContainer() && node->IsExpanded() != open) {
        node->SetExpanded(open);
        rebuild();
    }
}

bool SiteListStandIn::Expanded(int row) const
{
    const SiteNodePtr node = GetNodeAtRow(row);
    return node && node->IsExpanded();
}

void SiteListStandIn::RemoveSelected()
{
    const SiteNodePtr node = GetNodeAtRow(ListIndex());
    if (!node)
        return;
    if (const SiteNodePtr parent = parentOf(node))
        parent->children().removeAll(node);
    // Drops the reference, so GetLastAddedNode does not return a removed node.
    if (m_lastAdded == node)
        m_lastAdded.reset();
    {
        // Signals stay blocked until the rows match the tree again; onSelectionChange is then
        // called once, by hand.
        const QSignalBlocker blocker(this);
        setCurrentRow(-1);
        rebuild();
    }
    if (onSelectionChange)
        onSelectionChange();
}

int SiteListStandIn::ListIndex() const
{
    const QList<QListWidgetItem *> items = selectedItems();
    return items.isEmpty() ? -1 : row(items.first());
}

void SiteListStandIn::SetListIndex(int row)
{
    if (row < 0 || row >= count()) {
        clearSelection();
        setCurrentRow(-1);
    } else {
        setCurrentRow(row);
    }
}

QString SiteListStandIn::Cell(int row, int column) const
{
    const QListWidgetItem *it = column == 0 ? item(row) : nullptr;
    return it ? it->data(Qt::UserRole).toString() : QString();
}

// Column 0 is the only one. The node's name is not changed, so a later rebuild shows the name the
// node holds.
void SiteListStandIn::SetCell(int row, int column, const QString &text)
{
    if (QListWidgetItem *it = column == 0 ? item(row) : nullptr) {
        // Rows below a folder keep their four-blank indentation; top-level rows have none.
        const int depth = GetNodeAtRow(row) && parentOf(GetNodeAtRow(row)) != m_root ? 1 : 0;
        const QSignalBlocker blocker(this);
        it->setData(Qt::UserRole, text);
        it->setText(QString(depth * 4, QLatin1Char(' ')) + text);
    }
}

QImage SiteListStandIn::RowPicture(int row) const
{
    const QListWidgetItem *it = item(row);
    return it && !it->icon().isNull() ? it->icon().pixmap(16).toImage() : QImage();
}

// The picture belongs to the item and lasts until the next rebuild.
void SiteListStandIn::SetRowPicture(int row, const QImage &picture)
{
    if (QListWidgetItem *it = item(row))
        it->setIcon(QPixmap::fromImage(picture));
}

void SiteListStandIn::SetDefaultRowHeight(int height)
{
    // Kept for the rows that rebuild creates later; the loop handles those already present.
    m_rowHeight = height;
    for (int i = 0; i < count(); ++i)
        item(i)->setSizeHint(QSize(0, height));
}

void SiteListStandIn::EditCell(int row, int column)
{
    QListWidgetItem *it = column == 0 ? item(row) : nullptr;
    if (!it)
        return;
    m_editRow = row;
    // The indentation is taken off so that the editor opens with the bare name; editEnded puts it
    // back through SetCell.
    it->setText(it->data(Qt::UserRole).toString());
    editItem(it);
}

void SiteListStandIn::editEnded(int row, bool byKey)
{
    if (row < 0)
        return;
    // Reset before the callback, so that a second closing of the same edit is ignored.
    m_editRow = -1;
    if (QListWidgetItem *it = item(row)) {
        // Without a key, the item's text is what the edit left behind. After Return or Tab the
        // stored name wins, which keeps a change the key callback made with SetCell.
        if (!byKey)
            SetCell(row, 0, it->text());
        else
            SetCell(row, 0, it->data(Qt::UserRole).toString());
    }
    if (!byKey && onCellLostFocus)
        onCellLostFocus(row, 0);
}
