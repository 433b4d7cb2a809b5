#pragma once
// The preparation settings of the main window's options together with the
// application's: the frame colour last chosen, the watermark settings, the
// selected picture (whose width limits the mark) and the thumbnail options;
// no working folder (each batch is given the one its window checked). They
// read shared state: build them on the GUI thread, then hand the value to
// any thread.

#include "imaging/ImageOptions.h"
#include "imaging/PhotoPreparation.h"

#include <QImage>

PhotoPreparation::Settings preparationSettings(PhotoPreparation::Use use,
                                               const ImageOptions &options,
                                               const QImage &selectedPicture);
