/*
 * Both functions fetch their window from its class's instance() and block in exec() until it
 * closes.
 */
#include "options/OptionWindows.h"

#include "options/WReduction.h"
#include "options/Watermark.h"

namespace options {

void showWatermarkModal()
{
    Watermark::instance()->exec();
}

void showThumbnailSheet(QWidget *mainWindow, std::function<void(const QString &size)> setSize)
{
    WReduction::instance(mainWindow, std::move(setSize))->exec();
}

} // namespace options
