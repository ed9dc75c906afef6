#pragma once
// The printing services of the main window: the result sheet after a result import and the print
// button's sheets, on the window's settings and results database.
#include "main/mainwindow/MainServices.h"

namespace qz::mainwindow { class MainWindow; }

namespace qz::app {

// Fills services.printRecord and services.printSheet. `window` is read at each call (set it once
// the window exists).
void InstallPrintServices(qz::mainwindow::MainServices& services, qz::mainwindow::MainWindow* const& window);

} // namespace qz::app
