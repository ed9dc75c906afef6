/*
 * Sends whole transmissions of H, P, O, R, Q and L records through TransmitRecords and checks what
 * XS800iHostEdit leaves behind: result lines, result files, pane messages and the query in the
 * report. Results take their patient and sample number from the order records, and each patient
 * record opens a new result file. Settings and command-line values sit in h.ctx and have to be set
 * before the transmission they should affect. A Harness can take several transmissions in a row;
 * h.Files() then shows the latest one.
 */
#include "tests/capture2/parsers/Ostrel2Blocks.h"

#include "base/foundation/Text.h"

namespace {

using qz::capture2::XS800iHostEdit;
using qz::capture2::test::TransmitRecords;
using qz::parsers::test::Harness;

TEST(XS800iHostEdit, BloodCountOfOneSample)
{
    Harness h("1190");
    h.ctx.entryKey = "E1";
    // The first result's time stands for the whole sample: HGB is stamped 111111 and PLT has no
    // time, yet both lines carry 101509.
    TransmitRecords(h, XS800iHostEdit,
                    {"H|\\^&|||XS-800i", "P|1", "O|1||^^123456^B|^^^^WBC", "R|1|^^^^WBC^1|6.5|10*3/uL||N||||||20240501101509",
                     "R|2|^^^^HGB^1|11.0|g/dL||L||||||20240501111111", "R|3|^^^^PLT^1|0|10*3/uL||N", "L|1|N"});
    // A value of 0 is a result and keeps its line. Column 7 stays empty because the order has
    // nothing in front of its ^^, where the sample number would be.
    EXPECT_EQ(h.Lines(), (std::vector<std::string>{
                             "20240501,101509,E1,123456,1190,Analyser,,1190010,WBC,,,,,6.5,10*3/uL,HVM,,,",
                             "20240501,101509,E1,123456,1190,Analyser,,1190030,HGB,L,,,,11.0,g/dL,HVM,,,",
                             "20240501,101509,E1,123456,1190,Analyser,,1190080,PLT,,,,,0,10*3/uL,HVM,,,"}));
    EXPECT_EQ(h.pane.back(), "出力完了(Write) -- 1190-123456-E1:2026-12-16 10:20:30");
}

TEST(XS800iHostEdit, FlagsAndInstrumentMessages)
{
    struct Case {
        const char* name;
        const char* value;
        const char* flag;
        const char* outIP;
        // These numbers count columns from 1, so column 8 is f[7] below.
        std::vector<std::string> fields;  // 8, 9, 10, 14, 15, 19; empty: no line
    };
    // The flags W, A and > become a remark in column 19 and leave column 10 empty, while HN is cut
    // to H. An instrument message puts its own name in the value column and loses its unit, and
    // Blasts? gets a line only with outIP "1". IG% gives no line even then.
    const Case cases[] = {
        {"MCV", "90.5", "W", "0", {"1190050", "MCV", "", "90.5", "fL", "低信頼性"}},
        {"MCH", "30.1", "A", "0", {"1190060", "MCH", "", "30.1", "fL", "解析、ハードエラー"}},
        {"PLT", ">999", ">", "0", {"1190080", "PLT", "", "＞999", "fL", "直線性保証外"}},
        {"RBC", "6.10", "HN", "0", {"1190020", "RBC", "H", "6.10", "fL", ""}},
        {"Blasts?", "1", "", "1", {"1190350", "WBC Suspect_1", "", "Blasts?", "", ""}},
        {"PLT_Clumps(S)?", "1", "", "1", {"1190590", "PLT Suspect_2", "", "PLT_Clumps(S)?", "", ""}},
        {"Blasts?", "1", "", "0", {}},
        {"IG%", "0.3", "", "1", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h("1190");
        h.ctx.settings.outIP = c.outIP;
        auto report = TransmitRecords(h, XS800iHostEdit,
                                      {"H|\\^&", "P|1", "O|1||^^77^|x", std::string("R|1|^^^^") + c.name + "|" + c.value +
                                                                            "|fL||" + c.flag + "||||||20240501101509",
                                       "L|1|N"});
        // Without a line there is no file either, but the pane still reports the sample. Its last
        // part is 0 because no entry key is set.
        if (c.fields.empty()) {
            EXPECT_TRUE(report.handedOver.empty());
            EXPECT_EQ(h.pane.back(), "Size=0のため出力なし -- 1190-77-0:2026-12-16 10:20:30");
            continue;
        }
        const auto f = h.Fields(0);
        EXPECT_EQ((std::vector<std::string>{f[7], f[8], f[9], f[13], f[14], f[18]}), c.fields);
    }
}

TEST(XS800iHostEdit, EachSampleKeepsItsPatientAndTheCommandLineRules)
{
    Harness h("1190");
    // The sample number follows each order (12, then 13). In the patient field 0042M loses its
    // closing M, while BM12 keeps its leading letters.
    const std::vector<std::string> records = {
        "H|\\^&", "P|1", "O|1||12^^BM12^|x", "R|1|^^^^WBC|5.0|u||||||||20240501090000",
        "O|2||13^^999^|x",  // a second order of the same sample keeps the patient
        "R|2|^^^^RBC|4.0|u||||||||20240501090500", "P|2", "O|1||14^^0042M^|x",
        "R|1|^^^^WBC|7.0|u||||||||20240502080000", "P|3", "O|1||^^55", "R|1|^^^^WBC|8.0|u||||||||20240503080000", "L|1|N"};
    TransmitRecords(h, XS800iHostEdit, records);
    // Each sample (patient record) in a result file of its own: the main program files a result
    // file under its first line's patient and sample.
    auto files = h.Files();
    ASSERT_EQ(files.size(), 3u);
    ASSERT_EQ(files[0].size(), 2u);
    EXPECT_EQ(files[0][0], "20240501,090000,,BM12,1190,Analyser,000012,1190010,WBC,,,,,5.0,u,HVM,,,");
    // RBC was stamped 090500 but carries 090000, the time of its sample's first result.
    EXPECT_EQ(files[0][1], "20240501,090000,,BM12,1190,Analyser,000013,1190020,RBC,,,,,4.0,u,HVM,,,");
    EXPECT_EQ(files[1], std::vector<std::string>{"20240502,080000,,0042,1190,Analyser,000014,1190010,WBC,,,,,7.0,u,HVM,,,"});
    ASSERT_EQ(files[2].size(), 1u);
    EXPECT_EQ(qz::Split(files[2][0], ',')[3], "0");  // an order of four fields: patient "0"

    h.ctx.settings.idEntry = "2";
    h.ctx.patientId = "P9";
    // The same records go in again, so only the patient rule can change the outcome: P9 now stands
    // where BM12 did.
    TransmitRecords(h, XS800iHostEdit, records);
    files = h.Files();
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(qz::Split(files[0].at(0), ',')[3], "P9");
    EXPECT_EQ(qz::Split(files[2].at(0), ',')[3], "0");  // the command line does not replace it either
}

TEST(XS800iHostEdit, AQueryGivesItsKeysAndNoFile)
{
    Harness h("1190");
    auto report = TransmitRecords(h, XS800iHostEdit,
                                  {"H|\\^&", "P|1", "O|1||^^5^|x", "R|1|^^^^WBC|5.0|u", "Q|1|2^3^ 00123 ^B||||", "L|1|N"});
    EXPECT_TRUE(report.query.asked);
    // The third part of the query field comes back twice, trimmed in keys[0] and with its blanks
    // in keys[1]; the 2 and 3 before it follow.
    EXPECT_EQ(report.query.keys[0], "00123");
    EXPECT_EQ(report.query.keys[1], " 00123 ");
    EXPECT_EQ(report.query.keys[2], "2");
    EXPECT_EQ(report.query.keys[3], "3");
    // The WBC result sent ahead of the query is not handed over.
    EXPECT_TRUE(report.handedOver.empty());
    EXPECT_EQ(h.FilesIn(h.WorkFolder()), 0u);
    EXPECT_TRUE(h.pane.empty());

    // A result after the query: the transmission is one of results.
    report = TransmitRecords(h, XS800iHostEdit, {"H|\\^&", "Q|1|^^1", "P|1", "O|1||^^5^|x", "R|1|^^^^WBC|5.0|u", "L|1|N"});
    EXPECT_FALSE(report.query.asked);
    EXPECT_EQ(report.handedOver.size(), 1u);
}

} // namespace
