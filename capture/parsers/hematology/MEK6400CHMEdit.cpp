// MEK-6400 family with a CHM-4100 on the same line (0021, 1171, 1321); items under 0020.
#include "capture/parsers/hematology/BloodCountParsers.h"
#include "capture/parsers/hematology/NihonKohdenRecord.h"

namespace qz::parsers::hematology {

void MEK6400CHMEdit(ParseRun& run)
{
    NkModel model;
    model.blood = Mek6400Blood();
    model.shortKind = NkShort::Chm;
    model.chmCrp = {"0020190", "CRP", "mg/dL"};
    model.chmHbA1c = {"0020200", "HbA1c", "%"};
    NkRecordEdit(run, model);
}

} // namespace qz::parsers::hematology
