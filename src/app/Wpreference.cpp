/*
 * Lets the user pick a language from the files in the data folder and stores a changed choice.
 * instance() keeps at most one window: it creates it, then has Event_Open fill the list and
 * preselect the current language. BtnSortir_Action compares the selection with the application's
 * language, saves it if it differs, and closes the window. Closing by the title bar stores
 * nothing, because saving happens only in the button's action.
 */
#include "app/Wpreference.h"

#include "app/App.h"
#include "app/FichierPreference.h"
#include "platform/Dialogs.h"
#include "platform/Folders.h"
#include "platform/Text.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QPointer>
#include <QPushButton>

namespace {
// Becomes null by itself when the window is deleted, so the next instance() builds a new one
// instead of returning a dead pointer.
QPointer<Wpreference> g_window;
// Kept in upper case because file names are upper-cased before the comparison. The lengths, 11 and
// 4, are written out as numbers in languagesIn and must change together with these texts.
const QString kPrefix = QStringLiteral("MIRVANEMAC_");
const QString kSuffix = QStringLiteral(".LNG");
} // namespace

Wpreference *Wpreference::instance()
{
    if (!g_window) {
        g_window = new Wpreference;
        g_window->Event_Open();
    }
    return g_window;
}

Wpreference::Wpreference()
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                           | Qt::WindowMinimizeButtonHint)
{
    // Closing deletes the window, so callers should fetch it through instance() rather than keep a
    // pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("Wpreference"));
    setWindowTitle(QStringLiteral("Langue"));
    setFixedSize(450, 159);

    QFont small = font();
    small.setPixelSize(11);
    QFont smallBold = small;
    smallBold.setBold(true);

    GrpLang = new QGroupBox(QStringLiteral("Langue :"), this);
    GrpLang->setObjectName(QStringLiteral("GrpLang"));
    GrpLang->setGeometry(23, 25, 253, 62);
    GrpLang->setFont(smallBold);

    PopLang = new QComboBox(GrpLang);
    PopLang->setObjectName(QStringLiteral("PopLang"));
    // The position is relative to the group box, which sits at (23, 25): the offsets 12 and 26 put
    // the list at (35, 51) in the window.
    PopLang->setGeometry(35 - 23, 51 - 25, 231, 24);
    QFont regular = QApplication::font();
    regular.setBold(false); // explicitly, so the group's bold is not inherited
    PopLang->setFont(regular);
    PopLang->setProperty("initialValue", QString());

    BtnSortir = new QPushButton(QStringLiteral("Sortir"), this);
    BtnSortir->setObjectName(QStringLiteral("BtnSortir"));
    BtnSortir->setGeometry(362, 103, 67, 24);
    BtnSortir->setFont(small);
    BtnSortir->setAutoDefault(false);
    connect(BtnSortir, &QPushButton::clicked, this, &Wpreference::BtnSortir_Action);
}

QStringList Wpreference::languagesIn(const QString &folder)
{
    QStringList names;
    QDir dir(folder);
    if (!dir.exists())
        return names;
    // Sorting by name fixes the order in which the languages are listed.
    const QStringList items =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &item : items) {
        // Shorter names cannot hold both parts, and the length taken below would become negative.
        if (item.size() < kPrefix.size() + kSuffix.size())
            continue;
        if (item.right(4).toUpper() != kSuffix || item.left(11).toUpper() != kPrefix)
            continue;
        // For "MirvaneMac_French.lng", 21 characters long, this takes 21 - 15 = 6 characters from
        // position 11: "French". The language keeps the letter case of the file name.
        const QString language = item.mid(11, item.size() - 15);
        // A name that could leave the data folder is never offered.
        if (language.contains(QStringLiteral("..")) || language.contains(QLatin1Char('\\')))
            continue;
        names << language;
    }
    return names;
}

void Wpreference::Event_Open()
{
    App *app = App::instance();
    app->ChangeLangage(this);
    PopLang->addItems(languagesIn(platform::dataFolder()));
    // An empty list keeps its index at -1, which BtnSortir_Action reads as no choice.
    if (PopLang->count() == 0)
        return;
    // The current language is preselected, so opening and leaving the window
    // never switches the language.
    int current = 0;
    for (int i = 0; i < PopLang->count(); ++i) {
        // The first match wins; with none, the first entry stays selected.
        if (platform::textEquals(PopLang->itemText(i), app->PPrefLang)) {
            current = i;
            break;
        }
    }
    PopLang->setCurrentIndex(current);
}

void Wpreference::BtnSortir_Action()
{
    App *app = App::instance();
    // With no language listed there is nothing to choose: nothing is stored.
    if (PopLang->currentIndex() >= 0) {
        const QString chosen = PopLang->currentText();
        // An unchanged choice neither writes the preference nor shows the restart message.
        if (!platform::textEquals(chosen, app->PPrefLang)) {
            // The value in memory and the stored one are both updated before the message appears,
            // so they already agree while it is open.
            app->PPrefLang = chosen;
            FichierPreference::PrefItemEcriture(QStringLiteral("PPRefLang"), chosen);
            platform::msgBox(app->Dico(QStringLiteral("KMsgReboot"),
                                       QStringLiteral("Vous devez Redémarrer le logiciel")));
        }
    }
    close();
}
