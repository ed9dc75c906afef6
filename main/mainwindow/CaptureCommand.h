#pragma once
// Which capture program serves an instrument code, and the arguments it is started with.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qz::mainwindow {

enum class CaptureProgram {
    None,     // no capture program serves the code (manual entry 9998)
    Ostrel,   // serial capture
    Ostrel2,  // bidirectional capture
    Ostrel3,  // network capture
    Ostrel2898,  // the site build of Ostrel for code 0260 at hospital code 2898
};

// The program for a slot's code. `orderXs` is the slot's OrderXS, `hospCd` User/HospCD.
CaptureProgram ChooseCaptureProgram(std::string_view mcd, std::string_view orderXs, std::string_view hospCd);

// Absolute path of the program in the main program's own folder (never a search of PATH).
std::filesystem::path CaptureProgramPath(CaptureProgram program, const std::filesystem::path& binFolder);

// The seven fields, each its own argument, so a data folder (holding "/") and an ID holding "="
// arrive intact: code, display flag, slot, data folder, patient ID, one-ear flag, entry key.
struct CaptureFields {
    std::string mcd;
    std::string display;
    int slot = 0;
    std::string baseFolder;
    std::string patientId;
    bool oneEar = false;
    std::string entryKey;
};
std::vector<std::string> CaptureArguments(const CaptureFields& f);

} // namespace qz::mainwindow
