#pragma once
// The names of what one capture process keeps for itself.
//
// Two analysers of one kind on one machine are common, and each slot runs a capture process of its
// own. Whatever a process removes, replaces or reads back (its block folder, the work files of its
// folder passes, its raw copies) therefore carries the slot beside the code, so that no process
// deletes, reads or overwrites another's. Logs and output files that are appended stay shared and
// are not named here.
//
// Usage:
//   ProcessName(ctx, Kept::BlockFolder, "c700");              // "c700_2"
//   ProcessName(ctx, Kept::BlockFolder, "c2680-{s}");         // "c2680-2": the slot where the name puts it
//   ProcessName(ctx, Kept::WorkFile, "WkData9010.txt");       // "WkData9010_2.txt"
//   ProcessName(ctx, Kept::RawCopy, "0980-20261229101500_0001.txt");  // "0980-02-20261229101500_0001.txt"
//   ProcessName(ctx, Kept::ResultFile, "2026122910150000001~QZB.csv");   // "0490-2-2026122910150000001~QZB.csv"
//   ProcessName(ctx, Kept::HandOverNote, "00ab...ef.handover");        // "~0490-2-00ab...ef.handover"
//   QuarantineFolder(ctx);                                    // "<BaseFolder>/Quarantine/0490_2"
#include <filesystem>
#include <system_error>
#include <string>
#include <string_view>

#include "capture/common/CaptureContext.h"

namespace qz::capture {

enum class Kept {
    BlockFolder,  // a receive routine's block folder in the data folder, made anew at each reception
    WorkFile,     // a work file of a folder pass in the data folder (its list of inputs, its records)
    RawCopy,      // a raw copy under Slog: "<code 0000>-<slot 00>-<stamp>_<n>.<ext>"
    ResultFile,   // a result file in the work folder and its hand-over: "<code>-<slot>-<rest>"
    HandOverNote, // a folder import's note of an input being handed over: "~<code>-<slot>-<rest>"
};

// The name of that kind for this process, from the name the code alone gives it. "{s}" in `name`
// marks the place of the slot where the name has one of its own; otherwise a block folder takes
// "_<slot>" at its end, a work file before its extension and a raw copy "<slot 00>-" after the
// code. A process without a slot (run outside the slots) keeps the code's name. The slot is
// reduced to safe characters.
// A result file and a hand-over note are named from the process's code (ctx.mcd) and slot, and
// `name` is what follows them ("" gives the prefix the start sweep looks for). Their slot field
// stands even when it is empty ("0490--..."): these names stand in the work folder across an
// upgrade, and a process without a slot must never take another slot's files for its own.
std::string ProcessName(const CaptureContext& ctx, Kept kind, std::string_view name);

// The folder where this process sets aside the inputs and work files it cannot take:
// "<BaseFolder>/Quarantine/<code 0000>_<slot>" ("<code 0000>" alone outside the slots). Each slot has
// its own, so a free name found there is never taken by another process in the same instant.
std::filesystem::path QuarantineFolder(const CaptureContext& ctx);

// Moves `file` into that folder under a free name (never replacing one that another took meanwhile);
// `target` gets the name taken. `name`, when given, is kept instead of the one `file` lies under (an
// input held under its claimed name). Returns the error, empty when moved.
std::error_code SetAsideInQuarantine(const CaptureContext& ctx, const std::filesystem::path& file,
                                     std::filesystem::path& target, const std::filesystem::path& name = {});

} // namespace qz::capture
