#pragma once
// Templates made and filled workbooks read back by openpyxl (tests/main/reports/xlsx_tool.py), so
// the report tests see what a spreadsheet program sees, not what the writer believes it wrote.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "main/reports/WorkbookOutput.h"

namespace qz::reports::test {

// Runs a program with arguments; returns its exit code (-1 when it did not start or finish in
// `seconds`) and its standard output in `out`.
int RunProgram(const std::string& program, const std::vector<std::string>& args, std::string& out, int seconds = 120);

// Makes a workbook from a JSON description (see xlsx_tool.py); fails the test when it cannot.
void MakeTemplate(const std::filesystem::path& out, const std::string& layoutJson);

// What openpyxl reads from one worksheet: "cell A1" -> "n\t12" / "s\ttext" / "f\t=A1*2",
// "bold A1", "format A1" -> the number format, "merge C6:E6", "image D3" -> "cx\tcy", "sheet X" -> state.
using SheetFacts = std::map<std::string, std::string>;
SheetFacts ReadSheet(const std::filesystem::path& workbook, const std::string& sheet);

// The value of a cell as read back ("" when empty), without its type.
std::string CellValue(const SheetFacts& facts, const std::string& a1);

// An output that reads every printout back (sheet "MASTER") instead of printing it; print number
// `failAt` (1-based) fails, as a printer that is gone would.
struct RecordingOutput : WorkbookOutput {
    std::vector<SheetFacts> printed;
    std::vector<std::string> printers;
    std::vector<std::filesystem::path> shown;
    int failAt = 0;
    bool print(const std::filesystem::path& workbook, const std::string& printer, std::string& error) override;
    bool show(const std::filesystem::path& workbook, std::string& error) override;
};

} // namespace qz::reports::test
