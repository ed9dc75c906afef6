/*
 * Turns each stored item into the code, name, value, unit and judgement that a line callback then
 * lays out. The steps of RunItem depend on their order: the no-output list and the conversions are
 * given the stored code, the multiplier comes before the judgement, and the reference row's code
 * and name replace the item's only once that row is found. ItemLines drops what RunItem marks as
 * left out; CsvLine and MarkOrStored help to build the lines.
 */
#include "main/send/frame/ItemPipeline.h"

#include "main/send/values/Conversion.h"
#include "main/send/values/SendTables.h"
#include "main/send/values/VbText.h"
#include "base/foundation/NumberText.h"
#include "base/foundation/Text.h"

namespace qz::send {

PipelineOptions DefaultOptions(const SendContext& ctx, std::string sex)
{
    PipelineOptions o;
    o.sex = std::move(sex);
    o.femaleForUnknown = ctx.Setting("User", "KijyunInit") == "1";
    o.taniSend = ctx.Setting("User", "TaniSend") == "1";
    o.hospCd = ctx.Setting("User", "HospCD");
    return o;
}

PipelineItem RunItem(const SendContext& ctx, const PipelineOptions& opt, const ResultItem& item)
{
    const SendTables& t = ctx.env.tables;
    PipelineItem p;
    p.code = item.code;
    p.name = item.name;
    p.value = StripCrLf(item.value);
    if (opt.itemUnit) p.unit = item.tani;
    if (opt.skipNoOutputItems && OutDataCheck(t, "2", p.code)) {
        p.leftOut = true;
        return p;
    }
    ApplyConversions(t.henkan, p.code, p.value);
    std::string ownCode;
    if (opt.ownConversion && !opt.ownConversion(p.code, p.value, ownCode)) {
        p.leftOut = true;
        return p;
    }
    if (opt.urineMarks) TeiseiHantei(t.nyouKomoku, ctx.kikiCd, p.name, p.value, opt.hospCd, p.j);

    const bool storedFlag = opt.storedFlag && (item.ijyoFlg == "H" || item.ijyoFlg == "L");
    // The row is looked up by the stored name and the instrument, so a converted value does not
    // change which row is found.
    p.row = KijyunFind(t.kijyun, item.name, ctx.kikiCd);
    if (p.row < 0) {
        if (opt.judge != JudgeKind::None) {
            if (storedFlag) p.j.flag = item.ijyoFlg;
            if (opt.storedBounds) {
                p.j.low = item.kijyunFrom;
                p.j.high = item.kijyunTo;
            }
        }
    } else {
        const TableRow& row = t.kijyun[static_cast<size_t>(p.row)];
        if (CellInt(Cell(row, kijyun::Output)) != 0) {
            p.leftOut = true;
            return p;
        }
        p.code = Cell(row, kijyun::Code);
        if (!Cell(row, kijyun::OutName).empty()) p.name = Cell(row, kijyun::OutName);
        long mult = CellInt(Cell(row, kijyun::Multiplier));
        // Multiplied before judging, so the judgement works on the multiplied value; a multiplier
        // of zero or less leaves the value as it is.
        if (mult > 0) BairituApply(static_cast<int>(mult), p.value);
        p.judgeKind = Cell(row, kijyun::MaleKind);
        if (opt.judge == JudgeKind::Standard) {
            KijyunHantei(row, opt.sex, p.value, opt.femaleForUnknown, p.j);
        } else if (opt.judge == JudgeKind::WithKind) {
            std::string sex = opt.sex;
            KijyunHantei2(row, sex, p.value, p.judgeKind, p.j);
        }
        // With bounds 10 to 20, a value of 15 and a stored "H", judging gives bounds but no flag:
        // by default the item still takes "H", while storedFlagWithoutBounds leaves it unmarked.
        const bool judgedNothing = opt.storedFlagWithoutBounds ? p.j.Empty() : p.j.flag.empty();
        if (opt.judge != JudgeKind::None && judgedNothing && storedFlag) p.j.flag = item.ijyoFlg;
        if (opt.unitFromMaster && !qz::Trim(Cell(row, kijyun::Unit)).empty()) p.unit = Cell(row, kijyun::Unit);
        if (opt.formatMask && opt.formatMaskBeforeDecimals && !qz::Trim(Cell(row, kijyun::Format)).empty())
            p.value = qz::FormatNumber(p.value, Cell(row, kijyun::Format), kWriterNumbers);
    }
    if (opt.keepDecimals) p.value = KeepDecimals(p.value);
    // Cleared only after both sources of the unit, the item's own and the reference row's, have
    // had their turn.
    if (opt.taniSend) p.unit.clear();
    // The mask runs either here or before KeepDecimals, never in both places, and in both cases
    // after the judgement, which sees the unmasked value.
    if (opt.formatMask && !opt.formatMaskBeforeDecimals && p.row >= 0) {
        const std::string& fmt = Cell(t.kijyun[static_cast<size_t>(p.row)], kijyun::Format);
        if (!qz::Trim(fmt).empty()) p.value = qz::FormatNumber(p.value, fmt, kWriterNumbers);
    }
    // Set last, or the reference row's code would replace it.
    if (!ownCode.empty()) p.code = ownCode;
    return p;
}

std::string ItemLines(const SendContext& ctx, const PipelineOptions& opt, const std::vector<ResultItem>& items,
                      const ItemLine& line)
{
    std::string text;
    for (const ResultItem& item : items) {
        PipelineItem p = RunItem(ctx, opt, item);
        if (!p.leftOut) text += line(p, item);
    }
    return text;
}

std::vector<ResultItem> Picked(const std::vector<ResultItem>& items, const ItemFilter& filter)
{
    if (!filter) return items;
    std::vector<ResultItem> out;
    for (const ResultItem& item : items)
        if (filter(item)) out.push_back(item);
    return out;
}

std::string CsvField(std::string_view text)
{
    return StripCrLf(qz::ReplaceAll(text, ",", "，"));
}

} // namespace qz::send

namespace qz::send {
std::string CsvLine(std::initializer_list<std::string_view> fields)
{
    std::string line;
    bool first = true;
    for (auto f : fields) {
        // The comma goes before each field but the first, so an empty field keeps its column: "a",
        // "", "b" give "a,,b" and CR LF.
        if (!first) line += ',';
        line += CsvField(f);
        first = false;
    }
    return line + "\r\n";
}
} // namespace qz::send

namespace qz::send {
std::string MarkOrStored(const PipelineItem& p, const ResultItem& item)
{
    if (!p.j.flag.empty()) return p.j.flag;
    // A stored mark other than H or L counts as none.
    return item.ijyoFlg == "H" || item.ijyoFlg == "L" ? item.ijyoFlg : std::string();
}
} // namespace qz::send
