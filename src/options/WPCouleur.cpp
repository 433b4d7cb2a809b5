/*
 * Lets the user mix a colour with three sliders or pick a named one, and hands the result to a
 * function supplied by the opener. The sliders are the single store of the colour: currentColour()
 * reads them, and a named row merely moves them. A slider change repaints the swatch, and that
 * paint also writes the colour's code into the text field. One picker is kept in a static pointer
 * and reused until it closes, with its owner and function replaced at each call of instance().
 */
#include "options/WPCouleur.h"

#include "app/App.h"
#include "options/ColourChoice.h"
#include "options/OptionsLayout.h"
#include "platform/Text.h"

#if __has_include("app/MenuImage.h")
#include "app/MenuImage.h"
#define MV_HAS_MENU_IMAGE 1
#endif

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QSlider>

#include <functional>

namespace {

constexpr int kTextSize = 12;

// A canvas that hands its painting to its window.
class Swatch final : public QWidget {
public:
    // The callable is kept and run at each paint, so what it captures must live as long as this
    // widget. WPCouleur passes its own this, and it owns the swatch through the parent chain.
    Swatch(QWidget *parent, std::function<void(QPainter &)> paint)
        : QWidget(parent), m_paint(std::move(paint))
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Clears to the background first, so whatever the callable leaves unpainted shows no old
        // pixels.
        painter.eraseRect(rect());
        m_paint(painter);
    }

private:
    std::function<void(QPainter &)> m_paint;
};

} // namespace

// A QPointer turns null when Qt deletes the window, so instance() never meets a dangling pointer.
QPointer<WPCouleur> WPCouleur::s_instance;

WPCouleur *WPCouleur::instance(QWidget *owner, Chosen chosen)
{
    // WA_DeleteOnClose deletes through the event loop, so a closed picker still exists for a
    // moment. m_closed covers that gap and makes a new one be built.
    if (!s_instance || s_instance->m_closed) {
        s_instance = new WPCouleur(owner);
        s_instance->PopColor_Open();
        s_instance->Event_Open();
        s_instance->show();
    }
    // Done for a reused picker too: the latest opener receives the colour, although the Qt parent
    // remains the first opener.
    s_instance->m_owner = owner;
    s_instance->m_chosen = std::move(chosen);
    return s_instance;
}

WPCouleur::WPCouleur(QWidget *owner)
    : QMainWindow(owner, Qt::Window)
{
    setObjectName(QStringLiteral("WPCouleur"));
    setWindowTitle(QStringLiteral("Choix Couleur"));
    setAttribute(Qt::WA_DeleteOnClose);
#ifdef MV_HAS_MENU_IMAGE
    setMenuBar(MenuImage::instance().createMenuBar(this, nullptr));
#endif
    buildControls();
    // Read after the menu bar is installed, since the content area alone needs 191 pixels. A bar
    // with a height hint of 22 gives a window 213 high, no bar gives 191.
    const int menuHeight = menuWidget() ? menuWidget()->sizeHint().height() : 0;
    setMinimumSize(64, 64);
    resize(292, 191 + menuHeight);
}

WPCouleur::~WPCouleur() = default;

void WPCouleur::buildControls()
{
    auto *content = new QWidget(this);
    content->setFont(options::pixelFont(QString(), kTextSize));
    setCentralWidget(content);

    auto slider = [&](const char *name, int y) {
        auto *s = new QSlider(Qt::Horizontal, content);
        s->setObjectName(QLatin1String(name));
        s->setRange(0, colours::kLevels - 1);
        s->setSingleStep(1);
        s->setPageStep(1);
        s->setTickPosition(QSlider::NoTicks);
        // Tracking emits valueChanged during the drag, so the swatch follows the handle instead of
        // waiting for its release.
        s->setTracking(true);
        options::placeAt(s, content, 71, y, 120, 16);
        return s;
    };
    m_red = slider("SLRouge", 21);
    m_green = slider("SLVert", 49);
    m_blue = slider("SLBleu", 77);

    auto label = [&](const char *name, const QString &text, int y) {
        auto *l = new QLabel(text, content);
        l->setObjectName(QLatin1String(name));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        options::placeAt(l, content, 8, y, 50, 20);
    };
    label("StatRed", QStringLiteral("Rouge :"), 17);
    label("StatVert", QStringLiteral("Vert :"), 45);
    label("StatBlue", QStringLiteral("Bleu :"), 73);

    auto *frame = new QFrame(content);
    frame->setObjectName(QStringLiteral("Rectangle1"));
    options::placeAt(frame, content, 206, 21, 70, 70);
    // The frame is the parent, yet the position below is given relative to content, with the same
    // numbers as the frame's.
    m_swatch = new Swatch(frame, [this](QPainter &p) { CVCouleur_Paint(p); });
    m_swatch->setObjectName(QStringLiteral("CVCouleur"));
    options::placeAt(m_swatch, content, 206, 21, 70, 70);

    m_named = new QComboBox(content);
    m_named->setObjectName(QStringLiteral("PopColor"));
    options::placeAt(m_named, content, 56, 107, 64, 17);

    m_code = new QLineEdit(content);
    m_code->setObjectName(QStringLiteral("ChCouleur"));
    m_code->setReadOnly(true);
    m_code->setAlignment(Qt::AlignCenter);
    options::placeAt(m_code, content, 132, 105, 146, 22);

    m_cancel = new QPushButton(QStringLiteral("Annuler"), content);
    m_cancel->setObjectName(QStringLiteral("BtnCancel"));
    options::placeAt(m_cancel, content, 27, 151, 110, 20);
    m_ok = new QPushButton(QStringLiteral("Valider"), content);
    m_ok->setObjectName(QStringLiteral("BtnOK"));
    options::placeAt(m_ok, content, 166, 151, 110, 20);

    // Tab goes from the sliders to Valider, the code, the named colours and Annuler, which is not
    // the order of creation, so the chain is spelled out once all of them exist.
    QWidget::setTabOrder(m_red, m_green);
    QWidget::setTabOrder(m_green, m_blue);
    QWidget::setTabOrder(m_blue, m_ok);
    QWidget::setTabOrder(m_ok, m_code);
    QWidget::setTabOrder(m_code, m_named);
    QWidget::setTabOrder(m_named, m_cancel);

    connect(m_red, &QSlider::valueChanged, this, &WPCouleur::SLRouge_ValueChanged);
    connect(m_green, &QSlider::valueChanged, this, &WPCouleur::SLVert_ValueChanged);
    connect(m_blue, &QSlider::valueChanged, this, &WPCouleur::SLBleu_ValueChanged);
    connect(m_named, &QComboBox::currentIndexChanged, this, &WPCouleur::PopColor_Change);
    connect(m_ok, &QPushButton::clicked, this, &WPCouleur::BtnOK_Action);
    connect(m_cancel, &QPushButton::clicked, this, &WPCouleur::BtnCancel_Action);
}

QColor WPCouleur::currentColour() const
{
    return colours::fromLevels(m_red->value(), m_green->value(), m_blue->value());
}

void WPCouleur::repaintSwatch()
{
    // repaint() paints at once where update() would wait for the event loop, so on a visible
    // window the code field is already current when the slider's handler returns.
    m_swatch->repaint();
}

void WPCouleur::SLRouge_ValueChanged() { repaintSwatch(); }
void WPCouleur::SLVert_ValueChanged() { repaintSwatch(); }
void WPCouleur::SLBleu_ValueChanged() { repaintSwatch(); }

void WPCouleur::CVCouleur_Paint(QPainter &painter)
{
    const QColor colour = currentColour();
    // Larger than the 70 by 70 swatch; the painter clips the excess at the widget's edge.
    painter.fillRect(0, 0, 80, 80, colour);
    m_code->setText(colours::code(colour));
}

// Resetting the selection at the end emits the signal again with row -1. That nested call fails
// the test, sets -1 over -1, which emits nothing, and the recursion stops there.
void WPCouleur::PopColor_Change(int row)
{
    if (row >= 0 && row < int(colours::kNamed.size()) && colours::kNamed[row].isColour) {
        const auto &named = colours::kNamed[row];
        m_red->setValue(named.red);
        m_green->setValue(named.green);
        m_blue->setValue(named.blue);
        // Written after the sliders, because each setValue that changes a level repaints the
        // swatch and puts the code in this field. The name stays until the next swatch paint.
        m_code->setText(m_named->itemText(row));
    }
    // No row stays selected, so the same colour can be chosen again.
    m_named->setCurrentIndex(-1);
}

void WPCouleur::PopColor_Open()
{
    QStringList rows;
    // Rows keep the order of kNamed, since PopColor_Change uses the row number as an index into
    // it.
    for (const auto &named : colours::kNamed)
        rows << App::instance()->Dico(QLatin1String(named.key), QString::fromUtf8(named.frenchText));
    options::fillRows(m_named, rows, -1);
}

void WPCouleur::BtnOK_Action()
{
    // The window that opened the picker may have gone since: then there is
    // nothing to colour any more and the picker only closes.
    const Chosen chosen = m_owner ? m_chosen : Chosen();
    // Closing comes first so that the opener's function can bring its own window forward
    // afterwards. The sliders can still be read below because deletion is deferred.
    close();
    if (chosen)
        chosen(currentColour());
}

void WPCouleur::BtnCancel_Action()
{
    close();
}

void WPCouleur::Event_Open()
{
    App::instance()->ChangeLangage(this);
}

// Looks among the actions first, then among the menus, whose name sits on the QMenu itself; for a
// menu the result is its menuAction(), so callers get a QAction either way.
QAction *WPCouleur::menuItem(const QString &name) const
{
    const QMenuBar *bar = qobject_cast<QMenuBar *>(menuWidget());
    if (!bar)
        return nullptr;
    for (QAction *action : bar->findChildren<QAction *>())
        if (platform::textEquals(action->objectName(), name))
            return action;
    for (QMenu *menu : bar->findChildren<QMenu *>())
        if (platform::textEquals(menu->objectName(), name))
            return menu->menuAction();
    return nullptr;
}

void WPCouleur::closeEvent(QCloseEvent *event)
{
    // Set before the window is deleted, so an instance() call in between builds a new picker.
    m_closed = true;
    QMainWindow::closeEvent(event);
}
