/*
 * Deletes the parentless top-level windows under a time bound, passing the exit status along to
 * finishWithin.
 */
#include "app/EndOfRun.h"

#include "platform/FinishWithin.h"

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace EndOfRun {

void deleteWindows(int status, std::chrono::milliseconds bound)
{
    platform::finishWithin(bound, status, [] {
        // Guarded pointers turn null when another window's destructor deletes theirs, and deleting
        // null does nothing.
        QList<QPointer<QWidget>> windows;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            // Windows with a parent are deleted by it.
            if (!window->parentWidget())
                windows << window;
        }
        // A window may take others with it.
        for (const QPointer<QWidget> &window : std::as_const(windows))
            delete window.data();
    });
}

} // namespace EndOfRun
