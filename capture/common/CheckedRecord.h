#pragma once
// A received record decoded once, where it enters, every byte checked. A record holding a byte
// that is not Shift_JIS never reaches a parser with the byte guessed: its bytes go aside with why,
// and the parse frame refuses it alone (raw copy, log line, an error file of its own).
//
//   std::vector<UndecodedRecord> undecoded;
//   if (std::optional<std::string> text = CheckedRecordText(bytes, undecoded)) records.push_back(*text);
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::capture {

// A record that did not decode: its bytes as received, and why (the log line's text).
struct UndecodedRecord {
    std::string bytes, reason;
};

// The record's text, or nullopt with the record added to `undecoded`.
std::optional<std::string> CheckedRecordText(std::string_view bytes, std::vector<UndecodedRecord>& undecoded);

// The bytes of a record as a text for the instrument's exchange only (its end marks, its kind
// letters, its length in characters), never for a result: a byte that does not decode stands as
// U+FFFD, so the exchange goes on as the instrument runs it while the record itself reaches the
// parser only through CheckedRecordText.
std::string ExchangeText(std::string_view bytes);

} // namespace qz::capture
