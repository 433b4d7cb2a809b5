#pragma once
// The picture list: a flat list of rows whose first column is shown and whose
// second column (hidden) holds each row's full path. Rows can be reordered by
// dragging them inside the list; the even rows (first, third, ...) are striped
// when bAlternateRows is on. Files dropped from outside are handed on through
// filesDropped.

#include <QColor>
#include <QStringList>
#include <QTreeWidget>
#include <QUrl>

#include <functional>

class QPainter;

class ARListBox : public QTreeWidget {
    Q_OBJECT
    Q_PROPERTY(QString initialValue READ initialValue WRITE setInitialValue)
public:
    static constexpr QRgb kStripe = 0xEDF3FE; // RGB(237, 243, 254)

    explicit ARListBox(QWidget *parent = nullptr);

    bool bAlternateRows = true;

    // Keeps, of the files dragged from outside, those the list takes; a drag
    // left with none is refused. Unset, every file is taken.
    std::function<QList<QUrl>(const QList<QUrl> &)> dropFilter;

    // Rows and cells.
    int ListCount() const { return topLevelItemCount(); }
    void AddRow(const QString &name, const QString &path);
    // Appends rows (name, path) in one step.
    void AddRows(const QList<QPair<QString, QString>> &rows);
    void RemoveRow(int row);
    QString Cell(int row, int column) const;
    bool Selected(int row) const;
    void SetSelected(int row, bool selected);
    int SelCount() const;
    // The current row: the lowest selected row, -1 when none is selected.
    int ListIndex() const;
    // Selects that single row (-1 clears the selection).
    void SetListIndex(int row);
    // Sorts the rows by one column's text, ascending.
    void SortByColumn(int column);

    // Paints a cell's background: the stripe on even rows while striping is
    // on. Returns false: the list still draws the selection and the text.
    bool Event_CellBackgroundPaint(QPainter &g, const QRect &cell, int row, int column) const;

    QString initialValue() const { return m_initialValue; }
    void setInitialValue(const QString &rows) { m_initialValue = rows; }

signals:
    void filesDropped(const QList<QUrl> &urls);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool isOutsideDrop(const QDropEvent *event) const;
    QList<QUrl> takenFiles(const QDropEvent *event) const;
    QString m_initialValue;
};
