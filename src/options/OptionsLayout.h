#pragma once
// Small layout helpers shared by the option windows: absolute placement in
// the window's own coordinates, pixel-sized fonts and pop-up menus.

#include <QFont>
#include <QString>
#include <QStringList>

class QComboBox;
class QWidget;

namespace options {

// Puts child at (x, y) of origin, an ancestor of it, with the given size.
void placeAt(QWidget *child, QWidget *origin, int x, int y, int width, int height);

QFont pixelFont(const QString &family, int pixelSize, bool bold = false);

// Replaces the rows without raising the change handlers; selected is the row
// shown afterwards, -1 for none.
void fillRows(QComboBox *combo, const QStringList &rows, int selected);

// An editable combo box that takes typed text as it is: no completion, no
// row added from typing. Its rows are also its initial value for translation.
void makeFreeTextCombo(QComboBox *combo, const QStringList &rows, int selected);

} // namespace options
