#include "main_window/ChampFichier.h"

#include <QApplication>
#include <QKeyEvent>
#include <QValidator>

namespace {

bool isNameCharacter(QChar c)
{
    static const QString allowed = QStringLiteral("abcdefghijklmnopqrstuvwxyz 0123456789+-");
    return allowed.contains(c, Qt::CaseInsensitive);
}

// Refuses pasted and dropped text that holds a character a key may not add.
class NameValidator final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        return ChampFichier::isAcceptableName(input) ? Acceptable : Invalid;
    }
};

} // namespace

ChampFichier::ChampFichier(QWidget *parent)
    : QLineEdit(parent)
{
    setMaxLength(kMaxLength);
    setValidator(new NameValidator(this));
    // Text set by code does not go through the validator: put back the last
    // accepted text when a refused one arrives.
    connect(this, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (isAcceptableName(text))
            m_accepted = text;
        else
            setText(m_accepted);
    });
}

bool ChampFichier::isAcceptableName(const QString &text)
{
    if (text.size() > kMaxLength)
        return false;
    for (QChar c : text)
        if (!isNameCharacter(c))
            return false;
    return true;
}

bool ChampFichier::Event_KeyDown(const QString &key)
{
    if (key.isEmpty())
        return false;
    const ushort code = key.at(0).unicode();
    if (code < 32 || code == 127)
        return false;
    bool fits = true;
    for (QChar c : key)
        fits = fits && isNameCharacter(c);
    if (fits)
        return false;
    QApplication::beep();
    return true;
}

void ChampFichier::keyPressEvent(QKeyEvent *event)
{
    if (Event_KeyDown(event->text())) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
