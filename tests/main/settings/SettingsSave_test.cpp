#include "main/settings/SettingsSave.h"

#include "base/foundation/AtomicFile.h"
#include "base/foundation/Settings.h"
#include "base/foundation/TextCodec.h"
#include "tests/support/TempDataDir.h"

#include <gtest/gtest.h>

namespace qz::settings {
namespace {

namespace fs = std::filesystem;

struct SettingsSaveTest : ::testing::Test {
    qz::test::TempDataDir dir;
    qz::Settings settings;
    void SetUp() override
    {
        fs::create_directories(dir.dataFolder());
        ASSERT_TRUE(qz::WriteFileAtomic(dir.dataFolder() / NtIni::kFileName,
                                        qz::ToCp932("[SIMAZU]\r\nOutput=0\r\nPath=/old\r\n")));
        settings = qz::Settings(NtIni(dir.dataFolder()));
        settings.LoadAll();
    }
    std::string Stored(const char* section, const char* key) const
    {
        return NtIni(dir.dataFolder()).GetValue(section, key, "<missing>");
    }
};

TEST_F(SettingsSaveTest, FirstFailingCheckStopsBeforeQuestionAndWrite)
{
    std::vector<std::string> ran;
    bool asked = false;
    std::vector<FormCheck> checks = {
        [&]() -> std::optional<CheckFailure> { ran.push_back("a"); return std::nullopt; },
        [&]() -> std::optional<CheckFailure> { ran.push_back("b"); return CheckFailure{"bad b", "B"}; },
        [&]() -> std::optional<CheckFailure> { ran.push_back("c"); return CheckFailure{"bad c", "C"}; },
    };
    SaveOutcome out = SaveSequence(settings, checks, [&] { asked = true; return true; },
                                   [] { return std::vector<NtIni::Entry>{{"SIMAZU", "Path", "/new"}}; });
    EXPECT_EQ(out.result, SaveResult::CheckFailed);
    EXPECT_EQ(out.message, "bad b");
    EXPECT_EQ(out.field, "B");
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(asked);
    EXPECT_EQ(Stored("SIMAZU", "Path"), "/old");
}

TEST_F(SettingsSaveTest, CancelWritesNothingAndOkHoldsWhatTheFileHolds)
{
    auto entries = [] {
        return std::vector<NtIni::Entry>{{"SIMAZU", "Output", "1"}, {"SIMAZU", "Path", "  /new  "}, {"SIMAZU", "File", ""}};
    };
    EXPECT_EQ(SaveSequence(settings, {}, [] { return false; }, entries).result, SaveResult::Cancelled);
    EXPECT_EQ(Stored("SIMAZU", "Output"), "0");
    EXPECT_EQ(settings.Get("SIMAZU", "Path"), "/old");

    EXPECT_EQ(SaveSequence(settings, {}, [] { return true; }, entries).result, SaveResult::Saved);
    for (const char* key : {"Output", "Path", "File"})
        EXPECT_EQ(settings.Get("SIMAZU", key), Stored("SIMAZU", key)) << key;
    EXPECT_EQ(settings.Get("SIMAZU", "Path"), "/new");
    EXPECT_EQ(settings.Get("SIMAZU", "Output"), "1");
}

TEST(ChoiceListTest, StoredValueToEntryAndBack)
{
    ChoiceList list({{"0", "しない"}, {"1", "する"}});
    EXPECT_EQ(list.IndexOf("1"), 1);
    EXPECT_EQ(list.IndexOf("7"), -1);
    EXPECT_EQ(list.ValueAt(0, "1"), "0");
    // No entry chosen: the stored value stays.
    EXPECT_EQ(list.ValueAt(-1, "7"), "7");
    EXPECT_EQ(ChoiceList::Of({"A1", "B2"}).ValueAt(1, ""), "B2");
}

} // namespace
} // namespace qz::settings
