#pragma once
// Value conversions before a value is written: the conversion table rows of the item code, the
// multiplier codes of the reference master, and blank filling to a width in CP932 bytes.
#include <string>
#include <string_view>

#include "main/send/values/SendTables.h"

namespace qz::send {

// Multiplier conversion (codes 1-10; other codes give the single text of v).
std::string BairituHenkan(int code, float v);
// The writers' use of it: a value text that is a number becomes BairituHenkan (code, the number as
// a single); a text that is no number, or a number beyond single precision's range, stays.
void BairituApply(int code, std::string& value);

// First row (0-based) at or after `start` whose item code equals `code`; -1.
int HenkanFind(const Table& t, std::string_view code, int start);
// Applies one row to the value (method "0" whole value, "1" every occurrence, then trimmed).
void HenkanApply(const TableRow& row, std::string& value);
// Applies each row of the item code once, in table order.
void ApplyConversions(const Table& t, std::string_view code, std::string& value);

// The second conversion table: returns true when the row applied.
int NDHenkanFind(const Table& t, std::string_view code, int start);
bool NDHenkanApply(const TableRow& row, std::string& value, std::string& outCode);
// The NDSoft conversion of an item: the rows of its code in table order, the first that applies
// rewrites the value and gives `outCode`; false when a row marks the item as not exported.
bool NDConvert(const Table& t, std::string_view code, std::string& value, std::string& outCode);

// Appends blanks until the CP932 width reaches `width`; a longer text is returned whole.
std::string PadToBytes(std::string_view text, int width);

} // namespace qz::send
