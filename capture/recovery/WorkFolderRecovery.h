#pragma once
// At start, what a killed run of the same capture program left in the work folder: its result
// files (named "<Mcd>-<Slot>-...", so another slot's program at work is never touched). A complete
// result file is handed over as it would have been; anything else (a file cut short, the lines of a
// parse that failed part-way, marked unfinished) is moved aside into
// <BaseFolder>/Quarantine/<code>/ with a log line, so it is neither lost nor handed over broken.
//
// Usage (before the program receives anything):
//   qz::capture::RecoverWorkFolder(ctx);     // ctx with its work and hand-over folders set
#include <filesystem>
#include <string_view>

#include "capture/common/CaptureContext.h"

namespace qz::capture {

struct RecoveryReport {
    int handedOver = 0;  // complete result files moved into the hand-over folder
    int setAside = 0;    // incomplete ones moved aside
    int failed = 0;      // files that could be neither (they stay, reported)
};

// True when `bytes` are a whole result file: lines ended by CR LF, each in CP932 and either an
// error line ("ERROR:...") or a result line of at least 19 fields.
bool IsCompleteResultFile(std::string_view bytes);

RecoveryReport RecoverWorkFolder(const CaptureContext& ctx);

} // namespace qz::capture
