#pragma once
// The master-table editors and the lists of the main window's 設定 and 表示 menus.
#include "main/mainwindow/MainServices.h"

namespace qz::mainwindow { class MainWindow; }

namespace qz::app {

// Fills the master hooks of `services`. `window` is read at each call (set it once the window
// exists). The table editors work through MasterContextOf (copy-and-swap of the window's tables).
void InstallMasterServices(qz::mainwindow::MainServices& services, qz::mainwindow::MainWindow* const& window);

} // namespace qz::app
