// MEK-6400 family with a CHM-4100 on the same line (0021, 1171, 1321); items under 0020.
#include "capture/parsers/hematology/BloodCountParsers.h"
#include "capture/parsers/hematology/NihonKohdenRecord.h"

namespace qz::parsers::hematology {

void MEK6400CHMEdit(ParseRun& run)
{
    NkRecordEdit(run, NkChmModel(Mek6400Blood(), {"0020190", "CRP", "mg/dL"}, {"0020200", "HbA1c", "%"}, true));
}

} // namespace qz::parsers::hematology
