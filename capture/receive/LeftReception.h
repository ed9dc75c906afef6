#pragma once
// A reception that a kill cut short leaves its blocks in its folder, marked open (BlockStore::
// KeepForStart). The next start takes it up before anything new is received: where each block was
// answered as it came, the samples it completes go over, once (remembered as a cut transmission's
// samples are, so that the instrument's resend of the whole message adds nothing of them); what is
// left of it (a sample whose records did not all come, the blocks of a routine that answers only at
// the end) is kept raw with a log line. Then the folder is settled.
//
// Usage (at start, on the thread that will receive):
//   TakeUpLeftReceptions(ctx, [&](const Reception& cut) { return keep(cut); });
#include "capture/receive/ReceiveFrame.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace qz::receive {

// The mark's name in a block folder: a dot name, which no block file's name can take.
inline constexpr std::string_view kOpenMark = ".open";
// Beside it, the part of a record answered so far (its frames ended with ETB), which no block holds
// yet: the sample it belongs to has not come whole.
inline constexpr std::string_view kUnfinishedPart = ".unfinished";

// The number of block file `name` ("<prefix>_<n>.txt", or ".dat" for a binary block; n up to six
// digits); -1 for any other name.
int BlockFileNumber(std::string_view name, std::string_view prefix);

// The mark's text for a reception of this process (its code and slot) with the block prefix.
std::string OpenMarkText(const capture::CaptureContext& ctx, std::string_view prefix, const BlockStore::LeftRule& rule);

// Takes up every reception of this process left open in a folder of ctx.baseFolder; `keep` stores
// the samples given (as ReceiveCall::keep). Returns how many receptions were taken up.
int TakeUpLeftReceptions(const capture::CaptureContext& ctx, const std::function<Stored(const Reception&)>& keep);

} // namespace qz::receive
