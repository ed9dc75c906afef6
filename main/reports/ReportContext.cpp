/*
 * Runs one workbook report from open to close and turns its failures into a ReportResult.
 * RunWorkbookReport opens the workbook, lends it to the caller's fill function through a
 * ReportSheet and closes it afterwards. The sheet's methods turn the error text of a failed
 * workbook call into a ReportError, which ends the fill and is caught in RunWorkbookReport.
 */
#include "main/reports/ReportContext.h"

#include "base/foundation/LogWriter.h"
#include "base/foundation/Text.h"
#include "main/reports/Workbook.h"
#include "main/reports/WorkbookOutput.h"

namespace qz::reports {

ReportResult ReportResult::Failed(std::string message, std::string title)
{
    ReportResult r;
    r.ok = false;
    r.title = std::move(title);
    r.message = std::move(message);
    return r;
}

void ReportSheet::set(std::string_view a1, std::string_view text)
{
    std::string error;
    if (!wb_.setCell(a1, text, error)) throw ReportError{error};
}

void ReportSheet::clear(std::string_view range)
{
    std::string error;
    if (!wb_.clearRange(range, error)) throw ReportError{error};
}

void ReportSheet::picture(std::string_view a1, const std::filesystem::path& jpeg)
{
    std::string error;
    CellRef ref;
    if (!ParseCellRef(a1, ref)) throw ReportError{"not a cell address: " + std::string(a1)};
    if (!wb_.insertPicture(ref, jpeg, error)) throw ReportError{error};
}

void ReportSheet::print()
{
    std::string error;
    if (!ctx_.output) throw ReportError{"no printer"};
    if (!PrintWorksheet(wb_, *ctx_.output, ctx_.printer, ctx_.workFolder, error)) throw ReportError{error};
    // Reached only when PrintWorksheet succeeded, so a printout that failed is not counted.
    ++printed_;
}

namespace {

ReportResult WorkbookMessage(const ReportContext& ctx, std::string_view text, const std::string& title,
                             const std::string& reason)
{
    // The reason goes to the log alone, with its line breaks made spaces so that the entry stays
    // on one line; the result carries just the fixed text.
    if (ctx.log) ctx.log->LogWrite("0", title + ": " + std::string(text) + " " + qz::ReplaceAll(reason, "\n", " "));
    ReportResult r = ReportResult::Failed(std::string(text), std::string(kWorkbookTitle));
    r.information = true;
    return r;
}

} // namespace

ReportResult WorkbookOpenFailed(const ReportContext& ctx, const std::string& title, const std::string& reason)
{
    return WorkbookMessage(ctx, kOpenFailed, title, reason);
}

ReportResult RunWorkbookReport(const ReportContext& ctx, const std::filesystem::path& workbookPath,
                               const std::string& title, const std::function<void(ReportSheet&)>& fill)
{
    Workbook wb;
    std::string error;
    if (!wb.open(workbookPath, "MASTER", error)) return WorkbookOpenFailed(ctx, title, error);
    ReportResult result;
    result.title = title;
    ReportSheet sheet(wb, ctx);
    // Only ReportError becomes a result here; other exceptions go on to the caller.
    try {
        fill(sheet);
    } catch (const ReportError& e) {
        result.ok = false;
        result.message = e.message;
    }
    // Read on both paths: a fill that prints two sheets and throws on the third returns ok false
    // with printed 2.
    result.printed = sheet.printed();
    if (!result.ok && ctx.log) ctx.log->LogWrite("0", title + ": " + qz::ReplaceAll(result.message, "\n", " "));
    if (!wb.close(error)) {
        // The report's own failure comes first; a close that fails after it goes to the log only.
        ReportResult closing = WorkbookMessage(ctx, kCloseFailed, title, error);
        if (result.ok) {
            // WorkbookMessage starts from a fresh result with printed 0, so the count is carried
            // over.
            closing.printed = result.printed;
            return closing;
        }
    }
    return result;
}

} // namespace qz::reports
