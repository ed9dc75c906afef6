#pragma once
// Eye device parsers of Ostrel (first group): tonometers, refractor-keratometers and a lensmeter on
// serial lines, and the XML files of tonometers and refractor-keratometers in link folders.
#include "capture/parsers/ParseFrame.h"

#include <functional>
#include <string>
#include <string_view>

namespace qz::parsers::eye {

void CT90AEdit(ParseRun& run);      // 0560
void CT90AMode5Edit(ParseRun& run); // 0565
void KR8800Edit(ParseRun& run);     // 0630
void CT1Edit(ParseRun& run);        // 1640
void NT530_LANEdit(ParseRun& run);  // 1040
void NT530_LAN2Edit(ParseRun& run); // 1045
void CT1_LANEdit(ParseRun& run);    // 1645
void KR1_LANEdit(ParseRun& run);    // 1820, 1990
void Tonoref2Edit(ParseRun& run);   // 0890
void LM500Edit(ParseRun& run);      // 1810

// KensaHm "HHMM00" from an AM/PM mark, the hour and the minute as received; returns
// "hour:minute". With a mark the hour goes through the 12-hour rule (12 PM is 12, 12 AM 00); an
// hour that is no clock hour, or no mark, leaves the hour as received.
std::string EyeClock(ParseRun& run, const std::string& mark, const std::string& hour, const std::string& minute);

// The intraocular-pressure flag of the line being built: range 9 to 21, "L" below, "H" above.
void EyeIopFlag(ParseRun& run, std::string_view value);

struct EyeDetail;

// The fresh result fields and the open result file of one link-folder file.
void StartEyeFile(ParseRun& run);

} // namespace qz::parsers::eye
