#pragma once
// What a send needs from the rest of the program, handed in by the caller instead of read from
// globals: the results database, the loaded settings and settings tables, the log, the clock, the
// process-wide file counters and the few places where a send talks to the user or the network.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "base/foundation/AppendOnce.h"

namespace qz {
class Settings;
}
namespace qz::sql {
class Database;
}

namespace qz::send {

struct SendTables;
class WriterRegistry;
class TargetPlan;

// The points of an automatic send where a test stops the program as a kill would.
enum class SendStep {
    Planned,    // a file step of a target is kept, not made yet
    Made,       // the step is made, the next one not planned yet
    Delivered   // the target is marked as delivered, the next target not begun
};
// The seam is told the step and the writer of the target.
using SendStepSeam = std::function<void(SendStep, std::string_view writer)>;

// Settings as loaded at start: text values by (section, key), a missing key reading as empty.
class SettingsView {
public:
    virtual ~SettingsView() = default;
    virtual std::string Get(std::string_view section, std::string_view key) const = 0;
    // The value the settings file holds at this moment (a key edited in the file after the start
    // is seen), "" when the file lacks it. Settings that have no file behind them answer as Get.
    virtual std::string FileValue(std::string_view section, std::string_view key) const { return Get(section, key); }
};

// Plain in-memory settings (tests, and an adapter filled from the program's settings object).
// Section and key names compare case-insensitively, as in the INI file.
class MapSettings : public SettingsView {
public:
    std::string Get(std::string_view section, std::string_view key) const override;
    void Set(std::string_view section, std::string_view key, std::string_view value);
private:
    std::map<std::string, std::string> values_;
};

// The program's settings object, read at every call: a value a settings form saved reaches the
// next send without a reload.
class HeldSettings : public SettingsView {
public:
    explicit HeldSettings(const qz::Settings& settings) : settings_(settings) {}
    std::string Get(std::string_view section, std::string_view key) const override;
    std::string FileValue(std::string_view section, std::string_view key) const override;
private:
    const qz::Settings& settings_;
};

// The re-send question; the window shows it, tests answer it. true = OK.
class ResendPrompt {
public:
    virtual ~ResendPrompt() = default;
    virtual bool ConfirmResend(const std::string& message, const std::string& title) = 0;
};

// Calls of the linked product's pages on its local web server.
enum class PageOutcome { Done, TimedOut, Unreachable };
class LocalPages {
public:
    virtual ~LocalPages() = default;
    // Requests "/~qzn/...?..." and waits, bounded, for the page's answer.
    virtual PageOutcome Call(const std::string& pathAndQuery) = 0;
    // Whether the local web server answers at all.
    virtual bool ServerRunning() = 0;
};

// Process-wide counters of export file names and archive copies; 0 when the main window loads.
struct SendCounters {
    std::int32_t exportFileCounter = 0;
    std::int64_t sendFileSeq = 0;

    // The run of the main window's send button: the specific-health-check documents of one run
    // share one submission folder. RunDocumentCount is 0 before the run's first document.
    std::int16_t RunDocumentCount = 0;
    std::int32_t RunTotalCount = 0;
    std::string RunFolder;
    std::string DataFolder;
    // Called by the send button after the last record of its run.
    void EndSendRun()
    {
        RunDocumentCount = 0;
        RunTotalCount = 0;
        RunFolder.clear();
        DataFolder.clear();
    }
};

using LogSink = std::function<void(std::string_view callerCode, std::string_view message)>;
using Clock = std::function<std::chrono::system_clock::time_point()>;

// Folders of the linked patient-record product read from its init.dat at start (empty when the
// file did not give them).
struct LinkedProductFolders {
    std::string attachFolder;
    std::string autoFolder;
    std::string baseFolder;
};

struct SendEnvironment {
    qz::sql::Database& db;
    const SettingsView& settings;
    const SendTables& tables;
    SendCounters& counters;
    LogSink log;                        // LogWrite of the program; may be empty in tests
    Clock clock;                        // empty: the system clock
    ResendPrompt* prompt = nullptr;     // null: the question is answered OK
    LocalPages* pages = nullptr;        // null: pages are not called, the server counts as down
    const WriterRegistry* writers = nullptr;   // null: the built-in writers
    LinkedProductFolders linked;
    // The computer's name as start-up found it (upper case, at most 15 characters).
    std::string computerName;
    // Pauses of a send (empty: a real sleep); tests pass a recorder.
    std::function<void(std::chrono::milliseconds)> sleep;
    // Plays a slot's notification sound without waiting (empty: no sound).
    std::function<void(const std::string&)> playSound;
    // An error box that a routine shows in the middle of a send and the send goes on (message,
    // title); empty: nothing is shown.
    std::function<void(const std::string&, const std::string&)> showError;
    // Called inside each append to an output file (tests take the file away or put one in its
    // place there); null: nothing is called.
    const qz::AppendSeam* appendSeam = nullptr;
    // Called at each step of an automatic send (tests stop the program there); null: nothing.
    const SendStepSeam* stepSeam = nullptr;

    void Sleep(std::chrono::milliseconds d) const;

    std::chrono::system_clock::time_point Now() const;
};

// One send: the per-call values that writers used to share as module variables.
struct SendContext {
    SendEnvironment& env;
    std::string keyNo;
    std::string kikiCd;          // instrument code of the record being sent
    std::string patientIdText;   // numeric patient ID as a plain number, else empty
    std::string dateText;        // trimmed exam date
    std::string sendMode;
    // The file steps of the target being sent, kept with a pending automatic send (null for a
    // send that is not pending: nothing is kept).
    TargetPlan* plan = nullptr;

    std::string Setting(std::string_view section, std::string_view key) const
    {
        return env.settings.Get(section, key);
    }
    // Read from the settings file when the send runs, not as loaded at start.
    std::string FileSetting(std::string_view section, std::string_view key) const
    {
        return env.settings.FileValue(section, key);
    }
};

} // namespace qz::send
