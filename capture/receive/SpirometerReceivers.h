#pragma once
// Spirometers: the block-list exchange (ENQ, a SOH header listing the blocks, text and binary blocks
// each acknowledged) and the fixed sequences of text blocks and one binary block without handshake.
#include "capture/receive/ReceiveFrame.h"

#include <string>
#include <vector>

namespace qz::receive {

Outcome Jyusin0150(ReceiveCall& call);
Outcome Jyusin1150(ReceiveCall& call);  // 1150, 3120
Outcome Jyusin0310(ReceiveCall& call);
Outcome Jyusin0720(ReceiveCall& call);  // 0720 (folder c105), 2250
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

} // namespace qz::receive
