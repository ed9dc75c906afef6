#pragma once
// What every report writer is given and returns. A writer opens its template, fills the sheet
// "MASTER" and prints; the first failure ends it, is logged and comes back with its message for
// the window to show. Printouts made before the failure stay printed; the sheet being filled is
// never printed half.
#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qz {
class LogWriter;
}

namespace qz::reports {

class Workbook;
class WorkbookOutput;

struct ReportResult {
    bool ok = true;
    std::string title;    // the report's own title, for the message box
    std::string message;  // what went wrong (empty when ok)
    int printed = 0;      // printouts handed to the printer
    bool information = false;  // shown under the information icon (the workbook's open and close)
    static ReportResult Failed(std::string message, std::string title = {});
};

// One report of a report table: texts by field number 0 to 200, empty where not filled.
using ReportFields = std::array<std::string, 201>;
// The reports of one run, in print order (as many as the run gathers).
using ReportTable = std::vector<ReportFields>;

struct ReportContext {
    std::filesystem::path templateFolder;  // the folder "XLS" of the data folder
    WorkbookOutput* output = nullptr;
    std::string printer;                   // empty: the system's default printer
    std::filesystem::path workFolder;      // print copies
    qz::LogWriter* log = nullptr;
    std::string today;                     // the printing day, "YYYYMMDD"
};

// The workbook's own messages: a template that cannot be opened, a workbook that cannot be closed.
// They stand in a box of their own, titled kWorkbookTitle under the information icon; the reason
// goes to the log.
inline constexpr std::string_view kOpenFailed = "ＥＸＣＥＬ／ＯＰＥＮ処理にて異常が発生しました。";
inline constexpr std::string_view kCloseFailed = "ＥＸＣＥＬ／ＣＬＯＳＥ処理にて異常が発生しました。";
inline constexpr std::string_view kWorkbookTitle = "印刷処理";

// The open message for a workbook of the report `title` that could not be opened, logged with its
// reason. The report ends there: nothing of it is filled or printed.
ReportResult WorkbookOpenFailed(const ReportContext& ctx, const std::string& title, const std::string& reason);

// One worksheet being filled: every operation throws ReportError on failure, so a writer reads as
// the list of its cells.
class ReportSheet {
public:
    ReportSheet(Workbook& wb, const ReportContext& ctx) : wb_(wb), ctx_(ctx) {}
    void set(std::string_view a1, std::string_view text);
    void clear(std::string_view range);
    void picture(std::string_view a1, const std::filesystem::path& jpeg);
    // Prints the sheet as it stands now.
    void print();
    int printed() const { return printed_; }
    Workbook& workbook() { return wb_; }

private:
    Workbook& wb_;
    const ReportContext& ctx_;
    int printed_ = 0;
};

struct ReportError {
    std::string message;
};

// Opens `workbookPath` on sheet "MASTER", runs `fill`, closes without saving. Failures are logged
// and returned under `title`.
ReportResult RunWorkbookReport(const ReportContext& ctx, const std::filesystem::path& workbookPath,
                               const std::string& title, const std::function<void(ReportSheet&)>& fill);

} // namespace qz::reports
