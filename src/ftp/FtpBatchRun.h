#pragma once
// One batch upload's preparation: the selected photos are prepared by a few
// worker threads, ahead of the photo being stored, while the names, the
// files, the messages and the commands follow the list's order exactly, on
// the thread that started the batch.

#include "ftp/FtpBatch.h"
#include "imaging/PhotoBatch.h"
#include "imaging/PhotoPreparation.h"

#include <QFuture>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <functional>

class FtpBatchRun : public QObject {
    Q_OBJECT
public:
    // Workers at most, and photos prepared ahead of the one being stored at
    // most: a bound on the pictures alive at once.
    static constexpr int kWorkers = 3;
    static constexpr int kAhead = 4;

    using Row = PhotoRow;
    // A photo whose commands were queued: its source's name and the
    // prepared file whose upload starts its commands.
    struct Photo {
        QString name;
        QString photoFile;
    };

    // `preparation`: the batch's settings (the main window's, for the FTP
    // batch); every photo is prepared with them.
    FtpBatchRun(QList<Row> rows, FtpBatch::Options options,
                const PhotoPreparation::Settings &preparation, QString workingFolder,
                QObject *parent = nullptr);
    ~FtpBatchRun() override;

    // Called in order, on the starting thread.
    std::function<void(FtpBatch::Message)> onMessage;
    std::function<void(int percent)> onProgress;
    std::function<void(const QList<CommandeFTPClasse> &commands, const QList<Photo> &photos)>
        onFinished;

    void start();
    bool isFinished() const { return m_done; }

    // Pictures prepared away from the starting thread, over the whole run of
    // the program (for the tests).
    static int preparedInWorkers() { return s_inWorkers.load(); }

private:
    void dispatch();
    void advance();

    QList<Row> m_rows;
    FtpBatch::Options m_options;
    PhotoPreparation::Settings m_preparation;
    QString m_folder;
    QThreadPool m_pool;
    QMap<int, QFuture<PhotoPreparation::Result>> m_jobs;
    QList<CommandeFTPClasse> m_commands;
    QList<Photo> m_photos;
    int m_next = 0;       // the next row stored, in order
    int m_dispatched = 0; // the next row given to a worker
    bool m_advancing = false;
    bool m_done = false;
    static std::atomic<int> s_inWorkers;
};
