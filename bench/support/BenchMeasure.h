#pragma once
// What the benchmarks measure with: the gaps of a 10 ms timer of the event
// loop (until an action's result is shown), the peak memory of the process, the figures handed to the process
// that started this one, and a dialog presenter that never blocks.

#include "platform/Dialogs.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <functional>
#include <cstdio>

namespace bench {

inline void say(const char *format, auto... args)
{
    std::printf(format, args...);
    std::fflush(stdout);
}

// A figure for the process (or the script) that started this one:
// "@name value" on a line of its own.
inline void result(const char *name, double value)
{
    say("@%s %.6f\n", name, value);
}

// Peak resident size of the process so far, in MB: VmHWM of
// /proc/self/status (since the last resetPeak), else getrusage's maximum.
inline double peakMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

// Starts VmHWM again from the resident size of now (Linux 4.0 and later);
// false when the kernel does not allow it.
inline bool resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

inline double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A 10 ms timer of the event loop: the longest time between two of its ticks
// (the start and the end of the measure count as ticks) is how long the
// window would have been frozen; gaps over 50 ms are counted.
class TickGaps {
public:
    static constexpr qint64 kFreezeNs = 50'000'000;

    TickGaps()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }
    void start()
    {
        m_clock.start();
        m_last = 0;
        m_longest = 0;
        m_longestEnd = 0;
        m_ticks = 0;
        m_freezes = 0;
        m_timer.start();
    }
    void stop()
    {
        tick();
        --m_ticks;
        m_timer.stop();
    }
    // Called on every tick (after the gap is counted), e.g. to look whether
    // what is waited for has come.
    std::function<void()> onTick;

    double longestMs() const { return double(m_longest) / 1e6; }
    // When the longest gap ended, in ms from the start.
    double longestEndedMs() const { return double(m_longestEnd) / 1e6; }
    int ticks() const { return m_ticks; }
    int freezes() const { return m_freezes; } // gaps over 50 ms
    double elapsedMs() const { return double(m_last) / 1e6; }

private:
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        const qint64 gap = now - m_last;
        if (gap > m_longest) {
            m_longest = gap;
            m_longestEnd = now;
        }
        if (gap > kFreezeNs)
            ++m_freezes;
        m_last = now;
        ++m_ticks;
        if (onTick)
            onTick();
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    qint64 m_longestEnd = 0;
    int m_ticks = 0;
    int m_freezes = 0;
};

// What measureUntilShown gives.
struct Shown {
    bool ok = false; // shown before the time was up
    double longestGapMs = 0;
    int freezes = 0;      // gaps over 50 ms
    double elapsedMs = 0; // from the start until the tick after it was shown
    double shownMs = 0;   // from the action until it was seen shown
};

// Runs `action` from the event loop with the 10 ms timer ticking, waits
// until `shown` holds (looked at on every tick once the action has
// returned), lets one more tick come (the paint of what was shown) and
// stops; gives up after `timeoutMs`.
inline Shown measureUntilShown(const std::function<void()> &action, const std::function<bool()> &shown,
                               int timeoutMs)
{
    TickGaps gaps;
    QEventLoop loop;
    QElapsedTimer clock;
    enum { Acting, Waiting, Painting } phase = Acting;
    Shown figures;
    gaps.onTick = [&] {
        if (phase == Painting) {
            figures.ok = true;
            loop.quit();
        } else if (phase == Waiting && shown()) {
            phase = Painting;
            figures.shownMs = double(clock.nsecsElapsed()) / 1e6;
        } else if (gaps.elapsedMs() > timeoutMs) {
            loop.quit();
        }
    };
    gaps.start();
    QTimer::singleShot(0, &loop, [&] {
        clock.start();
        action();
        phase = Waiting;
    });
    loop.exec();
    gaps.stop();
    figures.longestGapMs = gaps.longestMs();
    figures.freezes = gaps.freezes();
    figures.elapsedMs = gaps.elapsedMs();
    return figures;
}

// Messages are recorded and answered at once (there is no one to close a
// box); file and folder dialogs answer from queues.
class NoDialogs final : public platform::DialogPresenter {
public:
    QStringList messages;
    QQueue<QString> saveAnswers;
    QQueue<QString> folderAnswers;
    QQueue<QStringList> openAnswers;

    platform::MessageAnswer message(const platform::MessageRequest &request) override
    {
        messages << request.text;
        return platform::MessageAnswer::Action;
    }
    QStringList openFiles(const platform::OpenFilesRequest &) override
    {
        return openAnswers.isEmpty() ? QStringList() : openAnswers.dequeue();
    }
    QString saveFile(const platform::SaveFileRequest &) override
    {
        return saveAnswers.isEmpty() ? QString() : saveAnswers.dequeue();
    }
    QString folder(const platform::FolderRequest &) override
    {
        return folderAnswers.isEmpty() ? QString() : folderAnswers.dequeue();
    }
};

// A home of its own for a benchmark that opens the program's windows, so
// that their preferences and working folders stay inside `folder` (emptied
// first). Call before the application object is made.
inline void useOwnHome(const QString &folder)
{
    QDir(folder).removeRecursively();
    for (const char *sub : {".local/share", ".config", ".cache", "Desktop", "runtime"})
        QDir().mkpath(folder + QLatin1Char('/') + QLatin1String(sub));
    QFile::setPermissions(folder + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner
                              | QFileDevice::ExeOwner);
    const QByteArray h = folder.toUtf8();
    qputenv("HOME", h);
    qputenv("XDG_DATA_HOME", h + "/.local/share");
    qputenv("XDG_CONFIG_HOME", h + "/.config");
    qputenv("XDG_CACHE_HOME", h + "/.cache");
    qputenv("XDG_RUNTIME_DIR", h + "/runtime");
    qunsetenv("XDG_DESKTOP_DIR");
}

// A folder of its own, empty, inside `dir`.
inline QString freshFolder(const QString &dir, const QString &name)
{
    const QString path = QDir(dir).filePath(name);
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

} // namespace bench
