#include "options/OptionsLayout.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QWidget>

namespace options {

// Qt geometry is relative to the parent, so the parent's position within origin is subtracted:
// with the parent at (10, 20), a request for (15, 50) sets (5, 30). A child directly in origin
// needs no shift.
void placeAt(QWidget *child, QWidget *origin, int x, int y, int width, int height)
{
    QWidget *parent = child->parentWidget();
    const QPoint offset = parent && parent != origin ? parent->mapTo(origin, QPoint(0, 0)) : QPoint();
    child->setGeometry(x - offset.x(), y - offset.y(), width, height);
}

QFont pixelFont(const QString &family, int pixelSize, bool bold)
{
    QFont font;
    if (!family.isEmpty())
        font.setFamily(family);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

void fillRows(QComboBox *combo, const QStringList &rows, int selected)
{
    // Clearing and refilling move the current index, which would otherwise emit change signals.
    const QSignalBlocker blocker(combo);
    combo->clear();
    combo->addItems(rows);
    combo->setCurrentIndex(selected);
    if (selected < 0 && combo->isEditable())
        combo->clearEditText();
}

void makeFreeTextCombo(QComboBox *combo, const QStringList &rows, int selected)
{
    // This comes first because the completer belongs to the line edit that an editable combo box
    // creates, and fillRows clears the text only when the box is editable.
    combo->setEditable(true);
    combo->setCompleter(nullptr);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setProperty("initialValue", rows.join(QLatin1Char('\n')));
    fillRows(combo, rows, selected);
}

} // namespace options
