#pragma once
// A report template workbook (.xlsx) opened on one worksheet, filled in memory and written out as a
// copy. The template file itself is only read: closing without saving leaves it byte for byte as
// it was. Values are written as the report writers give them: a plain decimal number ("12",
// "-0.5") is stored as a number so the template's number formats apply; every other text
// (identifiers with leading zeros, dates, names) is stored as a string.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace qz::reports {

// A cell position, 1-based (A1 is row 1, column 1).
struct CellRef {
    int row = 0;
    int col = 0;
    bool operator==(const CellRef&) const = default;
};

// "AA14" -> {14, 27}; false for anything that is not a cell address.
bool ParseCellRef(std::string_view a1, CellRef& out);
// {14, 27} -> "AA14".
std::string CellName(CellRef ref);
// Whether a text is written as a number: optional minus, digits without a leading zero (except
// "0" itself), optional fraction, at most 15 digits in all. "007", "1e3", "1,000", "+5" and
// "1234567890123456" stay text.
bool IsPlainNumber(std::string_view text);

class Workbook {
public:
    Workbook();
    ~Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    // Reads the workbook at `path` and selects the worksheet named `sheetName`. On failure the
    // workbook stays closed and `error` says why.
    bool open(const std::filesystem::path& path, const std::string& sheetName, std::string& error);
    bool isOpen() const;
    // Drops the workbook without writing anything; false (with `error`) when none was open.
    bool close(std::string& error);

    // Removes value and formula of every cell of a range ("A5:E8" or "C2"); styles are kept.
    bool clearRange(std::string_view range, std::string& error);
    // Writes one cell. A cell inside a merged area is written at the area's top-left cell, the
    // only one a merged area shows. An empty text clears the cell.
    bool setCell(CellRef ref, std::string_view text, std::string& error);
    bool setCell(std::string_view a1, std::string_view text, std::string& error);
    // Places a JPEG picture with its top-left corner at the cell, at its own size.
    bool insertPicture(CellRef ref, const std::filesystem::path& jpeg, std::string& error);

    // Writes the filled workbook to `path` (atomically); the template stays as it was. A copy for
    // printing shows only the selected worksheet (the others are hidden), since a converter prints
    // every visible sheet where the report prints one.
    enum class CopyFor { Keeping, Printing };
    bool saveCopy(const std::filesystem::path& path, std::string& error, CopyFor use = CopyFor::Keeping) const;

    // The text a cell holds now, as written (tests and checks; numbers as their text).
    std::string cellText(CellRef ref) const;

private:
    struct Package;
    std::unique_ptr<Package> pkg_;
};

} // namespace qz::reports
