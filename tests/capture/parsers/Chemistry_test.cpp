// Chemistry and immunoassay parsers that read received records: layouts, flags, computed items.
#include "tests/capture/parsers/ParserHarness.h"

#include "capture/parsers/chemistry/ChemistryCommon.h"
#include "base/database/Kanjya.h"
#include "base/database/Schema.h"
#include "base/foundation/Sqlite.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace qz::parsers::test {
namespace {

// Places the fields at fixed columns of an 84-character record. The value starts at column 78 and
// the flag sits at 84, so a value has six columns before it would run into the flag.
std::string Lt130(const std::string& kind, const std::string& id, const std::string& sample, const std::string& value,
                  const std::string& flag)
{
    return Record(84)
        .At(9, kind)
        .At(23, "26/12/15")
        .At(32, "10h20m30n")
        .At(44, id)
        .At(66, sample)
        .At(78, value)
        .At(84, flag);
}

TEST(LT130, ResultLineFlagsAndErrorLines)
{
    // The harness code 1100 returns as the front of the item code (1100010) and inside the error
    // lines.
    Harness h("1100");
    h.Run({Lt130("RESULT", "000123", "0012", "01.20", "h")});
    auto f = h.Fields(0);
    EXPECT_EQ(f[0], "20261215");
    EXPECT_EQ(f[1], "102030");
    // The two numbers are treated in opposite ways: the id 000123 loses its leading zeros, while
    // the sample 0012 is padded to six digits, 000012.
    EXPECT_EQ(f[3], "123");
    EXPECT_EQ(f[6], "000012");
    EXPECT_EQ(f[7], "1100010");
    EXPECT_EQ(f[9], "H");
    // The leading zero goes but the trailing one stays: 01.20 becomes 1.20, so the reported
    // precision is kept.
    EXPECT_EQ(f[13], "1.20");
    EXPECT_EQ(f[14], "mg/dL");
    // A value standing left in its columns keeps its own decimals, not the blanks behind it.
    h.Run({Lt130("RESULT", "000123", "0012", "4.1  ", "")});
    EXPECT_EQ(h.Fields(0)[13], "4.1");

    // An id that is not a number passes unchanged, and a blank sample stays four blanks instead of
    // being padded with zeros. The sign before the value becomes full-width, and the star lands in
    // field 18, not in the H/L flag of field 9.
    h.Run({Lt130("RESULT", "A-12", "    ", ">20.0", "*")});
    f = h.Fields(0);
    EXPECT_EQ(f[3], "A-12");
    EXPECT_EQ(f[6], "    ");
    EXPECT_EQ(f[9], "");
    EXPECT_EQ(f[13], "＞20.0");
    EXPECT_EQ(f[18], "*");

    // A kind other than RESULT gives one error line that quotes the kind received; the empty
    // record below has a message of its own.
    h.Run({Lt130("RESLUT", "1", "1", "1", "")});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:検査機器が違います:RESLUT,1100,Analyser"});
    h.Run({""});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:受信データなし。,1100,Analyser"});
}

TEST(RapidPia, ItemsFlagsAndShortRecords)
{
    // The first three members go into the record, the last four are expected back. The row with
    // sample flag L shows that this letter gives a comment and no L in field 9; the row with both
    // flags set expects the text about the concentration.
    struct Case {
        const char* item;
        const char* sampleFlag;
        const char* concFlag;
        const char* code;
        const char* name;
        const char* flag;
        const char* comment;
    } cases[] = {
        {"D-dimer", " ", " ", "1390020", "D-dimer", "", ""},
        {"cTnI", "h", "x", "1390060", "cTnI", "H", "濃度MAX以上"},
        {"BNP", "L", " ", "1390010", "BNP", "", "稀釈・溶血検体"},
        {"XYZ", " ", "n", "XYZ", "XYZ", "L", "濃度VUR以下"},
    };
    for (const Case& c : cases) {
        // A new harness per case keeps the output of one row from reaching the checks of the next.
        Harness h("1390");
        h.Run({Record(110)
                   .At(2, "012")
                   .At(5, "000077")
                   .At(28, "26/12/15")
                   .At(36, "10:20:30")
                   .At(44, c.item)
                   .At(78, "  12.5")
                   .At(84, "pg/mL")
                   .At(109, c.sampleFlag)
                   .At(110, c.concFlag)});
        auto f = h.Fields(0);
        EXPECT_EQ(f[0], "20261215");
        EXPECT_EQ(f[1], "102030");
        EXPECT_EQ(f[3], "77");
        EXPECT_EQ(f[6], "000012");
        // An item without a code, like XYZ, keeps its received name as both code and name, so its
        // result is still handed over.
        EXPECT_EQ(f[7], c.code);
        EXPECT_EQ(f[8], c.name);
        EXPECT_EQ(f[9], c.flag);
        EXPECT_EQ(f[13], "12.5");
        EXPECT_EQ(f[14], "pg/mL");
        EXPECT_EQ(f[18], c.comment);
    }
    Harness h("1390");
    // Nineteen characters are too few for a record: it is dropped silently, with no file, no error
    // line and no message in the pane.
    ParseReport r = h.Run({std::string(19, 'x')});
    EXPECT_TRUE(r.handedOver.empty());
    EXPECT_TRUE(h.pane.empty());
}

// An FDC3500 / NX500 record: 51 header characters and 36-character items.
std::string Dry(const std::string& kind, const std::vector<std::string>& items)
{
    // Items are appended without a separator, so each must be exactly 36 characters or the ones
    // after it shift. The first starts at column 52, the second at 88.
    Record r(51);
    r.At(2, kind).At(9, "2026-12-15").At(19, "10:20").At(24, "42").At(37, "000123");
    std::string s = r.str();
    for (const std::string& item : items)
        s += item;
    return s;
}

std::string DryItem(const std::string& name, const std::string& sign, const std::string& value,
                    const std::string& unit, const std::string& flags = "")
{
    // Name at column 1, sign at 8, value at 9, unit at 18, alarm flags from 26. The position
    // inside the flags counts: a fifth flag character stands at column 30.
    Record r(36);
    r.At(1, name).At(8, sign).At(9, value).At(18, unit);
    if (!flags.empty())
        r.At(26, flags);
    return r;
}

TEST(FDC3500, ItemsSignsAndComputedLinesWithoutForeignFlags)
{
    Harness h("0180");
    h.Run({Dry("NORMAL", {DryItem("TCHO-P", "=", "200", "mg/dL"), DryItem("HDLC-P", "=", "50", "mg/dL"),
                          DryItem("TG-P", "=", "100", "mg/dL"), DryItem("GLU-P", ">", "500", "mg/dL"),
                          DryItem("QQQ-P", "<", "0.5", "U/L")})});
    auto lines = h.Lines();
    // Five received items plus two computed lines, which follow the items.
    ASSERT_EQ(lines.size(), 7u);
    auto f = h.Fields(3);
    EXPECT_EQ(f[0], "20261215");
    // The record's time has no seconds, so 10:20 is filled up to 102000.
    EXPECT_EQ(f[1], "102000");
    EXPECT_EQ(f[3], "123");
    EXPECT_EQ(f[6], "000042");
    EXPECT_EQ(f[7], "0180230");
    EXPECT_EQ(f[9], "H");
    EXPECT_EQ(f[13], "＞500");
    f = h.Fields(4);
    EXPECT_EQ(f[7], "QQQ-P");
    EXPECT_EQ(f[9], "L");
    EXPECT_EQ(f[13], "＜0.5");
    f = h.Fields(5);
    EXPECT_EQ(f[7], "0180340");
    EXPECT_EQ(f[8], "動脈硬化指数");
    // (200 - 50) / 50 = 3, from total cholesterol and HDL.
    EXPECT_EQ(f[13], "3");
    EXPECT_EQ(f[9], ""); // not the "L" of the item before
    f = h.Fields(6);
    EXPECT_EQ(f[7], "0180350");
    // 200 - 50 - 100 / 5 = 130, from total cholesterol, HDL and triglycerides.
    EXPECT_EQ(f[13], "130");
    EXPECT_EQ(f[14], "");

    // An out-of-range or zero divisor gives no computed line.
    h.Run({Dry("NORMAL", {DryItem("TCHO-P", ">", "200", "mg/dL"), DryItem("HDLC-P", "=", "50", "mg/dL")})});
    // Two lines are the two received items alone, here and in the zero-divisor run below.
    EXPECT_EQ(h.Lines().size(), 2u);
    h.Run({Dry("NORMAL", {DryItem("TCHO-P", "=", "200", "mg/dL"), DryItem("HDLC-P", "=", "0", "mg/dL")})});
    EXPECT_EQ(h.Lines().size(), 2u);
    // Another sign leaves the value as it came: it enters the computation.
    h.Run({Dry("NORMAL", {DryItem("TCHO-P", "?", "200", "mg/dL"), DryItem("HDLC-P", "=", "50", "mg/dL")})});
    ASSERT_EQ(h.Lines().size(), 3u);
    // Cells counts from 1 while Fields is indexed from 0: cells 10 and 14 are f[9] and f[13], the
    // flag and the value.
    EXPECT_EQ(Cells(h.Fields(0), {10, 14}), (std::vector<std::string>{"", "200"}));
    EXPECT_EQ(Cells(h.Fields(2), {8, 14}), (std::vector<std::string>{"0180340", "3"}));
}

TEST(FDC3500, KindsAndEmptyRecords)
{
    Harness h("0760");
    h.ctx.settings.log = "1";
    // A control measurement gives no result and no message, yet with the log setting at 1 the Slog
    // folder exists afterwards.
    ParseReport r = h.Run({Dry("CONTROL", {DryItem("GLU-P", "=", "98", "mg/dL")})});
    EXPECT_TRUE(r.handedOver.empty());
    EXPECT_TRUE(h.pane.empty());
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(h.ctx.baseFolder) / "Slog"));
    h.Run({Dry("STAT", {})});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:測定種別エラー。str=STAT,0760,Analyser"});
    r = h.Run({Dry("NORMAL", {})});
    EXPECT_TRUE(r.handedOver.empty()); // no line: no empty result goes over
    h.Run({Dry("NORMAL", {DryItem("GLU-W", "=", "98", "mg/dL")})});
    // The item code keeps the prefix 0180 although the harness runs as 0760; the machine's own
    // code stands in field 4.
    EXPECT_EQ(h.Fields(0)[7], "0180370");
    EXPECT_EQ(h.Fields(0)[4], "0760");
}

TEST(NX500, AlarmFlagsSignsAndEmptyFile)
{
    Harness h("1590");
    // The alarm characters are placed by column: the ? of HDLC-P stands in the flags at column 30
    // and becomes a comment, unlike a ? in the sign column, which is tested further down.
    h.Run({Dry("NORMAL", {DryItem("GLU-P", "=", "98", "mg/dL"), DryItem("TCHO-P", ">", "400", "mg/dL", "H@    &"),
                          DryItem("HDLC-P", "=", "50", "mg/dL", "    ?"), DryItem("AST-P", "=", "20", "U/L")})});
    auto lines = h.Lines();
    ASSERT_EQ(lines.size(), 4u); // no atherogenic index from an out-of-range cholesterol
    auto f = h.Fields(0);
    EXPECT_EQ(f[7], "1590230");
    EXPECT_EQ(f[9], "");
    EXPECT_EQ(f[18], "");
    f = h.Fields(1);
    EXPECT_EQ(f[9], "H");
    EXPECT_EQ(f[13], "＞400");
    EXPECT_EQ(f[18], "測定範囲外");
    EXPECT_EQ(h.Fields(2)[18], "測光異常(白板値範囲外)");
    EXPECT_EQ(h.Fields(3)[7], "1590370");

    // Another sign stays before the value, and the value without it enters the computations.
    h.Run({Dry("NORMAL", {DryItem("TCHO-P", "?", "200", "mg/dL"), DryItem("HDLC-P", "=", "50", "mg/dL"),
                          DryItem("TG-P", "*", "100", "mg/dL")})});
    ASSERT_EQ(h.Lines().size(), 5u);
    EXPECT_EQ(h.Fields(0)[13], "?200");
    EXPECT_EQ(Cells(h.Fields(3), {8, 14}), (std::vector<std::string>{"1590340", "3"}));
    // 200 - 50 - 100 / 5 = 130, although the triglycerides came with a star as their sign.
    EXPECT_EQ(Cells(h.Fields(4), {8, 14}), (std::vector<std::string>{"1590350", "130"}));

    ParseReport r = h.Run({Dry("NORMAL", {})});
    EXPECT_TRUE(r.handedOver.empty());
    // rfind with position 0 tests for a prefix, so the rest of the message may vary.
    EXPECT_EQ(h.pane.back().rfind("Size=0のため出力なし -- ", 0), 0u);
}

TEST(Egfr, AgeAtTheExaminationAndPositiveInputsOnly)
{
    using chemistry::AgeAt;
    using chemistry::Egfr;
    // Age counts completed years: 50 on the birthday itself, 49 when the birthday is one day away.
    EXPECT_EQ(AgeAt("19761215", "20261215"), 50);
    EXPECT_EQ(AgeAt("19761216", "20261215"), 49);
    // 30 February does not exist, and the next date has seven digits; both give no age instead of
    // a wrong one.
    EXPECT_FALSE(AgeAt("19760230", "20261215"));
    EXPECT_FALSE(AgeAt("1976121", "20261215"));
    EXPECT_FALSE(Egfr(0, 50, "1"));
    EXPECT_FALSE(Egfr(1.0, 0, "1"));
    EXPECT_FALSE(Egfr(1.0, 50, "3"));
    // Any power of 1.0 is 1, so the creatinine term drops out and the expected value is the age
    // term alone, about 63.1. Sex 2 multiplies it by 0.739.
    EXPECT_NEAR(*Egfr(1.0, 50, "1"), 194 * std::pow(50.0, -0.287), 1e-9);
    EXPECT_NEAR(*Egfr(1.0, 50, "2"), 194 * std::pow(50.0, -0.287) * 0.739, 1e-9);
}

TEST(Egfr, ComputedFromThePatientInTheResultsDatabase)
{
    Harness h("0180");
    {
        // The inner scope destroys the database object before the parser runs on the same base
        // folder.
        sql::Database db(std::filesystem::path(h.ctx.baseFolder) / "QZ_Varnet.hvm");
        db::CreateResultsSchema(db);
        db::KanjyaSave(db, "123", "山田", "ﾔﾏﾀﾞ", "1", "19761215", "");
        db::KanjyaSave(db, "124", "佐藤", "ｻﾄｳ", "2", "", "");
    }
    // The record's 000123 has to match the saved patient 123. Born 1976-12-15 and examined
    // 2026-12-15, the patient is 50, which is the age in the expected value.
    h.Run({Dry("NORMAL", {DryItem("CRE-P", "=", "1.0", "mg/dL")})});
    ASSERT_EQ(h.Lines().size(), 2u);
    auto f = h.Fields(1);
    EXPECT_EQ(f[7], "0180055");
    EXPECT_EQ(f[8], "eGFR(計算)");
    EXPECT_EQ(f[13], chemistry::ComputedText(194 * std::pow(50.0, -0.287), 1));
    EXPECT_EQ(f[9], "");

    // The record still carries 000123, who would get an eGFR line; its absence shows that the
    // patient id set in the context takes precedence.
    h.ctx.patientId = "124"; // no birth date: no eGFR line
    h.Run({Dry("NORMAL", {DryItem("CRE-P", "=", "1.0", "mg/dL")})});
    EXPECT_EQ(h.Lines().size(), 1u);
}

TEST(SI3511, TwoBlocksPlaceholdersAndAnotherPatientsBlock)
{
    // Index 0 is unused so that indexes match field numbers, which makes 53 fields. The second
    // block repeats the first 23 fields later: date 9 and 32, id 12 and 35, first item name 17 and
    // 40. Items within a block lie five fields apart.
    auto record = [](const std::string& model, const std::string& idA, const std::string& idB) {
        std::vector<std::string> f(54);
        f[1] = "01" + model;
        f[9] = "2026-12-15";
        f[12] = idA;
        f[17] = "crp";
        f[19] = "0.5";
        f[20] = "mg/dL";
        f[22] = "HbA1c";
        f[24] = "10000";
        f[25] = "%";
        f[29] = "0000";
        f[32] = "2026-12-16";
        f[35] = idB;
        f[40] = "aso";
        f[42] = "0000";
        std::string s;
        for (std::size_t i = 1; i < f.size(); ++i)
            s += (i > 1 ? "," : "") + f[i];
        return s;
    };
    Harness h("0710");
    h.ctx.entryKey = "K1";
    h.Run({record("SI-3511", "7", "7")});
    // The block of another date goes over in a file of its own: the main program files a file
    // under one patient and date.
    EXPECT_EQ(h.Files().size(), 2u);
    auto lines = h.AllLines();
    // CRP, HbA1c and ASO. The 0000 in field 29 belongs to an item without a name and gives no
    // line.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(h.AllFields(0)[7], "0710010");
    EXPECT_EQ(h.AllFields(0)[8], "CRP");
    EXPECT_EQ(h.AllFields(0)[13], "0.5");
    // Only the exact text 0000 is a placeholder here: 10000 contains it and stays a value, while
    // ASO's 0000 below becomes an empty value on a line that is kept.
    EXPECT_EQ(h.AllFields(1)[13], "10000");
    EXPECT_EQ(h.AllFields(2)[8], "ASO");
    EXPECT_EQ(h.AllFields(2)[13], "");
    EXPECT_EQ(h.AllFields(2)[0], "20261216");
    // The closing line names the record's patient.
    ASSERT_FALSE(h.pane.empty());
    EXPECT_EQ(h.pane.back().rfind("出力完了(Write) -- 0710-7-K1:", 0), 0u) << h.pane.back();

    ParseReport r = h.Run({record("SI-3510", "7", "8")});
    ASSERT_EQ(r.handedOver.size(), 2u);
    auto files = h.Files();
    EXPECT_EQ(files[0].size(), 2u);
    EXPECT_NE(files[1][0].find(",8,0710,"), std::string::npos);

    h.Run({record("SI-3500", "7", "7")});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:検査機器が違います。SI-3500,0710, Analyser"});

    // A record of fewer than 53 fields is refused, never handed over with the items it has.
    std::string cut = record("SI-3511", "7", "7");
    // Cutting from the last comma removes one empty field and leaves 52, one short of the minimum.
    cut.erase(cut.rfind(','));
    const ParseReport c = h.Run({cut});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:受信データ異常。,0710,Analyser"});
    EXPECT_TRUE(c.errorLine);
}

TEST(Dimension, ResultMessageTestsErrorsAndComputedLines)
{
    // Fields are separated by the character 0x1C, and the test count is followed by four fields
    // per test: name, value, unit, error code. The literals are split after each escape because a
    // hex escape would otherwise take in following digits such as 000456. The time 302010151226
    // runs from seconds up to year: 10:20:30 on 2026-12-15.
    auto message = [](const std::vector<std::array<const char*, 4>>& tests) {
        std::string s = "1R\x1c" "x\x1c" "000456\x1c" "123\x1c" "a\x1c" "b\x1c" "c\x1c" "302010151226\x1c" "1\x1c" "\x1c" +
                        std::to_string(tests.size());
        for (const auto& t : tests)
            s += std::string("\x1c") + t[0] + "\x1c" + t[1] + "\x1c" + t[2] + "\x1c" + t[3];
        return s;
    };
    Harness h("1270");
    h.Run({message({{"WCHO", "200", "mg/dL", "0"},
                    {"AHDL", "50", "mg/dL", "3"},
                    {"WTG", "100", "mg/dL", ""},
                    {"glu", "5.0", "mg/dL", "03"},
                    {"XGA", "2.0", "g/dL", ""},
                    {"XALB", "4.0", "g/dL", ""},
                    {"TP", "7.0", "g/dL", ""}})});
    auto lines = h.Lines();
    // Seven received tests, then five computed lines in the order of the table below.
    ASSERT_EQ(lines.size(), 7u + 5u);
    auto f = h.Fields(0);
    EXPECT_EQ(f[0], "20261215");
    EXPECT_EQ(f[1], "102030");
    EXPECT_EQ(f[3], "456");
    EXPECT_EQ(f[6], "000123");
    EXPECT_EQ(f[7], "1270042");
    // Error code 3 only adds a comment: the HDL value of 50 still enters the computed lines. The
    // code 03 further down gives no comment.
    EXPECT_EQ(h.Fields(1)[18], "Assay out of range");
    EXPECT_EQ(h.Fields(3)[7], "1270003");
    EXPECT_EQ(h.Fields(3)[18], "");
    struct Want {
        const char* code;
        // Worked out: (200 - 50) / 50 = 3; 4.0 / (7.0 - 4.0) = 1.3; 200 - 50 = 150; 200 - 50 - 100
        // / 5 = 130. The 46.8 is not the plain ratio of 2.0 to 4.0, which would be 50 percent.
        const char* value;
    } want[] = {{"1270148", "3"}, {"1270149", "46.8"}, {"1270144", "1.3"}, {"1270145", "150"}, {"1270146", "130"}};
    for (std::size_t i = 0; i < std::size(want); ++i) {
        EXPECT_EQ(h.Fields(7 + i)[7], want[i].code);
        EXPECT_EQ(h.Fields(7 + i)[13], want[i].value);
    }
    EXPECT_EQ(h.Fields(8)[14], "%");

    h.Run({message({{"WCHO", "<5.0", "mg/dL", ""}, {"AHDL", "50", "mg/dL", ""}})});
    // A cholesterol reported as below a limit is no number to compute with, so just the two
    // received lines remain.
    EXPECT_EQ(h.Lines().size(), 2u);
    EXPECT_EQ(h.Fields(0)[13], "＜5.0");

    // The second character is the message type. A type other than R is noted in the pane and hands
    // nothing over.
    ParseReport r = h.Run({"1P\x1c" "x"});
    EXPECT_TRUE(r.handedOver.empty());
    EXPECT_EQ(h.pane.back(), "測定結果以外｡タイプ = P-- 1270-0-0:2026-12-16 10:20:30");

    // A result message that ends at its group count holds no tests: no error, and no empty result.
    r = h.Run({"1R\x1c" "x\x1c" "1\x1c" "2\x1c" "a\x1c" "b\x1c" "c\x1c" "302010151226\x1c" "3"});
    EXPECT_FALSE(r.errorLine);
    EXPECT_TRUE(h.Files().empty());

    // One test is announced, but the message ends after its name, without value, unit or error
    // code. The run does not count as failed, though its output starts with an error line.
    r = h.Run({"1R\x1c" "x\x1c" "1\x1c" "2\x1c" "a\x1c" "b\x1c" "c\x1c" "302010151226\x1c" "3\x1c" "1\x1c" "1\x1c" "GLU"});
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(h.Lines().front().rfind("ERROR:", 0), 0u); // counts run past the message: kept raw, an error line
}

} // namespace
} // namespace qz::parsers::test
