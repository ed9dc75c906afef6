// MEK-7300 and MEK-8222 with a CHM-4100 on the same line (1291, 2071); items under 1290.
#include "capture/parsers/hematology/BloodCountParsers.h"
#include "capture/parsers/hematology/Mek7300Record.h"

namespace qz::parsers::hematology {

void MEK7300CHMEdit(ParseRun& run) { Mek7300Edit(run, true); }

} // namespace qz::parsers::hematology
