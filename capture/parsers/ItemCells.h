#pragma once
// One result item cut from fixed columns and written as a line: the common path of the
// fixed-record parsers (item code, name and unit from the table row, the value kept with its
// decimals, the instrument flag, full-width signs, the line). Families differ in a few switches.
#include "capture/parsers/ParseFrame.h"

#include <string>

namespace qz::parsers {

// One row of an item table.
struct ItemDef {
    const char* code;
    const char* name;
    const char* unit;
};

struct CellOpts {
    bool trimValue = false;  // value trimmed before the number format (else as cut, blanks counted)
    bool readFlag = true;    // the flag behind the value is read
    bool upperFlag = true;   // the flag is upper-cased before the test
    bool fullWidth = true;   // "<" and ">" become full-width
    bool skipBlank = false;  // a value that is empty after the format gives no line (written trimmed)
    bool crpName = false;    // the line carries the slot's CrpName instead of Name
};

// The frame's flag rule: "H"/"L" set IjyoFlg, any other non-empty flag goes into Comment.
void FrameFlag(ParseRun& run, const std::string& flag);

// Sets code, name and unit; returns the value after the number format, with IjyoFlg, the
// reference range and Comment cleared and the sample number normalised.
std::string BeginItem(ParseRun& run, const ItemDef& item, const std::string& value);

// Writes one item line from a value and a flag as cut. Returns false when the item gave no line.
bool EmitCell(ParseRun& run, const ItemDef& item, const std::string& valueCut,
              const std::string& flagCut, const CellOpts& opts);

// A reading without a flag: trimmed, through the value rules; a blank one gives no line (false).
bool EmitReading(ParseRun& run, const ItemDef& item, const std::string& value);

// A record without the STX that frames it.
std::string DropStx(const std::string& record);

} // namespace qz::parsers
