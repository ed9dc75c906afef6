#pragma once
// Spirometers: the block-list exchange (ENQ, a SOH header listing the blocks, text and binary blocks
// each acknowledged) and the fixed sequences of text blocks and one binary block without handshake.
#include "capture/receive/ReceiveFrame.h"

#include <string>
#include <string_view>
#include <vector>

namespace qz::receive {

Outcome Jyusin0150(ReceiveCall& call);
Outcome Jyusin1150(ReceiveCall& call, const ReceiveRules& rules);  // 1150, 3120
Outcome Jyusin0310(ReceiveCall& call);
Outcome Jyusin0720(ReceiveCall& call, const ReceiveRules& rules);  // 0720 (folder c105), 2250
Outcome Jyusin0230(ReceiveCall& call);

// The block list of a 0150/1150 header: four-character fields from character 28, up to 100, ending
// at a blank field. `lastText` is the entry before the first entry above "0300" (empty when none).
struct BlockList {
    std::vector<std::string> entries;  // entry 1 is entries[0]
    std::string lastText, last;
    // The entry at a 1-based block position; empty beyond the list.
    std::string At(int position) const;
};
BlockList HeaderBlockList(std::u32string_view header);

// True when fields `first` to `first + 4` of a comma-separated record (fields trimmed of blanks)
// are the year, month, day, hour and minute of a calendar date and a clock time, in whole numbers.
// The spirometers that send a fixed series of blocks with no mark of its start name their
// examination's date and time in one block of the series (the HI-101 in its first, from field 2;
// the HI-801 and HI-105 in their second, from field 1; the HI-302 in its second, from field 2): the
// series is taken only where that block stands in its place, so that a text before it cannot shift
// every block into the place of the next.
bool HoldsDateAndTime(std::string_view record, std::size_t first);

} // namespace qz::receive
