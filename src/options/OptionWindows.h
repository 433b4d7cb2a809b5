#pragma once
// How the main window opens the option windows: its watermark options button
// and its thumbnail options button call these. Both return once the window
// has closed.

class QWidget;

namespace options {

// The watermark window, shown modally.
void showWatermarkModal();
// The thumbnail options sheet, modal within the main window.
void showThumbnailSheet(QWidget *mainWindow);

} // namespace options
