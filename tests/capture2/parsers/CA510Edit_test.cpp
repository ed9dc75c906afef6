#include "capture2/parsers/Capture2Parsers.h"
#include "tests/capture/parsers/ParserHarness.h"

#include <gtest/gtest.h>

namespace {

using qz::parsers::test::Harness;
using qz::parsers::test::Record;
using qz::capture2::CA510Edit;

// A result text: "D" kind, YYMMDD at 11, HHMM at 17, sample ID at 27, nine-character blocks at 54.
std::string Text(const std::string& sample, const std::vector<std::string>& blocks, const std::string& kind = "D")
{
    Record r(53);
    r.At(1, "\x02").At(2, kind).At(11, "261216").At(17, "0930").At(27, sample);
    std::string text = r.str();
    for (const std::string& b : blocks) text += b;
    return text + "\x03";
}

TEST(CA510Edit, BlocksThroughTheItemAndFlagTables)
{
    Harness h("1650");
    h.ctx.entryKey = "E9";
    h.Run(CA510Edit, {Text("00045-1        ", {"04100123 ", "04400105 ", "06202534+", "05100350!", "99900123 ",
                                                "99900000 ", "041----- ", "12200850h", "04100120<"})});
    const auto lines = h.Lines();
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], "20261216,093000,E9,451,1650,Analyser,000000,1650010,PT,,,,,12.3,sec,HVM,,,");
    struct Want {
        std::size_t line;
        const char* code;
        const char* name;
        const char* flag;
        const char* value;
        const char* unit;
        const char* comment;
    };
    const Want wants[] = {
        {1, "1650040", "PT-INR", "", "1.05", "", ""},
        {2, "1650060", "Fbg", "H", "253.4", "mg/dL", "上下限管理値超"},
        {3, "1650050", "APTT", "", "35.0", "sec", "希釈倍率変更測定による凝固時間"},
        {4, "999", "999", "", "123", "", ""},
        {5, "999", "999", "", "0", "", ""},  // a measured zero stays
        {6, "1650010", "PT", "", "-----", "sec", ""},
        {7, "1650090", "因子定量Ⅱ", "", "85.0", "%", "h"},
        {8, "1650010", "PT", "L", "12.0", "sec", "レポートリミット下限"},
    };
    for (const Want& w : wants) {
        const auto f = h.Fields(w.line);
        EXPECT_EQ(f[7], w.code) << w.line;
        EXPECT_EQ(f[8], w.name) << w.line;
        EXPECT_EQ(f[9], w.flag) << w.line;
        EXPECT_EQ(f[13], w.value) << w.line;
        EXPECT_EQ(f[14], w.unit) << w.line;
        EXPECT_EQ(f[18], w.comment) << w.line;
    }
}

TEST(CA510Edit, ErrorTextsShortTextsAndTheBlockLimit)
{
    Harness h("1650");
    h.Run(CA510Edit, {""});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:受信データなし。,1650,Analyser"});
    h.Run(CA510Edit, {Text("1", {"04100123 "}, "Q")});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:テキスト区分エラー1。 Q,1650,Analyser"});
    auto report = h.Run(CA510Edit, {Text("1", {"0410"})});
    EXPECT_TRUE(report.handedOver.empty());
    EXPECT_EQ(h.pane.back().rfind("Size=0のため出力なし -- 1650-1-", 0), 0u);
    h.Run(CA510Edit, {Text("1", std::vector<std::string>(30, "04100123 "))});
    EXPECT_EQ(h.Lines().size(), 23u);
    // The last block may lack its flag and ETX.
    h.Run(CA510Edit, {Text("1", {"04100123 ", "04200500"}).substr(0, 53 + 9 + 8)});
    EXPECT_EQ(h.Lines().size(), 2u);
    h.ctx.settings.idEntry = "2";
    h.Run(CA510Edit, {Text("123", {"04100123 "})});
    EXPECT_EQ(h.Fields(0)[3], "");
}

} // namespace
