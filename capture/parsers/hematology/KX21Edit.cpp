// Sysmex KX21 (0530): 18 cells from column 31, no flag codes; the sample number is the end of the ID field.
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
    {"RDW-SD/CV", "fL/%", 1},
    {"PDW", "fL", 1},
    {"MPV", "fL", 1},
    {"P-LCR", "%", 1},
};

} // namespace

std::span<const SysmexItem> Kx21Items() { return kItems; }

void KX21Edit(ParseRun& run) { SysmexEdit(run, {SysmexKind::KX21, "0530", kItems}); }

} // namespace qz::parsers::hematology
