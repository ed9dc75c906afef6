#pragma once
// Patient IDs in result headers: an ID that is a plain number ("00123", "123.0") is stored in its
// number form ("123"); any other ID unchanged. Only digits with an optional "." and digits count as
// a number (no sign, exponent, grouping or hex forms), and the form is built on the text, so IDs of
// any length keep every digit.
#include <string>
#include <string_view>

namespace qz::db {

bool IsPlainNumber(std::string_view id);
// Number form of a plain number ("00123" -> "123", "0" -> "0", "12.50" -> "12.5", "7.0" -> "7");
// any other text unchanged.
std::string PatientIdNumberForm(std::string_view id);

} // namespace qz::db
