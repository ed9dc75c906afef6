#include "capture/shell/CommandTail.h"

#include <gtest/gtest.h>

namespace qz::shell {
namespace {

TEST(CommandTail, BothFormsGiveTheSevenFields)
{
    struct Case {
        const char* label;
        std::vector<std::string> args;
        CommandTail want;
    };
    const Case cases[] = {
        {"old tail", {"/0260=1=3=C:\\Data=12345=0="}, {"0260", "1", "3", "C:\\Data", "12345", "0", ""}},
        {"seven arguments with paths", {"0260", "1", "3", "/home/clinic/.local/share/QZ_Varnet", "A=1/2", "1", "K9"},
         {"0260", "1", "3", "/home/clinic/.local/share/QZ_Varnet", "A=1/2", "1", "K9"}},
        {"old tail keeps a path's slashes", {"/0490=0=2=/var/lib/qz/data=77==E1"},
         {"0490", "0", "2", "/var/lib/qz/data", "77", "0", "E1"}},
        {"empty flags", {"/0260==3=x==="}, {"0260", "0", "3", "x", "", "0", ""}},
        {"short tail", {"/0260=1"}, {"0260", "1", "", "", "", "0", ""}},
        {"old tail of one element", {"/0260"}, {"0260", "0", "", "", "", "0", ""}},
        {"blanks trimmed, 01 stays", {"/ 0260 = 1 = 3"}, {"0260", "1", "3", "", "", "0", ""}},
        {"extra elements ignored", {"a", "01", "b", "c", "d", "e", "f", "g", "h"}, {"a", "01", "b", "c", "d", "e", "f"}},
        {"no arguments", {}, {"", "0", "", "", "", "0", ""}},
    };
    for (const auto& c : cases) {
        const CommandTail t = ParseCommandTail(c.args);
        EXPECT_EQ(t.mcd, c.want.mcd) << c.label;
        EXPECT_EQ(t.display, c.want.display) << c.label;
        EXPECT_EQ(t.slot, c.want.slot) << c.label;
        EXPECT_EQ(t.baseFolder, c.want.baseFolder) << c.label;
        EXPECT_EQ(t.patientId, c.want.patientId) << c.label;
        EXPECT_EQ(t.oneEar, c.want.oneEar) << c.label;
        EXPECT_EQ(t.entryKey, c.want.entryKey) << c.label;
    }
}

} // namespace
} // namespace qz::shell
