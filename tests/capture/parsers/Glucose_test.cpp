// HbA1c and glucose analyser parsers: fixed-column records, joined records, frames and block files.
#include "tests/capture/parsers/PaneClosing.h"
#include "tests/capture/parsers/ParserHarness.h"

#include "base/foundation/AtomicFile.h"
#include "base/foundation/Text.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>

namespace qz::parsers::test {
namespace {

// The added comma closes the last field, so empty fields at the end are kept: "a," gives two
// fields and an empty line gives one. The checks for 26 fields depend on that.
std::vector<std::string> FieldsOf(const std::string& line)
{
    std::vector<std::string> f;
    std::string cur;
    for (char c : line + ",") {
        if (c == ',') {
            f.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    return f;
}

// Every raw copy the runs of `h` kept, one after the other.
std::string RawKept(const Harness& h)
{
    // The order in which the directories are walked is not fixed, so callers search the joined
    // text and do not compare it as a whole. Files that cannot be read are left out, and a missing
    // "Slog" folder throws.
    std::string raw, kept;
    for (const auto& e : std::filesystem::recursive_directory_iterator(std::filesystem::path(h.ctx.baseFolder) / "Slog"))
        if (e.is_regular_file() && ReadFileBytes(e.path(), raw))
            kept += raw;
    return kept;
}

// Only the start of a pane line has to match, since patient, key and time may follow.
bool PaneHas(const Harness& h, const std::string& text)
{
    return std::any_of(h.pane.begin(), h.pane.end(), [&](const std::string& l) { return l.find(text) == 0; });
}

TEST(GA1151, FixedColumnsAndTheEmptyRecord)
{
    // Each field is cleaned in its own way: the ID "0000012345   " loses zeros and blanks, the
    // sample "0012" is padded to six digits, the value "098 " becomes "98", but the unit "mmol "
    // keeps its blank.
    Harness h("0130");
    h.Run({Record(48).At(3, "24/05/31").At(12, "09:05").At(17, "0000012345   ").At(35, "0012").At(40, "098 ").At(44,
                                                                                                                 "mmol ")});
    auto f = h.Fields(0);
    EXPECT_EQ(f[0], "20240531");
    EXPECT_EQ(f[1], "090500");
    EXPECT_EQ(f[3], "12345");
    EXPECT_EQ(f[6], "000012");
    EXPECT_EQ(f[7], "0130010");
    EXPECT_EQ(f[8], "GLU");
    EXPECT_EQ(f[13], "98");
    EXPECT_EQ(f[14], "mmol ");
    EXPECT_EQ(f[15], "HVM");

    // A value standing left in its columns keeps its own decimals, not the blanks behind it.
    h.Run({Record(48).At(40, "4.1 ")});
    EXPECT_EQ(h.Fields(0)[13], "4.1");
    // An ID that consists only of a dash leaves nothing usable and is written as "0".
    h.Run({Record(48).At(17, "    -        ")});
    EXPECT_EQ(h.Fields(0)[3], "0");
    h.Run({""});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:受信データなし。,0130,Analyser"});
}

TEST(HA8180, OneFilePerSampleWithItsPosition)
{
    // The sample "00-0123^2-5" carries two things: the ID in front of the caret becomes "123" and
    // the position behind it becomes "25" in field 26. The item ADCount1 gives no line. The item
    // ADC has no code of its own here, so its name is written as the code, with an empty value.
    Harness h("0980");
    h.Run({"\x05",
           "\x02" "1H|\\^&|||HA-8182xyz\r\x03" "4A\r\n",
           "\x02" "2P|1|999",
           "\x02" "3O|1|00-0123^2-5",
           "\x02" "4R|1|^^^HbA1cValue|<4.0|%||||F|||202405310905",
           "\x02" "5R|2|^^^ADCount1|5|",
           "\x02" "6R|3|^^^ADC",
           "\x02" "7O|2|AB12^3",
           "\x02" "0R|1|^^^GLU|98|mg/dL||||F|||20240531",
           "\x04"});
    auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    ASSERT_EQ(files[0].size(), 2u);
    auto f = FieldsOf(files[0][0]);
    ASSERT_EQ(f.size(), 26u);
    EXPECT_EQ(f[0], "20240531");
    EXPECT_EQ(f[1], "090500");
    EXPECT_EQ(f[3], "123");
    EXPECT_EQ(f[6], "000000");
    // Known items get the parser's code with an item number. The "<" of the value is written as a
    // full-width character.
    EXPECT_EQ(f[7], "0980010");
    EXPECT_EQ(f[8], "HbA1c");
    EXPECT_EQ(f[13], "＜4.0");
    EXPECT_EQ(f[14], "%");
    EXPECT_EQ(f[25], "25");
    f = FieldsOf(files[0][1]);
    EXPECT_EQ(f[7], "ADC");
    EXPECT_EQ(f[13], "");
    EXPECT_EQ(f[14], "");
    ASSERT_EQ(files[1].size(), 1u);
    f = FieldsOf(files[1][0]);
    EXPECT_EQ(f[3], "AB12");
    EXPECT_EQ(f[7], "0980040");
    // The result's time stamp holds a date only, and the time field then becomes "00", not six
    // zeros.
    EXPECT_EQ(f[1], "00");
    EXPECT_EQ(f[25], "3");

    // The operator's patient: every item under that ID, each order record's sample in a file of
    // its own.
    h.ctx.settings.idEntry = "2";
    // The operator's patient replaces the ID of both orders, but the samples are still kept in
    // separate files.
    h.ctx.patientId = "P1";
    h.Run({"\x02" "3O|1|1^1", "\x02" "4R|1|^^^HbA1c|6.0", "\x02" "7O|2|2^2", "\x02" "0R|1|^^^HbA1c|7.0"});
    files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    for (const auto& file : files) {
        ASSERT_EQ(file.size(), 1u);
        EXPECT_EQ(FieldsOf(file[0])[3], "P1");
    }
}

TEST(HA8180, RefusedModelsOrdersAndEmptyReceptions)
{
    // The model name is compared with regard to case, so "ha-8182" is refused although the
    // upper-case name is accepted in the test above.
    Harness h("2010");
    h.Run({"\x05", "\x02" "1H|\\^&|||ha-8182", "\x02" "2R|1|^^^HbA1c|6.0", "\x04"});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:検査機器エラー。str=ha-8182,2010,Analyser"});

    // An order record without its position is refused with the results that hang on it, kept raw
    // with an error file of its own; the samples before and after it go over.
    ParseReport r = h.Run({"\x02" "1O|1|7^1", "\x02" "2R|1|^^^HbA1c|5.5|%||||F|||202405310905",
                           "\x02" "3O|2|123", "\x02" "4R|1|^^^HbA1c|6.0", "\x02" "5R|2|^^^GLU|98",
                           "\x02" "6O|3|8^2", "\x02" "7R|1|^^^HbA1c|7.5|%||||F|||202405310910", "\x04"});
    EXPECT_FALSE(r.failed);
    auto files = h.Files();
    ASSERT_EQ(files.size(), 3u);
    // The lines are flattened because the test does not fix where the error file stands among the
    // three. The order of the two good samples is checked.
    std::vector<std::string> kept_lines;
    for (const auto& file : files)
        for (const std::string& line : file)
            kept_lines.push_back(line);
    ASSERT_EQ(kept_lines.size(), 3u);
    EXPECT_EQ(std::count_if(kept_lines.begin(), kept_lines.end(),
                            [](const std::string& l) { return l.rfind("ERROR:", 0) == 0; }),
              1);
    std::vector<std::string> values;
    for (const std::string& line : kept_lines)
        if (line.rfind("ERROR:", 0) != 0)
            values.push_back(FieldsOf(line)[3] + "=" + FieldsOf(line)[13]);
    EXPECT_EQ(values, (std::vector<std::string>{"7=5.5", "8=7.5"}));
    // Both the short order record and the second result below it have to be in the raw copy. The
    // error line holds neither, so this copy is the only place where the data survives.
    const std::string kept = RawKept(h);
    EXPECT_NE(kept.find("O|2|123"), std::string::npos);
    EXPECT_NE(kept.find("R|2|^^^GLU|98"), std::string::npos);

    // A reception of control characters alone is not an error: the empty file is deleted and the
    // pane says so.
    r = h.Run({"\x05", "\x04"});
    EXPECT_TRUE(r.handedOver.empty());
    EXPECT_TRUE(r.deletedEmpty);
    EXPECT_TRUE(PaneHas(h, "Size=0のため出力なし -- 2010"));
}

// A result under a later patient record without an order of its own would take the sample ID of
// the order before it, another patient's: it is refused with an error file of its own, and the
// first sample goes over. Under the operator's patient nothing of another sample is taken.
TEST(HA8180, AResultWithoutItsOwnOrderTakesNoOtherSample)
{
    Harness h("0980");
    const std::vector<std::string> reception{"\x05", "\x02" "1H|\\^&|||HA-8180^01", "\x02" "2P|1",
                                             "\x02" "3O|1|00-0123^1-1",
                                             "\x02" "4R|1|^^^HbA1cValue|5.6|%||||F|||202612161020",
                                             "\x02" "5P|2", "\x02" "6R|1|^^^HbA1cValue|6.6|%||||F|||202612171030",
                                             "\x02" "7R|2|^^^ADCount1|5|", "\x02" "0L|1", "\x04"};
    h.Run(reception);
    auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    std::vector<std::string> values, errors;
    for (const auto& file : files)
        for (const std::string& line : file)
            if (line.rfind("ERROR:", 0) == 0)
                errors.push_back(line);
            else
                values.push_back(FieldsOf(line)[3] + "=" + FieldsOf(line)[13]);
    EXPECT_EQ(values, std::vector<std::string>{"123=5.6"});
    // Two results follow the second patient record, but they lead to one error line between them.
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_NE(RawKept(h).find("R|1|^^^HbA1cValue|6.6"), std::string::npos);

    h.ctx.settings.idEntry = "2";
    h.ctx.patientId = "P1";
    // The same reception again, now under a fixed patient. The result with 6.6 is accepted because
    // its patient no longer depends on an order record.
    h.Run(reception);
    values.clear();
    for (const auto& file : h.Files())
        for (const std::string& line : file)
            values.push_back(FieldsOf(line)[3] + "=" + FieldsOf(line)[13]);
    EXPECT_EQ(values, (std::vector<std::string>{"P1=5.6", "P1=6.6"}));
}

TEST(HLC723G7, NineFractionsAndTheDerivedJdsValue)
{
    struct Case {
        const char* ngsp;
        const char* jds;
    };
    // The expected pairs agree with NGSP = 1.02 * JDS + 0.25, solved for JDS and rounded to one
    // decimal: (6.5 - 0.25) / 1.02 = 6.13 gives "6.1" and (5.0 - 0.25) / 1.02 = 4.66 gives "4.7".
    // Asterisks instead of a number leave the value empty, but the line is still written.
    for (const Case& c : {Case{"  6.5", "6.1"}, Case{"  5.0", "4.7"}, Case{"  6.0", "5.6"}, Case{"  ***", ""}}) {
        Harness h("0140");
        // The fractions are five columns wide from 11 on, with NGSP at 36. Eight lines come from
        // the record and the ninth is calculated, so index 8 is the JDS value.
        Record r(60);
        r.At(3, "1231").At(11, "  1.0").At(16, "  2.0").At(21, "  3.0").At(26, "  0.5").At(31, "  4.0");
        r.At(36, c.ngsp).At(41, " 80.0").At(56, "  7.5");
        h.Run({r});
        auto lines = h.Lines();
        ASSERT_EQ(lines.size(), 9u) << c.ngsp;
        auto f = h.Fields(8);
        EXPECT_EQ(f[7], "0140090");
        EXPECT_EQ(f[8], "HbA1c");
        EXPECT_EQ(f[13], c.jds) << c.ngsp;
        // Read on 16 December, a measurement of 31 December is last year's.
        EXPECT_EQ(f[0], "20251231");
        EXPECT_EQ(h.Fields(5)[8], "HbA1c(NGSP)");
        EXPECT_EQ(h.Fields(7)[13], "7.5");
    }
    {
        // A fraction standing left in its columns keeps its own decimals, not the blanks behind it.
        Harness h("0140");
        Record r(60);
        r.At(3, "1231").At(11, "1.0  ").At(36, "6.5  ");
        h.Run({r});
        EXPECT_EQ(h.Fields(0)[13], "1.0");
        EXPECT_EQ(h.Fields(5)[13], "6.5");
    }
    Harness h("0140");
    // A measurement from the day of reading itself belongs to the current year; only a later day
    // and month moves it back to the year before.
    h.Run({Record(60).At(3, "1216").At(36, "  6.5")});
    EXPECT_EQ(h.Fields(0)[0], "20261216");
    h.Run({""});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:受信データなし。,0140,Analyser"});
}

TEST(HLC723G8, ThreeItemsWithTheRackPositionAndItsTests)
{
    Harness h("0420");
    Record r(80);
    // The fraction at 11 gets no line, because this model reports three items: 6.5 from 36, 7.5
    // from 56 and the JDS value 6.1 worked out from 6.5. No date is placed in the record, so the
    // date of reading is used.
    r.At(1, "0").At(11, "  1.0").At(36, "  6.5").At(56, "  7.5").At(63, "0012345      ");
    h.Run({r});
    auto lines = h.Lines();
    ASSERT_EQ(lines.size(), 3u);
    const char* codes[] = {"0420010", "0420020", "0420030"};
    const char* values[] = {"6.5", "7.5", "6.1"};
    for (std::size_t i = 0; i < 3; ++i) {
        auto f = FieldsOf(lines[i]);
        ASSERT_EQ(f.size(), 26u);
        EXPECT_EQ(f[7], codes[i]);
        EXPECT_EQ(f[13], values[i]);
        EXPECT_EQ(f[3], "12345");
        // "45" occurs in the record only inside the ID text "0012345", so the position field is
        // taken from there while the ID still keeps these digits.
        EXPECT_EQ(f[25], "45");
        EXPECT_EQ(f[0], "20261216");
    }

    // A record without any value hands nothing over, and `deletedEmpty` stays false too, unlike
    // the empty receptions of other parsers in these tests.
    ParseReport none = h.Run({Record(80).At(1, "0")});
    EXPECT_TRUE(none.handedOver.empty());
    EXPECT_FALSE(none.deletedEmpty);
    // The first character decides whether the record is accepted: "0" passes and "1" is refused,
    // even with a value present.
    h.Run({Record(80).At(1, "1").At(11, "  1.0")});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:検査機器が違います。 1,0420,Analyser"});
}

TEST(GA1160, JoinedRecordsJudgementsAndRemarks)
{
    struct Case {
        const char* codes;
        const char* flag;
        const char* comment;
    };
    // The two characters are judged separately and their texts joined: "31" gives the text for 3
    // followed by the one for 1. A first character 2 sets "H" and 1 sets "L". An unknown "9" is
    // passed on as the comment, and an "x" behind the 7 adds nothing.
    const Case cases[] = {{"21", "H", "(再測定)"},  {"31", "", "測定不能(再測定)"}, {"12", "L", "(レンジ切換)"},
                          {"9 ", "", "9"},          {"  ", "", ""},                 {"7x", "", "A/D ERROR"}};
    for (const Case& c : cases) {
        Harness h("0870");
        Record head(100);
        // The ID is reduced to its digits in this case, "B0012-3a" giving "123", while the sample
        // number stays at six digits.
        head.At(1, "GA-1160").At(26, "24-05-31").At(36, "09:05").At(43, "000012").At(65, "B0012-3a");
        h.Run({head, std::string("#2,0123mg/dL ") + c.codes});
        auto f = h.Fields(0);
        EXPECT_EQ(f[0], "20240531");
        EXPECT_EQ(f[1], "090500");
        EXPECT_EQ(f[3], "123");
        EXPECT_EQ(f[6], "000012");
        EXPECT_EQ(f[7], "0870010");
        EXPECT_EQ(f[13], "123");
        EXPECT_EQ(f[14], "mg/dL");
        EXPECT_EQ(f[9], c.flag) << c.codes;
        EXPECT_EQ(f[18], c.comment) << c.codes;
    }
    Harness h("1300");
    // The model is checked before the result: the second record is complete and still nothing of
    // it is written.
    h.Run({"GA-1151 header", "#2,0100mg/dL 0 "});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:検査機器不明。,1300,Analyser"});
    // Without the result record nothing of the header is read as a value.
    ParseReport r = h.Run({"GA-1171 header without a result"});
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(h.Lines().size(), 1u);
    EXPECT_EQ(h.Lines()[0].rfind("ERROR:", 0), 0u);
}

TEST(GA08, JudgementsSampleAndTheCrpName)
{
    struct Case {
        const char* judgement;
        const char* flag;
        const char* comment;
    };
    // The judgement is compared as a whole: "H" sets the flag, while "HH" gives neither a flag nor
    // a comment. The other two codes are explained in the comment and set no flag.
    const Case cases[] = {{"NS ", "", "NS:ノーサンプル又はショートサンプル"}, {"HH ", "", ""}, {"H  ", "H", ""},
                          {"ERR", "", "ERR:致命的エラー"}};
    for (const Case& c : cases) {
        Harness h("0930");
        // No date is placed in the record, so the date and time fields hold the time of reading.
        // The name in field 5 is "CrpUnit" here and not the "Analyser" of the other tests.
        h.Run({Record(40).At(3, "000012345").At(22, "0007").At(27, "085  ").At(35, c.judgement)});
        auto f = h.Fields(0);
        EXPECT_EQ(f[0], "20261216");
        EXPECT_EQ(f[1], "102030");
        EXPECT_EQ(f[3], "12345");
        EXPECT_EQ(f[5], "CrpUnit");
        EXPECT_EQ(f[6], "000007");
        EXPECT_EQ(f[7], "0930010");
        EXPECT_EQ(f[8], "血糖");
        EXPECT_EQ(f[13], "85");
        EXPECT_EQ(f[14], "mg/dL");
        EXPECT_EQ(f[9], c.flag);
        EXPECT_EQ(f[18], c.comment);
    }
    Harness h("0940");
    // Decimals survive the clean-up: " 85.0" stays "85.0" and is not shortened to "85".
    h.Run({Record(40).At(27, " 85.0")});
    EXPECT_EQ(h.Fields(0)[13], "85.0");
    h.Run({""});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:受信データなし。,0940,Analyser"});
}

TEST(KensaData0440, RecordTypesAndThePatient)
{
    for (const char* code : {"0440", "0480"}) {
        Harness h(code);
        // The number behind "MES:" is not used as the patient ID: field 3 is "0", not 12345. A
        // patient can only come from outside the record, as the last run of this test shows.
        h.Run({"ANTSENSE,MES:12345:24/05/31 09:05,105,x"});
        auto f = h.Fields(0);
        EXPECT_EQ(f[0], "20240531");
        EXPECT_EQ(f[1], "090500");
        EXPECT_EQ(f[3], "0");
        EXPECT_EQ(f[7], std::string(code) + "010");
        EXPECT_EQ(f[13], "105");
        // Control measurements are accepted like patient results here, whereas the 1745 parser
        // below refuses them.
        h.Run({"ANTSENSE,CTL:1:24/05/31 09:05,99"});
        EXPECT_EQ(h.Fields(0)[13], "99");
        h.Run({"ANTSENSE,XYZ:1:24/05/31 09:05,99"});
        EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:検査機器不明。(XYZ," + std::string(code) + ",Analyser"});
        // A record that ends before its date must end in an error line, not in a failed run.
        ParseReport r = h.Run({"ANTSENSE,MES:1"});
        EXPECT_FALSE(r.failed);
        EXPECT_EQ(h.Lines()[0].rfind("ERROR:", 0), 0u);
    }
    Harness h("0440");
    h.ctx.patientId = "777";
    h.Run({"ANTSENSE,MES:12345:24/05/31 09:05,105"});
    EXPECT_EQ(h.Fields(0)[3], "777");
}

TEST(AntsenseDuo, QuotesRecordTypeAndItsOwnItemCode)
{
    Harness h("1745");
    // The same record without quotes and with double and single quotes mixed has to give the same
    // fields. Unlike 0440, this parser takes the ID from the record, "00123" giving "123", and its
    // item code starts with 1740 although the parser is 1745.
    for (const char* rec : {"HORIBA00,MES:00123:24/05/31 09:05,105", "\"HORIBA00\",'MES:00123:24/05/31 09:05',\"105\""}) {
        h.Run({rec});
        auto f = h.Fields(0);
        EXPECT_EQ(f[0], "20240531");
        EXPECT_EQ(f[1], "090500");
        EXPECT_EQ(f[3], "123");
        EXPECT_EQ(f[7], "1740010");
        EXPECT_EQ(f[13], "105");
    }
    h.Run({"HORIBA00,CTL:1:24/05/31 09:05,105"});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:検査データ以外。Data=CTL,1745,Analyser"});
    // A measurement without a value field is treated as empty: no error line, and the file is
    // deleted.
    ParseReport r = h.Run({"HORIBA00,MES:1:24/05/31 09:05"});
    EXPECT_TRUE(r.handedOver.empty());
    EXPECT_TRUE(r.deletedEmpty);
}

TEST(HLC723GX, OneFilePerLineDatedAcrossTheNewYear)
{
    Harness h("1580");
    // Builds one line of 181 characters. It holds month and day but no year, so the parser has to
    // work the year out from the day of reading.
    auto line = [](const char* mmdd, const char* id) {
        return Record(181).At(2, "HLC-723").At(18, mmdd).At(22, "0012").At(122, "  6.5 ").At(161, id).str();
    };
    // The first block holds two good lines around a short one, which is skipped without an error.
    // Together with the second block that makes three files. The 2 is the index of the closing EOT
    // block.
    h.RunBlocks({line("1231", "0000123456") + "\r\nshort\r\n" + line("0104", "77"), line("1216", "88"), "\x04"}, 2);
    auto files = h.Files();
    ASSERT_EQ(files.size(), 3u);
    // Read on 16 December 2026, 31 December would lie in the future and becomes 2025, while 4
    // January and 16 December stay in 2026.
    const char* dates[] = {"20251231", "20260104", "20261216"};
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(files[i].size(), 1u);
        auto f = FieldsOf(files[i][0]);
        ASSERT_EQ(f.size(), 26u);
        EXPECT_EQ(f[0], dates[i]);
        EXPECT_EQ(f[1], "");
        EXPECT_EQ(f[6], "000012");
        EXPECT_EQ(f[7], "1580010");
        EXPECT_EQ(f[13], "6.5");
        EXPECT_EQ(f[14], "%");
    }
    EXPECT_EQ(FieldsOf(files[0][0])[3], "123456");
    EXPECT_EQ(FieldsOf(files[0][0])[25], "23");

    // Another instrument's line ends its block file.
    h.RunBlocks({"XHLC-999 line\r\n" + line("1216", "1"), line("1216", "2"), "\x04"}, 2);
    files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], std::vector<std::string>{"ERROR:検査機器不明　-HLC-999,1580,Analyser"});
    EXPECT_EQ(FieldsOf(files[1][0])[3], "2");
}

TEST(HLC723G11, BlockLinesEachInItsFile)
{
    Harness h("1690");
    // The ID has a default value because just the closing-line check further down needs different
    // patients.
    auto line = [](const char* sample, const char* value, const char* id = "0000012345") {
        return Record(231)
            .At(2, "HLC-723")
            .At(18, "20240531")
            .At(26, "0905")
            .At(34, " 3")
            .At(40, sample)
            .At(134, value)
            .At(212, id)
            .str();
    };
    // The nine characters at the end are too short for a line and give neither a file nor an
    // error. A numeric sample is padded to "000012", but "A1" keeps its letters and is only
    // trimmed. The position " 3" is written with its blank.
    h.RunBlocks({line("  12", " <4.0 ") + "\r\n" + line("A1  ", "  5.6 ") + "\r\n123456789", "\x04"}, 1);
    auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    auto f = FieldsOf(files[0][0]);
    ASSERT_EQ(f.size(), 26u);
    EXPECT_EQ(f[0], "20240531");
    EXPECT_EQ(f[1], "090500");
    EXPECT_EQ(f[3], "12345");
    EXPECT_EQ(f[6], "000012");
    EXPECT_EQ(f[7], "1690010");
    EXPECT_EQ(f[13], "＜4.0");
    EXPECT_EQ(f[25], " 3");
    EXPECT_EQ(FieldsOf(files[1][0])[6], "A1");

    // Each sample's file goes over as soon as its line is written: its closing line names its own patient.
    h.ctx.entryKey = "5";
    // The pane collects lines over several runs, so it is emptied first; otherwise the closing
    // lines of the run above would be compared too.
    h.pane.clear();
    h.RunBlocks({line("1", "5.6", "7") + "\r\n" + line("2", "5.7", "8"), "\x04"}, 1);
    EXPECT_EQ(ClosingLinesOf(h.pane), (std::vector<std::string>{"出力完了(Write) -- 1690-7-5", "出力完了(Write) -- 1690-8-5"}));
}

TEST(HLC723G11RP, EverySampleWithItsOperator)
{
    Harness h("1695");
    // A sample arrives as several records told apart by the number at column 2: "01" has patient,
    // operator, position and date, "02" the sample number and "03" the result.
    auto rec01 = [](const char* id, const char* op) {
        return Record(72).At(2, "01").At(25, id).At(49, "07").At(51, op).At(61, "20240531").At(69, "0905").str();
    };
    const std::string rec02 = Record(20).At(2, "02").At(16, "  12");
    const std::string rec03 = Record(112).At(2, "03").At(107, "  5.6 ");
    h.ctx.entryKey = "E1";
    h.pane.clear();
    // The "05" record between two others must not disturb the sample. The second sample has no
    // operator and gets one line, whereas the first has a second line with the operator's name.
    h.Run({rec01("0000012345", "TANAKA"), rec02, Record(10).At(2, "05"), rec03, rec01("678", ""), rec02, rec03});
    // Each file's closing line names its own sample's patient, the last one's too.
    EXPECT_EQ(ClosingLinesOf(h.pane),
              (std::vector<std::string>{"出力完了(Write) -- 1695-12345-E1", "出力完了(Write) -- 1695-678-E1"}));
    auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    ASSERT_EQ(files[0].size(), 2u);
    auto f = FieldsOf(files[0][0]);
    ASSERT_EQ(f.size(), 26u);
    EXPECT_EQ(f[0], "20240531");
    EXPECT_EQ(f[1], "090500");
    EXPECT_EQ(f[3], "12345");
    EXPECT_EQ(f[6], "000012");
    EXPECT_EQ(f[7], "1690010");
    EXPECT_EQ(f[13], "5.6");
    EXPECT_EQ(f[25], "07");
    // The operator is passed on as an item of its own: code "1690000", the name in the value field
    // and no unit.
    f = FieldsOf(files[0][1]);
    EXPECT_EQ(f[7], "1690000");
    EXPECT_EQ(f[8], "測定者");
    EXPECT_EQ(f[13], "TANAKA");
    EXPECT_EQ(f[14], "");
    ASSERT_EQ(files[1].size(), 1u);
    EXPECT_EQ(FieldsOf(files[1][0])[3], "678");

    // A result without its "01" record: no date, and the command line's patient all the same.
    h.ctx.patientId = "P9";
    h.Run({rec03});
    f = FieldsOf(h.Lines()[0]);
    EXPECT_EQ(f[0], "");
    EXPECT_EQ(f[1], "000000");
    EXPECT_EQ(f[3], "P9");
    // A sample number without a result writes no line, so the file is deleted as empty.
    ParseReport r = h.Run({rec02});
    EXPECT_TRUE(r.deletedEmpty);
}

// Each sample's lines carry its own patient, date and time; the main program files a result file
// under its first line's patient, so each sample goes over in a file of its own.
TEST(HA8160, Q1RecordsOfEverySampleEachInItsOwnFile)
{
    Harness h("0740");
    // Of the five values "--.-" is dropped as not measured and 99 gets no line, which leaves items
    // 2, 3 and 4 for this sample. The sample number keeps its last six digits, "0012345" giving
    // "012345".
    const std::string q1a = "1Q1,x,IHA-8170,x,D2015-07-01,T09:30,N0012345,x,x,x,B12-345^X,--.-,7.1,0.5,99,5.25";
    const std::string q1b = "2Q1,x,IHA-8160,x,D2015-07-02,T10:00,N12,x,x,x,ab-c,<4.0,1,2,3,4";
    // Three Q1 lines are sent but two files come out: the one behind "R1" in the first block gives
    // nothing. The empty block is passed over as well.
    h.RunBlocks({"R1,x\r\n" + q1b, q1a + "\r\n" + q1b, "", "\x04"}, 3);
    auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    ASSERT_EQ(files[0].size(), 3u);
    ASSERT_EQ(files[1].size(), 4u);
    const char* codes[] = {"0740020", "0740030", "0740040"};
    const char* units[] = {"", "%", "%"};
    const char* values[] = {"7.1", "0.5", "5.25"};
    for (std::size_t i = 0; i < 3; ++i) {
        auto f = Split(files[0][i], ',');
        EXPECT_EQ(f[7], codes[i]);
        EXPECT_EQ(f[14], units[i]);
        EXPECT_EQ(f[13], values[i]);
        EXPECT_EQ(f[0], "20150701");
        EXPECT_EQ(f[1], "093000");
        EXPECT_EQ(f[6], "012345");
        EXPECT_EQ(f[3], "12345");
    }
    for (const std::string& line : files[1]) {
        auto f = Split(line, ',');
        EXPECT_EQ(f[6], "12");
        EXPECT_EQ(f[3], "abc");
        EXPECT_EQ(f[0], "20150702");
    }
    auto f = Split(files[1][0], ',');
    EXPECT_EQ(f[7], "0740010");
    EXPECT_EQ(f[13], "＜4.0");

    // Another model: the lines so far stay and go over; the error line follows in a file of its
    // own, since the import stores nothing of a file before its error line.
    h.RunBlocks({q1a + "\r\n" + "3Q1,x,iha-8160,x,D,T,N,x,x,x,1,1,1,1,1,1"}, 0);
    files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].size(), 3u);
    // The error line quotes the first six characters of the model name it met, and lower case is
    // not accepted.
    EXPECT_EQ(files[1], std::vector<std::string>{"ERROR:検査機器エラー。str=iha-81,0740,Analyser"});

    h.ctx.settings.idEntry = "2";
    h.ctx.patientId = "P1";
    h.RunBlocks({q1a}, 0);
    EXPECT_EQ(h.Fields(0)[3], "P1");
}


TEST(DCA, ItemsFlagsAndTheSecondHbA1cScale)
{
    struct Case {
        const char* code;
        const char* hbA1c;
        // One inner list is expected for each result line, in the order in which they are written.
        std::vector<std::vector<const char*>> lines; // name, code, value, unit, flag
    };
    // The setting says which scale the analyser sends. With "0" the 6.5 is JDS and the added NGSP
    // value is 1.02 * 6.5 + 0.25 = 6.88, so "6.9"; with "1" it is NGSP and the added JDS value is
    // "6.1". The added line takes over the flag. 0410 writes no second scale even with "1".
    const Case cases[] = {
        {"0550", "0", {{"hba1c", "0550010", "6.5", "%", "H"}, {"HbA1c(NGSP)", "0550050", "6.9", "%", "H"},
                       {"ACR", "ACR", "＜30", "mg/g", "L"}}},
        {"0550", "1", {{"HbA1c(NGSP)", "0550050", "6.5", "%", "H"}, {"HbA1c", "0550010", "6.1", "%", "H"},
                       {"ACR", "ACR", "＜30", "mg/g", "L"}}},
        {"0410", "1", {{"HBA1C", "0410010", "6.5", "%", "H"}, {"ACR", "ACR", "＜30", "mg/g", "L"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.code) + "/" + c.hbA1c);
        Harness h(c.code);
        h.ctx.settings.hbA1c = c.hbA1c;
        // The order record comes after the first result, yet both results must carry its sample
        // number 42. The date and time of the first result count for all lines, so the ACR stamp
        // of 1 June does not appear. The empty block in the middle is reported in the pane and
        // skipped.
        h.RunBlocks({"\x05", "H|\\^&|||DCA Vantage^1|||||||P|1|20240531090500", "P|1|00123",
                     "R|1|^^^hba1c|6.5|%||>|||F||20240531091000", "", "O|1|x|00042",
                     "R|2|^^^ACR|<30|mg/g||<||F||20240601000000", "\x04"},
                    7, "c410_1");
        auto lines = h.Lines();
        ASSERT_EQ(lines.size(), c.lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            auto f = h.Fields(i);
            EXPECT_EQ(f[8], c.lines[i][0]);
            EXPECT_EQ(f[7], c.lines[i][1]);
            EXPECT_EQ(f[13], c.lines[i][2]);
            EXPECT_EQ(f[14], c.lines[i][3]);
            EXPECT_EQ(f[9], c.lines[i][4]);
            EXPECT_EQ(f[0], "20240531");
            EXPECT_EQ(f[1], "091000");
            EXPECT_EQ(f[3], "123");
            EXPECT_EQ(f[6], "000042");
        }
        EXPECT_TRUE(PaneHas(h, "受信データなし -- " + std::string(c.code) + "-123-0-"));
    }
    // JDS 7.0 from the analyser gives NGSP 7.4; NGSP 7.0 gives JDS 6.6.
    for (const char* scale : {"0", "1"}) {
        Harness h("0550");
        h.ctx.settings.hbA1c = scale;
        h.RunBlocks({"\x05", "R|1|^^^HbA1c|7.0|%", "\x04"}, 2, "c410_1");
        EXPECT_EQ(h.Fields(1)[13], std::string(scale) == "0" ? "7.4" : "6.6");
        // Without a patient record the ID is written as "0".
        EXPECT_EQ(h.Fields(0)[3], "0");
    }
}

TEST(DCA, RefusedHeadersAndAnEmptyReception)
{
    Harness h("0410");
    // The name is compared with regard to case, and the error line quotes its first eight
    // characters.
    h.RunBlocks({"\x05", "H|\\^&|||DCA VANTAGE", "R|1|^^^HbA1c|6.0", "\x04"}, 3, "c410_1");
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:測定種別エラー。str=DCA VANT,0410,Analyser"});
    // A header that ends before the model name must lead to an error line and not to a failed run.
    ParseReport r = h.RunBlocks({"\x05", "H|\\^&", "R|1|^^^HbA1c|6.0", "\x04"}, 3, "c410_1");
    EXPECT_FALSE(r.failed);
    ASSERT_EQ(h.Lines().size(), 1u);
    EXPECT_EQ(h.Lines()[0].rfind("ERROR:", 0), 0u);
    r = h.RunBlocks({"\x05"}, 1, "c410_1");
    EXPECT_TRUE(r.handedOver.empty()); // no line: no empty result goes over
    // A first result record that ends before its field 12 keeps the header's date and time.
    h.RunBlocks({"\x05", "H|\\^&|||DCA Vantage^1|||||||20240531090500", "R|1|^^^HbA1c|6.0|%", "\x04"}, 3, "c410_1");
    EXPECT_EQ(Cells(h.Fields(0), {1, 2}), (std::vector<std::string>{"20240531", "090500"}));
}

TEST(A1ciGear, OutOfRangeTextsPatientAndItemCode)
{
    struct Case {
        const char* value;
        const char* flag;
        const char* written;
        const char* ijyo;
    };
    // A value of 0.0 stands for out of range only together with "H" or "L"; it is then replaced by
    // the limit as text. With "N" it stays "0.0", and a normal value keeps its last zero.
    const Case cases[] = {{"0.0", "H", "12.6%以上", "H"}, {"0.0", "L", "4.2%以下", "L"},
                          {"0.0", "N", "0.0", ""},        {"6.50", "", "6.50", ""}};
    // Both codes share the item code that starts with 1540, while field 4 keeps the code of the
    // parser that ran.
    for (const char* code : {"1540", "1541"}) {
        for (const Case& c : cases) {
            Harness h(code);
            h.RunBlocks({"H|\\^&||||||||||||20240531090500", "P|1|00123^",
                         std::string("R|1|^^^^HbA1c%|") + c.value + "|%||" + c.flag + "||||||20240601101010",
                         "R|2|^^^^hba1c|1|%", "L|1"},
                        4, std::string("c") + code + "_1");
            auto lines = h.Lines();
            ASSERT_EQ(lines.size(), 2u);
            auto f = h.Fields(0);
            EXPECT_EQ(f[4], code);
            EXPECT_EQ(f[7], "1540010");
            EXPECT_EQ(f[8], "HbA1c");
            EXPECT_EQ(f[13], c.written);
            EXPECT_EQ(f[9], c.ijyo);
            // The ID keeps its leading zeros and loses only the caret, unlike the DCA test, where
            // "00123" becomes "123".
            EXPECT_EQ(f[3], "00123");
            EXPECT_EQ(f[0], "20240601");
            EXPECT_EQ(f[1], "101010");
            // The item name is matched with regard to case: "hba1c" is not recognised and is
            // written as the code itself.
            EXPECT_EQ(h.Fields(1)[7], "hba1c");
        }
    }
    Harness h("1540");
    h.ctx.settings.idEntry = "2";
    h.ctx.patientId = "P1";
    h.RunBlocks({"P|1", "R|1|^^^^HbA1c|6.0"}, 1, "c1540_1");
    auto lines = h.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(h.Fields(0)[3], "P1");
    // A header too short to hold its date leads to an error line and not to a failed run.
    ParseReport r = h.RunBlocks({"H|short", "R|1|^^^^HbA1c|6.0"}, 1, "c1540_1");
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(h.Lines()[0].rfind("ERROR:", 0), 0u);
    // A result record without its test components is refused alone, kept raw; the good one goes over.
    r = h.RunBlocks({"P|1|7", "R|1|^^^^HbA1c|5.9", "R|2|^^HbA1c|6.1"}, 2, "c1540_1");
    const auto refused = h.AllLines();
    ASSERT_EQ(refused.size(), 2u);
    // The error line is expected in front of the good result, although the refused record was
    // received after it.
    EXPECT_EQ(refused[0].rfind("ERROR:", 0), 0u);
    EXPECT_EQ(Split(refused[1], ',')[13], "5.9");
    EXPECT_NE(RawKept(h).find("R|2|^^HbA1c|6.1"), std::string::npos);
    r = h.RunBlocks({"L|1"}, 0, "c1540_1");
    EXPECT_TRUE(r.deletedEmpty);
}

TEST(RC20, ReportLinesToTheLastOne)
{
    for (const char* code : {"1890", "2080"}) {
        Harness h(code);
        // The report has no field names, so each line gets its meaning from its position: date,
        // sample number, ID, then the values in the eighth and ninth lines. The dots between date
        // and time must not disturb either of them.
        const std::vector<std::string> report = {"Measurement Result", "2016/04/01 ... 09:05:30", "12", "000456", "",
                                                 "", "", "5.8", "40"};
        h.RunBlocks(report, 8);
        auto lines = h.Lines();
        ASSERT_EQ(lines.size(), 2u) << code;
        auto f = h.Fields(0);
        EXPECT_EQ(f[0], "20160401");
        EXPECT_EQ(f[1], "090530");
        EXPECT_EQ(f[6], "000012");
        EXPECT_EQ(f[3], "456");
        EXPECT_EQ(f[7], std::string(code) + "010");
        EXPECT_EQ(f[13], "5.8");
        EXPECT_EQ(f[14], "%");
        f = h.Fields(1);
        EXPECT_EQ(f[7], std::string(code) + "020");
        EXPECT_EQ(f[8], "IFCC");
        EXPECT_EQ(f[14], "mmol/mol");
    }
    Harness h("1890");
    // Any other report title means nothing goes over, even with values in place. This is no error
    // and is only noted in the pane.
    ParseReport r = h.RunBlocks({"Calibration", "2016/04/01 09:05:30", "1", "A-01", "", "", "", "5.8", "40"}, 8);
    EXPECT_TRUE(r.handedOver.empty());
    EXPECT_TRUE(PaneHas(h, "測定結果以外のため出力なし -- 1890"));
    // A title alone gives the error line for missing data, whereas title and date without values,
    // in the last run below, only leave an empty file to delete.
    h.RunBlocks({"Measurement"}, 0);
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:受信データなし。,1890,Analyser"});
    h.ctx.patientId = "P2";
    // The empty ID line is filled by the command line's patient. The report ends at the eighth
    // line, so the IFCC value is missing.
    h.RunBlocks({"Measurement", "2016/04/01 09:05:30", "", "", "", "", "", "5.8"}, 7);
    EXPECT_EQ(h.Fields(0)[3], "P2");
    r = h.RunBlocks({"Measurement", "2016/04/01 09:05:30"}, 1);
    EXPECT_TRUE(r.deletedEmpty);
}

TEST(TheLab001, HbA1cOfEverySampleInItsOwnFile)
{
    Harness h("2910");
    // Only ValueHbA1c results with a value give a line: the area total, the electropherogram data,
    // the comment record and the empty result of the second sample are left out.
    std::vector<std::string> frames = {"\x05",
                                       "\x02" "1H|\\^&|||CE-8810^00123^V01.05|||||||P|1|202003121103\r\x03" "A1",
                                       "\x02" "2P|1",
                                       "\x02" "3O|1|^|0014|^^^HbA1c|R||||||||||||||^17.1",
                                       "\x02" "4R|1|^^^ValueHbA1c|9.0|%||||F|||202003121103\r\x03" "B2",
                                       "\x02" "5R|2|^^^AreaTotal|2699.41|counts||||F",
                                       "\x02" "6R|14|^^^EFerogram2|0000 0001||||F",
                                       "\x02" "7C|1|EFerogram note",
                                       "\x02" "0O|2|00123^|0012345",
                                       "\x02" "1R|1|^^^ValueHbA1c|<4.0|%||H|||F",
                                       "\x02" "2R|2|^^^ValueHbA1c||%||||F",
                                       "\x04"};
    h.Run(frames);
    auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    ASSERT_EQ(files[0].size(), 1u);
    auto f = FieldsOf(files[0][0]);
    ASSERT_EQ(f.size(), 19u);
    EXPECT_EQ(f[0], "20200312");
    EXPECT_EQ(f[1], "110300");
    // The first order has nothing in front of its caret, so there is no patient and "0" is
    // written.
    EXPECT_EQ(f[3], "0");
    EXPECT_EQ(f[6], "000014");
    EXPECT_EQ(f[7], "2910010");
    EXPECT_EQ(f[8], "HbA1c");
    EXPECT_EQ(f[13], "9.0");
    EXPECT_EQ(f[14], "%");
    EXPECT_EQ(f[18], "");
    ASSERT_EQ(files[1].size(), 1u);
    f = FieldsOf(files[1][0]);
    EXPECT_EQ(f[3], "123");
    EXPECT_EQ(f[6], "0012345"); // seven characters: as sent
    EXPECT_EQ(f[13], "＜4.0");
    EXPECT_EQ(f[9], "");
    // The "H" sent with this result goes to the comment, and the flag field stays empty.
    EXPECT_EQ(f[18], "H");
    EXPECT_EQ(f[0], "20261216"); // no start time in the record: the time of reading
    EXPECT_EQ(f[1], "102030");

    ParseReport r = h.Run({"\x05", "\x04"});
    EXPECT_TRUE(r.deletedEmpty);
    h.ctx.patientId = "P3";
    // A result without header and order is accepted as long as the patient comes from the command
    // line.
    h.Run({"\x02" "1R|1|^^^ValueHbA1c|6.0|%"});
    EXPECT_EQ(h.Fields(0)[3], "P3");
}

// An order record cut before the specimen ID or the sample number is refused only when the order
// before it gave one: orders that never send a sample number, or an order without its specimen ID
// under the command line's patient, take nothing of the sample before and go over.
TEST(TheLab001, AnOrderCutShortIsRefusedOnlyWhereItWouldTakeTheOrderBefore)
{
    const std::string head = "\x02" "1H|\\^&|||CE-8810^00123^V01.05|||||||P|1|202003121103\r\x03" "A1";
    const std::string result1 = "\x02" "3R|1|^^^ValueHbA1c|9.0|%||||F|||202003121103";
    const std::string result2 = "\x02" "5R|1|^^^ValueHbA1c|7.7|%||||F|||202003121110";
    struct Case {
        const char* what;
        std::string first, second, commandLine;
        std::size_t errors;
        std::vector<std::string> stored; // patient:sample:value of each result line
    };
    // In the third case the second order stops before its sample number while 0014 is still in
    // force, so 7.7 would be stored under "000014" and is refused. In the first case no earlier
    // number exists, and the same short order passes with "000000".
    const Case cases[] = {
        {"no sample numbers", "\x02" "2O|1|111^", "\x02" "4O|2|222^", "", 0, {"111:000000:9.0", "222:000000:7.7"}},
        {"the command line's patient", "\x02" "2O|1|111^", "\x02" "4O|2", "P9", 0,
         {"P9:000000:9.0", "P9:000000:7.7"}},
        {"a sample number before", "\x02" "2O|1|111^|0014", "\x02" "4O|2|222^", "", 1, {"111:000014:9.0"}},
        {"a patient before", "\x02" "2O|1|111^", "\x02" "4O|2", "", 1, {"111:000000:9.0"}},
    };
    for (const Case& c : cases) {
        Harness h("2910");
        h.ctx.patientId = c.commandLine;
        // A new harness for each case matters, since a sample number or patient left from another
        // case would change which orders are refused.
        h.Run({"\x05", head, c.first, result1, c.second, result2, "\x04"});
        std::vector<std::string> stored;
        std::size_t errors = 0;
        for (const std::string& line : h.AllLines()) {
            if (line.rfind("ERROR:", 0) == 0) {
                ++errors;
                continue;
            }
            const auto f = FieldsOf(line);
            stored.push_back(f[3] + ":" + f[6] + ":" + f[13]);
        }
        EXPECT_EQ(errors, c.errors) << c.what;
        EXPECT_EQ(stored, c.stored) << c.what;
    }
}

TEST(TheLab001, AResultWhoseTestFieldIsCutShortIsRefusedAlone)
{
    Harness h("2910");
    // The first result has two carets where three are needed, so the test name stands in the wrong
    // component. The order above stays valid, and the second result is stored under it.
    h.Run({"\x05", "\x02" "1O|1|77^|0014", "\x02" "2R|1|^^ValueHbA1c|9.0|%||||F|||202003121103",
           "\x02" "3R|2|^^^ValueHbA1c|6.1|%||||F|||202003121105", "\x04"});
    std::vector<std::string> results, errors;
    for (const std::string& line : h.AllLines())
        (line.rfind("ERROR:", 0) == 0 ? errors : results).push_back(line);
    ASSERT_EQ(errors.size(), 1u);
    ASSERT_EQ(results.size(), 1u);
    auto f = FieldsOf(results[0]);
    EXPECT_EQ(f[13], "6.1");
    EXPECT_EQ(f[1], "110500"); // the refused record gave no time either
    EXPECT_NE(RawKept(h).find("R|1|^^ValueHbA1c|9.0"), std::string::npos);
}

} // namespace
} // namespace qz::parsers::test
