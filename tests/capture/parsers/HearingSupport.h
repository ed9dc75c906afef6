#pragma once
// Reading back the side files (audiograms, tympanograms, reflex tables) that hearing parsers
// leave beside their result files.
#include "tests/capture/parsers/ParserHarness.h"

#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"
#include "tests/support/TempDataDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace qz::parsers::test {

// The bytes of the side file that carrier line `n` of the only handed-over file points at.
inline std::string SideBytes(const Harness& h, std::size_t n = 0)
{
    std::string bytes;
    EXPECT_TRUE(ReadFileBytes(h.Fields(n).at(16), bytes)) << h.Fields(n).at(16);
    return bytes;
}

// Its lines, decoded, without CR LF.
inline std::vector<std::string> SideLines(const Harness& h, std::size_t n = 0)
{
    const std::string text = FromCp932(SideBytes(h, n));
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find("\r\n", from);
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(from, end - from));
        from = end + 2;
    }
    return lines;
}

// Compares a side file byte for byte with fixture parsers/<name>; QZ_UPDATE_GOLDEN=1 rewrites it.
inline void ExpectGoldenSide(const Harness& h, const std::string& name)
{
    const std::filesystem::path fixture = qz::test::Fixture("parsers/" + name);
    if (std::getenv("QZ_UPDATE_GOLDEN") != nullptr)
        ASSERT_TRUE(WriteFileAtomic(fixture, SideBytes(h)));
    std::string expected;
    ASSERT_TRUE(ReadFileBytes(fixture, expected)) << fixture;
    EXPECT_EQ(SideBytes(h), expected);
}

} // namespace qz::parsers::test
