// Nihon Kohden MEK-7300 and MEK-8222 alone (1290, 2070): header record or CRP/HCT record.
#include "capture/parsers/hematology/BloodCountParsers.h"
#include "capture/parsers/hematology/Mek7300Record.h"

namespace qz::parsers::hematology {

void MEK7300Edit(ParseRun& run) { Mek7300Edit(run, false); }

} // namespace qz::parsers::hematology
