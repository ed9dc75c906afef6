#include "capture/serial/Delimiter.h"

#include <cctype>

namespace qz::serial {

std::string NormaliseDelimiter(std::string_view name)
{
    std::string narrow;
    for (std::size_t i = 0; i < name.size();) {
        const auto c = static_cast<unsigned char>(name[i]);
        // U+FF01..U+FF5E (EF BC 81..EF BD 9E) are the full-width forms of '!'..'~'; U+3000 a blank.
        if (c == 0xEF && i + 2 < name.size()) {
            const auto b1 = static_cast<unsigned char>(name[i + 1]);
            const auto b2 = static_cast<unsigned char>(name[i + 2]);
            const unsigned cp = 0xF000u | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu);
            if (cp >= 0xFF01 && cp <= 0xFF5E) {
                narrow.push_back(static_cast<char>(std::toupper(static_cast<int>(cp - 0xFF01 + 0x21))));
                i += 3;
                continue;
            }
        }
        if (c == 0xE3 && i + 2 < name.size() && static_cast<unsigned char>(name[i + 1]) == 0x80 &&
            static_cast<unsigned char>(name[i + 2]) == 0x80) {
            narrow.push_back(' ');
            i += 3;
            continue;
        }
        narrow.push_back(static_cast<char>(std::toupper(c)));
        ++i;
    }
    // Only blanks are trimmed (a full-width blank became one above); a tab stays part of the name.
    const auto first = narrow.find_first_not_of(' ');
    if (first == std::string::npos)
        return "CR";
    narrow = narrow.substr(first, narrow.find_last_not_of(' ') - first + 1);
    static constexpr const char* kNames[] = {"CR", "LF", "CRLF", "LFCR", "ETX", "EOT", "DLE", "ETB", "GS"};
    for (const char* n : kNames)
        if (narrow == n)
            return narrow;
    return "CR";
}

RecordFramer::RecordFramer(std::string_view name)
{
    if (name == "CR")
        kind_ = Kind::Cr;
    else if (name == "LF")
        kind_ = Kind::Lf;
    else if (name == "CRLF")
        kind_ = Kind::CrLf;
    else if (name == "LFCR")
        kind_ = Kind::LfCr;
    else {
        kind_ = Kind::Other;
        if (name == "ETX")
            endByte_ = 0x03;
        else if (name == "EOT")
            endByte_ = 0x04;
        else if (name == "DLE")
            endByte_ = 0x10;
        else if (name == "ETB")
            endByte_ = 0x17;
        else if (name == "GS")
            endByte_ = 0x1D;
    }
}

bool RecordFramer::Feed(unsigned char b)
{
    // A two-byte delimiter: the second byte ends the record when the first was kept last; the first
    // byte of a record is kept; elsewhere a lone second byte is dropped.
    auto pair = [this](unsigned char first, unsigned char) {
        if (!kept_.empty() && static_cast<unsigned char>(kept_.back()) == first) {
            kept_.pop_back();
            pairFirst_ = static_cast<char>(first);
            return true;
        }
        if (kept_.empty())
            kept_.push_back(static_cast<char>(first == 0x0D ? 0x0A : 0x0D));
        return false;
    };
    switch (kind_) {
    case Kind::Cr:
        if (b == 0x0D)
            return true;
        break;
    case Kind::Lf:
        if (b == 0x0A)
            return true;
        break;
    case Kind::CrLf:
        if (b == 0x0A)
            return pair(0x0D, 0x0A);
        break;
    case Kind::LfCr:
        if (b == 0x0D)
            return pair(0x0A, 0x0D);
        break;
    case Kind::Other:
        if (b == 0x0D || b == 0x0A)
            return false;
        if (endByte_ >= 0 && b == endByte_) {
            endedOnControl_ = true;
            return true;
        }
        break;
    }
    kept_.push_back(static_cast<char>(b));
    return false;
}

} // namespace qz::serial
