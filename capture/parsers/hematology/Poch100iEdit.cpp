// Sysmex poch-100i and poch-80i (0040): 19 cells from column 76, tenths written with one decimal.
#include "capture/parsers/hematology/BloodCountParsers.h"
#include "capture/parsers/hematology/SysmexRecord.h"

namespace qz::parsers::hematology {

namespace {

constexpr SysmexItem kItems[] = {
    {"WBC", "10^2/uL", 0},
    {"RBC", "10^4/uL", 0},
    {"HGB", "g/dL", -1},
    {"HCT", "%", -1},
    {"MCV", "fL", -1},
    {"MCH", "pg", -1},
    {"MCHC", "g/dL", -1},
    {"PLT", "10^4/uL", -1},
    {"W-SCR", "%", -1},
    {"W-MCR", "%", -1},
    {"W-LCR", "%", -1},
    {"W-SCC", "10^2/uL", 0},
    {"W-MCC", "10^2/uL", 0},
    {"W-LCC", "10^2/uL", 0},
    {"RDW-SD", "fL", -1},
    {"RDW-CV", "%", -1},
    {"PDW", "fL", -1},
    {"MPV", "fL", -1},
    {"P-LCR", "%", -1},
};

} // namespace

void Poch100iEdit(ParseRun& run) { SysmexEdit(run, {SysmexKind::Poch100i, "0040", kItems}); }

} // namespace qz::parsers::hematology
