#include "main/app/SettingsServices.h"

#include "main/mainwindow/MainWindow.h"

namespace qz::app {

void InstallSettingsServices(qz::mainwindow::MainServices& services, qz::mainwindow::MainWindow* const& window)
{
    (void)services;
    (void)window;
}

} // namespace qz::app
