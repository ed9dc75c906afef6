#pragma once
// What the two ASTRO layouts share: the texts of one item, the reception number and the delivery
// of the document under ".tmp", renamed to ".xml" once complete. Each layout gives its name, its
// head and its item block.
#include <functional>
#include <string>

#include "main/send/core/SendEnvironment.h"
#include "main/send/core/SendResult.h"
#include "main/send/frame/ResultRows.h"

namespace qz::send {

struct AstroItem {
    std::string number, name, value, unit;
    std::string flag;                  // "H", "L" or empty
    std::string resultCode = "0";      // limit sign the value carried ("2" "<=", "3" "<", "1" ">=")
    std::string rangeCode = "0";       // judgement kind as a number ("1" U, "2" E, "3" L, else "0")
    std::string maleLow, maleHigh, femaleLow, femaleHigh;
};

struct AstroRecord {
    const ResultHeader& header;
    const Patient& patient;
    std::string reception;             // reception number
};

struct AstroLayout {
    const char* writer;                // name in log lines
    bool second;                       // item number from the code column, an empty kind judged
    std::string receptionOther;        // reception number of instruments other than 9000 and 9010
    // The file name without extension, from the send clock (read anew for the final name).
    std::function<std::string(const SendEnvironment& env, const ResultHeader& h)> stem;
    std::function<std::string(const AstroRecord& r)> head;
    std::function<std::string(const AstroItem& item, int id)> block;
    std::string tail;
};

SendResultCode AstroSend(SendContext& ctx, const AstroLayout& layout);

// "<tag>text</tag>" or, for an empty text, "<tag />", with CR LF.
std::string AstroOptional(const char* tag, const std::string& text);

} // namespace qz::send
