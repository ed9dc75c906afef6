// MEK-6318 or MEK-6308 sharing its line with a CHM-4100 (0281); items numbered under 0280.
#include "capture/parsers/hematology/BloodCountParsers.h"
#include "capture/parsers/hematology/NihonKohdenRecord.h"

namespace qz::parsers::hematology {

void MEK6318CHMEdit(ParseRun& run)
{
    NkRecordEdit(run, NkChmModel(Mek6318Blood(), {"0280190", "CRP", "mg/dL"}, {"0280200", "HbA1c", "%"}, false));
}

} // namespace qz::parsers::hematology
