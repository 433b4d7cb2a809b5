/*
 * Describes the program's menus once and builds a separate Qt menu bar from that description for
 * each window that asks. The description is filled when the single MenuImage is made;
 * createMenuBar copies it into actions, and refresh later carries changed texts and shortcuts into
 * the bars still alive. Item names tie everything together: they are the actions' object names and
 * the keys under which a window's MenuHandlers finds its function. A triggered item goes to the
 * handler first, and only an unhandled Quit item falls back to platformQuit.
 */
#include "app/MenuImage.h"

#include "app/App.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace {

// Qt reads "&" in action and menu texts as a mnemonic marker; ours are shown
// as written.
QString shownText(QString text)
{
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Used both when a bar is built and when it is refreshed, so the two cannot drift apart in how
// they show an item.
void applyItem(QAction *action, const MenuItemDef &item)
{
    action->setText(shownText(item.text));
    action->setShortcut(QKeySequence(MenuImage::keySequenceText(item.shortcut)));
}

void platformQuit()
{
    // A window may refuse to close. Any that is still visible afterwards cancels the quit, so the
    // application ends only when all have agreed.
    QApplication::closeAllWindows();
    const auto windows = QApplication::topLevelWidgets();
    // Menus are top-level widgets too; one still on screen must not count as an open window and
    // block the quit.
    for (QWidget *w : windows)
        if (w->isVisible() && !w->isHidden() && w->isWindow() && !w->inherits("QMenu"))
            return;
    // The windows that go only once their work has ended are waited for.
    App::instance()->endTransfers([] { QApplication::quit(); });
}

} // namespace

void MenuHandlers::add(const QString &itemName, std::function<void()> handler)
{
    // An item has one handler at most: adding under an equal name replaces the earlier one.
    m_handlers.insert(itemName.toCaseFolded(), std::move(handler));
}

bool MenuHandlers::has(const QString &itemName) const
{
    return m_handlers.contains(itemName.toCaseFolded());
}

bool MenuHandlers::handle(const QString &itemName) const
{
    const auto it = m_handlers.constFind(itemName.toCaseFolded());
    // An empty function counts as no handler here, since calling it would throw, although has()
    // reports the name as present.
    if (it == m_handlers.constEnd() || !it.value())
        return false;
    it.value()();
    return true;
}

MenuImage &MenuImage::instance()
{
    static MenuImage menuBar;
    return menuBar;
}

MenuImage::MenuImage()
{
    Constructor();
}

void MenuImage::Constructor()
{
    // The order of these calls is the order of the menus in every bar, from left to right.
    Untitled0();
    Untitled1();
    Untitled2();
}

void MenuImage::Untitled0()
{
    const QString quit = App::kFileQuitShortcut();
    // Names must be unique within a menu, because refresh pairs actions with items by name. Of the
    // kinds, createMenuBar acts on Quit alone.
    m_menus.append({QStringLiteral("MnFile"), QStringLiteral("Fichier"), {
        {QStringLiteral("MnPreference"), QStringLiteral("Préférences"), QStringLiteral("Cmd+P"), MenuItemKind::Preferences},
        {QStringLiteral("MnAjoute"), QStringLiteral("Ajouter Fichier..."), QStringLiteral("Cmd+O"), MenuItemKind::Ordinary},
        {QStringLiteral("MnOuvreDossier"), QStringLiteral("Ajouter Contenu Dossier..."), QStringLiteral("Cmd+D"), MenuItemKind::Ordinary},
        {QStringLiteral("UntitledSeparator1"), QStringLiteral("-"), QString(), MenuItemKind::Ordinary},
        {QStringLiteral("MnGestionnaire"), QStringLiteral("Gestionnaire de Sites"), QString(), MenuItemKind::Ordinary},
        {QStringLiteral("UntitledSeparator0"), QStringLiteral("-"), QString(), MenuItemKind::Ordinary},
        {QStringLiteral("MnNewVersion"), QStringLiteral("Rechercher Nouvelle Version..."), QString(), MenuItemKind::ApplicationMenu},
        {QStringLiteral("MnAPropos"), QStringLiteral("A Propos de..."), QString(), MenuItemKind::ApplicationMenu},
        {QStringLiteral("UntitledSeparator"), QStringLiteral("-"), QString(), MenuItemKind::Ordinary},
        {QStringLiteral("MnQuit"), QStringLiteral("Quitter"), quit, MenuItemKind::Quit},
    }});
}

void MenuImage::Untitled1()
{
    m_menus.append({QStringLiteral("MnEdit"), QStringLiteral("Edition"), {
        {QStringLiteral("MnUndo"), QStringLiteral("Annuler"), QStringLiteral("Cmd+Z"), MenuItemKind::Ordinary},
        {QStringLiteral("UntitledMenu1"), QStringLiteral("-"), QString(), MenuItemKind::Ordinary},
        {QStringLiteral("MnCut"), QStringLiteral("Couper"), QStringLiteral("Cmd+X"), MenuItemKind::Ordinary},
        {QStringLiteral("MnCopy"), QStringLiteral("Copier"), QStringLiteral("Cmd+C"), MenuItemKind::Ordinary},
        {QStringLiteral("MnPastePicture"), QStringLiteral("Coller"), QStringLiteral("Cmd+V"), MenuItemKind::Ordinary},
    }});
}

void MenuImage::Untitled2()
{
    m_menus.append({QStringLiteral("MnAide"), QStringLiteral("Aide"), {
        {QStringLiteral("MnTuto"), QStringLiteral("Tutoriel"), QStringLiteral("Cmd+T"), MenuItemKind::Ordinary},
    }});
}

// The pointer leads into m_menus, so callers can edit the description through it; adding or
// removing menus may leave it dangling.
MenuDef *MenuImage::menu(const QString &name)
{
    for (MenuDef &m : m_menus)
        if (m.name.compare(name, Qt::CaseInsensitive) == 0)
            return &m;
    return nullptr;
}

QString MenuImage::keySequenceText(const QString &shortcut)
{
    if (shortcut.isEmpty())
        return {};
    // A lone character is taken as a key with the command modifier: "q" becomes "Ctrl+Q".
    if (shortcut.size() == 1)
        return QStringLiteral("Ctrl+") + shortcut.toUpper();
    QString text = shortcut;
    // Qt's "Ctrl" stands for the Command key on macOS, so "Cmd+P" becomes "Ctrl+P". Any other text
    // passes unchanged.
    if (text.startsWith(QLatin1String("Cmd+"), Qt::CaseInsensitive))
        text = QStringLiteral("Ctrl+") + text.mid(4);
    return text;
}

QMenuBar *MenuImage::createMenuBar(QWidget *owner, const MenuHandlers *handlers)
{
    // The owner is the bar's parent and deletes it along with itself.
    auto *bar = new QMenuBar(owner);
    bar->setObjectName(QStringLiteral("MenuImage"));
    for (const MenuDef &def : std::as_const(m_menus)) {
        QMenu *menu = bar->addMenu(shownText(def.title));
        menu->setObjectName(def.name);
        for (const MenuItemDef &item : def.items) {
            QAction *action;
            if (item.text == QLatin1String("-")) {
                action = menu->addSeparator();
            } else {
                action = menu->addAction(QString());
                applyItem(action, item);
                // Every bar carries the same shortcuts; a context wider than the window would make
                // them ambiguous once two bars exist.
                action->setShortcutContext(Qt::WindowShortcut);
            }
            action->setObjectName(item.name);
            const QString name = item.name;
            const bool quit = item.kind == MenuItemKind::Quit;
            // The handlers are captured by pointer and searched at each trigger, so ones added
            // after the bar was built work too, but the object must outlive the bar. With the bar
            // as context, the connection ends when the bar is destroyed.
            QObject::connect(action, &QAction::triggered, bar, [handlers, name, quit] {
                if (handlers && handlers->handle(name))
                    return;
                if (quit)
                    platformQuit();
            });
        }
    }
    m_bars.append(bar);
    return bar;
}

void MenuImage::refresh(const QString &menuName)
{
    const MenuDef *def = menu(menuName);
    if (!def)
        return;
    for (const QPointer<QMenuBar> &bar : std::as_const(m_bars)) {
        // A destroyed bar leaves a null entry in the list, which is skipped.
        if (!bar)
            continue;
        // The widget is found by the object name given at building, so a menu's name must not
        // change afterwards.
        QMenu *menuWidget = bar->findChild<QMenu *>(def->name);
        if (!menuWidget)
            continue;
        menuWidget->setTitle(shownText(def->title));
        const auto actions = menuWidget->actions();
        for (QAction *action : actions) {
            // Only existing actions are updated: items added to or removed from the description
            // later do not appear in or vanish from a built bar. Separators are left alone, as
            // they have no text to set.
            for (const MenuItemDef &item : def->items) {
                if (action->objectName() == item.name && !action->isSeparator())
                    applyItem(action, item);
            }
        }
    }
}
