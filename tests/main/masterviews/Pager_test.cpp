#include "main/masterviews/Pager.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace qz::masterviews {
namespace {

// Runs the buttons of `ops` ("F" first, "B" back, "N" next, "L" last) after a search of `count`
// rows and writes what each shows: "first-last", or "=" when nothing happens.
std::string Walk(int count, const std::string& ops)
{
    Pager p;
    std::ostringstream out;
    auto put = [&](PageRange r) { out << r.first << "-" << r.last; };
    put(p.Reset(count));
    for (char op : ops) {
        out << " ";
        std::optional<PageRange> r = op == 'F'   ? std::optional(p.First())
                                     : op == 'L' ? std::optional(p.Last())
                                     : op == 'B' ? p.Back()
                                                 : p.Next();
        if (r) put(*r);
        else out << "=";
    }
    return out.str();
}

TEST(Pager, FixedPagesOfFiftyAtTheEdges)
{
    struct Case {
        int count;
        const char* ops;
        const char* shown;
    } cases[] = {
        {120, "NNNBLF", "1-50 51-100 101-120 = 51-100 101-120 1-50"},
        {120, "LBB", "1-50 101-120 51-100 1-50"},
        {100, "LBN", "1-50 51-100 1-50 51-100"},
        {50, "BNL", "1-50 = = 1-50"},
        {7, "BNLF", "1-7 = = 1-7 1-7"},
        {0, "FBNL", "1-0 1-0 = = 1-0"},
        {51, "NNB", "1-50 51-51 = 1-50"},
        // Past the 16-bit positions.
        {40000, "LBN", "1-50 39951-40000 39901-39950 39951-40000"},
    };
    for (const Case& c : cases) EXPECT_EQ(Walk(c.count, c.ops), c.shown) << c.count << " " << c.ops;
}

} // namespace
} // namespace qz::masterviews
