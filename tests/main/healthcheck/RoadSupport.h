#pragma once
// What the road tests of the entry windows share: QZ_Varnet's main window with the program's
// health-check services, message boxes that answer every question with OK and keep what they
// showed, today's date as the records carry it, and settings files written as the program writes
// them (CP932, CR LF).
#include "main/app/HealthCheckServices.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"
#include "main/mainwindow/MainWindow.h"
#include "tests/main/mainwindow/WindowWithServices.h"
#include "tests/support/WriteText.h"

#include <QDate>
#include <QString>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qz::healthcheck::test {

struct AnsweringPrompter : qz::mainwindow::Prompter {
    std::vector<QString> errors, questions, infos;
    void error(const QString& t) override { errors.push_back(t); }
    void info(const QString& t) override { infos.push_back(t); }
    bool okCancel(const QString& t) override
    {
        questions.push_back(t);
        return true;
    }
};

// The main window of a data folder under `root` (its settings file written beforehand).
struct RoadWindow {
    AnsweringPrompter prompt;
    qz::mainwindow::MainWindow* window = nullptr;
    std::unique_ptr<qz::mainwindow::MainWindow> main;
    std::size_t startErrors = 0;   // messages of the start (there is no capture program to run)

    explicit RoadWindow(const std::filesystem::path& root)
    {
        main = qz::test::WindowWithServices(root, prompt, window, qz::app::InstallHealthCheckServices);
    }
    bool start()
    {
        const bool started = main->startUp();
        startErrors = prompt.errors.size();
        return started;
    }
};

inline std::string Today() { return QDate::currentDate().toString("yyyyMMdd").toStdString(); }

inline void WriteCp932(const std::filesystem::path& file, const std::string& text)
{
    ASSERT_TRUE(qz::test::WriteWindowsText(file, text));
}

} // namespace qz::healthcheck::test
