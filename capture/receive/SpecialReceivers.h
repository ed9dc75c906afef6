#pragma once
// Exchanges that fit no family: numbered ETB blocks closed by a form feed (0160), one ETX record
// (0740), one record per reception (2290), and the FREND exchange answered by message type (2220).
// Code 1620 is a row of the block receivers.
#include "capture/receive/ReceiveFrame.h"

#include <string>

namespace qz::receive {

Outcome Jyusin0160(ReceiveCall& call);
Outcome Jyusin0740(ReceiveCall& call);
Outcome Jyusin2290(ReceiveCall& call);
Outcome Jyusin2220(ReceiveCall& call);

// The text a FREND message of this type is answered with ("$", type, 00 01 01, type + 2, 7F); empty
// for a type that gets no answer. The port sends its reply-mode bytes in its place.
std::string FrendAnswer(std::string_view message);

} // namespace qz::receive
