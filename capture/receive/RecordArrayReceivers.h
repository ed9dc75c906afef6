#pragma once
// Receivers whose parsers take the lines from memory (tympanometers, audiometer, 0601, 1270, body
// composition scales), and code 1330/2900 that also keeps block files.
#include "capture/receive/ReceiveFrame.h"

namespace qz::receive {

Outcome Jyusin0070(ReceiveCall& call, const ReceiveRules& rules);  // 0070, 1670
Outcome Jyusin1680(ReceiveCall& call);
Outcome Jyusin0601(ReceiveCall& call);
Outcome Jyusin1270(ReceiveCall& call);
Outcome Jyusin1430(ReceiveCall& call);  // 1430, 2090
Outcome Jyusin1330(ReceiveCall& call);  // 1330, 2900

// Lines after the first for "M" data of the tympanometers.
int TympanometerLines(bool fixedMLines, std::string_view oneEar, std::string_view hz, std::string_view shigeki);

} // namespace qz::receive
