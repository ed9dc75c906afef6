/*
 * Turns one stored health-check record into a filled workbook and sends it to the printer or the
 * viewer. The record is read first, then its cell texts and chest image are worked out, and after
 * that the template is copied and the copy filled. A bad layout number or a missing image
 * therefore ends the run before a file is written. Problems met while showing the filled copy are
 * thrown as ReportError out of the filling callback.
 */
#include "main/reports/Kenshin9080Print.h"

#include "base/foundation/AtomicFile.h"
#include "base/foundation/LogWriter.h"
#include "base/foundation/Settings.h"
#include "main/reports/Workbook.h"
#include "main/reports/WorkbookOutput.h"

namespace fs = std::filesystem;

namespace qz::reports {
namespace {

ReportResult Fail(const ReportContext& ctx, const std::string& message)
{
    if (ctx.log) ctx.log->LogWrite("0", std::string(kKenshin9080Title) + ": " + message);
    return ReportResult::Failed(message, kKenshin9080Title);
}

} // namespace

std::string Kenshin9080Preview(const qz::Settings& settings)
{
    // Of two slots with the health-check code the higher-numbered one counts.
    std::string preview;
    for (int n = 1; n <= 10; ++n) {
        const std::string sec = "MC" + std::to_string(n);
        // There is no break, so a later slot overwrites an earlier one: MC2 with Preview 1 and MC7
        // with Preview 0 give 0.
        if (settings.Get(sec, "Mcd") == "9080") preview = settings.Get(sec, "Preview");
    }
    return preview;
}

ReportResult KenshinSheetPrint9080(const ReportContext& ctx, const KenshinSheetTable& table, const Kenshin9080Job& job)
{
    std::string error;
    const auto fill = Layout9080(table, job.layout, ctx.today, error);
    if (!fill) return Fail(ctx, error);
    const auto image = ChestImage(job.gazouFolder, table.kanjyaId, table.ymd);
    if (!image) return Fail(ctx, ChestImageMissing(job.gazouFolder, table.kanjyaId, table.ymd));

    // The template itself is never opened: a dated copy is filled and stays in the folder.
    const fs::path source = ctx.templateFolder / fill->templateName;
    const fs::path copy = ctx.templateFolder / WorkingCopyName(job.stamp, table.kanjyaId, fill->templateName);
    std::string bytes;
    if (!qz::ReadFileBytes(source, bytes))
        return WorkbookOpenFailed(ctx, std::string(kKenshin9080Title), source.string() + ": not readable");
    std::error_code ec;
    // Drops a copy left by a run with the same stamp, ID and template. The result is ignored
    // because the write below reports its own failure.
    fs::remove(copy, ec);
    if (!qz::WriteFileAtomic(copy, bytes, &error)) return Fail(ctx, error);

    return RunWorkbookReport(ctx, copy, kKenshin9080Title, [&](ReportSheet& sheet) {
        for (const CellText& c : fill->cells) sheet.set(c.cell, c.text);
        sheet.picture(fill->imageCell, *image);
        if (job.preview != "1") {
            sheet.print();
            return;
        }
        // Shown: the filled copy is kept for the user to look at, print or save.
        std::string why;
        // show() gets just a path, so the filled cells and the picture must be saved to the file
        // before the viewer opens it.
        if (!sheet.workbook().saveCopy(copy, why)) throw ReportError{why};
        if (!ctx.output) throw ReportError{"no viewer"};
        if (!ctx.output->show(copy, why)) throw ReportError{why};
    });
}

ReportResult ExlOutKenshin9080(qz::sql::Database& db, const ReportContext& ctx, std::string_view keyNo,
                               const Kenshin9080Job& job)
{
    const auto table = ReadKenshinSheet(db, keyNo, KenshinForm::F9080);
    if (!table) return ReportResult::Failed(kKenshinNoRecordText, "確認");
    return KenshinSheetPrint9080(ctx, *table, job);
}

} // namespace qz::reports
