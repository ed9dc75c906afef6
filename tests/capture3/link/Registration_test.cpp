// The codes Ostrel3 serves are those of its dispatcher's table, each with a link of its own; a code
// outside it gets none (the program refuses to start for it).
#include <gtest/gtest.h>

#include "tests/capture3/link/LinkRig.h"

using namespace qz::capture3;
using namespace qz::capture3::test;

TEST(LinkRegistration, EveryDispatchedCodeIsServedWithALinkAndNoOther)
{
    for (const std::string code : {"1740", "2100", "2321", "2360", "2450", "1101", "0521", "1762", "1091", "2490",
                                   "2550", "2590", "2600", "2970", "3110", "3130", "3140"}) {
        SCOPED_TRACE(code);
        EXPECT_TRUE(IsServedCode(code));
        LinkRig rig(code);
        EXPECT_NE(rig.link, nullptr);
    }
    for (const std::string code : {"1750", "0000", "2591", "", "25900"}) {
        SCOPED_TRACE(code);
        EXPECT_FALSE(IsServedCode(code));
        LinkRig rig(code);
        EXPECT_EQ(rig.link, nullptr);
    }
}
