#pragma once
// The settings forms of the main window's 設定 menu, on the window's held settings.
#include "main/mainwindow/MainServices.h"

namespace qz::mainwindow { class MainWindow; }
namespace qz::detail { class Prompter; }

namespace qz::app {

// Fills the settings-form hooks of `services`. `window` is read at each call (set it once the
// window exists); the instrument-slot form's boxes go to `prompter` (null: the main window's).
void InstallSettingsServices(qz::mainwindow::MainServices& services, qz::mainwindow::MainWindow* const& window,
                             qz::detail::Prompter* prompter = nullptr);

} // namespace qz::app
