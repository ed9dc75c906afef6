#pragma once
// The bracketed-key CSV that Tomey devices write: one record per line, a key in square brackets
// and its values, split at every "," (no quoting). A line belongs to the first key of the import's
// key table whose text occurs anywhere in it (letter case significant); a line with none of them is
// passed over.
//
// Usage:
//   static constexpr std::string_view kKeys[] = {"[PT_ID]", "[ST_DT]", "[POWER_R]"};
//   for (const BracketLine& l : ReadBracketCsv(text, kKeys))
//       if (l.key == 2) sphere = l.Element(1);
#include "capture/parsers/ParseFrame.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qz::parsers::eye {

struct BracketLine {
    std::size_t key = 0;               // index into the key table
    std::vector<std::string> elements; // element 0 holds the key
    bool Has(std::size_t n) const { return n < elements.size(); }
    // Element n as written; "" when the line has fewer elements.
    const std::string& Element(std::size_t n) const;
    // The first of `keys` that occurs anywhere in the line; nullopt when none does.
    std::optional<std::size_t> KeyIn(std::span<const std::string_view> keys) const;
};

// The lines of a decoded CSV text (CR LF, a lone CR or a lone LF ends a line) that carry one of
// `keys`, in file order.
std::vector<BracketLine> ReadBracketCsv(std::string_view text, std::span<const std::string_view> keys);
// Every line, a blank one too, split at ",", for imports whose keys depend on where a line stands
// (`key` is 0 for all of them): a blank line still stands in its section.
std::vector<BracketLine> ReadBracketLines(std::string_view text);

// The header rules of the Tomey imports, on element 1 of the key's line:
//  "[ST_DT]" M/D/Y -> KensaYmd; blank -> today; fewer than three parts -> empty.
//  "[ST_TM]" h:mm:ss AM/PM -> KensaHm; blank -> now; no marker or no hour -> empty.
void TomeyDate(ParseRun& run, const BracketLine& line);
void TomeyTime(ParseRun& run, const BracketLine& line);

} // namespace qz::parsers::eye
