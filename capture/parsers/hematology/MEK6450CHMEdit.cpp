// MEK-6450 with a CHM-4100 on the same line (1231); items under 1230.
#include "capture/parsers/hematology/BloodCountParsers.h"
#include "capture/parsers/hematology/NihonKohdenRecord.h"

namespace qz::parsers::hematology {

void MEK6450CHMEdit(ParseRun& run)
{
    NkRecordEdit(run, NkChmModel(Mek6450Blood(), {"1230210", "CRP", "mg/dL"}, {"1230230", "HbA1c", "%"}, false));
}

} // namespace qz::parsers::hematology
