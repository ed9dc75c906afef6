#include "main/app/PrintServices.h"

#include "main/mainwindow/MainWindow.h"
#include "main/reports/SheetPrinter.h"

#include <memory>

namespace qz::app {

void InstallPrintServices(qz::mainwindow::MainServices& services, qz::mainwindow::MainWindow* const& window)
{
    struct State {
        qz::mainwindow::MainWindow* const* window = nullptr;
        std::string current;   // the current printer: the last one a sheet or the dialog chose
    };
    auto state = std::make_shared<State>();
    state->window = &window;

    services.printRecord = [state](const std::string& keyNo, const std::string& printKind) -> std::string {
        if (!*state->window) return {};
        qz::mainwindow::MainWindow& w = **state->window;
        return qz::reports::KensaPrint({w.database(), w.settings(), state->current}, keyNo, printKind);
    };
    services.printSheet = [state](const std::string& keyNo, std::string& printer) -> std::string {
        if (!*state->window) return {};
        qz::mainwindow::MainWindow& w = **state->window;
        std::string status = qz::reports::KensaPrint2({w.database(), w.settings(), printer}, keyNo);
        state->current = printer;
        return status;
    };
}

} // namespace qz::app
