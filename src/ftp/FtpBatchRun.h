#pragma once
// One batch upload's preparation: the selected photos are prepared ahead by
// the look-ahead's worker threads (each writes its photo's files under names
// of its own in the batch's folder), while the names, the files' moves to
// them and the commands follow the list's order exactly, on a thread of the
// run's own (the thread that started the batch touches no file); what each
// photo gave is reported on the starting thread, in order.

#include "ftp/FtpBatch.h"
#include "imaging/PhotoBatch.h"
#include "imaging/PhotoLookAhead.h"
#include "imaging/PhotoPreparation.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <optional>

class FtpBatchRun : public QObject {
    Q_OBJECT
public:
    using Row = PhotoRow;
    // A photo whose commands were queued: its source's name and the
    // prepared file whose upload starts its commands.
    struct Photo {
        QString name;
        QString photoFile;
        qsizetype row = 0; // in the rows given
    };
    // A photo left out before anything was sent: its source's name and why.
    struct Dropped {
        QString name;
        FtpBatch::LeftOut why;
        qsizetype row = 0;
    };

    // `preparation`: the batch's settings (the main window's, for the FTP
    // batch); every photo is prepared with them. `folder`: the batch's own
    // folder in the working folder, where its files are written.
    FtpBatchRun(QList<Row> rows, FtpBatch::Options options,
                const PhotoPreparation::Settings &preparation, QString folder,
                QObject *parent = nullptr);
    // Photos not begun are dropped; those being prepared are waited for.
    ~FtpBatchRun() override;

    // Called in order, on the starting thread.
    std::function<void(int percent)> onProgress;
    // The commands of the photos queued, those photos, and the photos left
    // out, each in the list's order.
    std::function<void(const QList<CommandeFTPClasse> &commands, const QList<Photo> &photos,
                       const QList<Dropped> &dropped)>
        onFinished;

    // With nothing selected the batch ends before this returns; else each
    // photo is stored from a later turn of the event loop.
    void start();
    bool isFinished() const { return m_done; }
    // Stores nothing more (the window goes): the photos not stored yet are
    // dropped, and onFinished is not called. It does not wait for the photos
    // being prepared: preparationsEnded follows once none is.
    void cancel();
    // Whether photos are still being prepared or stored (of this run or
    // cancelled).
    bool preparing() const { return m_ahead.busy() || m_storing > 0; }

    // The workers (their number, the memory budget), to be set before start().
    PhotoLookAhead &lookAhead() { return m_ahead; }

    // Pictures prepared away from the starting thread, over the whole run of
    // the program (for the tests).
    static int preparedInWorkers() { return s_inWorkers.load(); }

signals:
    void preparationsEnded();

private:
    // What the storing thread did with one photo.
    struct Stored {
        QList<CommandeFTPClasse> commands;
        std::optional<FtpBatch::LeftOut> left;
    };
    void store(qsizetype index, const PhotoPreparation::Result &prepared);
    void stored(qsizetype index, const Stored &result);
    void endedIfIdle();
    // Progress over the rows before `row` not reported yet.
    void reportUpTo(qsizetype row);
    void finish();

    QList<Row> m_rows;
    QList<qsizetype> m_selected; // the rows prepared, in order
    FtpBatch::Options m_options;
    PhotoPreparation::Settings m_preparation;
    QString m_folder;
    QList<CommandeFTPClasse> m_commands;
    QList<Photo> m_photos;
    QList<Dropped> m_dropped;
    qsizetype m_next = 0; // the next row whose progress is reported
    bool m_done = false;
    int m_storing = 0; // photos handed to the storing thread, not back yet
    static std::atomic<int> s_inWorkers;
    // Its one thread stores the photos one after the other, in order.
    QThreadPool m_storer;
    // Last: its jobs end before the rest goes.
    PhotoLookAhead m_ahead;
};
