#pragma once
// Standard ASTM E1381 frames for tests, built here independently of the receiver's own check:
// STX, frame number, the record and the CR that ends it, ETX, two checksum characters, CR LF; a frame
// that carries only part of a record ends with ETB and has no CR of its own.
#include <cstdio>
#include <string>
#include <string_view>

namespace qz::serial::test {

inline std::string AstmFrame(int number, std::string_view text, bool last = true, int checksumError = 0)
{
    std::string body = std::to_string(number % 8);
    body += text;
    body += last ? "\r\x03" : "\x17";
    unsigned sum = 0;
    for (char c : body)
        sum += static_cast<unsigned char>(c);
    char cs[3];
    std::snprintf(cs, sizeof cs, "%02X", (sum + static_cast<unsigned>(checksumError)) & 0xFFu);
    return "\x02" + body + cs + "\r\n";
}

// The frame as a CR LF record read keeps it (without the closing CR LF).
inline std::string AstmRecord(const std::string& frame) { return frame.substr(0, frame.size() - 2); }

} // namespace qz::serial::test
