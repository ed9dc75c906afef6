#pragma once
// The health-check entry windows of the main window (health-check button, list double-click), one
// row per instrument code, on the window's results database and settings.
#include "main/mainwindow/MainServices.h"

namespace qz::mainwindow { class MainWindow; }

namespace qz::app {

// Fills services.healthCheckForm. Takes services.laboRequest as it stands, so it is called after
// the services that provide the lab-value request. `window` is read at each call.
void InstallHealthCheckServices(qz::mainwindow::MainServices& services, qz::mainwindow::MainWindow* const& window);

} // namespace qz::app
