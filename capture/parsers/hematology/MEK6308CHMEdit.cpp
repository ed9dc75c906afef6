// MEK-6308 sharing its line with a CHM-4100 (0491); items numbered under 0490.
#include "capture/parsers/hematology/BloodCountParsers.h"
#include "capture/parsers/hematology/NihonKohdenRecord.h"

namespace qz::parsers::hematology {

void MEK6308CHMEdit(ParseRun& run)
{
    NkModel model;
    model.blood = Mek6308Blood();
    model.shortKind = NkShort::Chm;
    model.chmCrp = {"0490090", "CRP", "mg/dL"};
    model.chmHbA1c = {"0490100", "HbA1c", "%"};
    model.chmOpts.fullWidth = false;
    NkRecordEdit(run, model);
}

} // namespace qz::parsers::hematology
