#pragma once
// Patient IDs in result headers and patient rows: an ID that reads as a decimal number ("00123",
// " +123.0 ") is stored in its number form ("123"); any other ID unchanged. An exponent is no part
// of an ID number: "1E3" stays "1E3" and never meets patient "1000". The form is built on the text,
// never through floating point, so IDs of any length keep every digit.
#include <string>
#include <string_view>

namespace qz::db {

// A decimal number as a patient ID may be written: optional blanks around it, an optional sign,
// digits with at most one ".".
bool IsDecimalNumber(std::string_view id);
// Number form of a decimal number: blanks, "+", leading zeros and trailing decimal zeros go
// ("00123" -> "123", "12.50" -> "12.5", " +7.0 " -> "7", "-0012" -> "-12"); any other text
// unchanged.
std::string PatientIdNumberForm(std::string_view id);

} // namespace qz::db
