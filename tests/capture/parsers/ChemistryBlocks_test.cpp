// Chemistry and immunoassay parsers that read block files or frames of ASTM records.
#include "tests/capture/parsers/ParserHarness.h"

#include "capture/common/ItemTables.h"
#include "capture/common/StartTables.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Text.h"

#include <gtest/gtest.h>

namespace qz::parsers::test {
namespace {

TEST(SD9810, ItemsFlagsAndTheLdlLine)
{
    Harness h("0700");
    h.RunBlocks({"\x05",
                 "H|\\^&|||SD-9810",
                 "O|1|000123|42",
                 "R|1|^^^GLU^Stat2|98|mg/dL|^^70^110|N|||||202612151020",
                 "R|2|^^^TC^CH10|210|mg/dL|^^^|H|||||202612151021",
                 "R|3|^^^HDL^Liver|55|mg/dL|^^^|<|||||202612151021",
                 "R|4|^^^HDL^Liver|55|mg/dL|^^^|A|||||202612151021",
                 "R|5|^^^TG^Kidney2|150|mg/dL|^^^||||||202612151022",
                 "R|6|^^^XYZ|1|u|^^^|>|||||202612151022",
                 "O|2|999|99",
                 "L|1",
                 "\x04"},
                11);
    auto lines = h.Lines();
    ASSERT_EQ(lines.size(), 7u);
    auto f = h.Fields(0);
    EXPECT_EQ(f[3], "123");
    EXPECT_EQ(f[6], "000042");
    EXPECT_EQ(f[7], "0700190");
    EXPECT_EQ(f[8], "GLU");
    EXPECT_EQ(f[10], "70");
    EXPECT_EQ(f[11], "110");
    EXPECT_EQ(f[0], "20261215");
    EXPECT_EQ(f[1], "102200"); // every line: the last result record's time
    EXPECT_EQ(h.Fields(1)[9], "H");
    EXPECT_EQ(h.Fields(2)[18], "測定範囲下限");
    EXPECT_EQ(h.Fields(3)[18], "異常");
    EXPECT_EQ(h.Fields(5)[7], "XYZ");
    f = h.Fields(6);
    EXPECT_EQ(f[7], "0700350");
    EXPECT_EQ(f[13], "125");
    EXPECT_EQ(f[14], "mg/dL");
}

// The records the analyser cannot send without these parts: the record is refused, the reception
// kept raw and an error line handed over in a file of its own, and the program waits for the next
// one. A refused order takes its results with it.
TEST(SD9810, UnreadableRecordsGiveAnErrorLineAndKeepTheRawData)
{
    const std::string order = "O|1|000123|42";
    const std::string result = "R|1|^^^GLU^Stat2|98|mg/dL|^^70^110|N|||||202612151020";
    const std::vector<std::vector<std::string>> receptions = {
        {order, "R|1|GLU|98|mg/dL|^^70^110|N|||||202612151020"},  // test ID without ^^^
        {order, "R|1|^^^GLU|98|mg/dL|^^70^110|N|||"},            // ends before field 12
        {order, "R|1|^^^GLU|98|mg/dL|70^110|N|||||202612151020"},  // range of two parts
        {"O", result},                                            // order without its sequence number
        {"O|1|000123", result},                                   // order "1" without field 4
    };
    for (const auto& records : receptions) {
        Harness h("0700");
        std::vector<std::string> blocks = {"\x05", "H|\\^&|||SD-9810"};
        blocks.insert(blocks.end(), records.begin(), records.end());
        blocks.push_back("\x04");
        const ParseReport r = h.RunBlocks(blocks, static_cast<int>(blocks.size()) - 1);
        SCOPED_TRACE(records.back());
        EXPECT_FALSE(r.failed);
        // A refused order takes its result with it: nothing goes over under a default patient.
        const auto files = h.Files();
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0], std::vector<std::string>{"ERROR:受信データ異常。,0700,Analyser"});
        std::string raw, one;
        for (const auto& e : std::filesystem::recursive_directory_iterator(std::filesystem::path(h.ctx.baseFolder) / "Slog"))
            if (e.is_regular_file() && ReadFileBytes(e.path(), one))
                raw += one;
        EXPECT_NE(raw.find(records.back()), std::string::npos);
    }
}

TEST(CobasE411, ResultsKeepTheirOwnSampleAndTheEntryKey)
{
    Harness h("1730");
    h.ctx.entryKey = "77";
    h.ctx.Tables().data1730 = capture::DataLoad1730(h.ctx.baseFolder);
    const std::string a0 = "\xa0";
    h.RunBlockBytes({"\x05",
                     "\x02" "1H|\\^&|||cobas-e411\r\x03" "00\r\n",
                     "00\x02" "2O|1|00" + a0 + "123^|12^1^2|||20261215101010\r\x03" "00\r\n",
                     "00\x02" "3R|1|^^^1^1|1.50|uIU/mL|0.27^4.20|N|||||20261215102030\r\x03" "00\r\n",
                     "00\x02" "4O|2|\x81\x45" "ABC^|13|||20261215111111\r\x03" "00\r\n",
                     "00\x02" "5R|1|^^^125|<0.005|ng/dL||<\r\x03" "00\r\n",
                     "00\x02" "6R|2|^^^4711^1|7|x||A\r\x03" "00\r\n",
                     "00\x02" "7L|1\r\x03" "00\r\n",
                     "\x04"},
                    8);
    // Each order's results in a file of their own, under its patient.
    EXPECT_EQ(h.Files().size(), 2u);
    auto lines = h.AllLines();
    ASSERT_EQ(lines.size(), 3u);
    auto f = h.AllFields(0);
    EXPECT_EQ(f[0], "20261215");
    EXPECT_EQ(f[1], "102030");
    EXPECT_EQ(f[2], "77");
    EXPECT_EQ(f[3], "123");
    EXPECT_EQ(f[6], "000012");
    EXPECT_EQ(f[7], "1730010");
    EXPECT_EQ(f[8], "TSH");
    EXPECT_EQ(f[10], "0.27");
    EXPECT_EQ(f[11], "4.20");
    EXPECT_EQ(f[13], "1.50");
    f = h.AllFields(1);
    EXPECT_EQ(f[3], "ABC");
    EXPECT_EQ(f[6], "000013");
    EXPECT_EQ(f[1], "111111");
    EXPECT_EQ(f[7], "1730030");
    EXPECT_EQ(f[9], "L");
    EXPECT_EQ(f[13], "＜0.005");
    EXPECT_EQ(f[18], "測定範囲以下");
    f = h.AllFields(2);
    EXPECT_EQ(f[7], "4711");
    EXPECT_EQ(f[18], "異常");

    ParseReport r = h.RunBlockBytes({"\x05", "\x02" "1H|\\^&\r\x03" "00\r\n", "\x04"}, 2);
    EXPECT_TRUE(r.handedOver.empty());
    EXPECT_TRUE(r.deletedEmpty);
}

TEST(CobasE411, ARecordContinuedWithinOneBlockIsJoinedWithoutItsSeam)
{
    // The continuation frame stands in the same block as the ETB frame it continues: the record is
    // joined without the seam (ETB, checksum, STX, frame number), and the next block is a record of
    // its own.
    Harness h("1730");
    h.ctx.Tables().data1730 = capture::DataLoad1730(h.ctx.baseFolder);
    h.RunBlockBytes({"\x05",
                     "\x02" "1H|\\^&|||cobas-e411\r\x03" "00\r\n",
                     "00\x02" "2O|1|00123^|12^1^2|||20261215101010\r\x03" "00\r\n",
                     "00\x02" "5R|2|^^^1^1|7.7\x17" "AB\r\n\x02" "6|uIU/mL||H|||||20261215102030\r\x03" "00\r\n",
                     "00\x02" "7L|1\r\x03" "00\r\n",
                     "\x04"},
                    6);
    ASSERT_EQ(h.AllLines().size(), 1u);
    EXPECT_EQ(Cells(h.AllFields(0), {4, 8, 9, 10, 14, 15}),
              (std::vector<std::string>{"123", "1730010", "TSH", "H", "7.7", "uIU/mL"}));
}

// Results ahead of every order record belong to no patient, whatever the command line says; a
// site table row gives its item code, and its name where it has one (the code where it has none).
TEST(CobasE411, ResultsBeforeAnOrderHaveNoPatientAndARowWithoutNameGivesItsCode)
{
    Harness h("1730");
    h.ctx.patientId = "55";
    ASSERT_TRUE(WriteFileAtomic(std::filesystem::path(h.ctx.baseFolder) / "QZ_DATA1730.DAT",
                               "TSH,1,1730010\r\n,125,1730030\r\n"));
    h.ctx.Tables().data1730 = capture::DataLoad1730(h.ctx.baseFolder);
    h.RunBlockBytes({"\x05",
                     "\x02" "1H|\\^&|||cobas-e411\r\x03" "00\r\n",
                     "00\x02" "2R|1|^^^125|3.1|ng/dL||N|||||20261215102030\r\x03" "00\r\n",
                     "00\x02" "3O|1|00123|12|||20261215101010\r\x03" "00\r\n",
                     "00\x02" "4R|1|^^^1|1.5|uIU/mL||N\r\x03" "00\r\n",
                     "\x04"},
                    5);
    EXPECT_EQ(h.Files().size(), 2u);
    ASSERT_EQ(h.AllLines().size(), 2u);
    EXPECT_EQ(Cells(h.AllFields(0), {1, 2, 4, 8, 9}),
              (std::vector<std::string>{"20261215", "102030", "", "1730030", "1730030"}));
    EXPECT_EQ(Cells(h.AllFields(1), {4, 8, 9}), (std::vector<std::string>{"55", "1730010", "TSH"}));
}

TEST(AIA900, SequenceCodesFlagsAndPerResultPatients)
{
    for (const char* code : {"1160", "1480"}) {
        Harness h(code);
        h.RunBlocks({"\x05",
                     "H|\\^&|||AIA-900",
                     "O|1|00-12^|x",
                     "R|1|12|1.5|ng/mL|0.00 to 4.00|<||||||20261215102030",
                     "R|2|34|<0.10|ng/mL||A||||||20261215102030",
                     "R|1|56|0012.5|ng/mL||||||||20261215112233",
                     "O|2|77|x",
                     "R|1|78|3|u|||||||||20261215120000",
                     "L|1",
                     "\x04"},
                    9, "c1160");
        // Each order record's results in a result file of their own: the main program files a
        // result file under its first line's patient.
        const auto files = h.Files();
        ASSERT_EQ(files.size(), 2u) << code;
        ASSERT_EQ(files[0].size(), 3u) << code;
        ASSERT_EQ(files[1].size(), 1u) << code;
        auto field = [&](std::size_t n) { return Split(n < 3 ? files[0][n] : files[1][0], ','); };
        auto f = field(0);
        EXPECT_EQ(f[7], "120");
        EXPECT_EQ(f[8], "12");
        EXPECT_EQ(f[3], "12");
        EXPECT_EQ(f[10], "0.00");
        EXPECT_EQ(f[11], "4.00");
        EXPECT_EQ(f[9], "L");
        EXPECT_EQ(f[18], "測定レンジ外");
        EXPECT_EQ(f[6], "");
        f = field(1);
        EXPECT_EQ(f[7], "121");
        EXPECT_EQ(f[8], "3412");
        EXPECT_EQ(f[9], "");
        EXPECT_EQ(f[13], "＜0.10(測定異常)");
        EXPECT_EQ(f[18], "測定異常");
        f = field(2);
        EXPECT_EQ(f[13], "0012.5");
        EXPECT_EQ(f[1], "112233");
        EXPECT_EQ(f[9], "");
        EXPECT_EQ(f[3], "12");
        EXPECT_EQ(field(3)[3], "77");
    }
    Harness h("1160");
    h.RunBlocks({"\x05", "H|\\^&|||BIO-100", "R|1|12|1|u", "\x04"}, 3, "c1160");
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:検査機器エラー。str=BIO-100,1160,Analyser"});
    // A block missing from the series is skipped, not the end of the reception.
    h.RunBlocks({"\x05", "", "R|1|12|1|u||||||||20261215102030", "\x04"}, 3, "c1160");
    ASSERT_EQ(h.Lines().size(), 1u);
    EXPECT_EQ(Cells(h.AllFields(0), {1, 8}), (std::vector<std::string>{"20261215", "120"}));
}

// The lines of a sample carry one date and time, those of its last first result (sequence "1"),
// also the lines read before it; a sample without a first result of its own takes the
// reception's last. No line goes over undated.
TEST(AIA900, EveryLineTakesTheDateOfTheLastFirstResult)
{
    Harness h("1160");
    h.RunBlocks({"\x05", "H|\\^&|||AIA-900", "O|1|12|x", "R|2|34|1|u||", "R|1|12|2|u||||||||20261215102030",
                 "R|1|56|3|u||||||||20261215112233", "O|2|77|x", "R|2|78|4|u||", "O|3|88|x",
                 "R|1|90|5|u||||||||20261215120000", "L|1", "\x04"},
                11, "c1160");
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 3u);
    const struct {
        std::size_t file;
        std::vector<std::string> dated; // patient, date, time, value
    } expected[] = {{0, {"12", "20261215", "112233", "1"}}, {0, {"12", "20261215", "112233", "2"}},
                    {0, {"12", "20261215", "112233", "3"}}, {1, {"77", "20261215", "120000", "4"}},
                    {2, {"88", "20261215", "120000", "5"}}};
    std::size_t at[3] = {0, 0, 0};
    for (const auto& e : expected) {
        ASSERT_LT(at[e.file], files[e.file].size()) << e.dated[3];
        EXPECT_EQ(Cells(Split(files[e.file][at[e.file]++], ','), {4, 1, 2, 14}), e.dated);
    }
    EXPECT_EQ(at[0], files[0].size());
}

TEST(AIA900, ARecordCutShortIsRefusedWithWhatHangsOnIt)
{
    // An order record without its specimen field takes its results with it; a first result
    // without its date and a result cut before its flag go alone. The good results go over.
    Harness h("1160");
    h.RunBlocks({"\x05", "H|\\^&|||AIA-900", "O|1", "R|1|12|1.5|ng/mL||||||||20261215102030",
                 "O|2|77|x", "R|1|34|2|u||", "R|1|56|3|u", "R|1|78|4|u||||||||20261215120000", "R|2|90|5|u||",
                 "L|1", "\x04"},
                10, "c1160");
    std::vector<std::string> results, errors;
    for (const std::string& line : h.AllLines())
        (line.rfind("ERROR:", 0) == 0 ? errors : results).push_back(line);
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0], "ERROR:受信データ異常。,1160,Analyser");
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(Cells(Split(results[0], ','), {1, 2, 4, 8, 14}),
              (std::vector<std::string>{"20261215", "120000", "77", "780", "4"}));
    EXPECT_EQ(Cells(Split(results[1], ','), {4, 8, 14}), (std::vector<std::string>{"77", "781", "5"}));

    // A header cut before its sender refuses its whole message.
    h.RunBlocks({"\x05", "H|\\^&", "O|1|77|x", "R|1|78|4|u||||||||20261215120000", "\x04"}, 4, "c1160");
    EXPECT_EQ(h.AllLines(), std::vector<std::string>{"ERROR:受信データ異常。,1160,Analyser"});
}

TEST(Banalyst, CodesPerInstrumentAndOwnDates)
{
    for (const char* code : {"1220", "3040"}) {
        Harness h(code);
        h.RunBlocks({"\x05",
                     "H|\\^&",
                     "P|1",
                     "O|1|0012^34|15",
                     "R|1|^^^CRP|5.60|mg/dL|^^^0.0^0.3|>|||||202612151020",
                     "R|2|^^^HbA1c(NGSP)|>10|%|^^^^|H|||||202612151125",
                     "L|1",
                     "\x04"},
                    7);
        auto lines = h.Lines();
        ASSERT_EQ(lines.size(), 2u);
        auto f = h.AllFields(0);
        EXPECT_EQ(f[7], std::string(code) + "010");
        EXPECT_EQ(f[3], "1234");
        EXPECT_EQ(f[6], "000015");
        EXPECT_EQ(f[10], "0.0");
        EXPECT_EQ(f[11], "0.3");
        EXPECT_EQ(f[9], "H");
        EXPECT_EQ(f[13], "5.60");
        EXPECT_EQ(f[1], "102000");
        f = h.AllFields(1);
        EXPECT_EQ(f[7], std::string(code) + "030");
        EXPECT_EQ(f[9], "");
        EXPECT_EQ(f[13], "＞10");
        EXPECT_EQ(f[1], "112500");
    }
    Harness h("1280");
    // A reception too short to be a transmission writes and logs nothing; a message without its
    // patient record (the order names the patient) is whole in six blocks, and its result goes over.
    ParseReport r = h.RunBlocks({"\x05", "H|", "O|1|1|1", "L|1", "\x04"}, 4);
    EXPECT_TRUE(r.handedOver.empty());
    EXPECT_TRUE(h.pane.empty());
    r = h.RunBlocks({"\x05", "H|", "O|1|7|1", "R|1|^^^CRP|1", "L|1", "\x04"}, 5);
    ASSERT_EQ(r.handedOver.size(), 1u);
    EXPECT_EQ(Cells(h.Fields(0), {4, 7, 14}), (std::vector<std::string>{"7", "000001", "1"}));

    // A test ID of fewer than four components names no item: that record alone is refused, kept
    // raw with an error line in a file of its own; the other result goes over.
    r = h.RunBlocks({"\x05", "H|", "O|1|1|1", "R|1|^CRP|1", "R|2|^^^CRP|2", "L|1", "\x04"}, 6);
    ASSERT_EQ(r.handedOver.size(), 2u);
    const auto files = h.Files();
    EXPECT_EQ(files[0], std::vector<std::string>{"ERROR:受信データ異常。,1280,Analyser"});
    ASSERT_EQ(files[1].size(), 1u);
    EXPECT_EQ(Split(files[1][0], ',')[13], "2");

    // A blank sample field gives an empty sample number, a blank start field the time "00"; only
    // fields the record does not reach give "000000" and an empty time.
    h.RunBlocks({"\x05", "H|", "O|1|1| ", "R|1|^^^CRP|1|||||||| ", "L|1", "\x04"}, 6);
    EXPECT_EQ(Cells(h.Fields(0), {2, 7}), (std::vector<std::string>{"00", ""}));
    h.RunBlocks({"\x05", "H|", "O|1|1", "R|1|^^^CRP|1", "L|1", "\x04"}, 6);
    EXPECT_EQ(Cells(h.Fields(0), {2, 7}), (std::vector<std::string>{"", "000000"}));
}

TEST(BITROS3600, TestCodesFlagCodesAndDilutions)
{
    Harness h("1610");
    h.ctx.Tables().komoku1610 = capture::KomokuLoad1610(h.ctx.baseFolder);
    h.Run({"\x05",
           "\x02" "1H|\\^&\r\x03" "00",
           "\x02" "2P|1|000123\r\x03" "00",
           "\x02" "3O|1|4711^A\r\x03" "00",
           "\x02" "4R|1|^^^1+300+1.0|98|mg/dL||^0|||||20261215102030\r\x03" "00",
           "\x02" "5R|2|^^^1+300+10.0|900|mg/dL||^7\\^1|||||20261215112233\r\x03" "00",
           "\x02" "6R|3|^^^1+504|0.01|g/L||^5\r\x03" "00",
           "\x02" "7R|4|^^^1+999+2.0|1|u||^6\r\x03" "00",
           "\x02" "0R|5|^^^1|1|u\r\x03" "00",
           "\x02" "1L|1\r\x03" "00",
           "\x04"});
    auto lines = h.Lines();
    ASSERT_EQ(lines.size(), 4u);
    auto f = h.Fields(0);
    EXPECT_EQ(f[3], "123");
    EXPECT_EQ(f[0], "20261215");
    EXPECT_EQ(f[1], "102030");
    EXPECT_EQ(f[7], "1610220");
    EXPECT_EQ(f[8], "GLU");
    EXPECT_EQ(f[18], "");
    f = h.Fields(1);
    EXPECT_EQ(f[1], "102030"); // the first result's time holds for all
    EXPECT_EQ(f[9], "H");
    EXPECT_EQ(f[13], "＞900");
    EXPECT_EQ(f[18], "7:補足範囲超過:希釈倍率10倍");
    f = h.Fields(2);
    EXPECT_EQ(f[7], "1610460");
    EXPECT_EQ(f[13], "＜0.01");
    f = h.Fields(3);
    EXPECT_EQ(f[7], "999");
    EXPECT_EQ(f[18], "6:結果なし:希釈倍率2倍");
    bool logged = false;
    for (const auto& l : h.pane)
        logged = logged || l.rfind("検査コード設定なし :999 -- ", 0) == 0;
    EXPECT_TRUE(logged);

    ParseReport r = h.Run({"\x05", "\x02" "1H|\\^&\r\x03" "00", "\x04"});
    EXPECT_TRUE(r.handedOver.empty());
}

// The second sample of a reception lacks the field that names its patient in its patient record,
// and its order record does not name it either: the record that should have is refused with what
// hangs on it (kept raw, logged, an error file of its own), and nothing of the sample goes over
// under the first sample's patient. An order record that names the patient still does, where no
// patient record named it; a later order under the patient record, whole or cut, names no other
// patient, and its results are that patient's.
TEST(BITROS3600, NothingOfASampleGoesOverUnderThePatientBeforeIt)
{
    struct Case {
        const char* what;
        const char* patient; // nullptr: the sample has no patient record
        const char* order;   // nullptr: nor an order record
        int errors;
        const char* lines; // date, patient and item name of each line handed over
    };
    const Case cases[] = {
        {"short patient, order names the patient", "P|2", "O|1|42", 0, "20261215 111 GLU|20261215 42 TP"},
        {"short patient, short order", "P|2", "O|1", 1, "20261215 111 GLU"},
        {"short patient, no order", "P|2", nullptr, 1, "20261215 111 GLU"},
        {"a second short order under the patient record", nullptr, "O|1", 0, "20261215 111 GLU; 20261215 111 TP"},
        {"whole", "P|2|222", "O|1", 0, "20261215 111 GLU|20261215 222 TP"},
        {"a second order under the patient record", nullptr, "O|1|42^A", 0, "20261215 111 GLU; 20261215 111 TP"},
    };
    for (const Case& c : cases) {
        Harness h("1610");
        h.ctx.Tables().komoku1610 = capture::KomokuLoad1610(h.ctx.baseFolder);
        std::vector<std::string> frames = {"\x05", "\x02" "1H|\\^&\r\x03" "00", "\x02" "2P|1|111\r\x03" "00",
                                           "\x02" "3O|1|41\r\x03" "00",
                                           "\x02" "4R|1|^^^1+300|98|mg/dL|||||||20261215102030\r\x03" "00"};
        if (c.patient)
            frames.push_back("\x02" "5" + std::string(c.patient) + "\r\x03" "00");
        if (c.order)
            frames.push_back("\x02" "6" + std::string(c.order) + "\r\x03" "00");
        frames.push_back("\x02" "7R|1|^^^1+301|7|g/dL\r\x03" "00");
        frames.push_back("\x02" "0L|1\r\x03" "00");
        frames.push_back("\x04");
        h.Run(frames);
        ExpectHandedBeside(h, c.errors, c.lines, "レコード不足", c.what);
    }
}

TEST(BiOLiS24i, FilePerPatientAndRatiosOfThatPatient)
{
    Harness h("1620");
    h.ctx.slot = "2";
    ParseReport r = h.RunBlocks({}, 0, "c1620_2"); // an empty reception hands nothing over
    EXPECT_TRUE(r.handedOver.empty());
    h.ctx.entryKey = "E";
    h.RunBlocks({"\x05",
                 "H|\\^&||||||||||20261215102030",
                 "P|1|11",
                 "R|1|^^^^U-CRE^1|50|mg/dL|0TO100|H",
                 "R|2|^^^^m-ALB^1|15|mg/L||PL",
                 "R|3|^^^^m-Tf^1|0.8|mg/L||",
                 "P|2|22",
                 "R|4|^^^^1,5AG^1|20|ug/mL|10TO30|N",
                 "R|5|^^^^m-ALB^1|9|mg/L||",
                 "L|1",
                 "\x04"},
                10, "c1620_2");
    auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    ASSERT_EQ(files[0].size(), 5u);
    EXPECT_NE(files[0][0].find(",11,1620,Analyser,000000,1620880,U-CRE,H,0,100,,50,mg/dL,"), std::string::npos);
    EXPECT_NE(files[0][3].find(",1620541,m-Tf(補正),,,,,16,ug/g･Cr,"), std::string::npos);
    EXPECT_NE(files[0][4].find(",1620451,m-ALB(補正),,,,,30,mg/g･Cr,"), std::string::npos);
    ASSERT_EQ(files[1].size(), 2u); // no urine creatinine of its own: no ratio
    EXPECT_NE(files[1][0].find(",22,1620,Analyser,000000,1620830,1.5AG,,10,30,,20,"), std::string::npos);
    // A closing line per file, each naming the patient of the last line written.
    EXPECT_EQ(h.pane, (std::vector<std::string>{"出力完了(Write) -- 1620-22-E:2026-12-16 10:20:30",
                                                "出力完了(Write) -- 1620-22-E:2026-12-16 10:20:30"}));
}

TEST(BiOLiS24i, RatioOfAnyUrineCreatinineButZero)
{
    struct Case {
        const char* cre;
        std::size_t lines;
        const char* ratio;
    };
    // The ratio is m-ALB / U-CRE x 100 for every U-CRE that reads as a number, a negative one
    // included; a zero gives no ratio line rather than a division by zero.
    for (const Case& c : {Case{"-50", 3, "-30"}, Case{"0", 2, ""}, Case{"0.0", 2, ""}}) {
        Harness h("1620");
        h.ctx.slot = "2";
        h.RunBlocks({"\x05", "H|\\^&||||||||||20261215102030", "P|1|11",
                     std::string("R|1|^^^^U-CRE^1|") + c.cre + "|mg/dL||", "R|2|^^^^m-ALB^1|15|mg/L||", "L|1",
                     "\x04"},
                    6, "c1620_2");
        auto lines = h.Lines();
        ASSERT_EQ(lines.size(), c.lines) << c.cre;
        if (c.lines == 3) {
            EXPECT_NE(lines[2].find(std::string(",1620451,m-ALB(補正),,,,,") + c.ratio + ",mg/g･Cr,"),
                      std::string::npos)
                << lines[2];
        }
    }
}

} // namespace
} // namespace qz::parsers::test
