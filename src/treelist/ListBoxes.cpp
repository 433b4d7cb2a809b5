/*
 * Connects the two list widgets to the tree code: the constructors fix selection and drag modes,
 * and both set() calls end with Refresh() to redraw the new rows.
 */
#include "treelist/ListBoxes.h"

vy_ListBox::vy_ListBox(QWidget *parent) : ListBox(parent, false, false)
{
    onSelectionChange = [this] { Q_EMIT Change(); };
}

zovy_ListBox::zovy_ListBox(QWidget *parent) : ListBox(parent, true, true) {}

void zovy_ListBox::set(const platform::Dictionary &reply)
{
    QWidget *shownOver = window();
    shownOver->setCursor(Qt::WaitCursor);
    CategoryList::set(reply);
    Refresh();
    shownOver->setCursor(Qt::ArrowCursor);
}

void zovy_ListBox::set(treelist::CategoryTree tree)
{
    CategoryList::set(std::move(tree));
    Refresh();
}
