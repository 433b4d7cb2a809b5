#pragma once
// Message boxes and file dialogs behind one interface. The program always goes
// through these functions; tests install a presenter that answers and records
// instead of blocking on a modal window.

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace platform {

enum class MessageIcon { None, Note, Caution, Stop };

struct MessageRequest {
    QString text;
    QString explanation;
    MessageIcon icon = MessageIcon::None;
    QString actionCaption = QStringLiteral("OK"); // the default button
    QString cancelCaption;    // empty: no cancel button
    QString alternateCaption; // empty: no third button
    QWidget *parent = nullptr; // shown as a sheet of this window when set
};

enum class MessageAnswer { Action, Cancel, Alternate, Closed };

struct OpenFilesRequest {
    QString title;
    QString actionCaption;
    QString nameFilter;    // a Qt name filter, e.g. "Images (*.jpg *.png)"
    bool multiple = true;
    QString startFolder;
};

struct SaveFileRequest {
    QString title;
    QString suggestedName;
    QString nameFilter;
    QString startFolder;
    QString actionCaption; // empty: the dialog's own captions
    QString cancelCaption;
};

struct FolderRequest {
    QString title;
    QString actionCaption;
    QString startFolder;
};

class DialogPresenter {
public:
    virtual ~DialogPresenter() = default;
    virtual MessageAnswer message(const MessageRequest &request) = 0;
    // Chosen files as absolute paths; empty when cancelled.
    virtual QStringList openFiles(const OpenFilesRequest &request) = 0;
    // The chosen path; empty when cancelled.
    virtual QString saveFile(const SaveFileRequest &request) = 0;
    virtual QString folder(const FolderRequest &request) = 0;
};

// Installs a presenter (nullptr restores the real dialogs); returns the
// previous one. The caller keeps ownership.
DialogPresenter *setDialogPresenter(DialogPresenter *presenter);
DialogPresenter &dialogs();

// The plain modal message with one OK button.
void msgBox(const QString &text, QWidget *parent = nullptr);

} // namespace platform
