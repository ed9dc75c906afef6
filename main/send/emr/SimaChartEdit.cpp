// SimaChart: one fixed line per item, 256 characters of patient, date, code, value and flag, then
// the item's attributes from the SimaChart item table. The file is written only when no other
// program holds it.
#include "base/foundation/Text.h"
#include "main/send/emr/EmrWriters.h"
#include "main/send/frame/FixedRecordValues.h"
#include "main/send/frame/HeldFile.h"
#include "main/send/frame/ItemPipeline.h"
#include "main/send/frame/WriterFrame.h"
#include "main/send/values/SendTables.h"
#include "main/send/values/Widths.h"

namespace qz::send {

namespace {

// The attributes in line order: item-table column and width. `exact`: the target reads the field
// by its byte width, so it never grows: a wider number is refused, a wider word cut with a log
// line; the others are filled or cut to their width in bytes (PadFieldB) without a log line.
struct Attribute {
    size_t column, width;
    bool exact;
};
constexpr Attribute kAttributes[] = {
    {21, 8, false}, {5, 2, false},  {6, 1, false},   {1, 32, true},  {2, 20, false}, {3, 10, true},  {4, 10, false},
    {7, 1, false},  {8, 1, false},  {9, 1, false},   {10, 15, true}, {11, 15, true}, {12, 1, false}, {13, 8, false},
    {14, 8, false}, {15, 3, false}, {16, 3, false},  {17, 8, false}, {18, 8, false}, {19, 3, false}, {20, 3, false},
};

// Positions 257 to 417 of the line for an item code: the first item-table row of the code, or
// blanks of the same widths.
SendResultCode Attributes(WriterFrame& f, const Table& table, const std::string& code, std::string& out)
{
    const TableRow* row = nullptr;
    for (const TableRow& r : table)
        if (Cell(r, 0) == code) {
            row = &r;
            break;
        }
    out.clear();
    for (const Attribute& a : kAttributes) {
        const std::string text = row ? Cell(*row, a.column) : std::string();
        std::string field;
        if (!a.exact) field = PadFieldB(text, a.width, " ");
        else if (auto c = f.FitValue(field, "SimaChart項目 " + code + " 列" + std::to_string(a.column), text, a.width,
                                     Align::Left))
            return c;
        out += field;
    }
    return code::Ok;
}

} // namespace

SendResultCode SimaChartEdit(SendContext& ctx)
{
    WriterFrame f(ctx, {"SimaChartEdit", "SimaChart", 'R'});
    if (auto c = f.StandardChecks()) return c;
    const ResultHeader& h = f.header();
    const std::string id = ZeroFilledId(h.kanjyaId, 10);
    std::string id10;
    if (auto c = f.Fit(id10, "患者ID", id, 10, Align::Left)) return c;
    std::string kensa;
    if (auto c = f.FitKensa(kensa)) return c;
    auto path = f.FileInFolder(SafeNamePart(id) + LocalTime(ctx.env, "%Y%m%d%H%M%S") + ".dat");
    if (!path) return f.Fail(code::NoFolder);
    if (auto c = WaitUntilFree(f, *path)) return c;

    const std::string head = "SP" + kensa + id10 + PadFieldB(h.kensaYmd, 8, " ") +
                             "  " + PadFieldB(LocalTime(ctx.env, "%Y%m%d") + ctx.keyNo, 20, " ") +
                             f.FitWord("患者カナ", f.patient().kana, 20) + "E" + std::string(9, ' ');
    PipelineOptions opt = DefaultOptions(ctx, NormalisedSex(h.sex));
    std::string text;
    for (ResultItem item : f.items()) {
        item.value = CleanFixedValue(item.value, kVentilatorRewrite);
        PipelineItem p = RunItem(ctx, opt, item);
        if (p.leftOut) continue;
        std::string code17, value, attributes;
        if (auto c = FitCodeAndValue(f, p.code, p.value, 8, Align::Right, code17, value)) return c;
        if (auto c = Attributes(f, ctx.env.tables.simaChart, p.code, attributes)) return c;
        const std::string mark = MarkOrStored(p, item);
        text += head + code17 + value + (mark == "H" ? "O" : mark == "L" ? "L" : " ") + std::string(152, ' ') + attributes +
                std::string(287, ' ') + "\r\n";
    }
    return f.Deliver(*path, text);
}

} // namespace qz::send
