#pragma once
// The 7180 (2140) and 3100 (2990) chemistry analysers of the bidirectional program: fixed-column
// result frames with ten-character test blocks, and the 7180's order answer.
//
// Usage:
//   ParseInput in; in.records = frames;                   // the reception's result frames
//   RunParser(Hitachi7180Edit, ctx, in);
//   OrderSend2140 a = Hitachi7180OrderSend(ctx, orderDb, request);
//   if (a.result == 0) send(STX + a.text + ETX); else send(STX "?" ETX) and log a.result;
#include "capture2/parsers/Capture2Parsers.h"

#include <string>
#include <string_view>

namespace qz::sql { class Database; }

namespace qz::capture2 {

// The comment of an analyser flag character ("H" -> "第1標準液吸光度異常"; another character as
// itself, a blank as nothing).
std::string AnalyserFlagComment(std::string_view flag);

struct OrderSend2140 {
    int result = 0;         // 0: `text` is the answer; 1: the request names no sample; 6: no order
    std::string text;       // request columns 2-42, " 88", the 88 test flags, "100000", kana (30)
    std::string patientId;  // columns 15-27 of the request, trimmed
};
// The answer to an order request (STX ";" ...). The order database is the caller's connection.
OrderSend2140 Hitachi7180OrderSend(const qz::capture::CaptureContext& ctx, qz::sql::Database& orderDb,
                                   std::string_view request);

} // namespace qz::capture2
