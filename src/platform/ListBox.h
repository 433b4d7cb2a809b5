#pragma once
// A list box with columns and an optional heading row. Its "initial value" is
// the text it was laid out with: the heading (cells separated by tabs) on the
// first line when the heading is shown, then one line per initial row. The
// translation of a window replaces it, and with it the heading and the rows
// that came from it.

#include <QTreeWidget>

class ListBox : public QTreeWidget {
    Q_OBJECT
    Q_PROPERTY(QString initialValue READ initialValue WRITE setInitialValue)
public:
    explicit ListBox(int columns, bool heading, QWidget *parent = nullptr);

    QString initialValue() const { return m_initialValue; }
    void setInitialValue(const QString &value);

    // Adds a row whose first cell is text; returns its index.
    int AddRow(const QString &text);
    void setCell(int row, int column, const QString &text);
    QString cell(int row, int column) const;
    int ListCount() const { return topLevelItemCount(); }
    void DeleteAllRows()
    {
        clear();
        m_initialRows = 0;
    }

private:
    QString m_initialValue;
    bool m_heading;
    int m_initialRows = 0;
};
