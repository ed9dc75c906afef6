// MEK-7222CRP with a CHM-4100 on the same line (0171); items under 0170, signs half-width.
#include "capture/parsers/hematology/BloodCountParsers.h"
#include "capture/parsers/hematology/NihonKohdenRecord.h"

namespace qz::parsers::hematology {

void MEK7222CHMEdit(ParseRun& run)
{
    NkModel model = Mek7222Model();
    NkModel chm = NkChmModel(model.blood, {"0170230", "CRP", "mg/dL"}, {"0170250", "HbA1c", "%"}, false);
    chm.bloodOpts = model.bloodOpts;
    chm.dropBelow = model.dropBelow;
    NkRecordEdit(run, chm);
}

} // namespace qz::parsers::hematology
