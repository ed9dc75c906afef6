#include "capture3/parsers/Capture3Parsers.h"
#include "capture3/parsers/NetRecords.h"
#include "base/foundation/Text.h"
#include "tests/capture/parsers/ParserHarness.h"

#include <gtest/gtest.h>
#include <algorithm>

namespace {

using namespace qz::capture3;
using qz::parsers::test::Harness;

// The raw copies of one run share the stamp taken at its start, however long the run takes; a
// refused record's copy too.
TEST(NetRawCopies, OneRunSavesEveryPieceUnderOneStamp)
{
    const struct {
        const char* code;
        qz::parsers::ParserRoutine routine;
    } cases[] = {{"2321", AQT90_TCPEdit},    {"1762", LC767CRP_TCPEdit},   {"0521", LC660_TCPEdit},
                 {"1091", AE4020_TCPEdit},   {"2600", MEK9100_ASTMEdit}, {"2550", HemoCueWBCDiffEdit}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        Harness h(c.code);
        h.ctx.settings.log = "1";
        int second = 0;
        h.ctx.process->now = [&] { return qz::capture::LocalTime{2026, 12, 16, 10, 20, second++ % 60}; };
        h.Run(c.routine, {"\x05", "1H|\\^&|||\r", "2L|1|N\r"});
        const std::vector<std::string> names = h.RawCopyNames();
        ASSERT_GE(names.size(), 3u); // each piece, and a refused record's copy beside them
        for (const std::string& name : names)
            EXPECT_EQ(name.substr(name.rfind('-') + 1, 14), names[0].substr(names[0].rfind('-') + 1, 14)) << name;
    }
}

TEST(NetRecords, RecordsFieldsAndRanges)
{
    // A record ends at CR (an LF behind it goes with it); an LF inside a frame ends nothing, one
    // outside frames ends its line.
    EXPECT_EQ(SplitRecords("\x02" "1H|a\rP|1\r\nR|2\n\x03" "4F\r\n"),
              (std::vector<std::string>{"\x02" "1H|a", "P|1", "R|2\x03" "4F"}));
    EXPECT_EQ(SplitRecords("P|1\nR|2\n"), (std::vector<std::string>{"P|1", "R|2"}));
    NetRecord r = AstmFields("\x02" "3R|1|^^^WBC");
    EXPECT_EQ(r.type, 'R');
    EXPECT_EQ(r.Field(3), "^^^WBC");
    EXPECT_EQ(r.Field(9), "");
    EXPECT_EQ(AstmFields("\x05").type, '\0');
    struct Case {
        const char* text;
        const char* from;
        const char* to;
    };
    const Case ranges[] = {{"3.5-9.0", "3.5", "9.0"}, {"-2-5", "-2", "5"}, {" -5--2 ", "-5", "-2"},
                           {"12", "", ""},            {"", "", ""},        {"3.5-", "3.5", ""},
                           {"1-2-3", "1", "2"}};
    for (const Case& c : ranges) {
        Range got = SplitRange(c.text);
        EXPECT_EQ(got.from, c.from) << c.text;
        EXPECT_EQ(got.to, c.to) << c.text;
    }
}

// An AQT90 message in three pieces: frames with STX and frame numbers, CR LF after each tail.
std::vector<std::string> Aqt90(const std::string& p2 = "P|1||00123")
{
    return {"\x05",
            "\x02" "1H|\\^&|||AQT90\r\x03" "12\r\n\x02" "2" + p2 + "\r\x03" "34\r\n"
            "\x02" "3O|1||^S-0042||||20261216093000\r\x03" "56\r\n",
            "\x02" "4R|1|^^^crp|12.5?|mg/L||H\r\x02" "5R|2|^^^HbA1c|<0.5|%||<\r"
            "\x02" "6R|3|^^^TnI|0|ng/L||HH\r\x02" "7L|1|N\r\x03" "78\r\n"};
}

TEST(AQT90_TCPEdit, ItemsFlagsAndPatient)
{
    Harness h("2321");
    h.ctx.entryKey = "K";
    h.Run(AQT90_TCPEdit, Aqt90());
    EXPECT_EQ(h.Lines(), (std::vector<std::string>{
                             "20261216,093000,K,123,2321,Analyser,S-0042,2320030,crp,H,,,,12.5,mg/L,HVM,,,",
                             "20261216,093000,K,123,2321,Analyser,S-0042,HBA1C,HbA1c,L,,,,＜0.5,%,HVM,,,測定範囲以下",
                             "20261216,093000,K,123,2321,Analyser,S-0042,2320080,TnI,H,,,,0,ng/L,HVM,,,危険範囲上限値以上"}));
    // Results before any P record carry no patient, also when the command line names one; an empty
    // P record gives "0"; the command line's patient replaces a P record's in ID entry mode 2.
    h.Run(AQT90_TCPEdit, Aqt90("C|1|x"));
    EXPECT_EQ(h.Fields(0)[3], "");
    h.Run(AQT90_TCPEdit, Aqt90("P|1||"));
    EXPECT_EQ(h.Fields(0)[3], "0");
    h.ctx.settings.idEntry = "2";
    h.ctx.patientId = "77";
    h.Run(AQT90_TCPEdit, Aqt90());
    EXPECT_EQ(h.Fields(2)[3], "77");
    h.Run(AQT90_TCPEdit, Aqt90("C|1|x"));
    EXPECT_EQ(h.Fields(0)[3], "");
    // Blanks inside the patient ID, the value, the unit, the flag and the dates are removed too.
    h.ctx.settings.idEntry.clear();
    h.ctx.patientId.clear();
    h.Run(AQT90_TCPEdit, {"\x02" "1H|\\^&|||AQT90\r\x02" "2P|1||12 34\r\x02" "3O|1||^S-0042||||2026 1216 093000\r"
                          "\x02" "4R|1|^^^crp|< 0.5|mg /L||<\r\x02" "5L|1|N\r"});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{
                             "20261216,093000,K,1234,2321,Analyser,S-0042,2320030,crp,L,,,,＜0.5,mg/L,HVM,,,測定範囲以下"});
    // A lone EOT (the link calls on it after the terminator's piece) writes no file.
    auto r = h.Run(AQT90_TCPEdit, {"\x04"});
    EXPECT_TRUE(r.handedOver.empty());
    EXPECT_EQ(h.FilesIn(h.WorkFolder()), 0u);
}

// A P record without its field 3 or an O record without its field 7 is refused with what hangs on
// it (the patient its order and results, the order its results): kept raw, logged, an error file of
// its own, and nothing of it goes over under the patient or date before it.
TEST(AQT90_TCPEdit, AShortPatientOrOrderIsRefusedWithItsResults)
{
    const std::string patient = "\x02" "5P|2||456\r\x03" "9A\r\n", order = "\x02" "6O|2||^S-0043||||20261216100000\r\x03" "9B\r\n";
    struct Case {
        const char* what;
        std::string patient, order;
        int errors;
        const char* lines; // date, patient and name of each line handed over
    };
    const Case cases[] = {
        {"short patient", "\x02" "5P|2\r\x03" "9A\r\n", order, 1, "20261216 123 crp"},
        {"short order", patient, "\x02" "6O|2||^S-0043\r\x03" "9B\r\n", 1, "20261216 123 crp"},
        {"whole", patient, order, 0, "20261216 123 crp|20261216 456 TnI"},
    };
    for (const Case& c : cases) {
        Harness h("2321");
        h.Run(AQT90_TCPEdit, {"\x05",
                              "\x02" "1H|\\^&|||AQT90\r\x03" "12\r\n\x02" "2P|1||00123\r\x03" "34\r\n"
                              "\x02" "3O|1||^S-0042||||20261216093000\r\x03" "56\r\n"
                              "\x02" "4R|1|^^^crp|12.5|mg/L||H\r\x03" "78\r\n" + c.patient + c.order +
                                  "\x02" "7R|1|^^^TnI|3|ng/L||\r\x03" "9C\r\n\x02" "0L|1|N\r\x03" "9D\r\n"});
        qz::parsers::test::ExpectHandedBeside(h, c.errors, c.lines, "レコード不足", c.what);
    }
}

TEST(LC767CRP_TCPEdit, RowsThroughItemAndFlagTables)
{
    const std::string head = "\x02" "1H|\\^&|||LC-767|||||||P|E1394-97|20261216101500\r\n";
    const std::string order = "\x02" "2O|1|000123^S77\r\n";
    const std::string results = "\x02" "3R|1|^^^wbc|6.4|10^3/uL||H||N\r"   // CR alone ends a record too
                                "\x02" "4R|2|^^^CRP|0.05|mg/dL||||e\r\n"
                                "\x02" "5R|3|^^^RBC||10^6/uL||||\r\n"         // no value: no line
                                "\x02" "6R|4|^^|1.2|x||L||E\r\n"              // fewer than four components
                                "\x02" "7R|5\r\n"                              // short record: refused
                                "\x02" "8L|1|N\r\n";
    Harness h("1762");
    h.ctx.entryKey = "K";
    h.Run(LC767CRP_TCPEdit, {"\x05", head + order, results});
    // The short record is refused alone: kept raw, with an error file of its own beside the results.
    const auto refused = [](const Harness& run, const std::string& code) {
        auto files = run.Files();
        EXPECT_EQ(files.size(), 2u);
        const std::vector<std::string> error{"ERROR:受信データ異常。," + code + ",Analyser"};
        const auto at = std::find(files.begin(), files.end(), error);
        EXPECT_NE(at, files.end());
        EXPECT_FALSE(run.RawCopyNames().empty());
        if (at != files.end()) files.erase(at);
        return files.empty() ? std::vector<std::string>{} : files[0];
    };
    EXPECT_EQ(refused(h, "1762"), (std::vector<std::string>{
                             "20261216,101500,K,123,1762,Analyser,000000,1760010,wbc,H,,,,6.4,10^3/uL,HVM,,,再現性が悪い",
                             "20261216,101500,K,123,1762,Analyser,000000,1760190,CRP,,,,,0.05,mg/dL,HVM,,,CRP試薬切れ",
                             "20261216,101500,K,123,1762,Analyser,000000,,,L,,,,1.2,x,HVM,,,"}));
    // 0521: its own item codes, no instrument flags, CRP under its name.
    Harness h0("0521");
    h0.ctx.entryKey = "K";
    h0.Run(LC660_TCPEdit, {head + "\x02" "2O|1| AB-1 \r\n" + results});
    const std::vector<std::string> lines = refused(h0, "0521");
    ASSERT_GE(lines.size(), 2u);
    const std::vector<std::string> first = qz::Split(lines[0], ','), second = qz::Split(lines[1], ',');
    EXPECT_EQ(first[3], "AB-1");
    EXPECT_EQ(first[7], "0520010");
    EXPECT_EQ(first.size() > 18 ? first[18] : "?", "");
    EXPECT_EQ(second[7], "CRP");
    EXPECT_EQ(first[4], "0521");
    // A second order of the message: its patient's rows in a file of their own, since the main
    // program files a result file under its first line's patient.
    h0.Run(LC660_TCPEdit, {head + "\x02" "2O|1|11\r\n" "\x02" "3R|1|^^^wbc|6.4|x||\r\n" "\x02" "4O|2|22\r\n"
                                  "\x02" "5R|1|^^^wbc|7.0|x||\r\n" "\x02" "6L|1|N\r\n"});
    const auto files = h0.Files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(qz::Split(files[0].at(0), ',')[3], "11");
    EXPECT_EQ(qz::Split(files[1].at(0), ',')[3], "22");
    // Nothing to write: the empty work file is deleted.
    auto r = h0.Run(LC660_TCPEdit, {head + "\x02" "8L|1|N\r\n"});
    EXPECT_TRUE(r.handedOver.empty());
    EXPECT_TRUE(r.deletedEmpty);
}

// An H record of fewer than 14 fields or an O record of fewer than 3 is refused with what hangs on
// it (the header its whole message, the order its results): kept raw, logged, an error file of
// its own, and nothing of it goes over with no date or patient; the other order's rows go over.
TEST(LC767CRP_TCPEdit, AShortHeaderOrOrderIsRefusedWithItsResults)
{
    const std::string head = "\x02" "1H|\\^&|||LC-767|||||||P|E1394-97|20261216101500\r\n";
    const std::string first = "\x02" "2O|1|000123^S77\r\n" "\x02" "3R|1|^^^WBC|6.4|x||H||N\r\n";
    const std::string second = "\x02" "5R|2|^^^RBC|4.5|x||||\r\n" "\x02" "6L|1|N\r\n";
    struct Case {
        const char* what;
        std::string header, order;
        int errors;
        const char* lines; // date, patient and name of each line handed over
    };
    const Case cases[] = {
        {"short header", "\x02" "1H|\\^&|||LC-767\r\n", "\x02" "4O|2|000456^S78\r\n", 1, ""},
        {"short order", head, "\x02" "4O|2\r\n", 1, "20261216 123 WBC"},
        {"whole", head, "\x02" "4O|2|000456^S78\r\n", 0, "20261216 123 WBC|20261216 456 RBC"},
    };
    for (const Case& c : cases)
        for (const auto& [code, routine] : {std::pair<std::string, qz::parsers::ParserRoutine>{"1762", LC767CRP_TCPEdit},
                                            std::pair<std::string, qz::parsers::ParserRoutine>{"0521", LC660_TCPEdit}}) {
            Harness h(code);
            h.Run(routine, {"\x05", c.header + first, c.order + second});
            qz::parsers::test::ExpectHandedBeside(h, c.errors, c.lines, "レコード不足", std::string(c.what) + " " + code);
        }
}

} // namespace
