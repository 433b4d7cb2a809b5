#pragma once
// A plain picture well: a framed area that shows one picture centred, at its
// own size or, when asked, scaled down to fit. It is a QFrame, not a label or a button, so the translation of a
// window leaves it alone.

#include <QFrame>
#include <QImage>

class ImageWell : public QFrame {
    Q_OBJECT
public:
    explicit ImageWell(QWidget *parent = nullptr);

    void setImage(const QImage &image);
    const QImage &image() const { return m_image; }
    // A picture larger than the area is scaled down to fit it, keeping its
    // proportions (off by default: it shows at its own size, clipped).
    void setFitToArea(bool fit);

signals:
    // Mouse press and release over the well (positions in the well).
    void pressed(int x, int y);
    void released(int x, int y);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QImage m_image;
    bool m_fit = false;
};
