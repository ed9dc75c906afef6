#include "main/reports/BiochemistryReport.h"

#include <string>

#include "base/foundation/Text.h"

namespace qz::reports {

namespace {

struct Form {
    const char* valueColumn;
    const char* flagColumn;
    const char* reportDate;
    const char* year;
    const char* monthDay;
    const char* patient;
};
constexpr Form kForms[2] = {{"A", "B", "C2", "A5", "A7", "C6"}, {"G", "H", "I2", "G5", "G7", "I6"}};

struct ItemRow {
    int row;
    int valueField;
    int flagField;
};
// Rows of one form; fields 35 and 43 are gathered but have no row.
constexpr ItemRow kItemRows[] = {
    {10, 21, 61},  {11, 22, 62},  {12, 24, 64},  {13, 25, 65},  {14, 23, 63},  {15, 26, 66},  {16, 42, 82},
    {17, 27, 67},  {18, 28, 68},  {19, 29, 69},  {20, 30, 70},  {21, 31, 71},  {22, 32, 72},  {23, 33, 73},
    {24, 44, 84},  {25, 34, 74},  {26, 45, 85},  {27, 36, 76},  {28, 37, 77},  {29, 38, 78},  {30, 46, 86},
    {31, 47, 87},  {32, 48, 88},  {33, 40, 80},  {34, 39, 79},  {35, 41, 81},  {36, 49, 89},  {37, 50, 90},
    {39, 51, 91},  {45, 110, 130}, {46, 111, 131}, {47, 112, 132}, {48, 113, 133}, {49, 114, 134}, {50, 52, 92},
    {52, 53, 93},  {53, 54, 94},  {54, 55, 95},  {55, 56, 96},  {56, 57, 97},  {57, 58, 98},
};

constexpr const char* kResetRanges[] = {"C2", "I2", "A5:E8", "G5:K8", "A8:B41", "G8:H41", "A43:B59", "G43:H59"};
constexpr const char* kHeadingCells[] = {"A9", "G9", "A44", "G44"};

void ResetSheet(ReportSheet& sheet)
{
    for (const char* range : kResetRanges) sheet.clear(range);
    for (const char* cell : kHeadingCells) sheet.set(cell, "   測  定  値  ");
}

void FillForm(ReportSheet& sheet, const Form& form, const ReportFields& f, const std::string& reportDate)
{
    sheet.set(form.reportDate, reportDate);
    sheet.set(form.year, f[1] + " 年");
    sheet.set(form.monthDay, f[2] + "月 " + f[3] + "日");
    sheet.set(form.patient, "(" + f[4] + ") " + f[5] + "　殿");
    for (const ItemRow& r : kItemRows) {
        sheet.set(form.valueColumn + std::to_string(r.row), f[r.valueField]);
        sheet.set(form.flagColumn + std::to_string(r.row), f[r.flagField]);
    }
}

} // namespace

ReportResult SeikaReportPrint(const ReportContext& ctx, const ReportTable& table)
{
    const std::string& d = ctx.today;
    const std::string reportDate =
        "報告日： " + qz::Mid(d, 1, 4) + "年" + qz::Mid(d, 5, 2) + "月" + qz::Mid(d, 7, 2) + "日";
    return RunWorkbookReport(ctx, ctx.templateFolder / "EXL01.xlsx", kBiochemistryTitle, [&](ReportSheet& sheet) {
        ResetSheet(sheet);
        bool right = false;
        for (const ReportFields& f : table) {
            FillForm(sheet, kForms[right ? 1 : 0], f, reportDate);
            if (right) {
                sheet.print();
                ResetSheet(sheet);
            }
            right = !right;
        }
        if (right) sheet.print();
    });
}

} // namespace qz::reports
