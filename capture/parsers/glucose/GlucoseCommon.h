#pragma once
// What the HbA1c parsers share: the two HbA1c scales, the date of a month and day sent without a
// year, and the rack position behind the 19 fields.
#include "capture/common/CaptureContext.h"
#include "capture/parsers/AstmBlocks.h"
#include "capture/parsers/ParseFrame.h"

#include <string>

namespace qz::parsers::glucose {

// JDS = NGSP x 0.98 - 0.245 and NGSP = JDS x 1.02 + 0.25, rounded half away from zero to one
// decimal and written with it ("6.1", "7.0").
std::string JdsFromNgsp(double ngsp);
std::string NgspFromJds(double jds);

// YYYYMMDD of a measurement sent as MMDD: today when it is today's MMDD, last year when it sorts
// after today's (a measurement of late last year read after the new year), this year otherwise.
std::string YmdOfMonthDay(const capture::LocalTime& today, const std::string& mmdd);

// Fields 20 to 25 empty and the rack position as field 26.
void SetRackPosition(CurrentLine& line, const std::string& position);

// A record that cannot be read ends the reception: its text kept, the failure logged, the error
// line handed over.
void Refuse(ParseRun& run, const std::string& text, const std::string& reason);
// The same for a reception of block files: every line of the blocks from..to is kept, so the
// records read before the faulty one are not lost.
void RefuseBlocks(ParseRun& run, int from, int to, const std::string& reason);

} // namespace qz::parsers::glucose
