#pragma once
// The order services of the main window: the readers of the slots' order folders and the order
// look-up of the result import, on the window's settings and results database.
#include "main/mainwindow/MainServices.h"

namespace qz::mainwindow { class MainWindow; }

namespace qz::app {

// Fills services.orderRead and services.orderSearch. `window` is read at each call (set it once
// the window exists).
void InstallOrderServices(qz::mainwindow::MainServices& services, qz::mainwindow::MainWindow* const& window);

} // namespace qz::app
