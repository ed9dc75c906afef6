#include "capture/common/StartTables.h"
#include "tests/capture2/parsers/Ostrel2Blocks.h"

namespace {

using qz::capture2::Cobas6000Edit;
using qz::capture2::CobasE411HostEdit;
using qz::capture2::test::AstmFrame;
using qz::capture2::test::Transmit;
using qz::capture2::test::TransmitRecords;
using qz::parsers::test::Harness;

// An order record of the cobas 6000: specimen ID, sample number and the date in field 23.
std::string Order1660(const std::string& id, const std::string& sample, const std::string& date)
{
    return "O|1|" + id + "|" + sample + std::string(19, '|') + date;
}

const std::string kOrder1660 = Order1660("  0012345  ", "7^1^1", "20240501101509");

TEST(CobasEdit, ResultsOfTheCobas6000)
{
    struct Case {
        const char* test;
        const char* value;
        const char* flag;
        std::vector<std::string> fields;  // 8, 9, 10, 14, 19
    };
    const Case cases[] = {
        {"^^^989/", "141", "N", {"989", "Na", "", "141", ""}},
        {"^^^9999/", "1.5", "", {"9999", "9999", "", "1.5", ""}},
        {"^^^4290/", "5.20", "LL", {"4290", "FERR", "L", "5.20", "パニック値以下かテクニカルレンジ以下"}},
        {"^^^201/", "12", "HH", {"201", "FT4 Ⅱ", "H", "12", "パニック値以上かテクニカルレンジ以上"}},
        {"^^^127/", "<0.10", "A", {"127", "CROSSL（β-CTx）", "", "＜0.10", "異常（データアラーム 23・26・27 以外）"}},
        {"^^^250/", "0", ">", {"250", "HBSAG II", "", "0", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.test);
        Harness h("1660");
        h.ctx.entryKey = "E1";  // never written by these analysers
        TransmitRecords(h, Cobas6000Edit,
                        {"H|\\^&|||cobas6000", "P|1", kOrder1660,
                         std::string("R|1|") + c.test + "|" + c.value + "|mmol/L||" + c.flag + "||F", "L|1|N"});
        const auto f = h.Fields(0);
        EXPECT_EQ((std::vector<std::string>{f[7], f[8], f[9], f[13], f[18]}), c.fields);
        EXPECT_EQ(f[0] + f[1] + f[2] + f[3] + f[6] + f[14] + f[15], "20240501101509012345000007mmol/LHVM");
        EXPECT_EQ(h.pane.back(), "出力完了(Write) -- 1660-12345-0:2026-12-16 10:20:30");
    }
}

TEST(CobasEdit, EachOrderKeepsItsPatientSampleAndDate)
{
    Harness h("1660");
    TransmitRecords(h, Cobas6000Edit,
                    {"H|\\^&", "P|1", Order1660("A-1", "11^1", "20240501090000"), "R|1|^^^989/|140|mmol/L",
                     "P|2", Order1660("", "12", "20240502090000"), "R|1|^^^990/|4.1|mmol/L", "L|1|N"});
    // Each order in a result file of its own: the main program files a result file under its first
    // line's patient and sample.
    EXPECT_EQ(h.Files(), (std::vector<std::vector<std::string>>{
                             {"20240501,090000,0,A-1,1660,Analyser,000011,989,Na,,,,,140,mmol/L,HVM,,,"},
                             {"20240502,090000,0,0,1660,Analyser,000012,990,K,,,,,4.1,mmol/L,HVM,,,"}}));
    h.ctx.settings.idEntry = "2";
    h.ctx.patientId = "P9";
    TransmitRecords(h, Cobas6000Edit, {"H|\\^&", "P|1", kOrder1660, "R|1|^^^989/|140", "L|1|N"});
    EXPECT_EQ(h.Fields(0)[3], "P9");
}

TEST(CobasEdit, AQueryLeavesItsKeysAndNoFile)
{
    Harness h("1660");
    // A result before the query: its last key still belongs to the query.
    auto report = TransmitRecords(h, Cobas6000Edit,
                                  {"H|\\^&", "P|1", kOrder1660, "R|1|^^^989/|140", "Q|1|^^ S01 ^a^b^c^d^e^f^g||ALL", "L|1|N"});
    EXPECT_TRUE(report.query.asked);
    EXPECT_EQ((std::vector<std::string>(std::begin(report.query.keys), std::end(report.query.keys))),
              (std::vector<std::string>{"S01", "a", "b", "c", "e", "f"}));
    EXPECT_TRUE(report.handedOver.empty());
    EXPECT_TRUE(h.pane.empty());
    EXPECT_EQ(h.FilesIn(h.WorkFolder()), 0u);

    Harness e411("1730");
    report = TransmitRecords(e411, CobasE411HostEdit, {"H|\\^&", "Q|1|^ S01 ^a^b^c^d^e^f||ALL", "L|1|N"});
    EXPECT_EQ((std::vector<std::string>(std::begin(report.query.keys), std::end(report.query.keys))),
              (std::vector<std::string>{"S01", "a", "b", "c", "e", "f"}));
}

TEST(CobasEdit, TheE411ReadsRangesCompletionTimesAndItsItemTable)
{
    Harness h("1730");
    h.ctx.Tables().data1730.AddRow({"TSH", "1", "1730010"});
    h.ctx.patientId = "P9";  // not applied by this analyser
    const std::vector<std::string> records = {
        "H|\\^&", "P|1", "O|1|  0012345  |7^1^1|^^^1|R|20240501090000",
        "R|1|^^^1^1|2.5|uIU/mL|0.5^4.5|H||F|||20240501101509", "R|2|^^^99^1|3|U|4.5|N", "O|2||8|^^^1|R|20240502090000",
        "R|1|^^^1^1|0.40|uIU/mL||L", "L|1|N"};
    TransmitRecords(h, CobasE411HostEdit, records);
    const std::vector<std::string> lines = {
        "20240501,101509,0,0012345,1730,Analyser,000007,1,TSH,H,0.5,4.5,,2.5,uIU/mL,HVM,,,",
        "20240501,101509,0,0012345,1730,Analyser,000007,99,99,,,,,3,U,HVM,,,",
        "20240502,090000,0,0,1730,Analyser,000008,1,TSH,L,,,,0.40,uIU/mL,HVM,,,"};
    // Each order in a result file of its own.
    const std::vector<std::vector<std::string>> expected = {{lines[0], lines[1]}, {lines[2]}};
    EXPECT_EQ(h.Files(), expected);

    // The e411's reads of the port cut frames anywhere: the pieces join again.
    std::string stream = "\x05";
    for (std::size_t i = 0; i < records.size(); ++i) stream += AstmFrame(static_cast<int>(i + 1), records[i]);
    std::vector<std::string> reads;
    for (std::size_t at = 0; at < stream.size(); at += 7) reads.push_back(stream.substr(at, 7));
    Transmit(h, CobasE411HostEdit, reads);
    EXPECT_EQ(h.Files(), expected);
}

TEST(CobasEdit, HeaderAndTerminatorOnlyDeleteTheEmptyFile)
{
    Harness h("1660");
    auto report = TransmitRecords(h, Cobas6000Edit, {"H|\\^&", "L|1|N"});
    EXPECT_FALSE(report.query.asked);
    EXPECT_TRUE(report.handedOver.empty());
    EXPECT_EQ(h.pane.back(), "Size=0のため出力なし -- 1660-0-0:2026-12-16 10:20:30");
}

} // namespace
