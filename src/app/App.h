#pragma once
// The single application object: the chosen site, the thumbnail options, the
// watermark settings, the language and its dictionary, and the operations
// every window uses (questions, preference saving, translation).

#include "app/LanguageDictionary.h"
#include "app/UpdateAnswer.h"
#include "platform/Dictionary.h"
#include "platform/FolderRemover.h"
#include "platform/Text.h"

#include <QApplication>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QTranslator;
class QWidget;

class App : public QApplication {
    Q_OBJECT
public:
    App(int &argc, char **argv);
    ~App() override;

    // The accessor: valid from creation to the end of the run.
    static App *instance();

    // Current site, written only by the site manager's validation.
    QString PPbase_BaseUrl;
    QString PPBase_User;
    QString PPBase_Password; // as typed; memory only, never logged
    QString PPBase_Directory;
    qint32 PPBase_TypeSite = 0; // 0 gallery over HTTP, 1 FTP server

    // Thumbnail options (empty until Event_Open).
    QString PPRedPrefix;
    QString PPRedTail;
    QString PPRedDossier;
    QString PPRedBtRadio;

    // The watermark settings: none until the watermark window's first Valider.
    std::shared_ptr<platform::Dictionary> PPLacard;

    QString PPrefLang = QStringLiteral("French");
    LanguageDictionary DicoLang;

    // The application's long version text: name, a blank, version number.
    static QString LongVersion();
    // Shortcut of the Quit menu item.
    static QString kFileQuitShortcut();

    // A text as a button's or group box's caption: Qt would take an "&" for
    // the mark of a keyboard shortcut, so each one is doubled to show as
    // itself.
    static QString buttonCaption(const QString &text);

    // The application's open handler: preferences, defaults, dictionary, menus.
    void Event_Open();
    // Gathers the current settings into the preference store and writes the file.
    void MPrefEcritureDaWeb();
    bool MsgQuitAppli();
    bool MyMessageBox(const QString &message);

    // Where the windows have their working files removed (a batch's folder,
    // the working folder at the end), away from the event loop's thread: it
    // outlives them, so that a window can go while its files are removed.
    // When the program ends, what it has not removed yet stays.
    platform::FolderRemover &folderRemover() { return *m_folderRemover; }

    // Ending the program in order. A window whose work must end before the
    // program does (a transfer session, a batch's preparations) registers an
    // ending for as long as it exists: asked to stop, it calls `ended` once
    // all of that has ended (a window: once it is destroyed).
    using Ending = std::function<void(std::function<void()> ended)>;
    void addEnding(QObject *owner, Ending ending);
    // Asks every registered ending to stop, then runs `then` from the event
    // loop once all have ended and the folder remover has removed all it was
    // given, or the wait has run out, whichever comes first; with no ending
    // registered and nothing to remove, runs `then` at once. Ignored while an
    // earlier call waits.
    void endTransfers(std::function<void()> then);
    // How long endTransfers waits at most, in milliseconds.
    void setEndingWait(int ms) { m_endingWaitMs = ms; }
    static constexpr int kEndingWaitMs = 5000;
    // The update check, in the background: `done` gets the answer and the
    // version file's text later, from the event loop (never during this
    // call), unless `context` is destroyed first.
    void MTestNewVersion(QObject *context,
                         std::function<void(UpdateAnswer answer, const QString &reply)> done);
    void LoadDictionnary(const QString &language);
    // Qt's own texts (file dialogs, standard buttons) in that language when
    // Qt has a translation for it; in English otherwise.
    void LoadQtTranslation(const QString &language);
    QString Dico(const QString &key, const QString &defaultText) const;
    // Dico as the classes of the core library take it.
    platform::Dico dico() const;
    void ChangeLangage(QWidget *window);
    void ChangeMenuItemLang(const QString &menuName);

    // How the program reaches the main window's single instance (creating
    // and opening it when none is open). Set at start-up.
    void setMainWindowAccessor(std::function<QWidget *()> accessor);
    // The main window through that accessor (created when none is open);
    // null while no accessor is registered.
    QWidget *mainWindow() const;
    // The main window's own preference items, key and text in the order they
    // are written, that MPrefEcritureDaWeb stores after the thumbnail
    // options. Set at start-up; while none is set only App's items are written.
    using PreferenceItems = QList<QPair<QString, QString>>;
    void setMainWindowPreferences(std::function<PreferenceItems()> provider);
    // The real update check, in the background (the program installs the
    // one of the help and update folder at start-up): it calls `done` later
    // from the event loop unless `context` is destroyed first. While none is
    // installed the check answers that no update server is set.
    using UpdateStarter = std::function<void(QObject *context, const QString &longVersion,
                                             std::function<void(UpdateAnswer, const QString &)> done)>;
    void setUpdateCheck(UpdateStarter start);
    // Replaces the update check (the fetch of the version file and its
    // judgement, true for a newer version; it runs when its answer is
    // delivered); an empty function restores the installed one.
    void setVersionCheck(std::function<bool(QString &)> check);

private:
    std::function<QWidget *()> m_mainWindow;
    std::function<PreferenceItems()> m_mainWindowPreferences;
    std::function<bool(QString &)> m_versionCheck;
    UpdateStarter m_updateCheck;
    std::unique_ptr<QTranslator> m_qtTranslation;
    std::unique_ptr<platform::FolderRemover> m_folderRemover =
        std::make_unique<platform::FolderRemover>();
    QList<QPair<QPointer<QObject>, Ending>> m_endings;
    bool m_endingTransfers = false;
    int m_endingWaitMs = kEndingWaitMs;
};
