// Blood-pressure meters of the TM series.
#include "tests/capture/parsers/ParserHarness.h"

#include <gtest/gtest.h>

namespace qz::parsers::test {
namespace {

std::string BpRecord(const std::string& id, const std::string& values)
{
    return Record(43).At(1, "\x02" "01").At(7, "BP").At(9, id).At(25, "2403150930").At(35, values);
}

std::string RbRecord(const std::string& error, const std::string& values)
{
    return Record(61).At(14, "2403150930").At(25, "RB").At(30, error).At(34, values);
}

TEST(TmBloodPressure, BpRecordItemsAndPatient)
{
    Harness h("0090");
    h.Run({BpRecord("00123", "120 80 65")});
    ASSERT_EQ(h.Lines().size(), 3u);
    const struct {
        const char* code;
        const char* value;
        const char* unit;
    } rows[] = {{"0090010", "120", "mmHg"}, {"0090030", "80", "mmHg"}, {"0090040", "65", ""}};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto f = h.Fields(i);
        EXPECT_EQ(f[0], "20240315");
        EXPECT_EQ(f[1], "093000");
        EXPECT_EQ(f[3], "123");
        EXPECT_EQ(f[7], rows[i].code);
        EXPECT_EQ(f[8], i == 0 ? "収縮期血圧" : i == 1 ? "拡張期血圧" : "脈拍数");
        EXPECT_EQ(f[13], rows[i].value);
        EXPECT_EQ(f[14], rows[i].unit);
    }
    // A measured zero is written; a blank field gives no line.
    h.Run({BpRecord("", "000   065")});
    ASSERT_EQ(h.Lines().size(), 2u);
    EXPECT_EQ(h.Fields(0)[13], "0");
    EXPECT_EQ(h.Fields(0)[3], "0");
    EXPECT_EQ(h.Fields(1)[13], "65");

    h.ctx.settings.idEntry = "2";
    h.ctx.patientId = "000777";
    h.Run({BpRecord("00123", "120 80 65")});
    EXPECT_EQ(h.Fields(0)[3], "777");
}

TEST(TmBloodPressure, ErrorCodesTagsAndUnknownRecords)
{
    Harness h("0090");
    h.Run({Record(59).At(14, "2403150930").At(25, "RI").At(28, "42").At(45, "E44").At(49, "120 080 065")});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:(E44)体動あり,0090,Analyser"});
    for (const char* code : {"E00", "E40", "E99"}) {
        h.Run({Record(59).At(14, "2403150930").At(25, "RI").At(28, "42").At(45, code).At(49, "120 080 065")});
        ASSERT_EQ(h.Lines().size(), 3u) << code;
        EXPECT_EQ(h.Fields(0)[3], "42");
    }

    h.Run({RbRecord("E00", "S120 M 95 X 80 P 65 I80 L 12")});
    ASSERT_EQ(h.Lines().size(), 5u);
    EXPECT_EQ(h.Fields(0)[3], "0");
    EXPECT_EQ(h.Fields(1)[7], "0090020");
    EXPECT_EQ(h.Fields(1)[13], "95");
    EXPECT_EQ(h.Fields(2)[7], "0090040");
    EXPECT_EQ(h.Fields(3)[7], "0090050");
    EXPECT_EQ(h.Fields(3)[13], "80");
    EXPECT_EQ(h.Fields(3)[14], "mmHg");

    h.Run({RbRecord("E42", "S120")});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:(E42)加圧不足,0090,Analyser"});

    const std::string odd = Record(30).At(1, "HELLO WORLD NOT A READING");
    h.Run({odd});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:未対応のフォーマットです。Rec=" + odd + ",0090,Analyser"});

    // Under ten characters: logged, no file.
    EXPECT_TRUE(h.Run({"123456789"}).handedOver.empty());
    EXPECT_EQ(h.FilesIn(h.WorkFolder()), 0u);
    EXPECT_NE(h.pane.back().find("データ<10(Warning) -- 0090-"), std::string::npos);
}

TEST(TmBloodPressure, Tm2657RaRecord)
{
    Harness h("2150");
    Record ra(151);
    ra.At(14, "2403150930").At(25, "RA").At(30, "E00").At(34, "S120 M 95 D 80 P 65 I80 L 12 p135 i00 m1");
    ra.At(86, "l27").At(91, "0000000000004711").At(108, "h165.5 s 88.0 w062.40").At(146, "b22.9");
    h.Run({ra});
    ASSERT_EQ(h.Lines().size(), 14u);
    EXPECT_EQ(h.Fields(0)[3], "4711");
    EXPECT_EQ(h.Fields(6)[7], "2150070");
    EXPECT_EQ(h.Fields(6)[13], "135");
    EXPECT_EQ(h.Fields(7)[13], "0");
    EXPECT_EQ(h.Fields(8)[13], "体動検出あり");
    EXPECT_EQ(h.Fields(9)[7], "2150100");
    EXPECT_EQ(h.Fields(10)[13], "165.5");
    EXPECT_EQ(h.Fields(12)[13], "62.40");
    EXPECT_EQ(h.Fields(13)[7], "2150140");

    ra.At(63, "P").At(72, "m9");
    h.Run({ra});
    EXPECT_EQ(h.Lines().size(), 12u);
    // No BP records on this model.
    h.Run({BpRecord("1", "120 80 65")});
    EXPECT_EQ(h.Lines().at(0).rfind("ERROR:未対応のフォーマットです。", 0), 0u);
}

} // namespace
} // namespace qz::parsers::test
