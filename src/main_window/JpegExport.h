#pragma once
// The quality of an exported JPEG file.

#include <QtGlobal>

// The writer's quality, 0 to 1024, for the quality slider's 0 to 100.
qint32 exportQuality(int sliderValue);
