// Sysmex XP-300 (1260): 20 cells from column 76; cells beyond the record give no line.
#include "capture/parsers/hematology/BloodCountParsers.h"
#include "capture/parsers/hematology/SysmexRecord.h"

namespace qz::parsers::hematology {

namespace {

constexpr SysmexItem kItems[] = {
    {"WBC", "x10*2/uL", 0},
    {"RBC", "x10*4/uL", 0},
    {"HGB", "g/dL", 1},
    {"HCT", "%", 1},
    {"MCV", "fL", 1},
    {"MCH", "pg", 1},
    {"MCHC", "g/dL", 1},
    {"PLT", "x10*4/uL", 1},
    {"W-SCR", "%", 1},
    {"W-MCR", "%", 1},
    {"W-LCR", "%", 1},
    {"W-SCC", "x10*2/uL", 0},
    {"W-MCC", "x10*2/uL", 0},
    {"W-LCC", "x10*2/uL", 0},
    {"RDW-SD", "fL", 1},
    {"PDW-CV", "%", 1},
    {"PWD", "fL", 1},
    {"MPV", "fL", 1},
    {"P-LCR", "%", 1},
    {"PCT", "%", 2},
};

} // namespace

void XP300Edit(ParseRun& run) { SysmexEdit(run, {SysmexKind::XP300, "1260", kItems}); }

} // namespace qz::parsers::hematology
