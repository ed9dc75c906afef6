/*
 * Fills one template sheet per patient record and prints it, then reuses the same sheet for the
 * next record. A fixed table of rows drives both captions and values, so a sheet row and its field
 * numbers stay tied by one offset. Every cell filled from a record is written each time, blank if
 * need be, so that nothing of the record before it stays on the paper.
 */
#include "main/reports/TestReport.h"

#include <string>

#include "base/foundation/Text.h"

namespace qz::reports {

namespace {

// What column F shows for a row with a value.
enum class RangeKind { Range, RangeWhenLimited, Empty, Negative, TextRow };

struct ItemRow {
    int row;
    const char* caption;
    RangeKind kind;
};
constexpr ItemRow kRows[] = {
    {7, "WBC", RangeKind::Range},
    {8, "RBC", RangeKind::Range},
    {9, "HGB", RangeKind::Range},
    {10, "HCT", RangeKind::Range},
    {11, "MCV", RangeKind::Range},
    {12, "MCH", RangeKind::Range},
    {13, "MCHC", RangeKind::Range},
    {14, "PLT", RangeKind::Range},
    {15, "CRP", RangeKind::Range},
    {16, "T-Bil", RangeKind::Range},
    {17, "ABO式", RangeKind::Empty},
    {18, "Rｈ（D)式", RangeKind::Empty},
    {19, "HIV抗原抗体", RangeKind::Negative},
    {20, "LH", RangeKind::RangeWhenLimited},
    {21, "FSH", RangeKind::RangeWhenLimited},
    {22, "E2", RangeKind::RangeWhenLimited},
    {23, "PRG", RangeKind::RangeWhenLimited},
    {24, "PRL", RangeKind::RangeWhenLimited},
    {25, "HCG", RangeKind::RangeWhenLimited},
    {26, "ロタウィルス抗原", RangeKind::Negative},
    {27, "ノロウィルス抗原", RangeKind::Negative},
    {28, "マイコプラズマ抗体", RangeKind::Negative},
    {29, "科名", RangeKind::TextRow},
    {30, "担当医", RangeKind::TextRow},
    {31, "検査者", RangeKind::TextRow},
    {32, "コメント", RangeKind::TextRow},
};

// Range joins the limits even when both are empty, which gives "-"; RangeWhenLimited gives an
// empty text then. With a single limit both keep the hyphen: "" and "5" give "-5".
std::string RangeText(RangeKind kind, const std::string& low, const std::string& high)
{
    switch (kind) {
    case RangeKind::Range: return low + "-" + high;
    case RangeKind::RangeWhenLimited: return low.empty() && high.empty() ? std::string() : low + "-" + high;
    case RangeKind::Negative: return "(-)";
    default: return {};
    }
}

void FillReport(ReportSheet& sheet, const ReportFields& f)
{
    sheet.set("F5", "基準値");
    for (const ItemRow& r : kRows) sheet.set("B" + std::to_string(r.row), r.caption);
    const char* sexText = f[7] == "1" ? "才   男性" : f[7] == "2" ? "才   女性" : "才";
    sheet.set("B2", f[4]);
    sheet.set("D2", f[5] + "  様");
    sheet.set("G2", f[8] + "生 " + f[9] + sexText);
    sheet.set("D5", f[1]);
    sheet.set("D6", f[1] + "/" + f[2] + "/" + f[3]);
    for (const ItemRow& r : kRows) {
        // Row 7 takes its value from field 21, its mark from 61 and its limits from 101 and 141. A
        // value that is empty after trimming blanks the mark and the range too.
        const int v = r.row + 14;
        const bool has = !qz::Trim(f[v]).empty();
        const std::string row = std::to_string(r.row);
        if (r.kind == RangeKind::TextRow) {
            sheet.set("D" + row, has ? f[v] : "");
            continue;
        }
        sheet.set("D" + row, has ? f[v + 40] : "");
        sheet.set("E" + row, has ? f[v] : "");
        sheet.set("F" + row, has ? RangeText(r.kind, f[v + 80], f[v + 120]) : "");
    }
}

} // namespace

ReportResult KensaReportPrint(const ReportContext& ctx, const ReportTable& table)
{
    return RunWorkbookReport(ctx, ctx.templateFolder / "EXL01.xlsx", kTestReportTitle, [&](ReportSheet& sheet) {
        for (const ReportFields& f : table) {
            // Fill and print go in pairs, because the next record overwrites the same cells.
            FillReport(sheet, f);
            sheet.print();
        }
    });
}

} // namespace qz::reports
