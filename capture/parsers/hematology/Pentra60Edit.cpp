// Horiba Pentra 60 fixed result record (0600): 33 cells of 8 columns from column 71.
#include "capture/parsers/hematology/BloodCountParsers.h"
#include "capture/parsers/hematology/Pentra60Items.h"
#include "capture/parsers/ValueRules.h"

namespace qz::parsers::hematology {

void Pentra60Edit(ParseRun& run)
{
    const std::string& record = run.Record(0);
    run.RawSave(record);
    Columns rec(record);
    run.line.KensaYmd = "20" + RemoveAll(rec.Mid(51, 8), "/");
    run.line.KensaHm = rec.Mid(60, 2) + rec.Mid(63, 2) + rec.Mid(67, 2);
    run.line.KentaiNo = rec.Mid(3, 6);
    run.SetPatientIdAsCut(rec.Mid(21, 13));
    run.DefaultsKeepHeader();
    run.OpenResultFile();
    if (rec.Len() == 0) {
        run.NoData();
    } else if (rec.At(2) != "R") {
        run.WriteErrorLine("検査機器が違います。 " + rec.At(2));
    } else {
        std::size_t col = 71;
        for (const PentraItem& p : kPentra60Items) {
            std::string cut = rec.Mid(col, 5);
            col += 8;
            if (Trim(cut) == "--.--")
                continue;
            run.line.KensaDt = FullWidthSigns(BeginItem(run, p.item, cut));
            run.WriteItem();
        }
    }
    run.HandOver(EmptyFile::Delete);
}

} // namespace qz::parsers::hematology
