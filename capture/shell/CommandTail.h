#pragma once
// The capture program's command line: instrument code, display flag, slot, data folder, patient ID,
// one-ear flag and entry key.
//
// Two forms are read. The main program passes the seven fields as seven separate arguments, so a
// data folder (which holds "/" on this platform) and a patient ID holding "=" arrive intact. The
// older single-argument form "/0260=1=3=<folder>=<id>=0=<key>" is still understood: only its leading
// "/" marks the form and is dropped; a "/" inside a field stays, since it is part of a path here.
#include <string>
#include <vector>

namespace qz::capture { struct CaptureContext; }

namespace qz::shell {

struct CommandTail {
    std::string mcd;            // instrument code as given (trimmed)
    std::string display = "0";  // "1" shows the window; empty -> "0"
    std::string slot;
    std::string baseFolder;
    std::string patientId;
    std::string oneEar = "0";   // empty -> "0"
    std::string entryKey;
};

// `args` are the program's arguments without the program name.
CommandTail ParseCommandTail(const std::vector<std::string>& args);

// Puts the seven fields into the capture context of a program run.
void ApplyCommandTail(const CommandTail& tail, capture::CaptureContext& ctx);

} // namespace qz::shell
