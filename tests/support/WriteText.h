#pragma once
// A text file as a Windows program at the site writes it: CR LF line ends and CP932, written whole
// (settings files, tables, order and patient files given to the programs in tests).
#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace qz::test {

inline std::string WithCrLf(const std::string& text)
{
    std::string crlf;
    crlf.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    return crlf;
}

// Writes `utf8` with every LF made CR LF, encoded in CP932; makes the parent folder first.
inline bool WriteWindowsText(const std::filesystem::path& file, const std::string& utf8)
{
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    return qz::WriteFileAtomic(file, qz::ToCp932(WithCrLf(utf8)));
}

} // namespace qz::test
