#pragma once
// Which window a result opens in (double-click on a list row or a summary cell, and the detail /
// same-day / time-series / manual-entry commands). The windows themselves belong to other parts of
// the program and are reached through hooks; an empty hook opens nothing (nothing is pretended).
#include "base/database/KensaHead.h"

#include <functional>
#include <string>
#include <string_view>

namespace qz::lists {

enum class ResultWindow { HealthCheck, Detail, SameDay, TimeSeries };

// The double-click rule: health-check and J-DOME codes ("9050", "9060", "9080", "2380") open their
// entry windows, any other code follows User/ViewDisp ("2" same day, "3" time series, else detail).
ResultWindow ChooseWindow(std::string_view kikiCd, std::string_view viewDisp);
bool IsEntryFormCode(std::string_view kikiCd);

// Each window hook returns true when the window stored a change (the lists are then re-displayed).
struct ResultWindowHooks {
    std::function<bool(const std::string& keyNo)> detail;                                   // detail window
    std::function<bool(const std::string& keyNo, const qz::db::HeadBrief& head)> sameDay;   // same-day window
    std::function<bool(const std::string& keyNo, const qz::db::HeadBrief& head)> timeSeries;
    std::function<bool(const std::string& code, const std::string& keyNo)> healthCheck;     // 9050/9060/9080/2380
    // Manual-entry window on a manually entered result (its key and date).
    std::function<bool(const std::string& keyNo, const std::string& ymd)> manualEntry;
    // Error message box (title of the program).
    std::function<void(const std::string& text)> error;
};

enum class OpenCommand { DoubleClick, Detail, SameDay, TimeSeries, ManualEntry };

// Opens the result `keyNo` by the command's rule. `kikiCd` is the instrument code when the caller
// knows it (summary cell), else empty and looked up. Returns true when a window stored a change.
bool OpenResult(qz::sql::Database& db, const ResultWindowHooks& hooks, OpenCommand command, const std::string& keyNo,
                std::string kikiCd, std::string_view viewDisp);

} // namespace qz::lists
