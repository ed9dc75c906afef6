// Blood-pressure meters of the TM series.
#include "tests/capture/parsers/ParserHarness.h"

#include "base/foundation/Text.h"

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

namespace qz::parsers::test {
namespace {

TEST(HeightWeight, Ad6228pTaggedElements)
{
    Harness h("0610");
    h.Run({"ST,+0060.5 kgHT,+0170.5 cmBM,+0020.8"});
    ASSERT_EQ(h.Lines().size(), 3u);
    const char* rows[][4] = {{"0610010", "体重", "60.5", "kg"}, {"0610020", "身長", "170.5", "cm"}, {"0610030", "BMI", "20.8", ""}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(h.Fields(i)[7], rows[i][0]);
        EXPECT_EQ(h.Fields(i)[8], rows[i][1]);
        EXPECT_EQ(h.Fields(i)[13], rows[i][2]);
        EXPECT_EQ(h.Fields(i)[14], rows[i][3]);
    }
    EXPECT_EQ(h.Fields(0)[0], "20261216");
    EXPECT_EQ(h.Fields(0)[1], "000000");

    // An ID, and an untagged value in the middle (no line: nothing of it lands under the next item).
    h.Run({"ID,000123WT,+0000.0 kgHT,junk,+0170.5 cmBM,+0020.8"});
    ASSERT_EQ(h.Lines().size(), 2u);
    EXPECT_EQ(h.Fields(0)[3], "123");
    EXPECT_EQ(h.Fields(0)[13], "0.0");
    EXPECT_EQ(h.Fields(1)[7], "0610030");
    EXPECT_EQ(h.Fields(1)[13], "20.8");
    // A record that ends in a tag was cut before that tag's value: refused whole, nothing of it
    // goes over. A tag that reads no value ("PT") may end it.
    for (const char* cut : {"ST,+0060.5 kgHT", "ID,000123WT", "ST,+0060.5 kgBM", "ST"}) {
        EXPECT_TRUE(h.Run({cut}).errorLine) << cut;
        EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:受信データ異常。,0610,Analyser"}) << cut;
    }
    h.Run({"ST,+0060.5 kgPT"});
    ASSERT_EQ(h.Lines().size(), 1u);
    EXPECT_EQ(h.Fields(0)[13], "60.5");

    h.Run({"XX,1"});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:検査機器が違います。XX,0610,Analyser"});
    h.Run({"US,+0060.5 kg"});
    EXPECT_TRUE(h.Files().empty()); // no line: no empty result goes over
}

TEST(HeightWeight, Wb510Positions)
{
    Harness h("0620");
    h.Run({"'24/05/01',10:30,00123,170.5,60.5 ,20.8,63.6,-4.9,x"});
    ASSERT_EQ(h.Lines().size(), 5u);
    EXPECT_EQ(h.Fields(0)[0], "20240501");
    EXPECT_EQ(h.Fields(0)[1], "103000");
    EXPECT_EQ(h.Fields(0)[3], "123");
    EXPECT_EQ(h.Fields(1)[13], "60.50");
    EXPECT_EQ(h.Fields(4)[13], "-4.9");
    EXPECT_EQ(h.Fields(4)[14], "%");
    h.Run({"24/05/01,10:30,1"});
    EXPECT_TRUE(h.Files().empty()); // no line: no empty result goes over
}

TEST(HeightWeight, AdScaleSigns)
{
    Harness h("0300");
    h.Run({"ST,+0065.40  kg"});
    EXPECT_EQ(h.Fields(0)[13], "65.40");
    EXPECT_EQ(h.Fields(0)[14], "");
    h.Run({"ST,-0000.5 kg"});
    EXPECT_EQ(h.Fields(0)[13], "-0.5");
    EXPECT_EQ(h.Fields(0)[14], "kg");
    h.Run({"US,+0065.40 kg"});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:検査機器不明。:US,0300,Analyser"});

    Harness b("1560");
    b.RunBlocks({Record(18).At(1, "ST,T,").At(7, "-0000.5").At(17, "kg"), "ID,         ",
                 Record(18).At(1, "ST,B,").At(7, "  0020.8").At(17, "xx"), "TM,2026/12/15,09:30:00", "XX"},
                4);
    ASSERT_EQ(b.Lines().size(), 2u);
    EXPECT_EQ(b.Fields(0)[7], "1560030");
    EXPECT_EQ(b.Fields(0)[13], "-0.5"); // a negative tare stays negative
    EXPECT_EQ(b.Fields(0)[3], "0");
    EXPECT_EQ(b.Fields(0)[0], "20261215");
    EXPECT_EQ(b.Fields(0)[1], "093000");
    EXPECT_EQ(b.Fields(1)[14], "");

    // The ID line's columns 4-19 are written trimmed as they are, leading zeros and all.
    Harness d("1800");
    d.RunBlocks({"ID, 000123  ", "WT  0060.5 kg"}, 1);
    ASSERT_EQ(d.Lines().size(), 1u);
    EXPECT_EQ(d.Fields(0)[3], "000123");

    // Two measurements within the quiet time are one reception: each goes over under its own ID, date
    // and time, the later one undated when it has no TM line, never all under the last ID and TM lines.
    Harness e("1800");
    e.RunBlocks({"ID,000123", "TM,2026/12/14,09:30:00", "WT,+00065.40 kg", "ID,000456", "WT,+00071.20 kg"}, 4);
    auto files = e.Files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(Cells(Split(files[0].at(0), ','), {1, 2, 4, 14}),
              (std::vector<std::string>{"20261214", "093000", "000123", "65.40"}));
    EXPECT_EQ(Cells(Split(files[1].at(0), ','), {1, 2, 4, 14}),
              (std::vector<std::string>{"20261216", "", "000456", "71.20"}));
    // A TM line after the readings and before the next ID line heads the next measurement, whichever
    // of its ID and TM lines comes first: each measurement keeps its own date and time.
    Harness t("1800");
    t.RunBlocks({"TM,2026/12/14,09:30:00", "ID,000123", "WT,+00065.40 kg", "TM,2026/12/15,10:00:00", "ID,000456",
                 "WT,+00071.20 kg"},
                5);
    files = t.Files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(Cells(Split(files[0].at(0), ','), {1, 2, 4, 14}),
              (std::vector<std::string>{"20261214", "093000", "000123", "65.40"}));
    EXPECT_EQ(Cells(Split(files[1].at(0), ','), {1, 2, 4, 14}),
              (std::vector<std::string>{"20261215", "100000", "000456", "71.20"}));
    // One ID line and two TM lines are one measurement: the later TM line dates every line.
    Harness g("1560");
    g.RunBlocks({"TM,2026/12/14,09:30:00", Record(18).At(1, "ST,G,").At(7, "+0065.40").At(17, "kg"), "ID,000123",
                 "TM,2026/12/15,10:00:00", Record(18).At(1, "ST,H,").At(7, "+0170.5").At(17, "cm")},
                4);
    files = g.Files();
    ASSERT_EQ(files.size(), 1u);
    ASSERT_EQ(files[0].size(), 2u);
    for (const std::string& line : files[0])
        EXPECT_EQ(Cells(Split(line, ','), {1, 2, 4}), (std::vector<std::string>{"20261215", "100000", "000123"}));

    Harness c("1930");
    std::vector<std::string> blocks;
    for (int i = 0; i < 120; ++i)
        blocks.push_back(i % 2 ? "OL  0060.5 kg" : "ST  0000000 kg");
    c.RunBlocks(blocks, 119);
    ASSERT_EQ(c.Lines().size(), 120u);
    EXPECT_EQ(c.Fields(0)[7], "1930010");
    EXPECT_EQ(c.Fields(0)[13], "0");
    EXPECT_EQ(c.Fields(1)[7], "1930040");
    EXPECT_EQ(c.Fields(0)[0], "20261216");
    c.RunBlocks({"XX"}, 0);
    EXPECT_TRUE(c.Files().empty());
}

} // namespace
} // namespace qz::parsers::test
