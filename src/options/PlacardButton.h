#pragma once
// A button that draws itself completely: a flat face in a one-pixel black
// frame with a one-pixel bevel, a caption in a chosen font, size, style and
// colour and an optional icon, both centred and movable by offsets. Pressed,
// it shows a darker face, a sunken bevel, another caption colour and a small
// shift. Sticky, it works as a toggle that rests pressed while it is on.
//
// Assigning a property draws nothing; the owner calls redraw() afterwards.

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

class placardButton : public QWidget {
    Q_OBJECT
public:
    explicit placardButton(QWidget *parent = nullptr);

    bool value = false;
    bool isSticky = false;
    QString caption;
    QColor textColor = QColor(0, 0, 0);
    QString textFont;
    qint32 textSize = 0; // pixels
    bool italic = false;
    bool underline = false;
    bool bold = false;
    qint32 iconDY = 0;
    qint32 iconDX = 0;
    qint32 captionDX = 0;
    qint32 captionDY = 0;
    qint32 downDX = 0;
    qint32 downDY = 0;
    bool invertTextColor = false;
    QColor textColorDown = QColor(0, 0, 0);

    // Sets the pressed shift and the inverted caption colour, raises Open
    // (the owner gives its caption there), then draws. The owner calls it
    // once, after building its controls.
    void Event_Open();

    void setIcon(const QImage &icon);
    void drawWhenDown();
    void drawWhenUp();
    void toggle();
    void setValue(bool on);
    void redraw();
    void setSticky(bool sticky);
    void drawIt(const QColor &face, const QColor &upper, const QColor &lower,
                const QColor &captionColour, qint32 dx, qint32 dy);
    void push();
    void setCaption(const QString &text);
    static QColor invertColor(const QColor &colour);
    // The face drawn last.
    QImage GetPicture() const { return m_picture; }
    bool picDown() const { return m_picDown; }

signals:
    void Action();
    void Open();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool isInside(const QPointF &position) const;

    QImage m_theIcon;
    bool m_hasIcon = false;
    bool m_picDown = false;
    QImage m_picture;
    bool m_copying = false; // painting the face just drawn
    bool m_inPaint = false; // drawing the face inside a system paint
};
