#pragma once
// Batch folders removed on a thread of this object's own: a folder of
// thousands of prepared files (or of large full-size copies) takes its time
// to delete, which the GUI thread never waits for. Its owner goes once
// busy() is false (idle() says when), so that its destructor finds nothing
// to wait for.

#include "imaging/WorkingFolder.h"

#include <QObject>
#include <QThreadPool>

class FolderRemoval : public QObject {
    Q_OBJECT
public:
    explicit FolderRemoval(QObject *parent = nullptr);
    // Waits for the removals under way.
    ~FolderRemoval() override;

    // Removes the folder and what it holds, as BatchFolder::remove does;
    // `folder` is unset afterwards.
    void remove(WDaFTPRoutines::BatchFolder &folder);
    bool busy() const { return m_pending > 0; }

signals:
    // No removal is under way any more.
    void idle();

private:
    QThreadPool m_pool;
    int m_pending = 0;
};
