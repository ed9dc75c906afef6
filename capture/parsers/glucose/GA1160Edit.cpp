// ARKRAY GA-1160/1170/1171/1172 glucose analysers (0870, 0900, 1300): a header record and the
// result record marked "#2,", joined and read by position.
#include "capture/parsers/ItemCells.h"
#include "capture/parsers/ValueRules.h"
#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "capture/parsers/glucose/GlucoseParsers.h"

namespace qz::parsers::glucose {

namespace {

const chemistry::FlagRow kJudgements[] = {{"1", "L", ""},         {"2", "H", ""},        {"3", "", "測定不能"},
                                          {"4", "", "UNDER"},     {"5", "", "OVER"},     {"6", "", "NO SAMPLE"},
                                          {"7", "", "A/D ERROR"}};

bool NamesModel(const std::string& text)
{
    for (const char* model : {"GA-1160", "GA-1170", "GA-1171", "GA-1172"})
        if (text.find(model) != std::string::npos)
            return true;
    return false;
}

} // namespace

void GA1160Edit(ParseRun& run)
{
    std::string joined;
    for (const std::string& r : run.Input().records)
        joined += r;
    run.RawSave(joined, 1);
    run.Defaults();
    run.line.KensaYmd.clear();
    run.OpenResultFile();
    const std::size_t mark = joined.find("#2,");
    if (joined.empty()) {
        run.NoData();
    } else if (!NamesModel(joined)) {
        run.WriteErrorLine("検査機器不明。");
    } else if (mark == std::string::npos) {
        // Without the result record there is no value to read: positions of the header would
        // pass for one.
        run.Malformed(joined, "結果レコードなし(#2,) -- ");
    } else {
        const Columns c(joined);
        std::string id = Trim(RemoveAll(Trim(c.Mid(65, 32)), "-"));
        id = Trim(RemoveAll(Trim(RemoveAll(id, "B")), "a"));
        run.SetPatientId(id);
        run.line.KensaYmd = "20" + RemoveAll(c.Mid(26, 8), "-");
        run.line.KensaHm = RemoveAll(c.Mid(36, 5), ":") + "00";
        run.line.KentaiNo = c.Mid(43, 6);
        const Columns result(joined.substr(mark));
        const std::string value = BeginItem(run, {"", "GLU", ""}, result.Mid(4, 4));
        run.line.KensaCd = run.Code() + "010";
        run.line.Tani = Trim(result.Mid(8, 6));
        const std::string judgement = Trim(result.Mid(14, 1));
        if (!judgement.empty()) {
            chemistry::FlagFromTable(run, judgement, kJudgements);
            if (run.line.IjyoFlg.empty() && run.line.Comment.empty())
                run.line.Comment = judgement;
        }
        const std::string remark = result.Mid(15, 1);
        if (remark == "1")
            run.line.Comment += "(再測定)";
        else if (remark == "2")
            run.line.Comment += "(レンジ切換)";
        run.line.KensaDt = FullWidthSigns(value);
        run.WriteItem();
    }
    run.HandOver();
}

} // namespace qz::parsers::glucose
