// Horiba Pentra MS CRP (1440): ASTM E1394 records from the reception's block files.
#include "capture/parsers/hematology/AstmResultTable.h"
#include "capture/parsers/hematology/BloodCountParsers.h"

namespace qz::parsers::hematology {

namespace {

constexpr TestCode kCodes[] = {
    {"WBC", "1440010"},  {"LYM#", "1440020"}, {"LYM%", "1440030"}, {"MON#", "1440040"},
    {"MON%", "1440050"}, {"NEU#", "1440060"}, {"NEU%", "1440070"}, {"EOS#", "1440080"},
    {"EOS%", "1440090"}, {"BAS#", "1440100"}, {"BAS%", "1440110"}, {"ALY#", "1440120"},
    {"ALY%", "1440130"}, {"LIC#", "1440140"}, {"LIC%", "1440150"}, {"RBC", "1440160"},
    {"HGB", "1440170"},  {"HCT", "1440180"},  {"MCV", "1440190"},  {"MCH", "1440200"},
    {"MCHC", "1440210"}, {"RDW", "1440220"},  {"PLT", "1440230"},  {"MPV", "1440240"},
    {"PCT", "1440250"},  {"PDW", "1440260"},  {"CRP", "1440270"},
};

} // namespace

void PentraMSCRPEdit(ParseRun& run) { AstmResultTableEdit(run, kCodes, false); }

} // namespace qz::parsers::hematology
