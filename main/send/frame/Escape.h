#pragma once
// Escaping of texts by the format they go into, so that no value can shift fields or segments.
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace qz::send {

// HL7 v2 field text: "\" "|" "^" "&" "~" become \E\ \F\ \S\ \T\ \R\; CR and LF are dropped.
std::string Hl7Escape(std::string_view text);
// A field of a quoted CSV line: quotes doubled, CR/LF dropped, enclosed in quotes.
std::string QuotedCsv(std::string_view text);
// A line of such fields separated by ",", ended by CR LF.
std::string QuotedCsvLine(std::initializer_list<std::string_view> fields);
std::string QuotedCsvLine(const std::vector<std::string>& fields);
// XML character data and attribute text: & < > " ' as entities, CR/LF dropped (qz::XmlEscape).
std::string XmlEscape(std::string_view text);
// One element on a line of its own: start tag, escaped text, end tag, CR LF.
std::string XmlElement(std::string_view tag, std::string_view text);

} // namespace qz::send
