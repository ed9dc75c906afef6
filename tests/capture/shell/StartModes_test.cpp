/*
 * Pins down the tables that decide what happens when a code is started: its start mode, its
 * polling interval and importers, and the dispatch entry and stage of a serial code. Codes listed
 * for a mode are fed into the other lookups, so a code added to one table but not to its partner
 * fails here. The fixed totals have to change along with the tables.
 */
#include "capture/shell/DispatchTable.h"
#include "capture/shell/StartModes.h"
#include "capture/receive/ReceiveTable.h"

#include <gtest/gtest.h>

#include <set>

namespace qz::shell {
namespace {

TEST(StartModes, TableRows)
{
    EXPECT_EQ(StartModeCodes(StartMode::Serial).size(), 262u);
    EXPECT_EQ(StartModeCodes(StartMode::Polling).size(), 73u);
    EXPECT_EQ(StartModeCodes(StartMode::OneShotImport).size(), 6u);

    // The set drops repeats, so its size equals the sum of the row sizes only if no code is listed
    // twice. The three rows above give 262 + 73 + 6 = 341; the remaining 4 belong to Nothing and
    // VersionMessage.
    std::set<std::string_view> all;
    std::size_t total = 0;
    for (auto m : {StartMode::Serial, StartMode::Polling, StartMode::OneShotImport, StartMode::Nothing,
                   StartMode::VersionMessage}) {
        for (auto c : StartModeCodes(m)) all.insert(c);
        total += StartModeCodes(m).size();
    }
    EXPECT_EQ(total, 345u);
    EXPECT_EQ(all.size(), total) << "a code stands in two rows";

    struct Case {
        const char* code;
        StartMode mode;
        std::string_view delimiter;
        int reply;
        bool keep;
        int intervalMs;
    };
    // Codes match by their full text: "260" is not padded to "0260" and, like the empty code,
    // comes out Unsupported with an empty delimiter, reply -1 and interval 0.
    const Case cases[] = {
        {"0260", StartMode::Serial, "", -1, false, 0},   {"1610", StartMode::Serial, "2", -1, false, 0},
        {"2760", StartMode::Serial, "0", -1, false, 0},  {"1810", StartMode::Serial, "3", -1, true, 0},
        {"0150", StartMode::Serial, "", 1, false, 0},    {"2730", StartMode::Serial, "", 2, false, 0},
        {"9012", StartMode::Polling, "", -1, false, 10000}, {"1020", StartMode::Polling, "", -1, false, 8000},
        {"9011", StartMode::OneShotImport, "", -1, false, 0}, {"0570", StartMode::Nothing, "", -1, false, 0},
        {"1080", StartMode::VersionMessage, "", -1, false, 0}, {"9080", StartMode::Unsupported, "", -1, false, 0},
        {"0855", StartMode::Unsupported, "", -1, false, 0}, {"", StartMode::Unsupported, "", -1, false, 0},
        {"260", StartMode::Unsupported, "", -1, false, 0},
    };
    for (const auto& c : cases) {
        const StartRow r = FindStartMode(c.code);
        EXPECT_EQ(r.mode, c.mode) << c.code;
        EXPECT_EQ(r.delimiterCode, c.delimiter) << c.code;
        EXPECT_EQ(r.replyMode, c.reply) << c.code;
        EXPECT_EQ(r.keepDelimiter, c.keep) << c.code;
        EXPECT_EQ(r.defaultIntervalMs, c.intervalMs) << c.code;
    }
    EXPECT_EQ(FindStartMode("9017").oneShotImporter, "IngaiBaseSortEdit");
}

TEST(StartModes, PollingIntervalRules)
{
    struct Case {
        const char* setting;
        int defaultMs, previousMs, want;
    };
    // The setting is in seconds, the result in milliseconds. Empty takes the default; text that is
    // no number, or a value outside 0 to 65, keeps the previous interval. Rounding comes before
    // the range check: 65.4 becomes 65 and passes, 65.6 becomes 66 and leaves 8000.
    const Case cases[] = {
        {"", 10000, 8000, 10000}, {"", 8000, 8000, 8000},   {"30", 8000, 8000, 30000},
        {"0", 10000, 8000, 0},    {"x", 10000, 8000, 8000}, {"66", 10000, 8000, 8000},
        {"65", 10000, 8000, 65000}, {"-1", 10000, 8000, 8000}, {" 30 ", 10000, 8000, 30000},
        // Any number, taken as whole seconds.
        {"1.5", 10000, 8000, 2000}, {"2.5", 10000, 8000, 2000}, {"65.4", 10000, 8000, 65000},
        {"65.6", 10000, 8000, 8000}, {"1.5s", 10000, 8000, 8000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PollingIntervalMs(c.setting, c.defaultMs, c.previousMs), c.want) << "'" << c.setting << "'";
}

TEST(StartModes, PollingCodesHaveImporters)
{
    for (auto code : StartModeCodes(StartMode::Polling)) EXPECT_FALSE(PollingImporters(code).empty()) << code;
    EXPECT_EQ(PollingImporters("2920"), (std::vector<std::string_view>{"KensaDataEdit2210", "HandyRefKImageEdit"}));
    EXPECT_TRUE(PollingImporters("0260").empty());
    EXPECT_TRUE(IsIdleTimerCode("1150"));
    EXPECT_FALSE(IsIdleTimerCode("3120"));
}

TEST(DispatchTable, EverySerialCodeIsDispatchedButTheTwoWithoutBranch)
{
    std::size_t named = 0;
    for (auto code : StartModeCodes(StartMode::Serial)) {
        const DispatchEntry* e = FindDispatch(code);
        // These two are serial codes without a dispatch entry, yet StageOf still gives each a
        // stage, as checked below.
        if (code == "1860" || code == "3170") {
            EXPECT_EQ(e, nullptr) << code;
            continue;
        }
        // Must stop the test on null, since the entry is dereferenced next.
        ASSERT_NE(e, nullptr) << code;
        if (e->choice == ParserChoice::Named) {
            EXPECT_FALSE(e->parser.empty()) << code;
            ++named;
        }
    }
    // Of the 262 serial codes 260 have an entry; 226 name their parser and the other 34 make
    // another choice.
    EXPECT_EQ(named, 226u);
    EXPECT_EQ(FindDispatch("9012"), nullptr);

    EXPECT_EQ(StageOf("0850").stage, Stage::UntilCom);
    EXPECT_EQ(StageOf("0850").last, 100);
    EXPECT_EQ(StageOf("3170").routine, "JyusinStandard");
    ASSERT_NE(receive::FindAstmMember("2910"), nullptr);
    EXPECT_EQ(receive::FindAstmMember("2910")->endAckMode, "2");
    EXPECT_TRUE(StageOf("1330").reopenOnPortLost);
    EXPECT_FALSE(StageOf("2900").reopenOnPortLost);
    EXPECT_EQ(StageOf("1860").stage, Stage::SingleRecord);
    EXPECT_EQ(FindDispatch("2960")->check, Check::Skip2960);
}

} // namespace
} // namespace qz::shell
