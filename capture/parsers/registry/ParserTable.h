#pragma once
// Registration of Ostrel's parsers: instrument code -> parser routine and how the frame varies for
// it. The shell's dispatch looks the slot's code up here after each reception and runs the routine
// through RunParser (ParseFrame.h) with a fresh ParseInput:
//   Records     - the received-record list of the reception (element 0 first), or its frames
//   BlockFiles  - the reception's block files "<prefix>_<n>.txt" in its folder (ParseRun::BlockFile),
//                 ParseInput::blockCount being the number of the reception's last block file
//   LinkFolder  - the files an instrument leaves in the slot's link folder (InData), taken by the
//                 polling timer's import cycle (ImportCycle.h)
// A routine serving several codes has a row under each, on that code's own terms.
#include "capture/parsers/ParseFrame.h"

#include <span>
#include <string_view>

namespace qz::parsers {

enum class ParserInput { Records, BlockFiles, LinkFolder };

// Whether a reception without data gives the line "ERROR:受信データなし。".
enum class NoDataLine { Unstated, Yes, No };

struct ParserEntry {
    std::string_view code;    // instrument code, four digits
    std::string_view routine; // the routine's name, for logs and tests
    ParserRoutine run;
    ParserInput input;
    EmptyFile empty = EmptyFile::HandOver; // what becomes of a result file without lines
    NoDataLine noData = NoDataLine::Unstated;
};

// Every registered parser, in code order.
std::span<const ParserEntry> ParserEntries();
// The parser of an instrument code; nullptr when the code has none.
const ParserEntry* FindParser(std::string_view code);
// A member: the row of `code` that runs `routine` (a routine serving several codes is registered
// for each on its own terms, SP350Edit reading blocks for 0150 and one record for 0400); nullptr
// when the code does not run it.
const ParserEntry* FindMember(std::string_view code, ParserRoutine routine);
// The same by the routine's name, as the dispatch names the routines a code chooses between.
const ParserEntry* FindMember(std::string_view code, std::string_view routine);

// The rules of the row of `code` that runs `routine`; none where the code does not register it
// (another program's parser).
RoutineRules RulesOf(std::string_view code, ParserRoutine routine);
// Runs a member's routine for one reception through the frame (RunRoutine) with the rules of the
// member's own row.
ParseReport RunParser(const ParserEntry& member, const CaptureContext& ctx, const ParseInput& input);
// Runs a routine as the member of the context's code; a routine that code does not register
// (another program's parser) runs with no rules.
ParseReport RunParser(ParserRoutine routine, const CaptureContext& ctx, const ParseInput& input);

} // namespace qz::parsers
