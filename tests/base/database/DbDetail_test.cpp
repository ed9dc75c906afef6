#include "base/database/DbDetail.h"

#include <gtest/gtest.h>

namespace qz::db::detail {
namespace {

TEST(DbDetail, KeysAndPositionsAreZeroPaddedAsPrintfWould)
{
    struct Case { std::int64_t n; const char* key8; const char* renban4; };
    const Case cases[] = {
        {0, "00000000", "0000"},         {7, "00000007", "0007"},         {9998, "00009998", "9998"},
        {12345, "00012345", "12345"},    {99999999, "99999999", "99999999"}, {123456789, "123456789", "123456789"},
        {-5, "-0000005", "-005"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Key8(c.n), c.key8) << c.n;
        EXPECT_EQ(Renban4(c.n), c.renban4) << c.n;
    }
}

} // namespace
} // namespace qz::db::detail
