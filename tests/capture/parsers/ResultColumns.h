#pragma once
// Test helpers for the parsers that write many lines: one field of every line, and an ASTM frame
// as a frame-list receive stage keeps it.
#include "base/foundation/Text.h"
#include "tests/capture/parsers/ParserHarness.h"

#include <string>
#include <vector>

namespace qz::parsers::test {

inline std::vector<std::string> Column(const std::vector<std::string>& lines, std::size_t field)
{
    std::vector<std::string> out;
    for (const std::string& line : lines)
        out.push_back(Split(line, ',')[field]);
    return out;
}

// One field of every line of the only handed-over file of the harness's last run.
inline std::vector<std::string> Column(const Harness& h, std::size_t field) { return Column(h.Lines(), field); }

// STX, frame number, record, CR, ETX, checksum.
inline std::string Whole(int n, const std::string& record)
{
    return "\x02" + std::to_string(n % 8) + record + "\r\x03" "5A";
}

} // namespace qz::parsers::test
