/*
 * A tree widget shown as a flat table, whose heading and first rows can be set from one text.
 * m_initialRows counts the rows at the top that came from that text; setInitialValue() replaces
 * those, and rows added later stay below the new ones.
 */
#include "platform/ListBox.h"

#include <QHeaderView>

ListBox::ListBox(int columns, bool heading, QWidget *parent)
    : QTreeWidget(parent)
    , m_heading(heading)
{
    setColumnCount(columns);
    setRootIsDecorated(false);
    setIndentation(0);
    setUniformRowHeights(true);
    setHeaderHidden(!heading);
    header()->setSectionsMovable(false);
}

void ListBox::setInitialValue(const QString &value)
{
    // Runs from the last row up, since taking a row shifts those after it. A taken item belongs to
    // the caller, hence the delete.
    for (int i = m_initialRows - 1; i >= 0 && i < topLevelItemCount(); --i)
        delete takeTopLevelItem(i);
    m_initialValue = value;
    QStringList lines = value.isEmpty() ? QStringList() : value.split(QLatin1Char('\n'));
    if (m_heading) {
        // Taken off the list so that it does not become a row.
        const QString headingLine = lines.isEmpty() ? QString() : lines.takeFirst();
        setHeaderLabels(headingLine.split(QLatin1Char('\t')));
    }
    m_initialRows = int(lines.size());
    for (int i = 0; i < lines.size(); ++i) {
        auto *item = new QTreeWidgetItem(lines.at(i).split(QLatin1Char('\t')));
        insertTopLevelItem(i, item);
    }
}

int ListBox::AddRow(const QString &text)
{
    auto *item = new QTreeWidgetItem(QStringList{text});
    addTopLevelItem(item);
    return topLevelItemCount() - 1;
}

void ListBox::setCell(int row, int column, const QString &text)
{
    // A row out of range has no item, and the call then does nothing.
    if (QTreeWidgetItem *item = topLevelItem(row))
        item->setText(column, text);
}

QString ListBox::cell(int row, int column) const
{
    const QTreeWidgetItem *item = topLevelItem(row);
    return item ? item->text(column) : QString();
}
