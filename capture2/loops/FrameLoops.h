#pragma once
// The loops of the analysers with framed protocols of their own (0990 glucose, 1650 coagulation,
// 2140/2990 chemistry) and of the instruments that only send (0855 urine, 2620 tonometer, 1671
// tympanometer). Each frame or record is assembled to its end mark before anything answers it.
#include "capture2/loops/LoopTable.h"

#include <string>
#include <string_view>

namespace qz::capture2 {

// The check value of a frame laid out as STX, data, two check characters, ETX: 256 minus the sum
// of the data's codes (kept between 0 and 256), in upper-case hex, two digits at least.
std::string RecvFrameSum(std::string_view frame);

// The check of a glucose analyser frame: 0 accepted, 1 SYN, 2 data request "RSD" (refused), 100
// to 138 rejected; `blockCount` frames of the exchange are saved; `endFlag` becomes 1 when an EOT
// frame closes the exchange and 0 on SYN, RSD and every rejection.
int RecvCheck0990(std::string_view frame, int blockCount, int& endFlag);

LoopEnd Glucose0990Loop(LoopContext& lc);
LoopEnd Coagulation1650Loop(LoopContext& lc);
LoopEnd Chemistry2140Loop(LoopContext& lc, const LoopRow& row);  // 2140 and 2990
LoopEnd Urine0855Loop(LoopContext& lc);
LoopEnd Tonometer2620Loop(LoopContext& lc);
LoopEnd Tympanometer1671Loop(LoopContext& lc);

} // namespace qz::capture2
