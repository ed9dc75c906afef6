#pragma once
// The form-9080 personal health-check sheet filled into a dated working copy of its layout's
// template and printed, or shown when the health-check slot's Preview says so.
#include "main/reports/KenshinSheet.h"
#include "main/reports/ReportContext.h"

namespace qz { class Settings; }

namespace qz::reports {

// Preview of the slot that holds instrument 9080 ("" when none): "1" shows the filled copy,
// anything else prints it.
std::string Kenshin9080Preview(const qz::Settings& settings);

struct Kenshin9080Job {
    int layout = 1;                       // 1..4, the print button of the health-check window
    std::string preview;                  // Kenshin9080Preview
    std::string stamp;                    // "YYYYMMDDHHMMSS" of the working copy's name
    std::filesystem::path gazouFolder;    // the chest images ("gazou" of the data folder)
};

// Copies the layout's template of ctx.templateFolder under the working-copy name (kept there),
// fills it and prints or shows it. Failures come back under kKenshin9080Title and are logged.
ReportResult KenshinSheetPrint9080(const ReportContext& ctx, const KenshinSheetTable& table, const Kenshin9080Job& job);

// The health-check window's entry: the record of `keyNo` gathered and printed. A missing record
// comes back as kKenshinNoRecordText under the title "確認".
ReportResult ExlOutKenshin9080(qz::sql::Database& db, const ReportContext& ctx, std::string_view keyNo,
                               const Kenshin9080Job& job);

} // namespace qz::reports
