// Beckman Coulter AC.T series (1530): ASTM E1394 records with "!" between components, flags
// inside the value and reference ranges "a to b".
#include "capture/parsers/hematology/AstmResultTable.h"
#include "capture/parsers/hematology/BloodCountParsers.h"

namespace qz::parsers::hematology {

namespace {

constexpr TestCode kCodes[] = {
    {"WBC", "1530010"}, {"RBC", "1530020"},  {"Hgb", "1530030"}, {"Hct", "1530040"},
    {"MCV", "1530050"}, {"MCH", "1530060"},  {"MCHC", "1530070"}, {"Plt", "1530080"},
    {"LY#", "1530090"}, {"LY%", "1530100"},
};

} // namespace

void ACTEdit(ParseRun& run) { AstmResultTableEdit(run, kCodes, true); }

} // namespace qz::parsers::hematology
