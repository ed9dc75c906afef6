#pragma once
// Value and sex rules the fixed-record targets share.
#include <string>
#include <string_view>

#include "main/send/core/SendEnvironment.h"

namespace qz::send {

// The clean-up these targets make before the conversions: "Ventilator" is sent as "Venti" and the
// full-width comparison signs as half-width ones. The value is not cut: a value wider than its
// field is written whole and logged by WarnWide.
std::string CleanFixedValue(std::string_view value, bool halfWidthSigns);
// Logs a value wider than its field (the record then runs longer, nothing is lost).
void WarnWide(const SendEnvironment& env, const char* writer, const std::string& code, const std::string& value,
              size_t width);
// A sex code read as a number: 1 and 2 stay, another number becomes "1", other text stays.
std::string NormalisedSex(std::string_view sex);

} // namespace qz::send
