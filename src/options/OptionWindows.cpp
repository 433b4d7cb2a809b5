#include "options/OptionWindows.h"

#include "options/WReduction.h"
#include "options/Watermark.h"

namespace options {

void showWatermarkModal()
{
    Watermark::instance()->exec();
}

void showThumbnailSheet(QWidget *mainWindow)
{
    WReduction::instance(mainWindow)->exec();
}

} // namespace options
