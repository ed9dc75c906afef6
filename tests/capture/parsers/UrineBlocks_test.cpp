// Urine analysers whose receptions arrive as block files: UF-1000i, Clinitek 500, AE-4020, AX-4280
// and US-2200 / US-1000.
#include "tests/capture/parsers/HandOverScan.h"
#include "tests/capture/parsers/ParserHarness.h"
#include "tests/capture/parsers/PaneClosing.h"

#include "base/foundation/Text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace qz::parsers::test {
namespace {

using Lines = std::vector<std::string>;
using Row = std::array<std::string, 5>;

// Code, name, flag, value and unit of each line of file `n` of the last run.
std::vector<Row> Items(const Harness& h, std::size_t n = 0)
{
    std::vector<Row> out;
    const auto files = h.Files();
    EXPECT_LT(n, files.size());
    if (n >= files.size())
        return out;
    for (const std::string& line : files[n]) {
        std::vector<std::string> f = qz::Split(line, ',');
        EXPECT_EQ(f.size(), 19u) << line;
        f.resize(19);
        out.push_back({f[7], f[8], f[9], f[13], f[14]});
    }
    return out;
}

std::vector<std::string> FieldsOf(const Harness& h, std::size_t file, std::size_t line)
{
    const std::string text = h.Files().at(file).at(line);
    std::vector<std::string> f = qz::Split(text, ',');
    EXPECT_EQ(f.size(), 19u) << text;
    f.resize(19);
    return f;
}

// UF-1000i records: a "DS44" sample header and coded entry records.
std::string Ds44(const std::string& ymd, const std::string& hm, const std::string& id, const std::string& attrs,
                 const std::string& flags)
{
    return Record(146)
        .At(1, "\x02")
        .At(2, "DS44")
        .At(49, "U")
        .At(50, ymd)
        .At(58, hm)
        .At(72, id)
        .At(106, attrs)
        .At(109, "  100  200    5    6 12345   789")
        .At(141, flags);
}
std::string Entries(const std::string& kind, const std::vector<std::pair<std::string, std::string>>& entries)
{
    Record r(50);
    r.At(2, kind).At(49, std::to_string(entries.size() - 1));
    for (std::size_t j = 0; j < entries.size(); ++j)
        r.At(51 + 12 * j, entries[j].first).At(55 + 12 * j, entries[j].second);
    return r;
}

TEST(UF1000i, HeaderCountsGradesAndConversions)
{
    Harness h("1070");
    h.RunBlocks({Ds44("20261215", "101500", "000456", "12*", " *+x"),
                 Entries("DP44", {{"0201", "   12.30"}, {"0000", "   34.49"}, {"0401", "    9.96"}, {"0202", "*****.**"},
                                  {"0100", "       0"}}),
                 Entries("DD44", {{"0C01", "00000003"}, {"0C00", "00000009"}}),
                 Entries("DQ44", {{"0107", "     100"}, {"0502", "   12.50"}})},
                3);
    auto f = FieldsOf(h, 0, 0);
    EXPECT_EQ(f[0], "20261215");
    EXPECT_EQ(f[1], "101500");
    EXPECT_EQ(f[3], "456");
    EXPECT_EQ(f[6], "000000");
    EXPECT_EQ(Items(h), (std::vector<Row>{
                            {"1070010", "尿種", "", "早朝尿", ""},
                            {"1070020", "尿色", "", "黄", ""},
                            {"1070030", "尿濁度", "", "不明", ""},
                            {"1070040", "SEDch尿量", "", "100", "/uL"},
                            {"1070050", "BACch尿量", "", "200", ""},
                            {"1070060", "SEDchデータ数", "", "5", ""},
                            {"1070070", "BACchデータ数", "", "6", ""},
                            {"1070080", "SEDch総粒子数", "", "12345", ""},
                            {"1070090", "BACch総粒子数", "", "789", ""},
                            {"1070100", "RBC", "", "正常", ""},
                            {"1070110", "WBC", "", "低信頼性", ""},
                            {"1070120", "EC", "", "再検判定", ""},
                            {"1070130", "CAST", "", "", ""},
                            {"1070140", "BACT", "", "正常", ""},
                            {"1070150", "Cond", "", "正常", ""},
                            {"1070160", "RBC数", "", "12.30", "/uL"},
                            {"1070170", "RBC半定量", "", "1-4", ""},
                            {"1070180", "RBC半定量(計算)", "", "2.21", "/HPF"},
                            {"1070185", "RBC半定量(計算2)", "", "35.67", "/LPF"},
                            {"1070250", "CAST数", "", "34.49", "/uL"},
                            {"1070260", "CAST半定量", "", "10＜=", ""},
                            {"1070270", "CAST半定量(計算)", "", "6.21", "/HPF"},
                            {"1070275", "CAST半定量(計算2)", "", "100.02", "/LPF"},
                            {"1070280", "BACT数", "", "9.96", "/uL"},
                            {"1070290", "BACT半定量", "", "9.96", ""}, // between two bands: the count
                            {"1070293", "BACT半定量(計算)", "", "1.79", "/HPF"},
                            {"1070295", "BACT半定量(計算2)", "", "28.88", "/LPF"},
                            {"1070190", "WBC数", "", "*****.**", "/uL"},
                            {"1070200", "WBC半定量", "", "100＜=", ""},
                            {"1070220", "EC数", "", "0", "/uL"},
                            {"1070230", "EC半定量", "", "＜1", ""},
                            {"1070240", "EC半定量(計算)", "", "0", "/HPF"},
                            {"1070245", "EC半定量(計算2)", "", "0", "/LPF"},
                            {"1070310", "Cond-Info", "", "RANK3", ""},
                            {"1070300", "RBC-Info", "", "", ""},
                            {"1070340", "SRC", "", "100", "/uL"},
                            {"1070343", "SRC(計算)", "", "18", "/HPF"},
                            {"1070345", "SRC(計算2)", "", "290", "/LPF"},
                            {"1070390", "Cond.", "", "12.50", "mS/cm"},
                        }));
}

TEST(UF1000i, GradeBandsAndSamples)
{
    struct Case {
        const char *entry, *count, *grade;
    } cases[] = {{"0201", "5.55", "＜1"},  {"0201", "5.56", "1-4"}, {"0201", "5.555", ""}, {"0201", "555.56", "100＜="},
                 {"0000", "34.48", "1-9"}, {"0000", "0.00", "-"},   {"0401", "9.9", "-"},   {"0401", "10", "+-"},
                 {"0401", "10000", "3+"}};
    Harness h("1070");
    for (const Case& c : cases) {
        h.RunBlocks({Entries("DP44", {{c.entry, c.count}})}, 0);
        ASSERT_EQ(Items(h).size(), 4u) << c.count;
        EXPECT_EQ(Items(h)[1][3], c.grade) << c.count;
    }

    // Two samples: two files, each with its own header. A header without "U" sets no field: the
    // entries below it go over on their own under no patient, never under the sample before, and
    // with the date and time of the last header read.
    h.pane.clear();
    h.RunBlocks({Ds44("20261215", "101500", "1", "000", ""), Entries("DP44", {{"0201", "1"}}),
                 Ds44("20261215", "102000", "AB-2", "000", ""), Record(Ds44("20261216", "1", "9", "", "")).At(49, "X"),
                 Entries("DP44", {{"0201", "2"}, {"9999", "5"}}), Entries("DP44", {{"0201", "x"}}).substr(0, 49) + "zz"},
                5);
    ASSERT_EQ(h.Files().size(), 3u);
    EXPECT_EQ(h.Files()[0].size(), 15u + 4u);
    EXPECT_EQ(h.Files()[1].size(), 15u);
    EXPECT_EQ(h.Files()[2].size(), 4u);
    EXPECT_EQ(FieldsOf(h, 0, 0)[3], "1");
    EXPECT_EQ(FieldsOf(h, 1, 0)[1], "102000");
    EXPECT_EQ(FieldsOf(h, 1, 14)[3], "AB-2");
    const std::vector<std::string> headless = FieldsOf(h, 2, 0);
    EXPECT_EQ(headless[0], "20261215");
    EXPECT_EQ(headless[1], "102000");
    EXPECT_EQ(headless[3], "0");
    EXPECT_EQ(headless[7], "1070160");
    EXPECT_EQ(headless[13], "2");
    // One closing line for the reception, naming the patient of the last accepted header.
    const std::vector<std::string> closing = ClosingLinesOf(h.pane);
    ASSERT_EQ(closing.size(), 1u);
    EXPECT_EQ(closing[0].rfind("出力完了(Write) -- 1070-AB-2-", 0), 0u);

    // No header in this reception: none of the last one's either.
    h.RunBlocks({Entries("DQ44", {{"0502", "3.1"}})}, 0);
    auto f = FieldsOf(h, 0, 0);
    EXPECT_EQ(f[0], "");
    EXPECT_EQ(f[1], "000000");
    EXPECT_EQ(f[3], "0");

    // Nothing collected: no file, the closing line all the same.
    ParseReport r = h.RunBlocks({"garbage"}, 0);
    EXPECT_TRUE(h.Files().empty());
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(h.pane.back().rfind("出力完了(Write) -- 1070-0-0:", 0), 0u);
}

TEST(Clinitek500, OneFilePerSampleGradesAndTheMakerCheck)
{
    Harness h("0320");
    const std::string p1 = "P|1|12|20261215101500|000045";
    const std::string p2 = "P|1|13|20261215103000|";
    h.RunBlocks({"\x05", "H|\\^&||PSWD|SIEMENS CLINITEK", p1, "P|2||x|Multistix 10 SG", "R|1|x|GLU|x|<100",
                 "\x02" "4R|2|x|WBC|x|TRACE\r\x03" "A1", "R|3|x|URO|x|4.0^E.U./dL", "R|4|x|URO|x|3.2^umol/L",
                 "R|4|x|URO|x|0.2^E.U./dL", "R|4|x|URO|x|****", "R|4|x|URO|x|33^umol/L",
                 "R|5|x|XYZ|x|1", "L|1", p2, "R|1|x|pH|x|6.5", "\x04"},
                15);
    ASSERT_EQ(h.Files().size(), 2u);
    EXPECT_EQ(std::count_if(h.pane.begin(), h.pane.end(),
                            [](const std::string& l) { return l.find("ウロビリノーゲン") != std::string::npos; }),
              2);
    EXPECT_EQ(Items(h, 0), (std::vector<Row>{{"0320010", "試験紙", "", "Multistix 10 SG", ""},
                                             {"0320020", "GLU", "", "＜100", ""},
                                             {"0320110", "LEU", "", "TRACE", ""},
                                             {"0320090", "URO", "", "2+", ""},
                                             {"0320090", "URO", "", "-", ""},
                                             {"0320090", "URO", "", "-", ""},
                                             {"0320090", "URO", "", "****", ""}, // no reading: as sent
                                             {"0320090", "URO", "", "33^umol/L", ""}, // raised: as sent
                                             {"XYZ", "XYZ", "", "1", ""}}));
    auto f = FieldsOf(h, 0, 0);
    EXPECT_EQ(f[0], "20261215");
    EXPECT_EQ(f[1], "101500");
    EXPECT_EQ(f[3], "45");
    EXPECT_EQ(f[6], "000012");
    f = FieldsOf(h, 1, 0);
    EXPECT_EQ(f[1], "103000");
    EXPECT_EQ(f[3], "0");
    EXPECT_EQ(f[6], "000013");

    // A missing block is named in the log; the others are read.
    h.RunBlocks({"\x05", "H|\\^&||PSWD|BAYER", "", "R|1|x|GLU|x|50", "\x04"}, 4);
    EXPECT_EQ(h.Lines().size(), 1u);
    bool named = false;
    for (const std::string& line : h.pane)
        named = named || (line.rfind("受信データなし -- 0320-0-0-", 0) == 0 && line.find("c320_2.txt") != std::string::npos);
    EXPECT_TRUE(named);

    h.RunBlocks({"\x05", "H|\\^&||PSWD|ACME 500", p1, "R|1|x|GLU|x|50", "\x04"}, 4);
    EXPECT_EQ(h.Lines(), Lines{"ERROR:測定種別エラー。str=ACM,0320,Analyser"});

    ParseReport r = h.RunBlocks({"\x05", "H|\\^&||PSWD|BAYER", "L|1", "\x04"}, 3);
    EXPECT_TRUE(r.handedOver.empty());

    // A result record cut short is refused alone: an error line of its own, the other result kept.
    h.RunBlocks({"\x05", "H|\\^&||PSWD|BAYER", p1, "R|1", "R|2|x|GLU|x|50", "\x04"}, 5);
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], Lines{"ERROR:受信データ異常。,0320,Analyser"});
    ASSERT_EQ(files[1].size(), 1u);
    EXPECT_EQ(Split(files[1][0], ',')[13], "50");

    // A sample record cut before its patient field is refused with the results up to the next
    // sample record (none goes over under the sample before); a strip record cut short goes alone.
    h.RunBlocks({"\x05", "H|\\^&||PSWD|BAYER", p1, "R|1|x|GLU|x|50", "P|1|14|20261215110000", "P|2||x|Multistix 10 SG",
                 "R|1|x|GLU|x|250", p2, "P|2|x", "R|1|x|pH|x|6.5", "\x04"},
                10);
    EXPECT_EQ(qz::test::ScanHandOver(h.HandOverFolder()).errorFiles, 2);
    EXPECT_EQ(qz::test::HandedOverCells(h.HandOverFolder(), {3, 6, 13}),
              (std::vector<std::string>{"0:000013:6.5", "45:000012:50"}));
}

std::string AeResult(const std::string& seq, const std::string& test, const std::string& value, const std::string& units,
                     const std::string& flag)
{
    return "R|" + seq + "|" + test + "|" + value + "|" + units + "||" + flag + "|||||202612151015";
}

TEST(AE4020, MessagesItemsAndMarks)
{
    Harness h("1090");
    h.RunBlocks({"\x05", "\x02" "1H|\\^&", "P|1", "O|1|0012-345^x",
                 AeResult("1", "^^^GLU", "+^100", "^mg/dL", "*"), AeResult("2", "^^^URO", "NORMAL^", "", "!"),
                 AeResult("3", "^^^PRO", " NORMAL^30", "mg/dL", ""), AeResult("4", "^^^PH", "6.5", "", ""),
                 AeResult("5", "^^^TURB", "1+^", "", ""), AeResult("6", "^^^", "x^y", "", ""),
                 AeResult("7", "^^^COLOR", "YELLOW^x", "", ""), AeResult("8", "^^^S.G.", "^<1.005", "^", ""), "L|1"},
                12);
    EXPECT_EQ(Items(h), (std::vector<Row>{{"1090010", "GLU", "", "100", "mg/dL"},
                                          {"1090140", "GLU(定性)", "", "+", ""},
                                          {"1090170", "URO(定性)", "", "+-", ""},
                                          {"1090020", "PRO", "", "30", ""},
                                          {"1090150", "PRO(定性)", "", "NORMAL", ""},
                                          {"1090050", "PH", "", "6.5", ""},
                                          {"1090005", "COLOR", "", "x", ""},
                                          {"1090060", "S.G.", "", "＜1.005", ""}}));
    auto f = FieldsOf(h, 0, 1);
    EXPECT_EQ(f[3], "12345");
    EXPECT_EQ(f[0], "20261215");
    EXPECT_EQ(f[1], "101500");
    EXPECT_EQ(f[6], "000000");
    EXPECT_EQ(f[18], "H");
    EXPECT_EQ(FieldsOf(h, 0, 2)[18], "異常発色");
    EXPECT_EQ(FieldsOf(h, 0, 0)[18], "");

    // Two terminators write the message once (the second gives no line, and no empty result goes
    // over); results without one are written at the end.
    h.RunBlocks({"\x05", "H|x", "O|1|AB-12", AeResult("1", "^^^GLU", "-^", "", ""), "L|1", "L|1", "H|x",
                 AeResult("1", "^^^KET", "+^", "", ""), "O|1|CD-34", AeResult("1", "^^^BLD", "+^", "", "")},
                9);
    ASSERT_EQ(h.Files().size(), 3u);
    EXPECT_EQ(h.Files()[0].size(), 1u);
    EXPECT_EQ(FieldsOf(h, 0, 0)[3], "AB12");
    // A message without an order of its own would take the specimen of the message before: its
    // result is refused, in an error file of its own.
    EXPECT_EQ(h.Files()[1], std::vector<std::string>{"ERROR:受信データ異常。,1090,Analyser"});
    EXPECT_EQ(Items(h, 2), (std::vector<Row>{{"1090200", "BLD(定性)", "", "+", ""}}));
    EXPECT_EQ(FieldsOf(h, 2, 0)[3], "CD34");

    // A message whose terminator never came before the next message's header is not taken: it is
    // kept raw with a log line, with no error line, since nothing of it was malformed; the next
    // message goes over.
    Harness cut("1090");
    cut.RunBlocks({"\x05", "H|x", "O|1|777", AeResult("1", "^^^PH", "8.5", "", ""), "H|x", "O|1|0012-345^x",
                   AeResult("1", "^^^PH", "6.5", "", ""), "L|1"},
                  7);
    EXPECT_EQ(qz::test::ScanHandOver(cut.HandOverFolder()).errorFiles, 0);
    EXPECT_EQ(qz::test::HandedOverCells(cut.HandOverFolder(), {3, 8, 13}), (std::vector<std::string>{"12345:PH:6.5"}));
    EXPECT_TRUE(cut.RawCopiesHold("O|1|777"));

    // A record without a field it is read by is refused with an error file of its own: an order
    // record without its specimen with its results, a first result without its start time, a
    // result without its flag field; the results beside them go over.
    Harness r("1090");
    r.RunBlocks({"\x05", "H|x", "O|1|111", AeResult("1", "^^^GLU", "-^", "", ""), "R|1|^^^PRO|+^30|^mg/dL||",
                 "R|2|^^^PH|6.5|", "O|2", AeResult("1", "^^^KET", "+^", "", ""), "O|3|333",
                 AeResult("1", "^^^BLD", "+^", "", ""), "L|1"},
                11);
    EXPECT_EQ(qz::test::ScanHandOver(r.HandOverFolder()).errorFiles, 3);
    EXPECT_EQ(qz::test::HandedOverCells(r.HandOverFolder(), {3, 8, 13}),
              (std::vector<std::string>{"111:GLU(定性):-", "333:BLD(定性):+"}));
}

std::string Ax4280Block(const std::string& name, const std::string& mark, const std::string& qual,
                        const std::string& quant, const std::string& unit)
{
    return Record(25).At(1, name).At(7, mark).At(8, qual).At(14, quant).At(20, unit);
}

TEST(AX4280, ReportLinesAndItems)
{
    Harness h("1210");
    std::string line2 = " " + Ax4280Block("GLU", "*", "2+", "500", "mg/dL") + Ax4280Block("PRO", " ", "", "<10", "mg/dL") +
                        Ax4280Block("COLO", " ", "YEL", "", "") + Ax4280Block("", "", "", "", "");
    h.RunBlocks({Record(49)
                     .At(2, "VAX-4280")
                     .At(13, "  R12 ")
                     .At(20, "000123")
                     .At(34, "2026/12/15")
                     .At(45, "10:15"),
                 line2, " " + Ax4280Block("BLD", " ", "-", "", ""), "\x04",
                 Record(30).At(2, "S.G.").At(8, "*").At(15, "1.020")},
                4);
    EXPECT_EQ(Items(h), (std::vector<Row>{{"1210010", "GLU(定性)", "H", "2+", ""},
                                          {"1210140", "GLU", "", "500", "mg/dL"},
                                          {"1210150", "PRO", "", "＜10", "mg/dL"},
                                          {"COLO(定性)", "COLO(定性)", "", "YEL", ""},
                                          {"1210070", "BLD(定性)", "", "-", ""},
                                          {"1210260", "S.G.", "", "1.020", ""}}));
    auto f = FieldsOf(h, 0, 0);
    EXPECT_EQ(f[0], "20261215");
    EXPECT_EQ(f[1], "101500");
    EXPECT_EQ(f[3], "123");
    EXPECT_EQ(f[6], "");
    EXPECT_EQ(f[17], "R12");
    // Date and time fields padded with blanks are trimmed before their separators go.
    h.RunBlocks({Record(49).At(2, "VAX-4280").At(34, "2026/1/5  ").At(45, "9:05 "), line2}, 1);
    EXPECT_EQ(FieldsOf(h, 0, 0)[0], "202615");
    EXPECT_EQ(FieldsOf(h, 0, 0)[1], "90500");

    h.RunBlocks({Record(20).At(2, "VAX-4030"), line2}, 1);
    EXPECT_EQ(h.Lines(), Lines{"ERROR:測定種別エラー。str=VAX,1210,Analyser"});
    ParseReport r = h.RunBlocks({}, 0);
    EXPECT_TRUE(r.handedOver.empty()); // an empty reception hands over no empty result
}

std::string UsRecord(const std::string& id, const std::string& sample, const std::string& error,
                     const std::vector<std::string>& tests)
{
    std::string r = "\x02" + id + ",x,x," + sample + "," + error + ",x,2026/12/15,10:15";
    for (const std::string& t : tests)
        r += "," + t;
    return r;
}

// A test field: read mark "0", abnormal mark, two results of six characters.
std::string UsTest(const std::string& mark, const std::string& first, const std::string& second, char read = '0')
{
    return std::string(1, read) + mark + Record(6).At(1, first).str() + Record(6).At(7 - second.size(), second).str();
}

TEST(US2200, FramesMarksAndInstrumentErrors)
{
    Harness h("1840");
    h.RunBlocks({UsRecord("000123", "S00000012", "0000", {UsTest(" ", "1+", "0.50"), UsTest(" ", "2+", "10", '1'), UsTest("?", "3+", "007"), UsTest("!", "", "0")}),
                 UsRecord("AB1", "S00000013", "0", {UsTest("*", "<1", "")}), "\x04"},
                2);
    ASSERT_EQ(h.Files().size(), 2u);
    EXPECT_EQ(Items(h, 0), (std::vector<Row>{{"1840010", "URO(定性)", "", "1+", ""},
                                             {"1840150", "URO", "", "0.50", ""},
                                             {"1840030", "BIL(定性)", "H", "3+", ""},
                                             {"1840170", "BIL", "H", "7", ""},
                                             {"1840180", "KET", "H", "0", ""}}));
    EXPECT_EQ(FieldsOf(h, 0, 2)[18], "異常発色(疑)");
    EXPECT_EQ(FieldsOf(h, 0, 4)[18], "異常発色(強度)");
    auto f = FieldsOf(h, 0, 0);
    EXPECT_EQ(f[0], "20261215");
    EXPECT_EQ(f[1], "1015");
    EXPECT_EQ(f[3], "123");
    EXPECT_EQ(f[6], "00000012");
    EXPECT_EQ(FieldsOf(h, 1, 0)[3], "0");
    EXPECT_EQ(Items(h, 1), (std::vector<Row>{{"1840010", "URO(定性)", "H", "＜1", ""}}));
    // Both files' closing lines name the last record's patient.
    const std::vector<std::string> closing = ClosingLinesOf(h.pane);
    ASSERT_EQ(closing.size(), 2u);
    EXPECT_EQ(closing[0], closing[1]);
    EXPECT_EQ(closing[0].rfind("出力完了(Write) -- 1840-0-", 0), 0u);

    struct Case {
        const char *code, *error;
        const char* line; // null: no error
    } cases[] = {{"1840", "1030", "ERROR:試験紙設定不良(試験紙先端が見つからない),1840,Analyser"},
                 {"1840", "9999", "ERROR:,1840,Analyser"},
                 {"1840", "12345", nullptr},
                 {"2040", "1030", nullptr},
                 {"2040", "000", nullptr},
                 {"2040", "103", "ERROR:試験紙先端が見つからない,2040,Analyser"}};
    for (const Case& c : cases) {
        Harness g(c.code);
        g.RunBlocks({UsRecord("1", "S1", "0", {UsTest(" ", "1+", "")}), UsRecord("2", "S2", c.error, {UsTest(" ", "2+", "")}),
                     UsRecord("3", "S3", "0", {UsTest(" ", "3+", "")}), "\x04"},
                    3);
        if (c.line) {
            ASSERT_EQ(g.Files().size(), 2u) << c.error; // the rest of the reception is not read
            EXPECT_EQ(g.Files()[1], Lines{c.line});
        } else {
            EXPECT_EQ(g.Files().size(), 3u) << c.error;
        }
    }

    // A record of a control sample ends its frame; its empty file is not handed over.
    ParseReport r = h.RunBlocks({UsRecord("1", "C00000001", "0", {UsTest(" ", "1+", "")}), "\x04"}, 1);
    EXPECT_TRUE(h.Files().empty());
    EXPECT_TRUE(r.deletedEmpty);
}

// US-1200 records: comma-separated fields, items 9 to 22 of status, flag, mark (6) and value (6).
std::string Us1200(const std::string& id, const std::string& sample, const std::string& error,
                   const std::vector<std::pair<std::size_t, std::string>>& items)
{
    std::vector<std::string> f(22);
    f[0] = "\x02" + id;
    f[3] = sample;
    f[4] = error;
    f[6] = "2024/05/14";
    f[7] = "10:25";
    for (std::size_t i = 8; i < 22; ++i)
        f[i] = "1" + std::string(13, ' ');
    for (const auto& [row, field] : items)
        f[7 + row] = field;
    std::string record;
    for (const std::string& field : f)
        record += (record.empty() ? "" : ",") + field;
    return record + ",x";
}

// One item field: status "0", the flag, the mark in characters 3 to 8 and the value in 9 to 14.
std::string Us1200Item(const std::string& flag, const std::string& mark, const std::string& value)
{
    return "0" + flag + Record(6).At(1, mark).str() + Record(6).At(7 - value.size(), value).str();
}

TEST(US1200, QualitativeAndQuantitativeLinesControlsAndErrors)
{
    Harness h("2290");
    // Block file 0 as the analyser's PC leaves it: records ended by CR LF.
    h.RunBlocks({Us1200("000456", "N00001234", "0000",
                        {{2, Us1200Item(" ", "2+", "0.06")}, {5, Us1200Item("?", "-", "<0.1")}, {6, Us1200Item("*", "", "12")}, {7, "1 7.0      7.0"}}) +
                     "\r\n" + Us1200("AB12", "X1234567890", "9999", {{1, Us1200Item(" ", "+-", "2.0")}}) + "\r\n" +
                     Us1200("7", "C00000001", "5010", {{1, Us1200Item(" ", "+", "1.0")}}) + "\r\n" +
                     Us1200("8", "N00000008", "0000", {{1, Us1200Item(" ", "+", "1.0")}}) + "\r\n"},
                1);
    // Each sample record in a result file of its own: the main program files a result file under
    // its first line's patient.
    ASSERT_EQ(h.Files().size(), 2u);
    EXPECT_EQ(Items(h), (std::vector<Row>{{"2290020", "BLD(定性)", "", "2+", ""},
                                          {"2290170", "BLD", "", "0.06", "mg/dL"},
                                          {"2290050", "GLU(定性)", "H", "-", ""},
                                          {"2290200", "GLU", "H", "＜0.1", "mg/dL"},
                                          {"2290210", "PRO", "H", "12", "mg/dL"}}));
    EXPECT_EQ(Items(h, 1), (std::vector<Row>{{"2290010", "URO(定性)", "", "+-", ""},
                                             {"2290160", "URO", "", "2.0", "mg/dL"}}));
    EXPECT_EQ(Cells(FieldsOf(h, 0, 0), {1, 2, 4, 7}), (Lines{"20240514", "1025", "456", "00001234"}));
    EXPECT_EQ(FieldsOf(h, 0, 2)[18], "異常発色(疑)");
    EXPECT_EQ(FieldsOf(h, 0, 4)[18], "");
    // Letters give patient 0; the sample number is characters 2 to 9 as they stand.
    EXPECT_EQ(Cells(FieldsOf(h, 1, 0), {4, 7}), (Lines{"0", "12345678"}));
    // The control record stops the block file: the record after it is not read.
    EXPECT_TRUE(std::any_of(h.pane.begin(), h.pane.end(),
                            [](const std::string& l) { return l.rfind("コントロールのため出力なし -- 2290", 0) == 0; }));

    h.RunBlocks({Us1200("1", "N00000001", "5010", {{1, Us1200Item(" ", "+", "1.0")}}) + "\r\n"}, 1);
    EXPECT_EQ(h.Lines(), Lines{"ERROR:試験紙が認識できません,2290,Analyser"});
    // After a sample's lines the error line goes in a file of its own: the main program stores
    // nothing of a file before its error line.
    h.RunBlocks({Us1200("8", "N00000008", "0000", {{1, Us1200Item(" ", "+", "1.0")}}) + "\r\n" +
                 Us1200("1", "N00000001", "5010", {{1, Us1200Item(" ", "+", "1.0")}}) + "\r\n"},
                1);
    ASSERT_EQ(h.Files().size(), 2u);
    EXPECT_EQ(h.Files()[0].size(), 2u);
    EXPECT_EQ(h.Files()[1], Lines{"ERROR:試験紙が認識できません,2290,Analyser"});

    // Two block files, two result files: both closing lines name the patient read last.
    h.pane.clear();
    h.ctx.entryKey = "E";
    h.RunBlocks({Us1200("000456", "N00001234", "0000", {{1, Us1200Item(" ", "+", "1.0")}}) + "\r\n",
                 Us1200("457", "N00001235", "0000", {{1, Us1200Item(" ", "+", "1.0")}}) + "\r\n"},
                2);
    ASSERT_EQ(h.Files().size(), 2u);
    const std::vector<std::string> closing = ClosingLinesOf(h.pane);
    EXPECT_EQ(closing, Lines(2, "出力完了(Write) -- 2290-457-E"));

    ParseReport r = h.RunBlocks({Us1200("1", "N00000001", "0000", {}) + "\r\n"}, 1);
    EXPECT_TRUE(h.Files().empty()); // no item of status 0: nothing to hand over
    EXPECT_TRUE(r.deletedEmpty);
}

} // namespace
} // namespace qz::parsers::test
