#pragma once
// The new-name field of the main window: a text field that lets through only
// the characters a file's base name may hold here (letters a to z in either
// case, digits, blank, "+" and "-"), at most twenty of them. Typed keys that
// do not fit beep and are dropped; pasted, dropped or code-set text that does
// not fit is refused as a whole, so the transfers never build a path from a
// name holding "/", "\", "..", or control characters.

#include <QLineEdit>

class ChampFichier : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int kMaxLength = 20;

    explicit ChampFichier(QWidget *parent = nullptr);

    // The key filter: true when the key is swallowed (after a beep).
    bool Event_KeyDown(const QString &key);

    // Whether a whole text is a name the field accepts.
    static bool isAcceptableName(const QString &text);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_accepted;
};
