#pragma once
// The program's way out for report workbooks: a headless office suite converts the filled copy to
// PDF and the print client hands the PDF to a print queue. Conversions run one at a time, each
// with a profile of its own folder (never the user's) and a time bound; call from a worker thread,
// never from the window's thread.
#include <filesystem>
#include <mutex>
#include <string>

#include "main/reports/WorkbookOutput.h"

namespace qz::reports {

struct OfficeSettings {
    std::string converter = "soffice";      // the office suite's program
    std::string printClient = "lp";         // the print client (`lp -d <queue> <file>`)
    std::filesystem::path workFolder;       // profile and intermediate files; made when missing
    int timeoutSeconds = 180;               // per conversion and per hand-over to the queue
};

class OfficePrinter : public WorkbookOutput {
public:
    explicit OfficePrinter(OfficeSettings settings);

    // Converts `input` to `format` ("pdf", "xlsx") into `outFolder`; `output` is the file made.
    bool convert(const std::filesystem::path& input, const std::string& format, const std::filesystem::path& outFolder,
                 std::filesystem::path& output, std::string& error) override;

    // A printer that names a PDF file (see PrintTarget.h) gets the next free file of that name
    // instead of a queue job (tests, and installations that print to a folder).
    bool print(const std::filesystem::path& workbook, const std::string& printer, std::string& error) override;
    bool show(const std::filesystem::path& workbook, std::string& error) override;

private:
    OfficeSettings settings_;
    std::mutex busy_;
};

} // namespace qz::reports
