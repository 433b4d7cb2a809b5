/*
 * Builds the about box as a single fixed-size window whose labels, pictures and button are placed
 * by pixel coordinates. instance() constructs the window, runs Event_Open() on the finished
 * widgets, then shows it. Closing deletes the window, which clears the shared guarded pointer, so
 * the next request builds a new one. Labels consume their own clicks, while a release that reaches
 * the window itself closes it.
 */
#include "about/WHelp.h"

#include "app/App.h"
#include "platform/Controls.h"
#include "app/Pictures.h"
#include "platform/Addresses.h"
#include "platform/ImageWell.h"

#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>

namespace {
QPointer<WHelp> g_window;


void blue(QLabel *label)
{
    // The palette is copied, changed and set back, so its other colours stay as they were.
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, QColor(0, 0, 255));
    label->setPalette(p);
}
} // namespace

HelpLabel::HelpLabel(const QString &text, QWidget *parent, QUrl address)
    : QLabel(text, parent)
    , m_address(std::move(address))
{
    // Plain text keeps Qt from detecting markup in the string and rendering it as rich text.
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (!m_address.isEmpty())
        setCursor(Qt::PointingHandCursor);
}

void HelpLabel::mousePressEvent(QMouseEvent *event)
{
    // An ignored mouse event passes to the parent widget. Accepting the press and the release here
    // keeps a click on a label from reaching the window, whose release handler would close it.
    event->accept();
}

void HelpLabel::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // Labels built without an address swallow the click and do nothing else.
    if (!m_address.isEmpty())
        platform::openAddress(m_address);
}

QUrl WHelp::personPage()
{
    return QUrl(QStringLiteral("http://www.example.org/auteur/"));
}

QUrl WHelp::personMail()
{
    return QUrl(QStringLiteral("mailto:auteur@example.org"));
}

QUrl WHelp::communitySite()
{
    return QUrl(QStringLiteral("http://communaute.example.org"));
}

QUrl WHelp::personSite()
{
    return QUrl(QStringLiteral("http://www.example.org"));
}

WHelp *WHelp::instance()
{
    // The guarded pointer is null before the first call and again once a closed window has been
    // deleted. A window that is still open is returned as it is, without running Event_Open() or
    // show() again.
    if (!g_window) {
        g_window = new WHelp;
        g_window->Event_Open();
        g_window->show();
    }
    return g_window;
}

WHelp::WHelp()
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    // Without this, closing would only hide the window, and instance() would go on returning the
    // hidden one.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("WHelp"));
    setWindowTitle(QStringLiteral("Sur mac ?"));
    setFixedSize(552, 371);

    const QString credits =
        QStringLiteral("Construite à partir des sources et librairie de : \n"
                       "\t- Contributeur A :\n"
                       "\t- Contributeur B :\n"
                       "\t- Bibliothèques CURL\n"
                       "\t- Bibliothèques JSON\n"
                       "\n"
                       "\n"
                       "Modifié par l'équipe MirvaneMac 2009 : ");
    // The link labels stand after the credited names, on the second and third
    // lines of the credits.
    StatHelp2 = new HelpLabel(credits, this);
    // This label covers x 15 to 507 and y 213 to 357, an area that includes the mail and community
    // links and the button. Those are created later, so they stack above it and receive their own
    // clicks.
    StatHelp2->setObjectName(QStringLiteral("StatHelp2"));
    StatHelp2->setGeometry(15, 213, 492, 144);

    // Text lines are taken as 14 pixels high: the second starts at 213 + 14 = 227 and the third at
    // 241. A change of font or of the credits' line order means moving the links too.
    StatUrlmKelt = new HelpLabel(personPage().toString(), this, personPage());
    StatUrlmKelt->setObjectName(QStringLiteral("StatUrlmKelt"));
    StatUrlmKelt->setGeometry(322, 227, 227, 20);
    blue(StatUrlmKelt);

    // path() leaves out the "mailto:" scheme from the visible text, while a click still opens the
    // full URL.
    StatmailKelt = new HelpLabel(personMail().path(), this, personMail());
    StatmailKelt->setObjectName(QStringLiteral("StatmailKelt"));
    StatmailKelt->setGeometry(192, 227, 128, 20);
    blue(StatmailKelt);

    Staturltamblinet = new HelpLabel(communitySite().toString(), this, communitySite());
    Staturltamblinet->setObjectName(QStringLiteral("Staturltamblinet"));
    Staturltamblinet->setGeometry(192, 241, 227, 20);
    blue(Staturltamblinet);

    BtnQuit = new QPushButton(QStringLiteral("Quitter"), this);
    BtnQuit->setObjectName(QStringLiteral("BtnQuit"));
    BtnQuit->setGeometry(393, 316, 100, 26);
    BtnQuit->setAutoDefault(false);
    connect(BtnQuit, &QPushButton::clicked, this, &WHelp::BtnQuit_Action);

    // The canvas opens the author's site when the button is released after a
    // press on it.
    Ham1 = platform::place(new ImageWell, "Ham1", this, {441, 147, 27, 38});
    Ham1->setFrameShape(QFrame::NoFrame);
    Ham1->setFitToArea(true);
    Ham1->setFocusPolicy(Qt::NoFocus);
    connect(Ham1, &ImageWell::released, this, [] { platform::openAddress(personSite()); });

    TApplic = new HelpLabel(App::LongVersion(), this);
    TApplic->setObjectName(QStringLiteral("TApplic"));
    TApplic->setGeometry(15, 21, 251, 33);
    TApplic->setFont(platform::pixelFont(22, true));
    // Replaces the top left alignment that the HelpLabel constructor sets.
    TApplic->setAlignment(Qt::AlignCenter);

    const QString description = QStringLiteral(
        "Cette application, née sur Macintosh, est écrite en C++.\n\n"
        "Gratuite, fonctionne sur Mac et PC.\n\n"
        "Elle permet de transférer des images et de créer des vignettes pour un site internet ou un "
        "forum (Plus spécialement pour \"PIWIGO\"). Elle se charge du transfert FTP.\n");
    StatHelp1 = new HelpLabel(description, this);
    StatHelp1->setObjectName(QStringLiteral("StatHelp1"));
    StatHelp1->setGeometry(15, 58, 345, 153);
    StatHelp1->setFont(platform::pixelFont(12));
    // The paragraphs are longer than the 345 pixel width, so they need wrapping; the credits label
    // relies on its own line breaks.
    StatHelp1->setWordWrap(true);

    ImageWell1 = platform::place(new ImageWell, "ImageWell1", this, {417, 34, 83, 88});
    ImageWell1->setFitToArea(true);
    ImageWell1->setImage(imLogoPiwi());
}

void WHelp::Event_Open()
{
    // Needs the constructor to have finished, since Ham1 must exist before its image is set.
    App::instance()->ChangeLangage(this);
    Ham1->setImage(imHamster());
}

void WHelp::BtnQuit_Action()
{
    close();
}

void WHelp::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void WHelp::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // Any mouse button closes the window. With WA_DeleteOnClose Qt defers the deletion, so the
    // object outlives this handler.
    close();
}
