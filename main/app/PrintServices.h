#pragma once
// The printing services of the main window: the result sheet after a result import and the print
// button's sheets, on the window's settings and results database.
#include "main/mainwindow/MainServices.h"
#include "main/reports/ReportContext.h"

#include <filesystem>
#include <string>

namespace qz::mainwindow { class MainWindow; }

namespace qz::app {

// Fills services.printRecord and services.printSheet. `window` is read at each call (set it once
// the window exists).
void InstallPrintServices(qz::mainwindow::MainServices& services, qz::mainwindow::MainWindow* const& window);

// The context of a report of the data folder `data`: templates in "XLS", print copies in
// "ReportWork", today's date; `output` converts and prints, `log` takes the failures.
qz::reports::ReportContext ReportContextOf(const std::filesystem::path& data, const std::string& printer,
                                           qz::reports::WorkbookOutput* output, qz::LogWriter* log);

} // namespace qz::app
