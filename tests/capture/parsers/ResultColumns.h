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

// A Lumipulse sample record in its frame n: record qualifier `kind`, sample number, patient, the four
// values of item 0012 (unit U/mL), the two fields of error codes, measured 2024-05-31 09:15:00.
inline std::string LumipulseRecord(int n, const std::string& sample, const std::string& id,
                                   const std::vector<std::string>& values, const std::string& e1 = {},
                                   const std::string& e2 = {}, const std::string& kind = "N")
{
    std::vector<std::string> f(26);
    f[0] = "\x02" + std::to_string(n % 8) + "D";
    f[2] = kind;
    f[3] = sample;
    f[6] = id;
    f[13] = "0012";
    for (std::size_t i = 0; i < 4 && i < values.size(); ++i)
        f[14 + i] = values[i];
    f[18] = "U/mL";
    f[19] = e1;
    f[20] = e2;
    f[24] = "20240531";
    f[25] = "091500";
    std::string out;
    for (std::size_t i = 0; i < f.size(); ++i)
        out += (i ? "|" : "") + f[i];
    return out;
}

// The same with a photometric value of 12345 and the concentration `value`.
inline std::string Lumipulse(int n, const std::string& sample, const std::string& id, const std::string& value)
{
    return LumipulseRecord(n, sample, id, {"12345", value, "", ""});
}

} // namespace qz::parsers::test
