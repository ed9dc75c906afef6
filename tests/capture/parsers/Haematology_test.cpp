// Further haematology analysers: DxH 500 flags and suppressed values, XN-350 scaling, SB-1430
// record kinds, ADVIA560 labelled lines and MEK-1303 files per patient with re-read comments.
#include "tests/capture/parsers/HandOverScan.h"
#include "tests/capture/parsers/ParserHarness.h"
#include "tests/capture/parsers/PaneClosing.h"
#include "tests/capture/parsers/ResultColumns.h"

#include "capture/common/BlockFile.h"
#include "base/foundation/Text.h"

#include <gtest/gtest.h>

namespace qz::parsers::test {
namespace {



TEST(DxH500, FlagsRangesAndSuppressedValues)
{
    Harness h("2880");
    h.Run({"\x05", Whole(1, "H|\\^&"), Whole(2, "P|1||000123!A"), Whole(3, "O|1|42"),
           Whole(4, "R|1|!!!WBC|6.3!h|10^3/uL||4.0 to 10.0|||||||20261215093045"), Whole(5, "R|2|!!!RBC|<0.1!Hl|"),
           Whole(6, "R|3|NRBC|+++++"), Whole(7, "R|4|!!!wbc||||abc"), Whole(0, "R|5|!!WBC|1"), Whole(1, "P|2||B-2"),
           "\x04"});
    // The test field with too few components: that record alone is refused, with an error line
    // in a file of its own beside the results.
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], std::vector<std::string>{"ERROR:受信データ異常。,2880,Analyser"});
    const std::vector<std::string>& lines = files[1];
    ASSERT_EQ(lines.size(), 4u);
    // The results keep the patient of the P record before them, not that of a later one.
    EXPECT_EQ(lines[0], "20261215,093045,,123,2880,Analyser,000042,2880010,WBC,H,4.0,10.0,,6.3,10^3/uL,HVM,,,"
                        "リファレンスレンジの上限を超えています");
    EXPECT_EQ(Column(lines, 7), (std::vector<std::string>{"2880010", "2880020", "NRBC", "wbc"}));
    EXPECT_EQ(Column(lines, 13), (std::vector<std::string>{"6.3", "＜0.1", "オーバーレンジ", ""}));
    EXPECT_EQ(Column(lines, 18)[1], ":リファレンスレンジの下限を下回っています");
    EXPECT_EQ(Column(lines, 9)[1], "L");
    EXPECT_EQ(Column(lines, 1)[3], "093045"); // the first result decides the time

    // No patient record: the command line's patient; no date: the reception's time.
    h.ctx.settings.idEntry = "2";
    h.ctx.patientId = "P-1";
    h.Run({Whole(1, "R|1|!!!PLT|250")});
    auto f = h.Fields(0);
    EXPECT_EQ(f[3], "P-1");
    EXPECT_EQ(f[0], "20261216");
    EXPECT_EQ(f[1], "102030");
    EXPECT_EQ(f[6], "000000");
    auto r = h.Run({Whole(1, "H|x")});
    EXPECT_TRUE(r.deletedEmpty);
}

// Two samples in one reception: each keeps its own patient and sample and goes over in a result
// file of its own, since the main program files a result file under its first line's patient.
TEST(DxH500, EachSampleOfAReceptionInItsOwnFile)
{
    Harness h("2880");
    h.Run({"\x05", Whole(1, "H|\\^&"), Whole(2, "P|1||111"), Whole(3, "O|1|41"),
           Whole(4, "R|1|!!!WBC|6.3" + std::string(10, '|') + "20261215093045"), Whole(5, "R|2|!!!RBC|4.5"), Whole(6, "P|2||222"),
           Whole(7, "O|1|42"), Whole(0, "R|1|!!!WBC|7.1"), "\x04"});
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    ASSERT_EQ(files[0].size(), 2u);
    for (const std::string& line : files[0])
        EXPECT_EQ(Cells(Split(line, ','), {4, 7}), (std::vector<std::string>{"111", "000041"}));
    EXPECT_EQ(files[1], std::vector<std::string>{
                            "20261215,093045,,222,2880,Analyser,000042,2880010,WBC,,,,,7.1,,HVM,,,"});
}

// The second sample of a reception lacks its patient ID field or its sample field: its patient or
// order record is refused with what hangs on it (kept raw, logged, an error file of its own), and
// nothing of it goes over under the first sample's patient.
TEST(DxH500, NothingOfASampleGoesOverUnderThePatientBeforeIt)
{
    struct Case {
        const char* what;
        const char* patient;
        const char* order;
        int errors;
        const char* lines; // date, patient and test name of each line handed over
    };
    const Case cases[] = {
        {"short patient", "P|2", "O|1|42", 1, "20261215 111 WBC"},
        {"short order", "P|2||222", "O|1", 1, "20261215 111 WBC"},
        {"whole", "P|2||222", "O|1|42", 0, "20261215 111 WBC|20261215 222 RBC"},
    };
    for (const Case& c : cases) {
        Harness h("2880");
        h.Run({"\x05", Whole(1, "H|\\^&"), Whole(2, "P|1||111"), Whole(3, "O|1|41"),
               Whole(4, "R|1|!!!WBC|6.3" + std::string(10, '|') + "20261215093045"), Whole(5, c.patient),
               Whole(6, c.order), Whole(7, "R|1|!!!RBC|4.5"), "\x04"});
        ExpectHandedBeside(h, c.errors, c.lines, "レコード不足", c.what);
    }
}

std::string D1u(const std::string& sample, const std::string& id1, const std::string& id2)
{
    return Record(95).At(1, "\x02" "D1U").At(21, sample).At(34, id1).At(56, "20261215").At(64, "1030").At(80, id2);
}

std::string D2u(std::size_t length)
{
    Record r(250);
    r.At(1, "\x02" "D2U").At(56, "000650").At(62, "05002").At(72, "04251").At(77, "04200").At(82, "     ").At(87, "****4")
        .At(92, "00003").At(177, "01230").At(207, "00120");
    return r.str().substr(0, length);
}

TEST(XN350, SampleAndResultTextsAcrossBlocks)
{
    Harness h("1900");
    h.ctx.settings.log = "1";
    h.RunBlocks({"\x05", D1u("0000000123", "", "000456"), "", D2u(250), D2u(212)}, 4);
    const auto lines = h.Lines();
    const auto names = Column(lines, 8);
    ASSERT_GE(names.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 6),
              (std::vector<std::string>{"WBC", "RBC", "HCT", "MCV", "MCHC", "PLT"}));
    const auto values = Column(lines, 13);
    EXPECT_EQ(std::vector<std::string>(values.begin(), values.begin() + 6),
              (std::vector<std::string>{"65", "500", "42.5", "42", "****", "0"}));
    EXPECT_EQ(Column(lines, 9)[2], "H");
    EXPECT_EQ(Column(lines, 18)[4], "フラギングによる低信頼性マーク");
    EXPECT_EQ(Column(lines, 9)[1], "L");
    EXPECT_EQ(Column(lines, 3)[0], "456");
    EXPECT_EQ(Column(lines, 6)[0], "000123");
    EXPECT_EQ(Column(lines, 1)[0], "103000");
    // The second result text ends after PCT: its items stop there, and the first text's RET% and
    // PCT are there.
    EXPECT_NE(std::find(values.begin(), values.end(), "1.23"), values.end());
    EXPECT_EQ(names.back(), "PCT");

    // A result text before any sample text: no date, time or sample from anywhere else.
    h.RunBlocks({"", D2u(100)}, 1);
    auto f = h.Fields(0);
    EXPECT_EQ(f[0], "");
    EXPECT_EQ(f[1], "");
    EXPECT_EQ(f[6], "");
}

// Two samples in one reception go over in a result file each, under their own patient and sample.
TEST(XN350, EachSampleOfAReceptionInItsOwnFile)
{
    Harness h("1900");
    h.RunBlocks({"\x05", D1u("0000000123", "", "000456"), D2u(250), D1u("0000000124", "", "000789"), D2u(250)}, 4);
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(Column(files[0], 3), std::vector<std::string>(files[0].size(), "456"));
    EXPECT_EQ(Column(files[0], 6), std::vector<std::string>(files[0].size(), "000123"));
    EXPECT_EQ(Column(files[1], 3), std::vector<std::string>(files[1].size(), "789"));
    EXPECT_EQ(Column(files[1], 6), std::vector<std::string>(files[1].size(), "000124"));
}

TEST(SB1430, BloodCountOrCrpByLength)
{
    Harness h("1970");
    Record count(153);
    count.At(1, "26/12/15").At(9, "000123");
    for (std::size_t i = 0; i < 22; ++i)
        count.At(22 + 6 * i, "0052  ");
    count.At(22, "12.3h ").At(28, "0000* ").At(34, "    ");
    h.Run({"\x02" + count.str().substr(0, 49)});
    EXPECT_EQ(h.Lines().size(), 22u); // 50 characters with the STX: a blood count
    h.Run({count.str()});
    EXPECT_EQ(h.Lines().size(), 22u);
    EXPECT_EQ(Column(h, 13)[0], "12.3");
    EXPECT_EQ(Column(h, 9)[0], "H");
    EXPECT_EQ(Column(h, 13)[1], "0");
    EXPECT_EQ(Column(h, 18)[1], "*");
    EXPECT_EQ(Column(h, 13)[2], "");
    EXPECT_EQ(Column(h, 13)[3], "52");
    EXPECT_EQ(Column(h, 14)[6], "");
    auto f = h.Fields(0);
    EXPECT_EQ(f[0], "20261215");
    EXPECT_EQ(f[1], "000000");
    EXPECT_EQ(f[3], "123");
    EXPECT_EQ(f[5], "Analyser");

    h.Run({count.str().substr(0, 49)});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{
                             "20261215,000000,,123,1970,CrpUnit,000000,1970230,CRP,H,,,,12.3,mg/dL,HVM,,,"});
}

TEST(ADVIA560, LabelledLinesAndTwentySixFields)
{
    Harness h("2430");
    h.Run({"RecNo\t12", "Sample ID:\t000123", "Patient ID:\tP-77", "Patient ID:\t", "Test date(ymd):\t2026/12/15",
           "Test time(hm):\t09:30", "Param\tFlag\tValue\tUnit", "WBC\t\t6.50\tx10^3/uL", "MCHC\tH*\t33.1\tg/dL",
           "MCH\tLL\t29.0\tpg", "RBC\tA\t---\t", "PLT", "XYZ\t\t1\t"});
    EXPECT_EQ(h.Lines(), (std::vector<std::string>{
                             "2026/12/15,09:30,,P-77,2430,Analyser,000012,2430010,WBC,,,,,6.50,x10^3/uL,HVM,,,,,,,,,,",
                             "2026/12/15,09:30,,P-77,2430,Analyser,000012,2430170,MCHC,H,,,,33.1,g/dL,HVM,,,,,,,,,,",
                             "2026/12/15,09:30,,P-77,2430,Analyser,000012,2430160,MCH,L,,,,29.0,pg,HVM,,,,,,,,,,"}));
    // With IDEntry "2" an ID line takes the command line's patient; without one the patient stays "0".
    h.ctx.settings.idEntry = "2";
    h.ctx.patientId = "9";
    h.Run({"Sample ID:\t000123", "WBC\t\t6.5\t"});
    EXPECT_EQ(Split(h.Lines()[0], ',')[3], "9");
    h.Run({"WBC\t\t6.5\t"});
    EXPECT_EQ(Split(h.Lines()[0], ',')[3], "0");
}

TEST(ADVIA560, EachSampleOfATransmissionInItsOwnFile)
{
    Harness h("2430");
    h.Run({"RecNo\t12", "Patient ID:\tP-77", "WBC\t\t6.50\tx10^3/uL", "RecNo\t13", "Patient ID:\tP-78",
           "WBC\t\t7.00\tx10^3/uL"});
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(Cells(Split(files[0].at(0), ','), {4, 7, 14}), (std::vector<std::string>{"P-77", "000012", "6.50"}));
    EXPECT_EQ(Cells(Split(files[1].at(0), ','), {4, 7, 14}), (std::vector<std::string>{"P-78", "000013", "7.00"}));
}

// A sample of the transmission without an ID line of its own has none: it never goes over under the
// patient of the sample before it, whatever order the analyser gives its record number and ID lines.
TEST(ADVIA560, ASampleWithoutItsIdLineTakesNoOtherPatient)
{
    Harness h("2430");
    h.Run({"RecNo\t12", "Sample ID:\t000123", "WBC\t\t6.50\t", "RecNo\t13", "WBC\t\t7.00\t", "Sample ID:\t000789",
           "RecNo\t14", "WBC\t\t8.00\t"});
    auto files = h.Files();
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(Cells(Split(files[0].at(0), ','), {4, 7, 14}), (std::vector<std::string>{"123", "000012", "6.50"}));
    EXPECT_EQ(Cells(Split(files[1].at(0), ','), {4, 7, 14}), (std::vector<std::string>{"0", "000013", "7.00"}));
    // An ID line before its record number still names its sample.
    EXPECT_EQ(Cells(Split(files[2].at(0), ','), {4, 7, 14}), (std::vector<std::string>{"789", "000014", "8.00"}));
    // A sample whose result lines came without values is a sample all the same: the one after it
    // without an ID line of its own does not take its patient.
    h.Run({"RecNo\t12", "Sample ID:\t000123", "WBC\t\t---\t", "HGB\t\t----\t", "RecNo\t13", "WBC\t\t7.00\t"});
    files = h.Files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(Cells(Split(files[0].at(0), ','), {4, 7, 14}), (std::vector<std::string>{"0", "000013", "7.00"}));
    // Under the command line's patient every sample is that patient's.
    h.ctx.patientId = "9";
    h.Run({"RecNo\t12", "Sample ID:\t000123", "WBC\t\t6.50\t", "RecNo\t13", "WBC\t\t7.00\t"});
    files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(Split(files[1].at(0), ',')[3], "9");
}

TEST(MEK1303, FilePerPatientCommentsAndProcessingId)
{
    Harness h("2580");
    h.ctx.settings.comment = "0";
    const std::string order = "O|1||007" + std::string(19, '|') + "20261215093000";
    const std::vector<std::string> frames = {
        "\x05", Whole(1, "H|\\^&||||||||||P"), Whole(2, "C|1||^^old"), Whole(3, "P|1|||000111"), Whole(4, order),
        Whole(5, "R|1|^^^WBC|6.3|10*3/uL^x|3.5-9.0|H^*"), Whole(6, "R|2|^^^HIST_WBC|1"), Whole(7, "R|3|^^^RBC|0.5|||<"),
        Whole(0, "C|1||^^コメント文"), Whole(1, "R|4|^^^HGB|0|g/dL||"), Whole(2, "R|5|^^^MCV||||"),
        Whole(3, "P|2|||222"), Whole(4, "O|1||008" + std::string(19, '|') + "20261215100000"),
        Whole(5, "R|1|^^^HbA1c|5.6|%^x||N^X"), "\x04"};
    // The receive routine keeps every frame as a block file: comments are read back from there.
    const std::filesystem::path folder = std::filesystem::path(h.ctx.baseFolder) / "c2580_1";
    std::filesystem::create_directories(folder);
    for (std::size_t n = 0; n < frames.size(); ++n)
        capture::RecordFileWrite(folder, "c2580", std::to_string(n), frames[n]);
    h.Run(frames);
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(Column(files[0], 8), (std::vector<std::string>{"WBC", "RBC", "コメント1", "HGB"}));
    EXPECT_EQ(Column(files[0], 7), (std::vector<std::string>{"2580020", "2580030", "2580250", "2580040"}));
    EXPECT_EQ(Column(files[0], 13), (std::vector<std::string>{"6.3", "＜0.5", "コメント文", "0"}));
    EXPECT_EQ(Column(files[0], 9), (std::vector<std::string>{"H", "L", "", ""}));
    EXPECT_EQ(Column(files[0], 18), (std::vector<std::string>{"*", "", "", ""}));
    EXPECT_EQ(Column(files[0], 10)[0], "3.5");
    EXPECT_EQ(Column(files[0], 11)[0], "9.0");
    EXPECT_EQ(Column(files[0], 14), (std::vector<std::string>{"10*3/uL", "", "", ""}));
    EXPECT_EQ(Column(files[0], 6)[0], "000007");
    EXPECT_EQ(Column(files[0], 3)[0], "111");
    EXPECT_EQ(Column(files[0], 1)[0], "093000");
    EXPECT_EQ(files[1], std::vector<std::string>{
                            "20261215,100000,,222,2580,Analyser,000008,2580245,HbA1c,,,,,5.6,%,HVM,,,"});
    // Both files' closing lines name the last row's patient.
    const std::vector<std::string> closing = ClosingLinesOf(h.pane);
    ASSERT_EQ(closing.size(), 2u);
    EXPECT_EQ(closing[0], closing[1]);
    EXPECT_EQ(closing[0].rfind("出力完了(Write) -- 2580-222-", 0), 0u);

    h.pane.clear();
    h.Run({Whole(1, "H|\\^&||||||||||Q"), Whole(2, "P|1|||1"), Whole(3, "R|1|^^^WBC|6.3")});
    EXPECT_TRUE(h.Files().empty());
    ASSERT_EQ(h.pane.size(), 2u);
    EXPECT_EQ(h.pane[0].rfind("通常検体以外のため出力しません -- 2580", 0), 0u);
    EXPECT_EQ(h.pane[1].rfind("出力データなし -- 2580", 0), 0u);
}

// A record without a field the parser reads is refused with what hangs on it, each with an error
// file of its own: a patient record of fewer than 5 fields takes its results, an order record of
// fewer than 23 its results, a result record of fewer than 7 goes alone, and so does a comment
// whose block file cannot be read. The results beside them go over.
TEST(MEK1303, RecordsWithoutTheirFieldsAreRefused)
{
    Harness h("2580");
    h.ctx.settings.comment = "0";
    const std::string order = "O|1||007" + std::string(19, '|') + "20261215093000";
    auto result = [](const std::string& test, const std::string& value) {
        return "R|1|^^^" + test + "|" + value + "|10*3/uL^x||";
    };
    const std::vector<std::string> frames = {
        "\x05", Whole(1, "H|\\^&||||||||||P"), Whole(2, "P|1|||111"), Whole(3, order), Whole(4, result("WBC", "6.3")),
        Whole(5, "R|2|^^^RBC|4.5|10*3/uL^x"), Whole(6, result("HGB", "14.0")), Whole(7, "C|1||^^lost"),
        Whole(0, "P|2||222"), Whole(1, order), Whole(2, result("WBC", "7.1")), Whole(3, "P|3|||333"),
        Whole(4, "O|1||008|||20261215093000"), Whole(5, result("WBC", "8.2")), Whole(6, "P|4|||444"), Whole(7, order),
        Whole(0, result("PLT", "25")), "\x04"};
    h.Run(frames); // no block files: the comment cannot be read again
    EXPECT_EQ(qz::test::ScanHandOver(h.HandOverFolder()).errorFiles, 4);
    EXPECT_EQ(qz::test::HandedOverCells(h.HandOverFolder(), {3, 8, 13}),
              (std::vector<std::string>{"111:HGB:14.0", "111:WBC:6.3", "444:PLT:25"}));
}

} // namespace
} // namespace qz::parsers::test
