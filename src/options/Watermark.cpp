/*
 * Edits the caption drawn on pictures, with a live preview. Handlers copy each control's value
 * into the preview button, then DoCalPosition measures the caption, turns the chosen position into
 * offsets and redraws; changes that cannot move the text just redraw. Valider gathers the values,
 * with the last measurements, into the dictionary App holds, and the next opening reads them back
 * from it. One dialog is kept in a static pointer, and instance() sets it up in a fixed order.
 */
#include "options/Watermark.h"

#include "app/App.h"
#include "options/CaptionLayout.h"
#include "options/OptionsLayout.h"
#include "options/PlacardButton.h"
#include "options/WPCouleur.h"
#include "options/WatermarkSettings.h"
#include "platform/Text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

#include <limits>

namespace {
const QString kControlFont = QStringLiteral("Geneva");
constexpr int kControlSize = 9;
// A size's row in the popup is the size minus 6: the default 9 is row 3 and the last, 25, is row
// 19.
constexpr int kFirstSize = 6;
constexpr int kLastSize = 25;
constexpr int kDefaultSize = 9;
} // namespace

QPointer<Watermark> Watermark::s_instance;

Watermark *Watermark::instance()
{
    if (!s_instance || s_instance->m_closed) {
        s_instance = new Watermark;
        // Raises Open, which connectHandlers has already tied to CvsWatermark_Open, so the preview
        // gets its caption. The two lists are filled next, because Event_Open selects rows in
        // them. The dialog is returned without being shown.
        s_instance->m_preview->Event_Open();
        s_instance->PopTypeFont_Open();
        s_instance->PopFontSize_Open();
        s_instance->Event_Open();
    }
    return s_instance;
}

QString Watermark::defaultCaption()
{
    return QStringLiteral("\u00A9 2009 - Propri\u00E9taire des photos - Tous droits r\u00E9serv\u00E9s");
}

Watermark::Watermark(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Watermark"));
    setWindowTitle(QStringLiteral("Watermark"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::WindowMinimizeButtonHint | Qt::CustomizeWindowHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(490, 326);
    setFont(options::pixelFont(kControlFont, kControlSize));
    buildControls();
    // Connected after the controls have their first values, so building them runs no handler.
    connectHandlers();
}

Watermark::~Watermark() = default;

void Watermark::buildControls()
{
    const QFont plain = options::pixelFont(kControlFont, kControlSize);
    const QFont bold = options::pixelFont(kControlFont, kControlSize, true);
    auto group = [&](const char *name, const QString &title, int x, int y, int w, int h) {
        auto *box = new QGroupBox(title, this);
        box->setObjectName(QLatin1String(name));
        box->setFont(bold);
        options::placeAt(box, this, x, y, w, h);
        return box;
    };
    auto place = [&](QWidget *control, const char *name, int x, int y, int w, int h) {
        control->setObjectName(QLatin1String(name));
        // Qt passes a group box's font on to its children, so each control placed inside one gets
        // its own font explicitly.
        control->setFont(plain);
        options::placeAt(control, this, x, y, w, h);
    };
    auto button = [&](const char *name, const QString &text, int x, int y, int w, int h) {
        auto *b = new QPushButton(text, this);
        // Keeps Return from pressing whichever button has the focus.
        b->setAutoDefault(false);
        b->setDefault(false);
        place(b, name, x, y, w, h);
        return b;
    };

    m_preview = new placardButton(this);
    m_preview->setObjectName(QStringLiteral("CvsWatermark"));
    m_preview->setFocusPolicy(Qt::NoFocus);
    options::placeAt(m_preview, this, 23, 15, 445, 144);

    QGroupBox *police = group("GrpPolice", QStringLiteral("Police :"), 23, 163, 141, 62);
    m_popFont = new QComboBox(police);
    place(m_popFont, "PopTypeFont", 33, 183, 118, 20);
    m_popSize = new QComboBox(police);
    place(m_popSize, "PopFontSize", 33, 205, 118, 20);

    QGroupBox *style = group("GrpStyle", QStringLiteral("Style :"), 176, 163, 90, 81);
    m_bold = new QCheckBox(QStringLiteral("Gras"), style);
    place(m_bold, "CheckBold", 186, 178, 70, 20);
    m_italic = new QCheckBox(QStringLiteral("Italique"), style);
    place(m_italic, "CheckItalic", 186, 199, 70, 20);
    m_underline = new QCheckBox(QStringLiteral("Soulign\u00E9"), style);
    place(m_underline, "CheckUnderline", 186, 219, 70, 20);

    QGroupBox *captionGroup = group("GrpCaption", QStringLiteral("Texte :"), 23, 244, 253, 62);
    m_caption = new QLineEdit(captionGroup);
    // Raised before any text goes in, since QLineEdit cuts text at 32767 characters by default.
    m_caption->setMaxLength(std::numeric_limits<int>::max());
    m_caption->setText(defaultCaption());
    QPalette palette = m_caption->palette();
    // Black on white whatever the system's theme; restoreSettings later replaces the text colour
    // with the stored one.
    palette.setColor(QPalette::Text, QColor(0, 0, 0));
    palette.setColor(QPalette::Base, QColor(255, 255, 255));
    m_caption->setPalette(palette);
    place(m_caption, "TextWatermark", 32, 266, 234, 18);

    m_color = button("BtnColor", QStringLiteral("Couleur"), 301, 277, 57, 17);
    m_ok = button("BtnOK", QStringLiteral("Valider"), 390, 266, 68, 17);

    // This box, titled Position Y, carries the name GrpPosX and holds the vertical choices;
    // GrpPosY below holds the horizontal ones. Each box is the parent of its three buttons, so the
    // two choices exclude each other separately.
    QGroupBox *posY = group("GrpPosX", QStringLiteral("Position Y :"), 278, 163, 90, 81);
    m_top = new QRadioButton(QStringLiteral("Haut"), posY);
    place(m_top, "RadioTop", 285, 179, 73, 18);
    m_yCenter = new QRadioButton(QStringLiteral("Centr\u00E9"), posY);
    place(m_yCenter, "RadioYCenter", 285, 200, 73, 18);
    m_bottom = new QRadioButton(QStringLiteral("Bas"), posY);
    place(m_bottom, "RadioBottom", 285, 220, 73, 18);
    m_yCenter->setChecked(true);

    QGroupBox *posX = group("GrpPosY", QStringLiteral("Position X :"), 378, 163, 90, 81);
    m_left = new QRadioButton(QStringLiteral("Gauche"), posX);
    place(m_left, "RadioLeft", 385, 179, 73, 18);
    m_xCenter = new QRadioButton(QStringLiteral("Centr\u00E9"), posX);
    place(m_xCenter, "RadioXCenter", 385, 200, 73, 18);
    m_right = new QRadioButton(QStringLiteral("Droite"), posX);
    place(m_right, "RadioRight", 385, 220, 73, 18);
    m_xCenter->setChecked(true);

    m_cancel = button("BtnCancel", QStringLiteral("Annuler"), 389, 295, 68, 17);
}

void Watermark::connectHandlers()
{
    connect(m_preview, &placardButton::Open, this, &Watermark::CvsWatermark_Open);
    connect(m_popFont, &QComboBox::currentIndexChanged, this, &Watermark::PopTypeFont_Change);
    // Choosing the row already shown (the family drawn in place of a missing
    // one) makes that family the setting too.
    connect(m_popFont, &QComboBox::activated, this, [this](int row) {
        // After a real change of row, currentIndexChanged has already stored the family, so the
        // texts match and the work is not done twice.
        if (row >= 0 && !platform::textEquals(m_popFont->itemText(row), m_preview->textFont))
            PopTypeFont_Change(row);
    });
    connect(m_popSize, &QComboBox::currentIndexChanged, this, &Watermark::PopFontSize_Change);
    connect(m_bold, &QCheckBox::toggled, this, &Watermark::CheckBold_Action);
    connect(m_italic, &QCheckBox::toggled, this, &Watermark::CheckItalic_Action);
    connect(m_underline, &QCheckBox::toggled, this, &Watermark::CheckUnderline_Action);
    connect(m_caption, &QLineEdit::textChanged, this, &Watermark::TextWatermark_TextChange);
    connect(m_ok, &QPushButton::clicked, this, &Watermark::BtnOK_Action);
    connect(m_cancel, &QPushButton::clicked, this, &Watermark::BtnCancel_Action);
    for (QRadioButton *radio : {m_top, m_yCenter, m_bottom, m_left, m_xCenter, m_right})
        connect(radio, &QRadioButton::toggled, this, [this](bool on) {
            // Switching from one button to another toggles both; reacting to the one turned on
            // gives a single measurement.
            if (on)
                DoCalPosition();
        });
    // The colour button answers the release of a press, wherever it happens;
    // its own action (from the keyboard) does nothing.
    m_color->installEventFilter(this);
}

void Watermark::CvsWatermark_Open()
{
    m_preview->caption = m_caption->text();
    // At this first call the preview still has an empty font name and size 0. The later steps of
    // instance() measure again with the real values.
    DoCalPosition();
}

void Watermark::PopTypeFont_Open()
{
    options::fillRows(m_popFont, QFontDatabase::families(), -1);
    selectFontRow();
}

void Watermark::selectFontRow()
{
    // A family this system lacks is drawn in the family the system puts in
    // its place: the popup shows that one, while the setting keeps the
    // family that was chosen.
    auto rowOf = [this](const QString &family) {
        // Returns the first matching row, or -1 when the list has no such family.
        for (int row = 0; row < m_popFont->count(); ++row)
            if (platform::textEquals(m_popFont->itemText(row), family))
                return row;
        return -1;
    };
    int row = rowOf(m_preview->textFont);
    // For example, if Geneva is missing, QFontInfo tells which family is really drawn and that row
    // is looked up. If it is not listed either, the popup shows no selection.
    if (row < 0)
        row = rowOf(QFontInfo(watermark::captionFont(m_preview->textFont, m_preview->textSize,
                                                     m_preview->bold, m_preview->italic,
                                                     m_preview->underline))
                        .family());
    // Without the blocker the new row would run PopTypeFont_Change, which would overwrite the
    // chosen family with its substitute.
    const QSignalBlocker quiet(m_popFont);
    m_popFont->setCurrentIndex(row);
}

void Watermark::PopTypeFont_Change(int row)
{
    // Row -1 means that nothing is selected; the font already set is kept.
    if (row < 0)
        return;
    m_preview->textFont = m_popFont->itemText(row);
    DoCalPosition();
}

void Watermark::PopFontSize_Open()
{
    QStringList sizes;
    for (int size = kFirstSize; size <= kLastSize; ++size)
        sizes << QString::number(size);
    options::fillRows(m_popSize, sizes, -1);
    // 9 - 6 = 3, the row reading 9. The handler is connected by now, so this also sets the
    // preview's size.
    m_popSize->setCurrentIndex(kDefaultSize - kFirstSize);
}

void Watermark::PopFontSize_Change(int row)
{
    if (row < 0)
        return;
    // Takes the number from the row's text, so it does not depend on the first size in the list.
    m_preview->textSize = platform::numberInText(m_popSize->itemText(row));
    DoCalPosition();
}

void Watermark::CheckBold_Action()
{
    // Bold is part of what measureCaption takes, so the caption is measured and placed again.
    m_preview->bold = m_bold->isChecked();
    DoCalPosition();
}

void Watermark::CheckItalic_Action()
{
    m_preview->italic = m_italic->isChecked();
    // The measurement takes neither italic nor underline, so the offsets stay valid and redrawing
    // is enough.
    m_preview->redraw();
}

void Watermark::CheckUnderline_Action()
{
    m_preview->underline = m_underline->isChecked();
    m_preview->redraw();
}

void Watermark::TextWatermark_TextChange()
{
    // Also runs when restoreSettings puts in a stored caption that differs from the default one.
    m_preview->caption = m_caption->text();
    DoCalPosition();
}

void Watermark::BtnColor_MouseUp()
{
    // The picker hands its colour back to this window while it is open.
    WPCouleur *picker = WPCouleur::instance(this, [window = QPointer<Watermark>(this)](const QColor &colour) {
        // The guarded pointer covers a dialog already deleted, and the flag one that is closed but
        // still awaits deletion.
        if (!window || window->isClosedWindow())
            return;
        window->show();
        window->raise();
        window->activateWindow();
        window->setCaptionColour(colour);
    });
    // instance() shows a picker only when it builds one; one already open may lie behind other
    // windows and is brought forward here.
    picker->show();
    picker->raise();
    picker->activateWindow();
}

void Watermark::BtnOK_Action()
{
    watermark::Settings s;
    s.caption = m_caption->text();
    s.color = m_preview->textColor;
    // Taken from the preview and not from the popup, which may be showing a substitute for a
    // family this system lacks.
    s.font = m_preview->textFont;
    s.textSize = m_preview->textSize;
    s.bold = m_bold->isChecked();
    s.underline = m_underline->isChecked();
    s.italic = m_italic->isChecked();
    s.top = m_top->isChecked();
    s.xCenter = m_xCenter->isChecked();
    s.bottom = m_bottom->isChecked();
    s.left = m_left->isChecked();
    s.centerY = m_yCenter->isChecked();
    s.right = m_right->isChecked();
    // The measurements were stored by the last DoCalPosition, which runs on each change that
    // affects them.
    s.measuredSize = SaufFontSIze;
    s.textWidth = SaufTextWidth;
    s.popFontRow = m_popFont->currentIndex();
    s.popSizeRow = m_popSize->currentIndex();
    s.textHeight = SaufTextHeight;

    // Held by reference so that the new dictionary ends up in App. It is created at the first
    // Valider; later ones write into the same object, and from then on Event_Open restores instead
    // of applying defaults.
    auto &stored = App::instance()->PPLacard;
    if (!stored)
        stored = std::make_shared<platform::Dictionary>();
    s.writeTo(*stored);
    accept();
}

void Watermark::BtnCancel_Action()
{
    // App's settings stay untouched; the changes lived only in the controls and the preview.
    reject();
}

void Watermark::Event_Open()
{
    App::instance()->ChangeLangage(this);
    if (App::instance()->PPLacard)
        restoreSettings();
    else
        applyDefaults();
    // The handlers above measure only when a value really changed; measure
    // once more so the stored sizes always belong to the caption as shown.
    DoCalPosition();
}

void Watermark::restoreSettings()
{
    const auto s = watermark::Settings::readFrom(*App::instance()->PPLacard);
    m_caption->setText(s.caption);
    QPalette palette = m_caption->palette();
    palette.setColor(QPalette::Text, s.color);
    m_caption->setPalette(palette);
    // Colour, font and size are put into the preview directly. The check boxes below reach it
    // through their handlers, which run when a box changes; a box stored as off already agrees
    // with the new preview's false.
    m_preview->textColor = s.color;
    m_preview->textFont = s.font;
    m_preview->textSize = s.textSize;
    m_bold->setChecked(s.bold);
    m_underline->setChecked(s.underline);
    m_italic->setChecked(s.italic);
    // One radio button of each group is stored as on; checking it turns the
    // others of its group off.
    const std::pair<QRadioButton *, bool> radios[] = {
        {m_top, s.top},   {m_xCenter, s.xCenter}, {m_bottom, s.bottom},
        {m_left, s.left}, {m_yCenter, s.centerY}, {m_right, s.right}};
    for (const auto &[radio, on] : radios)
        if (on)
            radio->setChecked(true);
    {
        const QSignalBlocker quiet(m_popFont);
        // The list may be shorter than when the row was stored: row 40 in a list of 30 becomes -1,
        // no selection.
        m_popFont->setCurrentIndex(s.popFontRow < m_popFont->count() ? s.popFontRow : -1);
    }
    // The same row can hold another family once fonts were added or removed, so the name decides
    // and the row is just a first try.
    if (!platform::textEquals(m_popFont->currentText(), s.font))
        selectFontRow();
    // Not blocked, so a changed row sets the size from its text: row 6 gives 12. With -1 the
    // handler returns early and the stored size remains.
    m_popSize->setCurrentIndex(s.popSizeRow < m_popSize->count() ? s.popSizeRow : -1);
}

void Watermark::applyDefaults()
{
    // Set by hand because PopFontSize_Open has already selected this row, and selecting it again
    // below emits no signal.
    m_preview->textSize = kDefaultSize;
    // Must come before selectFontRow, which looks up the row for this very name.
    m_preview->textFont = QStringLiteral("Geneva");
    selectFontRow();
    m_popSize->setCurrentIndex(kDefaultSize - kFirstSize);
}

void Watermark::setCaptionColour(const QColor &colour)
{
    m_preview->textColor = colour;
    // Colour has no effect on the caption's measurements, so nothing is placed again.
    m_preview->redraw();
}

void Watermark::DoCalPosition()
{
    using namespace watermark;
    const Measure m = measureCaption(m_preview->caption, m_preview->textFont,
                                     m_preview->textSize, m_preview->bold);
    // Kept for BtnOK_Action, which stores them with the settings.
    SaufFontSIze = m.fontSize;
    SaufTextWidth = m.textWidth;
    SaufTextHeight = m.textHeight;
    // Each group has one button on, so when the first two are off the third is meant and needs no
    // test.
    const Vertical v = m_top->isChecked()       ? Vertical::Top
                       : m_yCenter->isChecked() ? Vertical::Center
                                                : Vertical::Bottom;
    const Horizontal h = m_left->isChecked()       ? Horizontal::Left
                         : m_xCenter->isChecked() ? Horizontal::Center
                                                  : Horizontal::Right;
    // Works from the preview's own width and height, so the offsets fit this preview.
    const Offsets o = placeCaption(m, m_preview->textSize, m_preview->width(),
                                   m_preview->height(), v, h);
    m_preview->captionDY = o.dy;
    m_preview->captionDX = o.dx;
    m_preview->redraw();
}

void Watermark::done(int result)
{
    // Valider, Annuler and the close box lead here. Set before the base class acts, the flag makes
    // instance() build a new dialog and the picker's function ignore this one.
    m_closed = true;
    QDialog::done(result);
}

void Watermark::keyPressEvent(QKeyEvent *event)
{
    // Return and Escape press neither Valider nor Annuler.
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Accepting without calling the base class matters: QDialog would reject on Escape and
        // click a default button on Return.
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

bool Watermark::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_color) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // Swallowing the press keeps the button from going down, so the mouse never makes it
            // emit clicked. The second press of a double click arrives as its own event type and
            // is treated alike.
            return true;
        case QEvent::MouseButtonRelease:
            // Opens the picker, or brings forward the one already open, so the two releases of a
            // double click still leave one picker.
            BtnColor_MouseUp();
            return true;
        default:
            break;
        }
    }
    // Other events, such as painting and keys, go on to the button as usual.
    return QDialog::eventFilter(watched, event);
}
