#pragma once
// Where a filled report workbook goes: to a printer, or to the user's spreadsheet program. The
// report writers only know this interface; the program gives them the converter-and-print-queue
// implementation, the tests one that records or writes PDF files.
#include <filesystem>
#include <string>

namespace qz::reports {

class Workbook;

class WorkbookOutput {
public:
    virtual ~WorkbookOutput() = default;
    // Prints the workbook file (its visible sheets) on the named printer; an empty name is the
    // system's default printer. False, with the reason, when nothing was printed.
    virtual bool print(const std::filesystem::path& workbook, const std::string& printer, std::string& error) = 0;
    // Opens the workbook file for the user to look at, print or save.
    virtual bool show(const std::filesystem::path& workbook, std::string& error) = 0;
    // Converts a workbook to another format ("xlsx" for an old-format template) into `outFolder`;
    // `output` is the file made. An output without a converter refuses.
    virtual bool convert(const std::filesystem::path& input, const std::string& format,
                         const std::filesystem::path& outFolder, std::filesystem::path& output, std::string& error);
};

// Prints the selected worksheet of an open workbook: a print copy goes to `workFolder`, is printed
// and removed again. False, with the reason, when nothing was printed.
bool PrintWorksheet(const Workbook& workbook, WorkbookOutput& output, const std::string& printer,
                    const std::filesystem::path& workFolder, std::string& error);

} // namespace qz::reports
