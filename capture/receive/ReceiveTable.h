#pragma once
// The one table from instrument code to receive routine, for the serial receive loop's dispatch.
//
//   if (const auto* e = qz::receive::FindReceiveRoutine(ctx.Code4())) {
//       qz::receive::ReceiveCall call{ec, ctx};
//       switch (e->run(call)) { ... }   // call.out: folder, records (entry n = block n), blockCount
//   }
//
// A routine returns after one complete message (Complete), on a stop (Stopped: nothing to parse), or
// when the port went away (PortLost: the routine has closed it; open it again). Messages it had to
// give up (receive time-out, a block that could not be saved) are logged and never returned.
#include "capture/receive/AstmReceiver.h"
#include "capture/receive/ReceiveFrame.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace qz::receive {

struct ReceiveEntry {
    std::string code;     // four digits
    std::string routine;  // "Jyusin0860", "JyusinStandard", ...
    std::function<Outcome(ReceiveCall&)> run;
    ReceiveRules rules{};  // of the routine's row; the ASTM and block rows carry their own
};

// nullptr when no receive routine of this module serves the code.
const ReceiveEntry* FindReceiveRoutine(std::string_view code4);
std::span<const ReceiveEntry> ReceiveEntries();
// The row of a generic ASTM instrument; nullptr for any other code.
const AstmMember* FindAstmMember(std::string_view code4);

} // namespace qz::receive
