#pragma once
// Pieces the urine parsers share: the strip item tables (a quantitative line under the item's own
// name, a qualitative line under "<name>(定性)"), the writer of one strip line, value texts mapped
// through small tables, and the urobilinogen grades.
#include "capture/parsers/ParseFrame.h"

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qz::parsers::urine {

// One item of a strip reader: the name the instrument sends, the code and unit of its
// quantitative line, and the name and code of its qualitative line (null: the item has none).
struct StripItem {
    const char* name;
    const char* code;
    const char* unit = "";
    const char* qualName = nullptr;
    const char* qualCode = nullptr;
};

// The first row named exactly `name`; nullptr when none is.
const StripItem* FindStrip(std::span<const StripItem> table, std::string_view name);

// A value text replaced through a table: the first row whose `from` equals it exactly.
struct TextRow {
    const char* from;
    const char* to;
};
// The first row whose `from` is `value`; nullptr when none is.
const TextRow* FindText(std::string_view value, std::span<const TextRow> rows);
// The replacement, or the value as it came when no row names it.
std::string MapText(const std::string& value, std::span<const TextRow> rows);

// The urobilinogen result as its grade: the table's grade, or "-" for a reading the table does not
// name that lies in the strip's normal range (below 1.0 E.U./dL, 3.2 umol/L among them). Any other
// result (a raised level the table does not name, an instrument's error word, nothing at all) has
// no grade: it is kept as sent, and said.
std::string UroGrade(ParseRun& run, const std::string& result, std::span<const TextRow> grades);

// A quantitative value as the file takes it: trimmed, a number keeping the decimals it arrived
// with (leading zeros dropped), "<" and ">" full-width.
std::string QuantText(const std::string& value);

// Writes one strip line: code, name, unit and value as given, the reference range empty; IjyoFlg
// and Comment are what the caller set.
void WriteStrip(ParseRun& run, std::string_view code, std::string_view name, std::string_view unit,
                const std::string& value);

// The start of a run on one received record: its raw save, the line's defaults and the result
// file. An empty record ends the run with the no-data ErrorLine (false).
bool BeginRecord(ParseRun& run);


// Fields of a comma-separated record; a field beyond the end reads empty.
class CsvFields {
public:
    explicit CsvFields(const std::string& record, char sep = ',');
    const std::string& operator[](std::size_t n) const;
    bool Has(std::size_t n) const { return n < fields_.size(); }
    std::size_t Count() const { return fields_.size(); }

private:
    std::vector<std::string> fields_;
};

// The items of the VisualReader models, their codes behind the instrument code ("010" -> "0250010"):
// the first model knows the first ten, the second all thirteen.
std::span<const StripItem> VisualReaderItems(bool second);

// The header of the VisualReader record (both models): record mark, sample number, date, time and
// patient ID. False (and the no-data ErrorLine written) when the mark is neither "SN#" nor "N#".
bool VisualReaderHeader(ParseRun& run, const CsvFields& f);

} // namespace qz::parsers::urine
