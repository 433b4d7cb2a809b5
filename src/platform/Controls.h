#pragma once
// Small helpers for laying out windows by absolute geometry.

#include <QFont>
#include <QRect>
#include <QWidget>

namespace platform {

// The application font at a size in pixels (sizes in points are pixels here).
inline QFont pixelFont(int pixels, bool bold = false)
{
    QFont font;
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// Names a control, puts it in its parent and gives it its place.
template <typename T>
T *place(T *control, const char *name, QWidget *parent, QRect geometry)
{
    control->setObjectName(QLatin1String(name));
    control->setParent(parent);
    control->setGeometry(geometry);
    return control;
}

} // namespace platform
