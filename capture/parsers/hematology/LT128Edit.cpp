// Horiba LT-128 CRP analyser (0350): groups of eleven comma fields, one result file per result.
#include "capture/parsers/hematology/BloodCountParsers.h"
#include "capture/parsers/ItemCells.h"
#include "capture/parsers/ValueRules.h"

namespace qz::parsers::hematology {

namespace {

// Walks the comma fields once, counting positions 1 to 11, and gathers each result in run.line and
// a few local strings. The eleventh field completes a group: only then is a file opened, the item
// written and the file handed over, so an unfinished last group writes no item. TwoDigits pads the
// date and time parts as they pass.
std::string TwoDigits(const std::string& field)
{
    std::string t = Trim(field);
    // "7" becomes "07"; "12", an empty field or a text without digits comes back merely trimmed.
    return IsDigits(t) && t.size() == 1 ? "0" + t : t;
}

std::string FlagComment(const std::string& flag)
{
    if (flag == "H")
        return "値オーバ";
    if (flag == "D")
        return "レンジオーバ";
    if (flag == "P")
        return "プロゾーン";
    return {};
}

} // namespace

void LT128Edit(ParseRun& run)
{
    const std::string& record = run.Record(0);
    run.RawSave(record);
    run.line.KensaYmd.clear();
    run.Defaults();
    run.line.KensaHm.clear();
    run.line.KentaiNo.clear();
    run.ApplyCommandLinePatient();
    run.CloseFilesQuietly();
    std::vector<std::string> fields = record.empty() ? std::vector<std::string>{} : Split(record, ',');
    std::string year, month, hour;
    int position = 0;
    // Field 0 belongs to no group, so the first group is fields 1 to 11 and the second 12 to 22.
    for (std::size_t i = 1; i < fields.size(); ++i) {
        std::string f = Trim(fields[i]);
        switch (++position) {
        case 1: run.line.KentaiNo = SampleNo6(f); break;
        case 2:
            run.line.KensaName = f;
            run.line.KensaCd = "0350010";
            break;
        case 3: year = TwoDigits(f); break;
        case 4: month = TwoDigits(f); break;
        // Year and month wait in locals until the day arrives: "24", "3", "7" give 20240307.
        case 5: run.line.KensaYmd = "20" + year + month + TwoDigits(f); break;
        case 6: hour = TwoDigits(f); break;
        case 7: run.line.KensaHm = hour + TwoDigits(f) + "00"; break;
        case 8: run.line.KensaDt = f; break;
        case 9: run.line.Tani = f; break;
        case 10: break;
        case 11: {
            position = 0;
            run.OpenResultFile();
            run.line.IjyoFlg.clear();
            run.line.KijyunFrom.clear();
            run.line.KijyunTo.clear();
            run.line.KensaDt = FullWidthSigns(FormatKeepDecimals(run.line.KensaDt));
            // A flag other than H, D or P gives an empty comment, which also clears the one left
            // by the previous group.
            run.line.Comment = FlagComment(f);
            run.WriteItem();
            run.HandOver();
            break;
        }
        }
    }
    // One line for the reception, however many results it held (none included).
    run.ClosingLine();
}

} // namespace qz::parsers::hematology
