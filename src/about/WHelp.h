#pragma once
// The about box: version, description, credits with links, pictures. A click
// on the window's background closes it, as its Quitter button does.

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QUrl>
#include <QWidget>

class QPushButton;

// A label that keeps the clicks made on it; a link label opens its address
// when the button is released, wherever that is.
class HelpLabel : public QLabel {
    Q_OBJECT
public:
    explicit HelpLabel(const QString &text, QWidget *parent, QUrl address = {});
    QUrl address() const { return m_address; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QUrl m_address;
};

// A canvas that paints a backdrop picture and opens an address on a click.
class PictureCanvas : public QFrame {
    Q_OBJECT
public:
    explicit PictureCanvas(QWidget *parent, QUrl address = {});
    void setBackdrop(const QImage &picture);
    QImage backdrop() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QImage m_picture;
    QUrl m_address;
};

class WHelp : public QWidget {
    Q_OBJECT
public:
    // The open window, or a new one (created and opened; the caller shows it).
    static WHelp *instance();

    void BtnQuit_Action();

    // The addresses behind the link labels.
    static QUrl personPage();
    static QUrl personMail();
    static QUrl communitySite();
    static QUrl personSite();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    WHelp();
    void Event_Open();

    HelpLabel *StatHelp2;
    HelpLabel *StatUrlmKelt;
    HelpLabel *StatmailKelt;
    HelpLabel *Staturltamblinet;
    QPushButton *BtnQuit;
    PictureCanvas *Ham1;
    HelpLabel *TApplic;
    HelpLabel *StatHelp1;
    PictureCanvas *ImageWell1;
};
