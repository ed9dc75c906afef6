#include "capture/common/LineEscape.h"

#include <gtest/gtest.h>

namespace qz::capture {
namespace {

// A text kept one a line comes back as it was, whatever stands where in it.
TEST(LineEscape, LineBreaksAndBackslashesAreEscapedAndComeBack) {
    struct Case { std::string text, line; };
    const Case cases[] = {
        {"", ""},
        {"/data/QZ_CommOut/0490-1-2026121514053300001~QZB.csv", "/data/QZ_CommOut/0490-1-2026121514053300001~QZB.csv"},
        {"C:\\QZ\\in.csv", "C:\\\\QZ\\\\in.csv"},
        {"a\nb\r\n", "a\\nb\\r\\n"},
        {"\\n", "\\\\n"},
        {"ends in \\", "ends in \\\\"},
        {std::string(20, 'x') + "\n" + std::string(20, 'y'), std::string(20, 'x') + "\\n" + std::string(20, 'y')},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EscapedLine(c.text), c.line) << c.text;
        EXPECT_EQ(UnescapedLine(c.line), c.text) << c.line;
    }
}

} // namespace
} // namespace qz::capture
