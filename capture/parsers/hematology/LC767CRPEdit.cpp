// Fukuda Denshi LC-767CRP, LC-787CRP, LC-710 (1760): 10-column item fields from column 92 with two
// flags each; the flag letters travel with the value.
#include "capture/parsers/hematology/BloodCountParsers.h"
#include "capture/parsers/hematology/FukudaRecord.h"

namespace qz::parsers::hematology {

void LC767CRPEdit(ParseRun& run)
{
    FukudaModel model = Lc767Model(92, 10, Lc767Flags);
    Lc767Edit(run, model, 62, 16);
}

} // namespace qz::parsers::hematology
