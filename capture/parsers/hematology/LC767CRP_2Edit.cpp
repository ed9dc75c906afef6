// LC-767CRP family, second record pattern (1761): 9-column item fields from column 110; the
// flags give comments but leave the value as sent. Item codes stay those of 1760.
#include "capture/parsers/hematology/BloodCountParsers.h"
#include "capture/parsers/hematology/FukudaRecord.h"

namespace qz::parsers::hematology {

void LC767CRP_2Edit(ParseRun& run)
{
    FukudaModel model = Lc767Model(110, 9, Lc767FlagsKeepValue);
    Lc767Edit(run, model, 66, 20);
}

} // namespace qz::parsers::hematology
