#pragma once
// Lab values for the registry window: the request to the linked patient-record product's local page
// that leaves the patient's "<id>.lab" in the hand-over folder, and what the window does with the
// values the file gives.
//
//   window: LaboWait (main/healthcheck/LaboWait.h) removes the old file, calls the request
//           (MainServices::laboRequest -> LaboCgiWorker::post) and reads the file written after it;
//           then  updated = JdomeLaboApply(controls, LaboFills(tables.Komoku2380Table, content));
#include "main/healthcheck/LaboFile.h"
#include "main/jdome/JdomeRecord.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>

namespace qz::send { class LocalPages; }

namespace qz::jdome {

// The window-side item names (the map's first column) the fetch fills, with their control. The
// urine protein comes under "尿淡泊", the name the map gives it.
struct JdomeLaboTarget {
    std::string_view itemName;
    std::string_view control;
};
std::span<const JdomeLaboTarget> JdomeLaboTargets();

// Puts fetched values into the controls: a text box only while it is empty, the urine-protein
// group only while no member is chosen (a value naming no member chooses none but still counts).
// True when anything counted as updated ("血液データ取得更新完了しました。").
bool JdomeLaboApply(JdomeControls& c, std::span<const qz::healthcheck::LaboFill> fills);

// "/~qzn/labo.cgi?labo_inp=<id>=<date>=auto_close" with the ID and the date ("YYYY/MM/DD" or "")
// each percent-encoded (the date's slashes kept); nullopt when the ID is not a plain number (digits only), which could
// change the query or name another patient's file.
std::optional<std::string> LaboCgiPath(std::string_view id, std::string_view date);

enum class LaboCgiOutcome { Answered, TimedOut, Unreachable, Refused };
// One request; waits for the page's answer no longer than the pages' bound; the body is ignored.
LaboCgiOutcome LaboCgiCall(qz::send::LocalPages& pages, std::string_view id, std::string_view date);

// Sends the requests off the caller's thread, one after the other: post() returns at once, as the
// window must not wait for the page (it waits for the file).
class LaboCgiWorker {
public:
    // `timeout` bounds each request; `done` (optional) hears each outcome on the worker thread.
    explicit LaboCgiWorker(std::chrono::milliseconds timeout, std::function<void(LaboCgiOutcome)> done = {});
    // Waits for the request under way (bounded by the time-out); requests not yet sent are dropped.
    ~LaboCgiWorker();
    LaboCgiWorker(const LaboCgiWorker&) = delete;
    LaboCgiWorker& operator=(const LaboCgiWorker&) = delete;

    // `server` such as "http://localhost" (the hand-over settings' LocalServer).
    void post(std::string server, std::string id, std::string date);

private:
    struct Job {
        std::string server, id, date;
    };
    void run();

    std::chrono::milliseconds timeout_;
    std::function<void(LaboCgiOutcome)> done_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stop_ = false;
    std::thread thread_;  // last: starts once the rest is ready
};

} // namespace qz::jdome
