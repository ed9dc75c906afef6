#pragma once
// The main window as the program builds it: its capture programs' folder, a prompter that answers
// for the user, and one family of services installed the way main() installs them. `window` is the
// pointer the services reach the window through; it is set once the window exists.
#include "main/mainwindow/MainWindow.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <utility>

namespace qz::test {

template <class Install>
std::unique_ptr<qz::mainwindow::MainWindow> WindowWithServices(const std::filesystem::path& binFolder,
                                                               qz::mainwindow::Prompter& prompter,
                                                               qz::mainwindow::MainWindow*& window, Install&& install)
{
    qz::mainwindow::MainWindowOptions o;
    o.binFolder = binFolder;
    o.prompter = &prompter;
    // Each tick comes longer after the last than a file of the program's folders must stand still.
    o.seconds = [clock = std::int64_t{0}]() mutable { return clock += 10; };
    std::forward<Install>(install)(o.services, window);
    auto w = std::make_unique<qz::mainwindow::MainWindow>(std::move(o));
    window = w.get();
    return w;
}

} // namespace qz::test
