#pragma once
// Reads the preparation options from the main window's controls.

#include "imaging/ImageOptions.h"

class QWidget;

// The controls are found by object name; the numbers are the ones their texts
// start with. A control that is missing keeps its default, and so does every
// option when there is no window.
ImageOptions readImageOptions(const QWidget *mainWindow);
