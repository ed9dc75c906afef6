#pragma once
// Registration of Ostrel's parsers: instrument code -> parser routine and the input it reads.
// The shell's dispatch looks the slot's code up here after each reception and runs the routine
// through RunParser (ParseFrame.h) with a fresh ParseInput:
//   Records     - the received-record list of the reception (element 0 first)
//   BlockFiles  - the block files "c<code>_<n>.txt" in the folder "c<code>" of the data folder,
//                 ParseInput::blockCount being the number of the reception's last block file.
#include "capture/parsers/ParseFrame.h"

#include <span>
#include <string_view>

namespace qz::parsers {

enum class ParserInput { Records, BlockFiles };

struct ParserEntry {
    std::string_view code;    // instrument code, four digits
    std::string_view routine; // the routine's name, for logs and tests
    ParserRoutine run;
    ParserInput input;
};

// Every registered parser, in code order.
std::span<const ParserEntry> ParserEntries();
// The parser of an instrument code; nullptr when the code has none.
const ParserEntry* FindParser(std::string_view code);

} // namespace qz::parsers
