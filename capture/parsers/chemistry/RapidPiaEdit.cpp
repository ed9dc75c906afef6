// Sekisui RapidPia protein analyser (1390): one fixed-column record per measurement, its unit
// taken from the record.
#include "capture/parsers/ItemCells.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryParsers.h"

namespace qz::parsers::chemistry {

void RapidPiaEdit(ParseRun& run)
{
    const std::string& record = run.Record(0);
    if (CharLen(record) < 20)
        return; // not a result record: nothing written, nothing logged
    run.RawSave(record);
    Columns c(record);
    run.line.KensaYmd = "20" + RemoveAll(c.Mid(28, 8), "/");
    run.line.KensaHm = RemoveAll(c.Mid(36, 8), ":");
    run.line.KentaiNo = c.Mid(2, 3);
    run.DefaultsKeepHeader();
    run.OpenResultFile();
    run.SetPatientId(c.Mid(5, 15));

    struct Row {
        const char* start;
        const char* code;
        const char* name;
    };
    static const Row kItems[] = {{"BNP", "1390010", "BNP"}, {"D-d", "1390020", "D-dimer"},
                                 {"H-F", "1390030", "H-FABP"}, {"PCT", "1390040", "PCT"},
                                 {"fFN", "1390050", "fFN"},     {"cTnI", "1390060", "cTnI"}};
    const std::string item = c.Mid(44, 20);
    std::string code, name;
    for (const Row& r : kItems) {
        if (item.rfind(r.start, 0) == 0) {
            code = r.code;
            name = r.name;
            break;
        }
    }
    if (code.empty())
        code = name = Trim(RemoveAll(Trim(item), "ｾﾞﾝｹﾂ"));
    const std::string unit = Trim(c.Mid(84, 10));
    ItemDef def{code.c_str(), name.c_str(), unit.c_str()};
    std::string value = BeginItem(run, def, Trim(c.Mid(78, 6)));

    const std::string sample = Upper(Trim(c.At(109)));
    if (sample == "D")
        run.line.Comment = "稀釈検体";
    else if (sample == "H")
        run.line.Comment = "溶血検体";
    else if (sample == "L")
        run.line.Comment = "稀釈・溶血検体";
    const std::string conc = Upper(Trim(c.At(110)));
    if (conc == "X") {
        run.line.IjyoFlg = "H";
        run.line.Comment = "濃度MAX以上";
    } else if (conc == "N") {
        run.line.IjyoFlg = "L";
        run.line.Comment = "濃度VUR以下";
    }
    run.line.KensaDt = FullWidthSigns(value);
    run.WriteItem();
    run.HandOver();
}

} // namespace qz::parsers::chemistry
