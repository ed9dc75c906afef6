// MEK-6450 with a CHM-4100 on the same line (1231); items under 1230.
#include "capture/parsers/hematology/BloodCountParsers.h"
#include "capture/parsers/hematology/NihonKohdenRecord.h"

namespace qz::parsers::hematology {

void MEK6450CHMEdit(ParseRun& run)
{
    NkModel model;
    model.blood = Mek6450Blood();
    model.shortKind = NkShort::Chm;
    model.chmCrp = {"1230210", "CRP", "mg/dL"};
    model.chmHbA1c = {"1230230", "HbA1c", "%"};
    model.chmOpts.fullWidth = false;
    NkRecordEdit(run, model);
}

} // namespace qz::parsers::hematology
