#pragma once
// The biochemistry report: two report forms side by side on the template's sheet "MASTER", one
// per patient and examination date, printed a sheet (two reports) at a time.
#include "main/reports/ReportContext.h"

namespace qz::reports {

inline constexpr const char* kBiochemistryTitle = "生化学検査報告書出力";

// Fields read: 1-3 examination year, month, day; 4 patient ID; 5 name; 21-58 and 110-114 values;
// 61-98 and 130-134 their "H"/"L" flags. The template is ctx.templateFolder / "EXL01.xlsx".
ReportResult SeikaReportPrint(const ReportContext& ctx, const ReportTable& table);

} // namespace qz::reports
