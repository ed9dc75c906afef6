#pragma once
// The personal health-check sheet of form 9060: fixed cells of the sheet "MASTER" filled from one
// record and printed once. Its template "EXL01.xls" is in the old spreadsheet format; it is
// converted to .xlsx once (again whenever the .xls changes) and the converted copy is filled.
#include <string_view>

#include "main/reports/KenshinSheet.h"
#include "main/reports/ReportContext.h"

namespace qz::sql { class Database; }

namespace qz::reports {

inline constexpr const char* kKenshin9060Title = "健康診断個人票出力";

// Fills the workbook `workbookPath` (an .xlsx with the sheet "MASTER") from `table` and prints it.
// The age counts to the day of printing (ctx.today), whatever the examination day.
ReportResult KenshinSheetPrint9060(const ReportContext& ctx, const std::filesystem::path& workbookPath,
                                   const KenshinSheetTable& table);

// The .xlsx to fill: ctx.templateFolder / "EXL01.xls" converted by ctx.output into
// ctx.workFolder / "converted" when the copy there is missing or older than the .xls.
bool Template9060(const ReportContext& ctx, std::filesystem::path& xlsx, std::string& error);

// The 9060 health-check window's entry: the record of `keyNo` gathered, its template converted
// where needed, filled and printed. A missing record comes back as kKenshinNoRecordText under the
// title "確認".
ReportResult ExlOutKenshin9060(qz::sql::Database& db, const ReportContext& ctx, std::string_view keyNo);
// The part after the record is read (a job of the report queue): template, fill, print.
ReportResult KenshinSheetJob9060(const ReportContext& ctx, const KenshinSheetTable& table);

} // namespace qz::reports
