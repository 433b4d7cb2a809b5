#include "main_window/JpegExport.h"

#include "platform/Text.h"

qint32 exportQuality(int sliderValue)
{
    return platform::toInt32(double(qint64(sliderValue) * 1024) / 100.0);
}
