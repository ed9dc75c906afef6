#include "main/reports/Kenshin9060Print.h"

#include <cstdlib>
#include <map>
#include <system_error>

#include "base/foundation/Dates.h"
#include "base/foundation/LogWriter.h"
#include "main/reports/WorkbookOutput.h"

namespace fs = std::filesystem;

namespace qz::reports {

namespace {

// Items written at once, each only when the record has it: cell, text before, text after.
struct Direct {
    const char* code;
    const char* cell;
    const char* before;
    const char* after;
};
constexpr Direct kDirect[] = {
    {"9060010", "H7", "", " cm"},           {"9060040", "L7", "", " cm"},
    {"9060060", "B8", "", ""},              {"9060190", "J10", "最大     ", " mmHg"},
    {"9060200", "J11", "最小     ", " mmHg"}, {"9060480", "F29", "          ", ""},
    {"9060500", "J31", "(", ")"},
};

// Cells written always, from the last value of their items (empty when missing). A part is a
// literal text or, when `code` is set, the value of that item.
struct Part {
    const char* code;
    const char* text;
};
struct Composed {
    const char* cell;
    std::vector<Part> parts;
};
Part V(const char* code) { return {code, ""}; }
Part T(const char* text) { return {nullptr, text}; }

const std::vector<Composed>& ComposedCells()
{
    static const std::vector<Composed> cells = {
        {"J7", {V("9060020"), T("("), V("9060030"), T(") kg")}},
        {"B9", {T("右   "), V("9060110"), T("  ("), V("9060120"), T(" )")}},
        {"F9", {T("左   "), V("9060130"), T("  ("), V("9060140"), T(" )")}},
        {"B10",
         {T("蛋白  ( "), V("9060150"), T(" )    糖  ( "), V("9060160"), T(" )    ウロビリノーゲン  ( "), V("9060170"),
          T(" )    潜血  ( "), V("9060180"), T(" )    ")}},
        {"B12", {T("【末梢血液検査】")}},
        {"B13", {T("　WBC   "), V("9060230"), T(" /mm3")}},
        {"F13", {T("  RBC   "), V("9060240"), T(" 万/mm3")}},
        {"I13", {T("  Hb   "), V("9060250"), T(" g/dL")}},
        {"B14", {T("  Ht   "), V("9060260"), T(" %")}},
        {"F14", {T("　Plt   "), V("9060270"), T(" 万/mm3")}},
        {"B15", {T("【肝機能検査】")}},
        {"B16", {T("　TP   "), V("9060280"), T(" g/dL")}},
        {"F16", {T("  T_Bil   "), V("9060330"), T(" mg/dL")}},
        {"I16", {T("  GOT   "), V("9060290"), T(" IU/L")}},
        {"B17", {T("  GPT   "), V("9060300"), T(" IU/L")}},
        {"F17", {T("　γ-GTP   "), V("9060310"), T(" IU/L")}},
        {"B18", {T("  ALP   "), V("9060320"), T(" IU/L")}},
        {"F18", {T("　LDH     "), V("9060610"), T(" IU/L")}},
        {"I18", {T("  CHE   "), V("9060620"), T(" IU/L")}},
        {"B19", {T("【脂質検査】")}},
        {"B20", {T("　LDL-cho   "), V("9060370"), T(" mg/dL")}},
        {"F20", {T("  HDL-cho   "), V("9060360"), T(" mg/dL")}},
        {"I20", {T("  TG   "), V("9060350"), T(" mg/dL")}},
        {"B21", {T("【血糖】")}},
        {"B22", {T("　BS   "), V("9060380"), T(" mg/dL")}},
        {"F22", {T("　HbA1c   "), V("9060390"), T(" %")}},
        {"B23", {T("【腎機能検査】")}},
        {"B24", {T("　BUN   "), V("9060420"), T(" mg/dL")}},
        {"F24", {T("  CRE   "), V("9060400"), T(" mg/dL")}},
        {"I24", {T("  UA   "), V("9060410"), T(" mg/dL")}},
        {"B25", {T("【感染症】")}},
        {"B26", {T("　MRSA   "), V("9060430")}},
        {"F26", {T("  HBs抗原   "), V("9060440")}},
        {"I26", {T("  HBs抗体   "), V("9060450")}},
        {"B27", {T("  HCV抗体   "), V("9060460")}},
    };
    return cells;
}

bool EightDigits(const std::string& s)
{
    return s.size() == 8 && s.find_first_not_of("0123456789") == std::string::npos;
}

} // namespace

ReportResult KenshinSheetPrint9060(const ReportContext& ctx, const fs::path& workbookPath, const KenshinSheetTable& t)
{
    return RunWorkbookReport(ctx, workbookPath, kKenshin9060Title, [&](ReportSheet& sheet) {
        // An eight-character birth date that is no date, or an eight-character examination date
        // that is no number, stops the sheet before anything is printed.
        if (t.birth.size() == 8 && !qz::DateCalc(t.birth, 0, 1))
            throw ReportError{"生年月日が日付ではありません: " + t.birth};
        if (t.ymd.size() == 8 && !EightDigits(t.ymd)) throw ReportError{"検査日が日付ではありません: " + t.ymd};
        long age = 0;
        if (EightDigits(t.birth)) {
            // The sheet shows the age on the day it is printed.
            age = AgeOn(t.birth, ctx.today);
        }
        sheet.set("J3", EraDateText(t.ymd));
        sheet.set("B5", t.name + " (" + t.kana + ")");
        sheet.set("G5", t.kanjyaId);
        if (t.sex == "1" || t.sex == "2") sheet.set("B6", t.sex == "1" ? "男性" : "女性");
        sheet.set("E6", EraDateText(t.birth));
        sheet.set("H6", "( " + std::to_string(age) + " 歳)");
        sheet.set("J5", t.extra);

        std::map<std::string, std::string> held;
        for (const auto& [code, value] : t.items) {
            bool direct = false;
            for (const Direct& d : kDirect)
                if (code == d.code) {
                    sheet.set(d.cell, std::string(d.before) + value + d.after);
                    direct = true;
                }
            if (!direct) held[code] = value;
        }
        for (const Composed& c : ComposedCells()) {
            std::string text;
            for (const Part& p : c.parts) {
                if (!p.code) {
                    text += p.text;
                    continue;
                }
                if (auto it = held.find(p.code); it != held.end()) text += it->second;
            }
            sheet.set(c.cell, text);
        }
        sheet.print();
    });
}

bool Template9060(const ReportContext& ctx, fs::path& xlsx, std::string& error)
{
    const fs::path xls = ctx.templateFolder / "EXL01.xls";
    std::error_code ec;
    if (!fs::is_regular_file(xls, ec)) {
        error = xls.string() + ": not found";
        return false;
    }
    const fs::path folder = ctx.workFolder / "converted";
    const fs::path copy = folder / "EXL01.xlsx";
    if (fs::is_regular_file(copy, ec) && fs::last_write_time(copy, ec) >= fs::last_write_time(xls, ec) && !ec) {
        xlsx = copy;
        return true;
    }
    if (!ctx.output) {
        error = "no converter";
        return false;
    }
    return ctx.output->convert(xls, "xlsx", folder, xlsx, error);
}

ReportResult ExlOutKenshin9060(qz::sql::Database& db, const ReportContext& ctx, std::string_view keyNo)
{
    const auto table = ReadKenshinSheet(db, keyNo, KenshinForm::F9060);
    if (!table) return ReportResult::Failed(kKenshinNoRecordText, "確認");
    return KenshinSheetJob9060(ctx, *table);
}

ReportResult KenshinSheetJob9060(const ReportContext& ctx, const KenshinSheetTable& table)
{
    fs::path xlsx;
    std::string error;
    if (!Template9060(ctx, xlsx, error)) return WorkbookOpenFailed(ctx, std::string(kKenshin9060Title), error);
    return KenshinSheetPrint9060(ctx, xlsx, table);
}

} // namespace qz::reports
