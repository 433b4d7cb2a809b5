#pragma once
// How the main window opens the option windows: its watermark options button
// and its thumbnail options button call these. Both return once the window
// has closed.

#include <functional>

class QString;
class QWidget;

namespace options {

// The watermark window, shown modally.
void showWatermarkModal();
// The thumbnail options sheet, modal within the main window; its presets
// set the main window's size field through `setSize`.
void showThumbnailSheet(QWidget *mainWindow, std::function<void(const QString &size)> setSize);

} // namespace options
