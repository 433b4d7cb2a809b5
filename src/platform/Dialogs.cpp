/*
 * Shows message boxes and file dialogs through a replaceable presenter. Callers get the current
 * one from dialogs(), which falls back to the Qt implementation while none is installed, and pass
 * it a request structure. Each Qt method builds its dialog on the stack, blocks in exec() and
 * turns the outcome into a plain answer, with an empty result standing for a cancelled file
 * dialog. The installed presenter is a single unguarded global pointer.
 */
#include "platform/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace platform {

namespace {

class QtDialogs final : public DialogPresenter {
public:
    MessageAnswer message(const MessageRequest &r) override
    {
        QMessageBox box(r.parent ? r.parent : QApplication::activeWindow());
        switch (r.icon) {
        case MessageIcon::None: box.setIcon(QMessageBox::NoIcon); break;
        case MessageIcon::Note: box.setIcon(QMessageBox::Information); break;
        case MessageIcon::Caution: box.setIcon(QMessageBox::Warning); break;
        case MessageIcon::Stop: box.setIcon(QMessageBox::Critical); break;
        }
        box.setWindowTitle(QApplication::applicationDisplayName());
        // Without this Qt guesses the format, and text that looks like markup would be rendered as
        // rich text.
        box.setTextFormat(Qt::PlainText);
        box.setText(r.text);
        if (!r.explanation.isEmpty())
            box.setInformativeText(r.explanation);
        // Has to be set before exec(), which otherwise makes the box block the whole application
        // rather than this parent's window.
        if (r.parent)
            box.setWindowModality(Qt::WindowModal);
        QPushButton *action = box.addButton(plain(r.actionCaption), QMessageBox::AcceptRole);
        box.setDefaultButton(action);
        QPushButton *cancel = nullptr;
        QPushButton *alternate = nullptr;
        if (!r.cancelCaption.isEmpty()) {
            cancel = box.addButton(plain(r.cancelCaption), QMessageBox::RejectRole);
            // Escape and the close box then count as a click on this button and give Cancel. When
            // the action button is the only one, Qt uses that as the escape button, so closing
            // such a box gives Action.
            box.setEscapeButton(cancel);
        }
        if (!r.alternateCaption.isEmpty())
            alternate = box.addButton(plain(r.alternateCaption), QMessageBox::DestructiveRole);
        box.exec();
        QAbstractButton *clicked = box.clickedButton();
        if (clicked == action)
            return MessageAnswer::Action;
        if (cancel && clicked == cancel)
            return MessageAnswer::Cancel;
        if (alternate && clicked == alternate)
            return MessageAnswer::Alternate;
        // Reached when the box ended without a click on one of its buttons.
        return MessageAnswer::Closed;
    }

    QStringList openFiles(const OpenFilesRequest &r) override
    {
        QFileDialog dialog(QApplication::activeWindow(), r.title, r.startFolder, r.nameFilter);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(r.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        if (!r.actionCaption.isEmpty())
            dialog.setLabelText(QFileDialog::Accept, r.actionCaption);
        if (dialog.exec() != QDialog::Accepted)
            return {};
        return dialog.selectedFiles();
    }

    QString saveFile(const SaveFileRequest &r) override
    {
        QString start = r.startFolder;
        // QFileDialog takes the folder and the preselected name as one path: "Photos" and "a.jpg"
        // give "Photos/a.jpg". Without a folder the name stands alone, since a leading slash would
        // point to the root.
        if (!r.suggestedName.isEmpty())
            start = start.isEmpty() ? r.suggestedName : start + QLatin1Char('/') + r.suggestedName;
        QFileDialog dialog(QApplication::activeWindow(), r.title, start, r.nameFilter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        if (!r.actionCaption.isEmpty())
            dialog.setLabelText(QFileDialog::Accept, r.actionCaption);
        if (!r.cancelCaption.isEmpty())
            dialog.setLabelText(QFileDialog::Reject, r.cancelCaption);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return dialog.selectedFiles().constFirst();
    }

    QString folder(const FolderRequest &r) override
    {
        QFileDialog dialog(QApplication::activeWindow(), r.title, r.startFolder);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly, true);
        if (!r.actionCaption.isEmpty())
            dialog.setLabelText(QFileDialog::Accept, r.actionCaption);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return dialog.selectedFiles().constFirst();
    }

private:
    // Button captions are shown as written: "&" is not a mnemonic marker.
    static QString plain(QString caption) { return caption.replace(QLatin1Char('&'), QStringLiteral("&&")); }
};

QtDialogs &qtDialogs()
{
    static QtDialogs instance;
    return instance;
}

// Null stands for the Qt dialogs. The pointer is not owned, so a presenter has to stay alive until
// it is replaced.
DialogPresenter *current = nullptr;

} // namespace

DialogPresenter *setDialogPresenter(DialogPresenter *presenter)
{
    // Handing the previous pointer back lets a caller reinstate it afterwards; a null one does so
    // too, as it selects the Qt dialogs again.
    DialogPresenter *previous = current;
    current = presenter;
    return previous;
}

DialogPresenter &dialogs()
{
    // Decided on each call, so a newly installed presenter takes effect with the next request.
    return current ? *current : qtDialogs();
}

void msgBox(const QString &text, QWidget *parent)
{
    // The request's defaults supply the single OK button and no icon; the answer is dropped, as
    // there is nothing to choose.
    MessageRequest request;
    request.text = text;
    request.parent = parent;
    dialogs().message(request);
}

} // namespace platform
