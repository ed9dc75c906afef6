#pragma once
// The printed result sheet of one stored record: the standard sheet (header lines, a rule, one
// line per item) and the three pre-printed forms (urine 0850, CRP 0640, glucose 1300). Positions
// are character cells: column x is x/12 inch across, line y is y/6 inch down from the top-left
// corner of the printable area. This side only reads the record and lays the texts out; the
// printer side (SheetPrinter.h) chooses the printer and draws them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz { class Settings; }
namespace qz::sql { class Database; }

namespace qz::reports {

struct SheetText {
    int x = 0, y = 0;
    std::string text;
    int size = 9;   // points
    bool operator==(const SheetText&) const = default;
};
// One page's texts; a sheet is one or more pages, printed as one job.
using SheetPage = std::vector<SheetText>;
using SheetPages = std::vector<SheetPage>;

struct SheetItem {
    std::string code, name, value, flag, unit;
};

// What a sheet shows of one record. `hasHeader` false: the key has no header row.
struct SheetRecord {
    bool hasHeader = false;
    std::string kikiCd, kikiName, ymd, hm, kentaiNo, kanjyaId;
    std::string name, kana;   // of the patient, when the header names one
    std::vector<SheetItem> items;   // in RENBAN order
};

// Reads header, items and patient of `keyNo`. A failing read leaves its part empty.
SheetRecord ReadSheetRecord(qz::sql::Database& db, std::string_view keyNo);

struct StandardOptions {
    bool flagColumn = true;    // FlgPrint "0" or empty
    bool unitColumn = true;    // TaniPrint "0" or empty
    std::size_t nameChars = 0; // item names cut to this many characters; 0 prints them whole
    // The last line the printable area holds; item lines below it continue on a new page from
    // line 1.
    int lastLine = 60;
};
StandardOptions StandardOptionsOf(const qz::Settings& settings);

// The standard sheet; empty (nothing to print) when the instrument code is empty or the sheet
// holds no text. Without a header only the item lines are laid out, from line 7.
SheetPages StandardSheet(const SheetRecord& record, const StandardOptions& options);
// The pre-printed form of the record's instrument; empty for other instruments and for a key
// without a header.
SheetPages SpecialForm(const SheetRecord& record);
bool HasSpecialForm(std::string_view kikiCd);

// Which printer a sheet goes to. Print settings of the slots MC1..MC10 (Mcd, Print, PDevice).
struct PrinterChoice {
    enum Kind { NoPrint, Device } kind = NoPrint;
    std::string device;   // the slot's PDevice
};
// The printing slot is the first whose Mcd equals the instrument code; its Print must be one of
// `accepted` ("1" for the standard sheet, "1"/"2" for the forms). nullopt: no slot holds the code.
std::optional<PrinterChoice> SlotPrinter(const qz::Settings& settings, std::string_view kikiCd,
                                         const std::vector<std::string_view>& accepted);

// Status-bar text when the slot's printer is not there.
inline constexpr const char* kNoPrinterText = "指定プリンタが見つかりません";

} // namespace qz::reports
