#pragma once
// Reads the installation's and the slot's settings into the capture context at each start of
// communication, with their empty rules. Numbers that are empty or not numbers keep the value they
// had (0 at the first start); the keys read only for one instrument code keep theirs otherwise.
#include "capture/common/CaptureContext.h"

namespace qz {
class NtIni;
}

namespace qz::shell {

// Fills ctx's "User" values and ctx.settings from `ini` (section "MC" + ctx.slot). For code 1460 an
// empty or "0" DataCnt is written back as "18".
void ReadSlotSettings(const NtIni& ini, capture::CaptureContext& ctx);

// "(" + code + ") " + Name2: the window caption after a start.
std::string CaptionAfterStart(const capture::CaptureContext& ctx);

} // namespace qz::shell
