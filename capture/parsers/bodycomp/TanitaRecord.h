#pragma once
// The keyed record of the TANITA body-composition scales: comma-separated fields in which a
// two-letter key is followed by its value. The models differ in how the text is cleaned before
// the split (quotes, apostrophes, blanks), which the rules make explicit, and in their item
// tables, which each parser passes in.
//
// Usage:
//   TanitaRecord rec(record, {.dropQuotes = true, .dropApostrophes = true});
//   for (std::size_t i = 0; i < rec.Size(); ++i)
//       if (const TanitaItem* item = FindKey(items, rec.Field(i)))
//           if (auto value = rec.ValueAfter(i)) WriteTanitaItem(run, *item, *value);
#include "capture/parsers/ParseFrame.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qz::parsers::bodycomp {

struct TanitaRules {
    bool dropQuotes = false;      // every double quote removed before the split
    bool dropApostrophes = false; // every apostrophe removed before the split
    bool trimFields = false;      // fields trimmed before they are compared and read
};

class TanitaRecord {
public:
    TanitaRecord(std::string_view text, const TanitaRules& rules);
    std::size_t Size() const { return fields_.size(); }
    // Field i; empty beyond the end of the record.
    const std::string& Field(std::size_t i) const;
    // The value behind the key in field i, trimmed; nothing when the key is the last field.
    std::optional<std::string> ValueAfter(std::size_t i) const;

private:
    std::vector<std::string> fields_;
};

// How an item's value is turned into its text before the value rules.
enum class TanitaValue {
    AsSent,
    BodyType,        // 0 スタンダード, 2 アスリート, 3 マタニティ, 4 産後; other values empty
    BodyTypeOrSent,  // the text "0" スタンダード, "2" アスリート; any other text unchanged
    MuscleScore,     // score 1-16 as its level text; other values unchanged
    Metabolism       // judgement 1-16 as its text; other values unchanged
};

struct TanitaItem {
    std::string key;
    std::string code;
    std::string name;
    std::string unit;
    TanitaValue value = TanitaValue::AsSent;
};

// The first item of `items` whose key equals `field` exactly (letter case counts).
const TanitaItem* FindKey(std::span<const TanitaItem> items, std::string_view field);

// The body-type text of a value read as a number: 0 and 2, with `extended` also 3 and 4; nothing
// for other values.
std::optional<std::string> BodyTypeText(const std::string& value, bool extended);
// The body type of the scales that convert the text itself: "0" and "2" exactly; any other text,
// "0.0", "00" or "+0" among them, goes over as sent.
std::string BodyTypeOrSent(const std::string& value);
// The value after the item's conversion.
std::string ConvertTanitaValue(TanitaValue how, const std::string& value);

// Writes one item line: the converted value through the frame's value rules (decimals kept,
// a measured zero kept as "0", full-width signs). With `skipEmpty` an empty value gives no line.
bool WriteTanitaItem(ParseRun& run, const TanitaItem& item, const std::string& value, bool skipEmpty = false);

// Writes a line for every key of `items` found in the record, in record order. A key in the
// last field has no value and gives no line.
void ScanTanitaKeys(ParseRun& run, const TanitaRecord& rec, std::span<const TanitaItem> items, bool skipEmpty = false);

// The start the scales without a patient field share: raw save, defaults with `ymd` as the date,
// the command-line patient (unless the record's "ID" key alone brings it), the result file. An
// empty record is answered with the no-data line and handed over: false, the parser is done.
bool BeginScaleRecord(ParseRun& run, const std::string& ymd, bool commandLinePatient = true);

// The item tables of the multi-frequency analysers: MC-180/MC-190 (104 items, codes from
// `<code>010` by 10) and MC-980A (136 items, codes 1510000 by 5).
const std::vector<TanitaItem>& Mc190Items();
const std::vector<TanitaItem>& Mc980Items();

} // namespace qz::parsers::bodycomp
