#pragma once
// A window's control found by its object name, as the benchmarks drive the
// windows; a missing one ends the benchmark.

#include <QLatin1String>
#include <QWidget>
#include <QtGlobal>

namespace bench {

template <typename T = QWidget>
T *control(QWidget *window, const char *name)
{
    T *found = window->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

} // namespace bench
