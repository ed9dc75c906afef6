#pragma once
// A transmission as Ostrel2's receive loops leave it for the parser: block files
// "c<code>_0001.txt" (four digits, the code without a leading zero) in the slot's folder
// "c<code>_<slot>", each piece followed by the writer's CR LF, the last block the EOT that closed it.
#include "capture2/parsers/Capture2Parsers.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"
#include "tests/capture/parsers/ParserHarness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace qz::capture2::test {

// An ASTM frame: STX, frame number, the record, CR, ETX, its checksum, CR LF.
inline std::string AstmFrame(int number, const std::string& record)
{
    const std::string body = std::to_string(number % 8) + qz::ToCp932(record) + "\r\x03";
    unsigned sum = 0;
    for (unsigned char c : body) sum += c;
    char cs[3];
    std::snprintf(cs, sizeof cs, "%02X", sum & 0xFF);
    return "\x02" + body + cs + "\r\n";
}

// Writes `pieces` (already in the analyser's bytes) as blocks 1..n and the EOT as block n + 1,
// then runs `routine` with the loop's block count.
inline qz::parsers::ParseReport Transmit(qz::parsers::test::Harness& h, qz::parsers::ParserRoutine routine,
                                         std::vector<std::string> pieces)
{
    std::string code = h.ctx.Code4();
    if (code[0] == '0') code.erase(0, 1);
    const std::filesystem::path folder = std::filesystem::path(h.ctx.baseFolder) / ("c" + code + "_" + h.ctx.slot);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    pieces.push_back("\x04");
    for (std::size_t n = 0; n < pieces.size(); ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "_%04zu.txt", n + 1);
        EXPECT_TRUE(qz::WriteFileAtomic(folder / ("c" + code + name), pieces[n] + "\r\n"));
    }
    qz::parsers::ParseInput in;
    in.blockCount = static_cast<int>(pieces.size());
    return h.RunInput(routine, in);
}

// One frame per record, numbered from 1, after the ENQ block.
inline qz::parsers::ParseReport TransmitRecords(qz::parsers::test::Harness& h, qz::parsers::ParserRoutine routine,
                                                const std::vector<std::string>& records)
{
    std::vector<std::string> pieces{"\x05"};
    for (std::size_t i = 0; i < records.size(); ++i) pieces.push_back(AstmFrame(static_cast<int>(i + 1), records[i]));
    return Transmit(h, routine, pieces);
}

} // namespace qz::capture2::test
