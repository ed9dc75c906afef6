#pragma once
// The manual-entry services of the main window: the manual-entry windows, the rack-position
// window on the window's rack table, the start-up progress window and the label windows.
#include "main/mainwindow/MainServices.h"

namespace qz::mainwindow { class MainWindow; }

namespace qz::app {

// Fills services.manualEntry, rackWindow, splash, barcodeWindow and labelWindow. `window` is read
// at each call (set it once the window exists).
void InstallEntryServices(qz::mainwindow::MainServices& services, qz::mainwindow::MainWindow* const& window);

} // namespace qz::app
