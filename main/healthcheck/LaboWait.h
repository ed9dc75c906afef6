#pragma once
// One lab-value hand-over without blocking the window: the patient's old "<id>.lab" is removed,
// the request goes out (the linked product's page writes the file), and a timer looks for the new
// file until it is there and has stopped growing, or until the bound has passed. Only a file
// written after the request is read, so an earlier examination's file is never taken for this one.
//
//   wait_.start({folder, id, date}, request, [this](const LaboOutcome& o) { ... });
//
// `done` runs once, on the window's thread, after start() has returned.
#include "main/healthcheck/LaboFile.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace qz::healthcheck {

// The request to the linked product's page for one patient and date ("YYYY/MM/DD" or "").
using LaboRequest = std::function<void(const std::string& id, const std::string& date)>;

struct LaboOutcome {
    enum class Kind { Read, NoFolder, NoFile, Unreadable } kind = Kind::NoFile;
    LaboContent content;
    std::string detail;  // what failed, for Unreadable
};

struct LaboJob {
    std::filesystem::path folder;
    std::string id;    // LaboPatientId
    std::string date;
};

class LaboWait : public QObject {
public:
    explicit LaboWait(QObject* parent = nullptr);

    void setBounds(std::chrono::milliseconds timeout, std::chrono::milliseconds poll);
    bool busy() const { return timer_.isActive(); }
    // False (and nothing done) while a wait runs.
    bool start(const LaboJob& job, const LaboRequest& request, std::function<void(const LaboOutcome&)> done);

private:
    void poll();
    void finish(LaboOutcome outcome);

    QTimer timer_;
    std::chrono::milliseconds timeout_{std::chrono::seconds(30)};
    std::chrono::milliseconds poll_{250};
    std::chrono::steady_clock::time_point deadline_;
    std::filesystem::path file_;
    std::uintmax_t lastSize_ = static_cast<std::uintmax_t>(-1);
    std::function<void(const LaboOutcome&)> done_;
};

} // namespace qz::healthcheck
