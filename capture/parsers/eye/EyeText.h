#pragma once
// Text rules the eye parsers and imports share: the 12-hour clock, month/day/year dates, the
// patient ID of a measurement, and the "00" masks of their date and time parts.
#include "capture/parsers/ParseFrame.h"

#include <string>
#include <string_view>

namespace qz::parsers::eye {

// A numeric text with at least `width` digits ("5" -> "05" for width 2); other text unchanged.
std::string Mask0(std::string_view text, std::size_t width);

// The hour of a 12-hour clock in 24-hour form, two digits: 12 AM is "00", 12 PM is "12", 1 PM
// "13". An hour that is not a number from 0 to 12 gives an empty text.
std::string Hour24(std::string_view hour, bool pm);

// "h:mm:ss AM" / "h:mm:ss PM" (the marker anywhere, letter case as written) as "HHMMSS". Empty when
// the text has neither marker, both, not three ":" parts or an hour that is not one.
std::string Time12(std::string_view text);

// A text with "AM" or "PM" but fewer than three ":" parts: the devices always write the seconds, so
// such a time is no reading of theirs, and its seconds are never made up.
bool Time12WithoutSeconds(std::string_view text);

// "M/D/Y" as "YYYYMMDD" (year masked "0000", month and day "00"); empty without three parts.
std::string DateMdy(std::string_view text);
// Whether "M/D/Y" gives a calendar date (or the "00000000" of no date): a date the device wrote in
// another order ("2026/12/31") gives none, and goes aside with its reason instead of over as a
// date the main program cannot file.
bool MdyIsDate(std::string_view text);

// The patient of a measurement: the ID as the file or record gives it (`cut`; empty -> "0", a
// number in its shortest form, other text as it stands), then the command-line rule. Without an ID
// in the input (`cut` null) the patient is "0" and the command-line rule applies all the same.
void EyePatient(ParseRun& run, const std::string* cut);

} // namespace qz::parsers::eye
