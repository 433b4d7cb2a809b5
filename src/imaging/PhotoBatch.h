#pragma once
// What the main window hands a transfer window when its batch starts: every
// row of the picture list (the batch takes the selected ones, the progress
// counts them all), the options as the controls stand, and the preparation
// settings of the batch's use, built on the GUI thread. The transfer windows
// read nothing else of the main window.

#include "imaging/ImageOptions.h"
#include "imaging/PhotoPreparation.h"

#include <QList>
#include <QString>

#include <functional>

struct PhotoRow {
    QString path;          // the file's full path
    bool selected = false;
};

struct PhotoBatch {
    QList<PhotoRow> rows;  // in list order
    ImageOptions options;
    PhotoPreparation::Settings preparation;
};

// Set by whoever owns the picture list (the main window); empty: no photos.
using PhotoBatchSource = std::function<PhotoBatch(PhotoPreparation::Use use)>;
