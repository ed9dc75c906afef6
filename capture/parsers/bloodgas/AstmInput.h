#pragma once
// ASTM records of one reception for the blood gas and haematology parsers, from its block files or
// from its received frames: anything in front of a frame's STX (the checksum of the frame before,
// when the receive stage cut the read at ETX) is dropped, and a record sent over several frames is
// joined again.
#include "capture/parsers/AstmBlocks.h"

#include <string_view>
#include <vector>

namespace qz::parsers {

// Block files from..to that exist, each handed to the raw save with its number and `extension`
// (an empty extension saves nothing).
std::vector<AstmRecord> BlockRecords(ParseRun& run, int from, int to, std::string_view extension);

// The received frames (ParseInput::records), each saved raw under its number with the run's stamp.
std::vector<AstmRecord> FrameRecords(ParseRun& run);

// Raw save of received frame `number` with the run's one stamp (the slot's Log decides).
void SaveFrame(ParseRun& run, const std::string& frame, int number);

// Feeds one physical line (a frame as read) to the assembler; true when a record is complete.
bool FeedFrameLine(AstmAssembler& assembler, const std::string& line, AstmRecord& record);

} // namespace qz::parsers
