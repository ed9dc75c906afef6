#include "base/foundation/Settings.h"
#include "tests/support/TempDataDir.h"

#include <gtest/gtest.h>

namespace qz {

TEST(Settings, HoldsLoadsAndWritesBackThroughTheIni)
{
    test::TempDataDir dir;
    NtIni ini(dir.root());
    ASSERT_TRUE(ini.WriteValue("User", "LogSave", "1"));
    ASSERT_TRUE(ini.WriteValue("MC1", "Mcd", "2360"));
    ASSERT_TRUE(ini.WriteValue("MC1", "OrderPT", ""));

    Settings s(ini);
    s.LoadAll();
    EXPECT_EQ(s.Get("user", "LOGSAVE"), "1");
    EXPECT_EQ(s.Get("MC1", "OrderPT", "0"), "");   // held empty value is not the default
    EXPECT_EQ(s.Get("MC2", "Mcd", "none"), "none");
    EXPECT_FALSE(s.Has("MC2", "Mcd"));

    EXPECT_EQ(s.Load("BarCode", "BarStyle", "3"), "3");  // missing key: the default is held
    EXPECT_EQ(s.Get("BarCode", "BarStyle"), "3");
    EXPECT_EQ(ini.GetValue("BarCode", "BarStyle", "x"), "x");  // ...and the file is untouched

    s.Set("User", "AppPath", "/tmp/a");
    EXPECT_EQ(s.DataFolder(), std::filesystem::path("/tmp/a"));
    EXPECT_EQ(ini.GetValue("User", "AppPath", "none"), "none");

    ASSERT_TRUE(s.Write("mc1", "orderpt", " 0 \r\n[MC2]"));  // held as stored: one line, trimmed
    EXPECT_EQ(s.Get("MC1", "OrderPT"), "0");
    EXPECT_EQ(ini.GetValue("MC1", "OrderPT", "x"), "0");

    Settings copy = s;
    s.Set("MC1", "Mcd", "0670");
    EXPECT_EQ(copy.Get("MC1", "Mcd"), "2360");
    auto all = copy.All();
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all.front().section, "BarCode");  // original spelling kept
}

} // namespace qz
