// WOLF2: the second WOLF target, one 36-field quoted comma-separated line per item, with the
// comparison sign of a value moved into a mark of its own.
#include "base/foundation/Text.h"
#include "main/send/fileout/FileOutWriters.h"
#include "main/send/frame/Escape.h"
#include "main/send/frame/ItemPipeline.h"
#include "main/send/frame/WriterFrame.h"

namespace qz::send {

namespace {

// Takes the comparison signs out of a value: "<=" E, ">=" U, "<" L, ">" U, tested in that order on
// what the previous test left, a later match replacing the mark. Full-width signs stay.
std::string ComparisonMark(std::string& value)
{
    static constexpr std::pair<std::string_view, std::string_view> kSigns[] = {
        {"<=", "E"}, {">=", "U"}, {"<", "L"}, {">", "U"}};
    std::string mark;
    for (const auto& [sign, m] : kSigns) {
        if (value.find(sign) == std::string::npos) continue;
        value = qz::ReplaceAll(value, sign, "");
        mark = m;
    }
    return mark;
}

} // namespace

SendResultCode WOLF2Edit(SendContext& ctx)
{
    WriterFrame f(ctx, {"WOLF2Edit", "WOLF2", 'W'});
    if (auto c = f.StandardChecks()) return c;
    const ResultHeader& h = f.header();
    const std::string kaisya = f.Setting("KensaKaisya");
    const std::string company = qz::Left(kaisya.empty() ? std::string("HVM") : kaisya, 3);
    auto path = f.OutputFile(GeneratedName(ctx.env).Outside(company).Clock().Fixed(".txt"));
    if (!path) return f.Fail(code::NoFolder);
    const Patient& patient = f.patient();

    PipelineOptions opt = DefaultOptions(ctx, patient.sex);
    opt.storedBounds = false;
    return f.Deliver(*path, ItemLines(ctx, opt, f.items(), [&](const PipelineItem& p, const ResultItem& item) {
        std::string value = p.value;
        const std::string mark = ComparisonMark(value);
        const bool range = !p.j.low.empty() && !p.j.high.empty();
        std::vector<std::string> fields = {company, h.kensaYmd, "9999999999", h.kanjyaId, h.kanjyaId, patient.kana,
                                           patient.birthYmd, patient.sex, "", "", "", h.kensaYmd, "2", "", p.code,
                                           p.name, "", "", "", "", "", "0", MarkOrStored(p, item), mark, value, p.unit,
                                           range ? p.j.low + "　～　" + p.j.high : "", range ? "-" : "", p.j.low,
                                           p.j.high};
        fields.resize(36);
        return QuotedCsvLine(fields);
    }));
}

} // namespace qz::send
