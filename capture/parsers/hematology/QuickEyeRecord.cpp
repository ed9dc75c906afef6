#include "capture/parsers/hematology/QuickEyeRecord.h"

#include "capture/parsers/ValueRules.h"

namespace qz::parsers::hematology {

namespace {

std::string ResultCodeComment(const std::string& code)
{
    static constexpr std::pair<const char*, const char*> kCodes[] = {
        {"21", "過量検体"}, {"22", "少量検体"}, {"23", "液面認識付加"}, {"24", "急激沈降"},
        {"25", "検体消失"}, {"26", "160mm以上"}, {"27", "30>=60>=120異常"},
    };
    for (const auto& [c, comment] : kCodes) {
        if (code == c)
            return comment;
    }
    return {};
}

} // namespace

void QuickEyeRecordEdit(ParseRun& run, std::span<const EsrItem> items, bool resultCodes, EmptyFile empty)
{
    const std::string& record = run.Record(0);
    run.RawSave(record);
    std::vector<std::string> fields = Split(record, ',');
    run.line.KensaYmd.clear();
    run.Defaults();
    run.OpenResultFile();
    if (run.EndIfNoData(record))
        return;
    if (fields.size() < 15) {
        run.Malformed(record, "ESRレコードの項目数不正(" + std::to_string(fields.size()) + "項目)");
        run.HandOver();
        return;
    }
    auto field = [&](std::size_t n) -> const std::string& { return fields[n - 1]; };
    run.SetPatientId(field(2));
    std::string ymd = RemoveAll(field(14), "/");
    run.line.KensaYmd = Trim(ymd).empty() ? run.Ctx().Now().Ymd() : ymd;
    run.line.KensaHm = RemoveAll(Columns(field(15)).Mid(1, 8), ":");
    std::string comment = resultCodes ? ResultCodeComment(field(1)) : std::string();
    for (const EsrItem& esr : items) {
        std::string value = BeginItem(run, esr.item, Trim(field(esr.field)));
        run.line.Comment = comment;
        if (value.empty())
            continue;
        run.line.KensaDt = FullWidthSigns(value);
        run.WriteItem();
    }
    run.HandOver(empty);
}

} // namespace qz::parsers::hematology
