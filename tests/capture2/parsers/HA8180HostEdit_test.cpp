#include "base/foundation/Text.h"
#include "tests/capture2/parsers/Ostrel2Blocks.h"

namespace {

using qz::capture2::HA8180HostEdit;
using qz::capture2::test::TransmitRecords;
using qz::parsers::test::Harness;

TEST(HA8180HostEdit, ResultLinesOfTwentySixFields)
{
    Harness h("0980");
    TransmitRecords(h, HA8180HostEdit,
                    {"H|\\^&|||HA-8180^1|||||||P|1|20240501101000", "P|1", "O|1|00123^01-05|7", 
                     "R|1|^^^HbA1c^Value|6.2|%||||F|||20240501101509", "R|2|^^^IFCC^Value|44|mmol/mol",
                     "R|3|^^^ADCount^Value|123|", "R|4|^^^NGSP^Value|6.2|%", "R|5|^^^Hb-X|<4.0|%",
                     "R|6|^^^GLU|0|mg/dL", "L|1|N"});
    const std::string tail = ",,,,,,,0105";
    EXPECT_EQ(h.Lines(), (std::vector<std::string>{
                             "20240501,101500,,123,0980,Analyser,000007,0980010,HbA1c,,,,,6.2,%,HVM,,," + tail,
                             "20240501,101500,,123,0980,Analyser,000007,0980020,IFCC,,,,,44,mmol/mol,HVM,,," + tail,
                             "20240501,101500,,123,0980,Analyser,000007,0980160,NGSP,,,,,6.2,%,HVM,,," + tail,
                             "20240501,101500,,123,0980,Analyser,000007,Hb-X,Hb-X,,,,,＜4.0,%,HVM,,," + tail,
                             "20240501,101500,,123,0980,Analyser,000007,0980040,GLU,,,,,0,mg/dL,HVM,,," + tail}));
    EXPECT_EQ(h.pane.back(), "出力完了(Write) -- 0980-123-:2026-12-16 10:20:30");
}

TEST(HA8180HostEdit, EachOrderKeepsItsOwnPatientAndTheCommandLineReplacesIt)
{
    Harness h("0980");
    const std::vector<std::string> records = {
        "H|\\^&", "P|1", "O|1|00123^01-05|7", "R|1|^^^HbA1c^Value|6.2|%||||F|||20240501101509",
        "P|2", "O|1|A-9^02|8", "R|1|^^^HbA1c^Value|5.5|%||||F|||20240502080000", "L|1|N"};
    // Each order in a result file of its own: the main program files a result file under its first
    // line's patient and sample.
    auto fields = [&](std::size_t n) {
        const auto files = h.Files();
        EXPECT_EQ(files.size(), 2u);
        return qz::Split(files.at(n).at(0), ',');
    };
    TransmitRecords(h, HA8180HostEdit, records);
    EXPECT_EQ(fields(0)[3] + fields(0)[6] + fields(0)[25] + fields(0)[0], "1230000070105" "20240501");
    EXPECT_EQ(fields(1)[3] + fields(1)[6] + fields(1)[25] + fields(1)[0], "A9" "000008" "02" "20240502");

    h.ctx.settings.idEntry = "2";
    TransmitRecords(h, HA8180HostEdit, records);
    EXPECT_EQ(fields(0)[3], "");  // IDEntry 2 writes the command line's patient, even an empty one
}

TEST(HA8180HostEdit, AQueryLeavesItsKeysAndTheHeader)
{
    Harness h("0980");
    auto report = TransmitRecords(h, HA8180HostEdit,
                                  {"H|\\^&|||HA-8180^1|||||||P|1|20240501101000", "Q|1| 123 ^A^B", "O|1|00123|7",
                                   "R|1|^^^HbA1c^Value|6.2|%", "L|1|N"});
    EXPECT_TRUE(report.query.asked);
    EXPECT_EQ(report.query.keys[0], "123");
    EXPECT_EQ(report.query.keys[3], "A");
    EXPECT_EQ(report.query.keys[2], "B");
    EXPECT_EQ(report.query.sender, "HA-8180^1");
    EXPECT_EQ(report.query.time, "20240501101000");
    EXPECT_TRUE(report.handedOver.empty());
    EXPECT_TRUE(h.pane.empty());
}

} // namespace
