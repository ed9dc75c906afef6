#pragma once
// The master-file editors' context taken from the main window: its tables (copy-and-swap), held
// settings, results database and the folder of shipped files. For the services that open the
// editors (menus of the main window, buttons of the settings forms):
//   qz::masters::FormGluEdit(qz::app::MasterContextOf(*window));
#include "main/masters/MasterForms.h"

namespace qz::mainwindow { class MainWindow; }

namespace qz::app {

qz::masters::MasterContext MasterContextOf(qz::mainwindow::MainWindow& window);

} // namespace qz::app
