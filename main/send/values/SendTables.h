#pragma once
// The settings tables a send reads, as loaded at start: each row a list of trimmed text cells.
// A missing cell reads as empty text.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace qz::send {

using TableRow = std::vector<std::string>;
using Table = std::vector<TableRow>;

// Cell `col` (0-based) of a row; empty when the row is shorter.
inline const std::string& Cell(const TableRow& row, size_t col)
{
    static const std::string empty;
    return col < row.size() ? row[col] : empty;
}

// Columns of the reference master (QZ_KIJYUN.DAT).
namespace kijyun {
inline constexpr size_t Code = 0, Name = 1, MaleFrom = 2, MaleTo = 3, FemaleFrom = 4, FemaleTo = 5,
                        OutName = 6, Multiplier = 7, Output = 8, Instrument = 9, Unit = 10,
                        MaleKind = 11, FemaleKind = 12, SpecialCode = 13, BmlCode = 14, Format = 15;
}

// Field positions of the link file's fifteen labels (QZ_SEQ.DAT) and its line count.
struct SeqLayout {
    std::array<int, 15> positions{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    int lineCount = 16;
};

struct SendTables {
    Table kijyun;        // reference master
    Table henkan;        // value conversions: code, name, from, to, method
    Table ndHenkan;      // second conversions of the NDSoft target
    Table outData;       // no-output list: kind, code
    Table sendOther;     // second same-day measurement codes
    Table option0670;    // extra value, item name
    Table simaChart;     // SimaChart item table: item code, then the 21 attributes of its lines
    Table nyouKomoku;    // qualitative urine items: instrument code, item name, "1" for urobilinogen
                         // (filled at start when the urine judgement is on; empty: no marks)
    SeqLayout seq;
};

// Parses the lines of a settings table file (UTF-8 text): lines beginning with "'" and blank lines
// are skipped, fields are split at "," and trimmed; at most `maxRows` rows.
Table ParseTableText(std::string_view text, size_t maxRows = 1000);

// 1 when the no-output list has the pair (kind, code).
bool OutDataCheck(const SendTables& t, std::string_view kind, std::string_view code);

} // namespace qz::send

namespace qz {
class SettingsTables;
}

namespace qz::send {
// The send's view of the program's settings tables (taken again after a table editor saves).
SendTables SendTablesFrom(const qz::SettingsTables& t);
} // namespace qz::send
