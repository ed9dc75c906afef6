#pragma once
// The capture window's own receivers: the ENQ/ACK/EOT exchanges of codes 0700, 0980 (1120, 2010),
// 1180, 1190 and 1200, the listening receiver of 0670 and the text-and-binary blocks of 0260.
// They run on the receive worker like the receive-routine module's routines and leave their blocks
// in their reception folders.
#include "capture/receive/ReceiveFrame.h"

#include <string_view>

namespace qz::shell {

// The window receiver named `routine`; nullptr when the name is not one of them.
using WindowReceiver = receive::Outcome (*)(receive::ReceiveCall&);
WindowReceiver FindWindowReceiver(std::string_view routine);

} // namespace qz::shell
