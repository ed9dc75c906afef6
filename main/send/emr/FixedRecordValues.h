#pragma once
// Value and sex rules the fixed-record targets share.
#include <string>
#include <string_view>

#include "main/send/core/SendEnvironment.h"
#include "main/send/frame/WriterFrame.h"

namespace qz::send {

// The clean-up these targets make before the conversions: "Ventilator" is sent as "Venti" and the
// full-width comparison signs as half-width ones. The value is not cut here: it is converted
// first and fitted to its field afterwards (FitCodeAndValue).
std::string CleanFixedValue(std::string_view value, bool halfWidthSigns);
// The item code (17 bytes, left-aligned) and the converted value (`width` bytes, aligned) of a
// record's item; 16 (logged with the item and the value) when either is wider than its field.
SendResultCode FitCodeAndValue(WriterFrame& f, const std::string& code, const std::string& value, size_t width,
                               Align align, std::string& codeField, std::string& valueField);
// A sex code read as a number: 1 and 2 stay, another number becomes "1", other text stays.
std::string NormalisedSex(std::string_view sex);

} // namespace qz::send
