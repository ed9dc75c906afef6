#pragma once
// The health-check entry windows of the main window (health-check button, list double-click), one
// row per instrument code, on the window's results database and settings.
#include "main/mainwindow/MainServices.h"

namespace qz::mainwindow { class MainWindow; }

namespace qz::app {

// Fills services.healthCheckForm. The forms take the window's services.laboRequest at each opening.
// `window` is read at each call.
void InstallHealthCheckServices(qz::mainwindow::MainServices& services, qz::mainwindow::MainWindow* const& window);

} // namespace qz::app
