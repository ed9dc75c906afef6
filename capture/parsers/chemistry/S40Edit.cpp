// Hitachi S40/M40 clinical analyser (0500): all items of a sample in one fixed-column record.
#include "capture/parsers/ItemCells.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/chemistry/ChemistryParsers.h"

#include <cstdlib>

namespace qz::parsers::chemistry {

void S40Edit(ParseRun& run)
{
    std::string record = run.Record(0);
    run.RawSave(record);
    if (!record.empty() && record[0] != '\x02')
        record = Mid(record, 2); // a line end left from the record before
    if (CharLen(record) < 5)
        return;
    Columns c(record);
    run.Defaults();
    run.line.KensaYmd = "20" + c.Mid(28, 6);
    run.line.KensaHm = c.Mid(34, 4) + "00";
    run.OpenResultFile();
    const std::string kind = c.At(2);
    const std::string count = c.Mid(38, 2);
    if (kind != "R" && kind != "B") {
        run.WriteErrorLine("検査機器不明");
    } else if (!IsNumber(count)) {
        run.WriteErrorLine("検査数データ異常");
    } else {
        static const char* const kNames[] = {"ALP", "r-GTP", "LD",    "GOT", "GPT",   "AMY",  "CK",  "GLU",
                                             "TG",  "T-CHO", "HbA1c", "HDL-C", "LDL-C", "CRE", "BIL", "BUN",
                                             "UA",  "TP",    "ALB",   "CRP", "NH3",   "Ca",   "IP",  "A/G",
                                             "ALT", "AST",   "HDL",   "LDL", "HBA1C", "A1C",  "GGT", "CHO"};
        run.SetPatientId(c.Mid(6, 22));
        const int n = std::atoi(Trim(count).c_str());
        for (int k = 0; k < n; ++k) {
            const std::size_t col = 49 + 14 * static_cast<std::size_t>(k);
            const std::string name = Trim(c.Mid(col, 5));
            const std::string code = CodeFromList(name, kNames, "0500", 10);
            const std::string flag = Upper(Trim(c.At(col + 11)));
            const ItemDef item{code.c_str(), name.c_str(), ""};
            std::string value = BeginItem(run, item, Trim(c.Mid(col + 5, 6)));
            if (flag == "H" || flag == "L")
                run.line.IjyoFlg = flag;
            run.line.KensaDt = FullWidthSigns(value);
            run.WriteItem();
        }
    }
    run.HandOver();
}

void CHM4100_2Edit(ParseRun& run)
{
    const std::string& record = run.Record(0);
    run.RawSave(record);
    // The HbA1c record is the CRP record five columns to the right.
    const bool hba1c = record.find("CRP") == std::string::npos && record.find("HbA1c") != std::string::npos;
    const std::size_t shift = hba1c ? 5 : 0;
    Columns c(record);
    run.Defaults();
    run.line.KensaYmd = "20" + RemoveAll(c.Mid(63 + shift, 8), "/");
    run.line.KensaHm = RemoveAll(c.Mid(74 + shift, 5) + "00", ":");
    run.OpenResultFile();
    if (run.EndIfNoData(record))
        return;
    run.SetPatientId(c.Mid(50 + shift, 13));
    const ItemDef item = hba1c ? ItemDef{"1370020", "HbA1c", "%"} : ItemDef{"1370010", "CRP", "mg/dL"};
    run.line.KensaDt = BeginItem(run, item, Trim(c.Mid(31 + shift, 5)));
    run.WriteItem(run.CrpName());
    run.HandOver();
}

} // namespace qz::parsers::chemistry
