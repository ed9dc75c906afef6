// MEK-6308 sharing its line with a CHM-4100 (0491); items numbered under 0490.
#include "capture/parsers/hematology/BloodCountParsers.h"
#include "capture/parsers/hematology/NihonKohdenRecord.h"

namespace qz::parsers::hematology {

void MEK6308CHMEdit(ParseRun& run)
{
    NkRecordEdit(run, NkChmModel(Mek6308Blood(), {"0490090", "CRP", "mg/dL"}, {"0490100", "HbA1c", "%"}, false));
}

} // namespace qz::parsers::hematology
