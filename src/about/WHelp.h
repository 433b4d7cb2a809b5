#pragma once
// The about box: version, description, credits with links, pictures. A click
// on the window's background closes it, as its Quitter button does.

#include <QLabel>
#include <QUrl>
#include <QWidget>

class ImageWell;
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
    ImageWell *Ham1;
    HelpLabel *TApplic;
    HelpLabel *StatHelp1;
    ImageWell *ImageWell1;
};
