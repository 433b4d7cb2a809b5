#pragma once
// The program's menus: one description shared by every window, from which
// each window that needs a menu bar builds its own. Windows attach handlers to
// items by item name; names are matched without regard to letter case.

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class QMenuBar;
class QWidget;

enum class MenuItemKind { Ordinary, Preferences, ApplicationMenu, Quit };

struct MenuItemDef {
    QString name;
    QString text;     // "-" for a separator line
    QString shortcut; // "Cmd+P", a single character, or empty for none
    MenuItemKind kind = MenuItemKind::Ordinary;
};

struct MenuDef {
    QString name;
    QString title;
    QList<MenuItemDef> items;
};

class MenuHandlers {
public:
    void add(const QString &itemName, std::function<void()> handler);
    bool has(const QString &itemName) const;
    // Runs the handler attached to that item; false when there is none.
    bool handle(const QString &itemName) const;

private:
    QHash<QString, std::function<void()>> m_handlers; // folded name -> handler
};

class MenuImage {
public:
    // The single menu description, built on first use.
    static MenuImage &instance();

    QList<MenuDef> &menus() { return m_menus; }
    MenuDef *menu(const QString &name);

    // A menu bar for a window, its items calling the window's handlers.
    // The Quit item, when the window attaches no handler to it, closes every
    // window and quits once none is left open.
    QMenuBar *createMenuBar(QWidget *owner, const MenuHandlers *handlers);

    // Brings the texts and shortcuts of one menu, in every menu bar already
    // built, in line with the description.
    void refresh(const QString &menuName);

    // Qt's view of a shortcut text: "Cmd+Q" or a single character "Q".
    static QString keySequenceText(const QString &shortcut);

private:
    MenuImage();
    void Constructor();
    void Untitled0();
    void Untitled1();
    void Untitled2();

    QList<MenuDef> m_menus;
    QList<QPointer<QMenuBar>> m_bars;
};
