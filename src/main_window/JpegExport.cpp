#include "main_window/JpegExport.h"

#include "imaging/PhotoPreparation.h"

qint32 exportQuality(int sliderValue)
{
    return PhotoPreparation::quality1024(sliderValue);
}
