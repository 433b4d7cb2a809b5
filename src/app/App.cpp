/*
 * Event_Open reads the preference store into the public option fields, fills in defaults, then
 * loads the dictionary from which Dico, the window controls and the menus take their texts.
 * MPrefEcritureDaWeb takes the reverse path, from the fields back to the store and the file.
 * endTransfers coordinates the end of the run: it counts down the endings registered through
 * addEnding, then waits for the folder remover, with a timer as upper bound. The main window, its
 * preferences and the update check are reached through functions set from outside, so each is
 * tested before use.
 */
#include "app/App.h"

#include "app/FichierPreference.h"
#include "app/MenuImage.h"
#include "app/ThumbnailOptions.h"
#include "platform/Dialogs.h"
#include "platform/Folders.h"
#include "platform/Files.h"
#include "platform/Text.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QFileInfo>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QTranslator>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>

namespace {

// Default passed to the preference lookups to mark an absent entry; an entry whose stored text
// equals it is treated as absent too.
const QString kNil = QStringLiteral("NIL");

QStringList rowsOf(const QString &initialValue)
{
    // The "\r\n" pairs go first, otherwise each pair would become two line ends and leave an empty
    // row between: "A\r\nB" must give two rows, not three.
    QString text = initialValue;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.split(QLatin1Char('\n'));
}

// Replaces the rows a combo box or list got from its initial value, when they
// are still in place; rows added afterwards by code stay.
template <typename RowCount, typename RowText, typename Remove, typename Insert>
void replaceInitialRows(const QStringList &oldRows, const QStringList &newRows, RowCount count,
                        RowText text, Remove remove, Insert insert)
{
    // The old rows must still stand at the top, in order and unchanged; on any difference nothing
    // is touched.
    if (count() < oldRows.size())
        return;
    for (int i = 0; i < oldRows.size(); ++i)
        if (text(i) != oldRows.at(i))
            return;
    // Removal runs from the last row to the first so that the remaining indexes stay valid. The
    // new rows then go in at the top, ahead of rows added later.
    for (int i = int(oldRows.size()) - 1; i >= 0; --i)
        remove(i);
    for (int i = 0; i < newRows.size(); ++i)
        insert(i, newRows.at(i));
}

// Looks up the translation of a control's initial text and swaps the rows built from it. The text
// now shown serves as the default, so a key missing from the dictionary changes nothing.
void translateInitialValue(App *app, QWidget *control, const QString &key)
{
    const QVariant current = control->property("initialValue");
    if (!current.isValid())
        return;
    const QString before = current.toString();
    const QString after = app->Dico(key, before);
    if (after == before)
        return;
    // A property declared by the control's class appears in its meta object and is left to its own
    // setter. A dynamic one does not, so the rows have to be replaced below.
    const bool ownSetter = control->metaObject()->indexOfProperty("initialValue") >= 0;
    // The new text is stored as well, because the next language change compares the rows against
    // it.
    control->setProperty("initialValue", after);
    if (ownSetter)
        return;
    const QStringList oldRows = rowsOf(before);
    const QStringList newRows = rowsOf(after);
    if (auto *combo = qobject_cast<QComboBox *>(control)) {
        // Removing and inserting rows moves the current index; the block keeps handlers from
        // taking that for a choice by the user.
        const QSignalBlocker block(combo);
        const int index = combo->currentIndex();
        replaceInitialRows(
            oldRows, newRows, [&] { return combo->count(); },
            [&](int i) { return combo->itemText(i); }, [&](int i) { combo->removeItem(i); },
            [&](int i, const QString &t) { combo->insertItem(i, t); });
        // The selection returns to the same position, not the same text. With index 2 and only two
        // rows left, nothing is selected.
        combo->setCurrentIndex(index < combo->count() ? index : -1);
    } else if (auto *list = qobject_cast<QListWidget *>(control)) {
        const QSignalBlocker block(list);
        // takeItem hands the item over to the caller, hence the delete in the removal step.
        replaceInitialRows(
            oldRows, newRows, [&] { return list->count(); },
            [&](int i) { return list->item(i)->text(); }, [&](int i) { delete list->takeItem(i); },
            [&](int i, const QString &t) { list->insertItem(i, t); });
    }
}

// The language name becomes part of a file name, so a path separator or ".." in it could lead to
// another folder.
bool unsafeLanguageName(const QString &name)
{
    return name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
           || name.contains(QStringLiteral(".."));
}

} // namespace

App::App(int &argc, char **argv)
    : QApplication(argc, argv)
{
    // The version is all that follows the first blank of the long text: "Name 1.2" gives "1.2".
    setApplicationName(QStringLiteral("MirvaneMac"));
    // No display name of its own: Qt would add it to every window title.
    setApplicationVersion(LongVersion().section(QLatin1Char(' '), 1));
}

// Defined here, where QTranslator is a complete type; the header only declares it, and the
// unique_ptr member needs the full type to delete it.
App::~App() = default;

App *App::instance()
{
    // The cast is unchecked: it relies on the application object having been created as an App.
    return static_cast<App *>(QCoreApplication::instance());
}

QString App::LongVersion()
{
    return QStringLiteral(MV_LONG_VERSION);
}

QString App::kFileQuitShortcut()
{
    return QStringLiteral("Cmd+Q");
}

void App::Event_Open()
{
    // LoadDictionnary adds to the dictionary rather than replacing it, so the former texts are
    // cleared first.
    DicoLang.clear();
    FichierPreference::PrefLecture();

    PPRedPrefix = FichierPreference::PrefItemLecture(QStringLiteral("PPRedPrefix"), kNil);
    PPRedTail = FichierPreference::PrefItemLecture(QStringLiteral("PPRedTail"), kNil);
    PPRedDossier = FichierPreference::PrefItemLecture(QStringLiteral("PPRedDossier"), kNil);
    PPRedBtRadio = FichierPreference::PrefItemLecture(QStringLiteral("PPRedBtRadio"), kNil);
    PPrefLang = FichierPreference::PrefItemLecture(QStringLiteral("PPRefLang"), kNil);

    // Without a stored prefix the four thumbnail options start afresh; a
    // damaged file that lacks one of the others gives that one its default.
    const bool fresh = platform::textEquals(PPRedPrefix, kNil);
    auto withDefault = [&](QString &option, const char *fallback) {
        if (fresh || platform::textEquals(option, kNil))
            option = QString::fromUtf8(fallback);
    };
    withDefault(PPRedPrefix, "TN-");
    withDefault(PPRedTail, "128");
    withDefault(PPRedDossier, "thumbnail");
    withDefault(PPRedBtRadio, "1");
    // A stored prefix or folder that the thumbnail sheet would refuse (a path
    // or a control character, written into the file by hand or by an older
    // version) takes its default, so that no file name leaves its folder.
    if (thumbnails::prefixProblem(PPRedPrefix) != thumbnails::Problem::None)
        PPRedPrefix = QStringLiteral("TN-");
    if (thumbnails::folderProblem(PPRedDossier) != thumbnails::Problem::None)
        PPRedDossier = QStringLiteral("thumbnail");

    if (platform::textEquals(PPrefLang, kNil))
        PPrefLang = QStringLiteral("French");

    // The dictionary has to be loaded before the menus, whose titles and item texts are looked up
    // in it.
    LoadDictionnary(PPrefLang);
    LoadQtTranslation(PPrefLang);
    ChangeMenuItemLang(QStringLiteral("MnFile"));
    ChangeMenuItemLang(QStringLiteral("MnEdit"));
    ChangeMenuItemLang(QStringLiteral("MnAide"));
}

void App::MPrefEcritureDaWeb()
{
    using namespace FichierPreference;
    // These calls change only the store in memory; the file is written once, by PrefEcriture
    // below.
    PrefItemEcriture(QStringLiteral("PPRedPrefix"), PPRedPrefix);
    PrefItemEcriture(QStringLiteral("PPRedTail"), PPRedTail);
    PrefItemEcriture(QStringLiteral("PPRedDossier"), PPRedDossier);
    PrefItemEcriture(QStringLiteral("PPRedBtRadio"), PPRedBtRadio);

    if (m_mainWindowPreferences) {
        for (const auto &[key, text] : m_mainWindowPreferences())
            PrefItemEcriture(key, text);
    }

    // Without a data folder the preferences simply do not outlive the run.
    QString error;
    if (PrefEcriture(&error) == WriteResult::Failed)
        platform::msgBox(Dico(QStringLiteral("KErrSauvPref"),
                              QStringLiteral("Les préférences n'ont pas pu être enregistrées : "))
                         + error);
}

// Only asks the question; true means the user confirmed, and quitting is left to the caller.
bool App::MsgQuitAppli()
{
    return MyMessageBox(Dico(QStringLiteral("KMsgQuit"),
                             QStringLiteral("Voulez vous vraiment quitter l'application ?")));
}

void App::addEnding(QObject *owner, Ending ending)
{
    // A QPointer turns null when its object is destroyed, so entries of windows already gone are
    // dropped here and need no explicit removal.
    m_endings.removeIf([](const auto &entry) { return entry.first.isNull(); });
    m_endings.append({owner, std::move(ending)});
}

// Runs in two stages: `left` falls to zero as the endings report, then the remover must become
// idle. Both stages and the timer lead to `finish`, which lets only the first arrival through.
void App::endTransfers(std::function<void()> then)
{
    // The `then` of a call made during the wait is dropped, not queued.
    if (m_endingTransfers)
        return;
    // Owners already destroyed are removed before counting, so that the wait covers only those
    // that still exist.
    m_endings.removeIf([](const auto &entry) { return entry.first.isNull(); });
    if (m_endings.isEmpty() && !m_folderRemover->busy()) {
        if (then)
            then();
        return;
    }
    m_endingTransfers = true;
    // Held by shared pointer because the timer, the remover's signal and the endings use it after
    // this function has returned.
    struct Wait {
        int left = 0;
        bool over = false;
        std::function<void()> then;
    };
    auto wait = std::make_shared<Wait>();
    // The full count is set before any ending runs; an ending that reports at once cannot bring it
    // to zero while others are still to be asked.
    wait->left = int(m_endings.size());
    wait->then = std::move(then);
    // From the event loop: an ending may report from inside a destructor.
    const auto finish = [this, wait] {
        // Late arrivals stop here, such as the timer firing after a regular end, or an ending that
        // reports after the time ran out.
        if (wait->over)
            return;
        wait->over = true;
        QMetaObject::invokeMethod(
            this,
            [this, wait] {
                // Reset before `then` runs, so that `then` may itself start another endTransfers.
                m_endingTransfers = false;
                if (wait->then)
                    wait->then();
            },
            Qt::QueuedConnection);
    };
    // Started before the endings are asked, so one that does not report cannot hold up the end for
    // good.
    QTimer::singleShot(m_endingWaitMs, this, finish);
    // Once every ending has ended: the files their windows handed to the
    // remover (when they went) are removed too.
    const auto removed = [this, finish] {
        // An idle remover may send no further signal, so the connection is made only while it is
        // busy.
        if (!m_folderRemover->busy()) {
            finish();
            return;
        }
        connect(m_folderRemover.get(), &platform::FolderRemover::idle, this,
                [finish] { finish(); }, Qt::SingleShotConnection);
    };
    if (m_endings.isEmpty()) {
        removed();
        return;
    }
    // Iterates over a copy, since an ending may run code that changes m_endings.
    const auto endings = m_endings;
    for (const auto &[owner, ending] : endings) {
        // One flag per ending, so a repeated report counts once: with two endings, a double report
        // from the first leaves `left` at 1.
        auto reported = std::make_shared<bool>(false);
        const auto ended = [wait, removed, reported] {
            if (*reported)
                return;
            *reported = true;
            if (--wait->left == 0)
                removed();
        };
        // An earlier ending in this loop may have destroyed this owner; it then counts as ended,
        // or the count would not reach zero.
        if (owner && ending)
            ending(ended);
        else
            ended();
    }
}

bool App::MyMessageBox(const QString &message)
{
    platform::MessageRequest request;
    request.text = message;
    request.icon = platform::MessageIcon::Caution;
    request.actionCaption = Dico(QStringLiteral("KYes"), QStringLiteral("Oui"));
    request.cancelCaption = Dico(QStringLiteral("KCancel"), QStringLiteral("Annuler"));
    // Any answer other than the action button counts as no.
    return platform::dialogs().message(request) == platform::MessageAnswer::Action;
}

void App::MTestNewVersion(QObject *context,
                         std::function<void(UpdateAnswer answer, const QString &reply)> done)
{
    // The replacement from setVersionCheck takes precedence over the installed check; with
    // neither, the queued call below answers NoServer.
    if (!m_versionCheck && m_updateCheck) {
        m_updateCheck(context, LongVersion(), std::move(done));
        return;
    }
    QMetaObject::invokeMethod(
        context,
        [check = m_versionCheck, done = std::move(done)] {
            // The check runs here, at delivery, and fills `reply`. It is a copy taken at the call,
            // so a later setVersionCheck does not affect it.
            QString reply;
            const UpdateAnswer answer = !check        ? UpdateAnswer::NoServer
                                        : check(reply) ? UpdateAnswer::Newer
                                                       : UpdateAnswer::Latest;
            if (done)
                done(answer, reply);
        },
        Qt::QueuedConnection);
}

void App::LoadDictionnary(const QString &language)
{
    // The data folder's file comes first; the copy shipped with the program
    // stands in for it until the data folder holds one.
    QByteArray content;
    // The shipped copy is tried only when the data folder has no such file; a file that exists but
    // cannot be read is reported instead of being passed over.
    const bool read = !unsafeLanguageName(language)
                      && (platform::readWholeFile(LanguageFiles::dataFilePath(language), content)
                          || (!QFileInfo::exists(LanguageFiles::dataFilePath(language))
                              && platform::readWholeFile(LanguageFiles::shippedFilePath(language), content)));
    if (!read) {
        platform::msgBox(Dico(QStringLiteral("KErrLectDic"), QStringLiteral("Erreur Lecture Dictionnaire")));
        return;
    }
    DicoLang.addFileContent(content);
}

void App::LoadQtTranslation(const QString &language)
{
    // The former translator is removed first, so that its texts do not remain when the new
    // language has none.
    if (m_qtTranslation) {
        removeTranslator(m_qtTranslation.get());
        m_qtTranslation.reset();
    }
    const QLocale locale = LanguageFiles::localeOfLanguage(language);
    // Qt's source texts are already English, and the C locale stands for an unknown language name;
    // neither needs a translator.
    if (locale.language() == QLocale::C || locale.language() == QLocale::English)
        return;
    auto translation = std::make_unique<QTranslator>();
    // Looks for a file named after the locale, such as "qtbase_fr.qm" for French.
    if (!translation->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return;
    // installTranslator does not take ownership, so the member keeps the translator alive while it
    // is installed.
    installTranslator(translation.get());
    m_qtTranslation = std::move(translation);
}

QString App::Dico(const QString &key, const QString &defaultText) const
{
    return DicoLang.value(key, defaultText);
}

platform::Dico App::dico() const
{
    // The function captures this object and looks the text up at each call, so it follows language
    // changes but must not be used after App is gone.
    return [this](const QString &key, const QString &defaultText) {
        return Dico(key, defaultText);
    };
}

QString App::buttonCaption(const QString &text)
{
    QString caption = text;
    return caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Control texts are found by object name: a control named "X" takes its text from "KX" and its
// tool tip from "KHelpX". Where a key is missing the present text stays, even if it came from the
// previous language.
void App::ChangeLangage(QWidget *window)
{
    if (!window)
        return;
    // A caption from the dictionary is plain text; the caption a control
    // already has is in Qt's form and stays as it is.
    auto caption = [this](const QString &key, const QString &current) {
        // Only dictionary text has its "&" doubled; doubling the present caption would add more of
        // them at each language change.
        return DicoLang.contains(key) ? buttonCaption(DicoLang.value(key, QString())) : current;
    };
    const QList<QWidget *> controls = window->findChildren<QWidget *>();
    for (QWidget *control : controls) {
        const QString name = control->objectName();
        // Unnamed controls have no key, and names beginning with "qt_" belong to Qt's own inner
        // widgets.
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
            continue;
        const QString key = QStringLiteral("K") + name;
        const QString helpKey = QStringLiteral("KHelp") + name;
        if (auto *label = qobject_cast<QLabel *>(control)) {
            label->setText(Dico(key, label->text()));
        } else if (auto *group = qobject_cast<QGroupBox *>(control)) {
            group->setTitle(caption(key, group->title()));
        } else if (auto *push = qobject_cast<QPushButton *>(control)) {
            push->setText(caption(key, push->text()));
            push->setToolTip(Dico(helpKey, push->toolTip()));
        } else if (auto *field = qobject_cast<QLineEdit *>(control)) {
            field->setToolTip(Dico(helpKey, field->toolTip()));
        } else if (qobject_cast<QAbstractItemView *>(control)) {
            translateInitialValue(this, control, key);
        } else if (auto *check = qobject_cast<QCheckBox *>(control)) {
            check->setText(caption(key, check->text()));
        } else if (qobject_cast<QComboBox *>(control)) {
            translateInitialValue(this, control, key);
        } else if (auto *bevel = qobject_cast<QToolButton *>(control)) {
            bevel->setText(caption(key, bevel->text()));
        } else if (auto *radio = qobject_cast<QRadioButton *>(control)) {
            radio->setText(caption(key, radio->text()));
        }
    }
}

// Changes the shared menu description in place, then has the menu bars already built follow it. An
// unknown menu name is ignored.
void App::ChangeMenuItemLang(const QString &menuName)
{
    MenuDef *menu = MenuImage::instance().menu(menuName);
    if (!menu)
        return;
    menu->title = Dico(QStringLiteral("K") + menu->name, menu->title);
    for (MenuItemDef &item : menu->items) {
        const QString t = Dico(QStringLiteral("K") + item.name, item.text);
        // The first "&" marks the shortcut character and is taken out of the text: "&Quitter"
        // gives the text "Quitter" and the shortcut "Q". Without "&" the item keeps its present
        // shortcut.
        const int amp = t.indexOf(QLatin1Char('&'));
        if (amp < 0) {
            item.text = t;
        } else {
            item.text = t.left(amp) + t.mid(amp + 1);
            item.shortcut = t.mid(amp + 1, 1);
        }
    }
    MenuImage::instance().refresh(menuName);
}

void App::setMainWindowAccessor(std::function<QWidget *()> accessor)
{
    m_mainWindow = std::move(accessor);
}

void App::setMainWindowPreferences(std::function<PreferenceItems()> provider)
{
    m_mainWindowPreferences = std::move(provider);
}

QWidget *App::mainWindow() const
{
    return m_mainWindow ? m_mainWindow() : nullptr;
}

void App::setUpdateCheck(UpdateStarter start)
{
    m_updateCheck = std::move(start);
}

void App::setVersionCheck(std::function<bool(QString &)> check)
{
    m_versionCheck = std::move(check);
}
