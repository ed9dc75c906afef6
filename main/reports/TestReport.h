#pragma once
// The general test report: one printout per patient and examination date, with 22 items (mark,
// value, reference range) and four text lines on the template's sheet "MASTER".
#include "main/reports/ReportContext.h"

namespace qz::reports {

inline constexpr const char* kTestReportTitle = "検査報告書出力";

// Fields read: 1-3 examination year, month, day; 4 ID; 5 name; 7 sex; 8 birth "YYYY/MM/DD";
// 9 age; 21-46 values of rows 7-32; +40 marks; +80 lower and +120 upper limits. The template is
// ctx.templateFolder / "EXL01.xlsx".
ReportResult KensaReportPrint(const ReportContext& ctx, const ReportTable& table);

} // namespace qz::reports
