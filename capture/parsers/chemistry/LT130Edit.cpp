// Fukuda Denshi LT-130 CRP analyser (1100): one fixed-column result record.
#include "capture/parsers/ItemCells.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryParsers.h"

namespace qz::parsers::chemistry {

void LT130Edit(ParseRun& run)
{
    const std::string& record = run.Record(0);
    run.RawSave(record);
    Columns c(record);
    run.line.KensaYmd = "20" + RemoveAll(c.Mid(23, 8), "/");
    std::string hm = c.Mid(32, 9);
    for (const char* letter : {"h", "m", "n"})
        hm = RemoveAll(hm, letter);
    run.line.KensaHm = hm;
    run.line.KentaiNo = c.Mid(66, 4);
    run.DefaultsKeepHeader();
    run.line.KanjyaId = "0";
    run.OpenResultFile();
    if (record.empty()) {
        run.NoData();
    } else if (c.Mid(9, 6) != "RESULT") {
        run.WriteErrorLine("検査機器が違います:" + c.Mid(9, 6));
    } else {
        run.SetPatientId(c.Mid(44, 20));
        static const ItemDef kCrp{"1100010", "CRP", "mg/dL"};
        EmitCell(run, kCrp, c.Mid(78, 5), c.At(84), {.trimValue = true});
    }
    run.HandOver();
}

} // namespace qz::parsers::chemistry
