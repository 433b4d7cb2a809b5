#pragma once
// The export of the main window's photo as a JPEG file, and its quality.

#include "imaging/PhotoPreparation.h"

#include <QImage>
#include <QtGlobal>

#include <optional>

// The writer's quality, 0 to 1024, for the quality slider's 0 to 100.
qint32 exportQuality(int sliderValue);

// Writes the photo prepared from `source` with `settings` (the export's: the
// photo output names the file, the quality is the slider's). `preview` is the
// picture the preview made of the same source with `previewSettings`: when
// those make the same picture it is written as it is, and no other full-size
// copy is made (a 100-megapixel photo takes 400 MB a copy); else the photo is
// prepared again. The file is written atomically: on failure a file already
// there keeps its bytes. The result is the file as written.
PhotoPreparation::File
exportPhoto(const QImage &source, const PhotoPreparation::Settings &settings,
            const QImage &preview = {},
            const std::optional<PhotoPreparation::Settings> &previewSettings = {});
