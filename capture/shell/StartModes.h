#pragma once
// What the start of communication runs for each instrument code, and the importers the polling
// timer calls. Both are tables of data, looked up by the code as exact text.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::shell {

enum class StartMode {
    Serial,          // the receive loop, with the row's overrides
    Polling,         // the polling timer runs the code's importer(s)
    OneShotImport,   // one folder import, then the program ends
    Nothing,         // no port, no timer
    VersionMessage,  // only the version message
    Unsupported      // logged as unsupported, abnormal end
};

struct StartRow {
    StartMode mode = StartMode::Unsupported;
    std::string_view delimiterCode;  // replaces the slot's Delimiter when not empty
    int replyMode = -1;              // -1: ReplyMode unchanged
    bool keepDelimiter = false;      // one byte more than the record from each record read
    int defaultIntervalMs = 0;       // polling: interval when the slot's Interval is empty
    std::string_view oneShotImporter;  // the code's link-folder parser in the parser registry
};

// The row of `mcd`; Unsupported for any text the table does not hold (the empty text included).
StartRow FindStartMode(std::string_view mcd);

// Every code the table names, in table order (for tests and the dispatch check).
std::vector<std::string_view> StartModeCodes(StartMode mode);

inline constexpr const char* kVersionMessage =
    "QZ_Comm Ver4.30より前をご利用下さい。ご迷惑をおかけします。";

// The polling interval after a start: the slot's `Interval` in whole seconds (a fraction rounds,
// halves to the even one), or the row's default when it is empty. A value that is not a number, or
// whose milliseconds fall outside 0..65535, leaves `previousMs` (the timer's current interval). 0
// means the timer never ticks.
int PollingIntervalMs(std::string_view intervalSetting, int defaultMs, int previousMs);
// The timer's interval before any start.
inline constexpr int kTimerDesignIntervalMs = 8000;

// Importers a tick runs for a polling code: its link-folder parsers in the parser registry, in
// order (2920 runs two). Empty for other codes.
std::vector<std::string_view> PollingImporters(std::string_view mcd);

// Codes whose receive routine arms the timer as an idle timer: a tick raises the receive
// time-out flag instead of importing.
bool IsIdleTimerCode(std::string_view mcd);

} // namespace qz::shell
