// TANITA body-composition scales: keyed records, positional records and computed values.
#include "tests/capture/parsers/ParserHarness.h"

#include "capture/parsers/bodycomp/TanitaRecord.h"
#include "base/foundation/Text.h"

#include <gtest/gtest.h>

namespace qz::parsers::test {
namespace {

// "f0,...,f<first-1>" followed by `tail`: header fields at their numbers.
std::string Fields(std::vector<std::pair<std::size_t, std::string>> set, std::size_t count, const std::string& tail)
{
    std::vector<std::string> f(count);
    for (auto& [i, v] : set)
        f[i] = v;
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        out += (i ? "," : "") + f[i];
    return out + tail;
}

std::string Mc190(const std::string& model, const std::string& keys)
{
    return Fields({{9, model}, {11, "\"000123\""}, {15, "15/01/20"}, {17, "18:41"}}, 18, keys);
}

TEST(TanitaKeyed, Mc190HeaderKeysAndValues)
{
    Harness h("0970");
    h.Run({Mc190(" \"MC-190\" ", ",Bt,0,FW,23.5,Hm,0170.0,sW,0,sW,-2,fw,9,Fw,9,IF,<5,GH,512,QF,33,Bt,1")});
    const auto lines = h.Lines();
    ASSERT_EQ(lines.size(), 9u);
    const struct {
        const char* code;
        const char* name;
        const char* value;
        const char* unit;
    } rows[] = {{"0970010", "体型モード", "スタンダード", ""}, {"0970050", "体脂肪率", "23.5", "％"},
                {"0970020", "身長", "170.0", "cm"},           {"0970090", "全身筋肉スコア", "0", ""},
                {"0970090", "全身筋肉スコア", "-2", ""},       {"0970170", "内臓脂肪レベル", "＜5", ""},
                {"0970570", "左半身[R(5kHz)]", "512", "Ω"},    {"0971040", "両足[X(500kHz)]", "33", "Ω"},
                {"0970010", "体型モード", "", ""}};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(i);
        const auto f = h.Fields(i);
        EXPECT_EQ(f[7], rows[i].code);
        EXPECT_EQ(f[8], rows[i].name);
        EXPECT_EQ(f[13], rows[i].value);
        EXPECT_EQ(f[14], rows[i].unit);
        EXPECT_EQ(f[3], "123");
        EXPECT_EQ(f[0], "20150120");
        EXPECT_EQ(f[1], "184100");
    }

    h.Run({Mc190("MC-980", ",Wk,60")});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:検査機器不明　-MC-980,0970,Analyser"});
    // Too few fields even for the model: refused with its raw data, like a cut record of the model.
    EXPECT_TRUE(h.Run({"a,b,c"}).errorLine);
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:受信データ異常。,0970,Analyser"});
    h.Run({""});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:受信データなし。,0970,Analyser"});
    // A record of the model that cannot be read whole is refused with its raw data and an error
    // line, never handed over with a value, or its date, missing.
    for (const std::string& record :
         {Mc190("MC-190", ",Bt,x,FW,23.5"), Mc190("MC-190", ",FW,23.5,nG"),
          Fields({{9, "MC-190"}, {11, "123"}}, 12, ",FW,23.5")}) {
        const ParseReport r = h.Run({record});
        EXPECT_TRUE(r.errorLine) << record;
        EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:受信データ異常。,0970,Analyser"}) << record;
    }
    h.ctx.settings.idEntry = "2";
    h.ctx.patientId = "777";
    h.Run({Mc190("MC-180", ",Wk,60")});
    EXPECT_EQ(h.Fields(0)[3], "777");
}

TEST(TanitaKeyed, Mc980FullAndShortRecords)
{
    Harness h("1750");
    const std::string head = Fields({{9, "MC-980"}, {11, "42"}, {15, "2015/01/20"}, {17, "09:05"}}, 18, "");
    std::string full = head + ",sW,-2,gt,-1.5,Pt,0.0,Bt,1,Bt,2,FW,21.0,Sf,,jF,12,pF,7.5,rJ,0";
    full += std::string(150, ' ');
    h.Run({full});
    ASSERT_EQ(h.Lines().size(), 8u);
    EXPECT_EQ(h.Fields(0)[0], "20150120");
    EXPECT_EQ(h.Fields(0)[4], "1750");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"1510040", "-2"}, {"1510135", "-1.5"}, {"1510010", "0.0"}, {"1510000", "アスリート"},
        {"1510020", "21.0"}, {"1510645", "12"}, {"1510675", "7.5"}, {"1510100", "0"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(h.Fields(i)[7], expected[i].first) << i;
        EXPECT_EQ(h.Fields(i)[13], expected[i].second) << i;
    }

    // Under 150 characters: a weighing of tare and weight, an empty value written too.
    h.Run({Fields({{5, "MC-780"}, {7, "7"}, {9, "2015/01/20"}, {11, "09:05"}}, 12, ",Pt,,Wk,60.2,FW,20")});
    ASSERT_EQ(h.Lines().size(), 2u);
    EXPECT_EQ(h.Fields(0)[13], "");
    EXPECT_EQ(h.Fields(1)[7], "1510015");
    EXPECT_EQ(h.Fields(1)[3], "7");
    h.Run({Fields({{5, "MC-190"}}, 12, "")});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:検査機器不明　-MC-190,1750,Analyser"});
}

TEST(TanitaKeyed, DcScalesReadKeysWhereTheyStand)
{
    Harness h("1430");
    h.Run({"Wk,60.5,ID,\"000321\",DA,\"15/01/20\",TI,\"18:41\",Bt,1,sW,17,sW,9,rJ,12,rJ,0,Hm,\"170\", FW,20,MO"});
    // The line before the keys keeps the defaults, and goes over in a file of its own: the main
    // program files a result file under its first line's patient and date.
    auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    ASSERT_EQ(files[0].size(), 1u);
    auto f = Split(files[0][0], ',');
    EXPECT_EQ((std::vector<std::string>{f[0], f[1], f[3]}), (std::vector<std::string>{"00000000", "000000", "0"}));
    const auto lines = files[1];
    ASSERT_EQ(lines.size(), 6u);
    const auto Value = [&](std::size_t n) { return Split(lines[n], ',')[13]; };
    f = Split(lines[0], ',');
    EXPECT_EQ((std::vector<std::string>{f[0], f[1], f[3]}), (std::vector<std::string>{"20150120", "184100", "321"}));
    EXPECT_EQ(Value(0), "1");
    EXPECT_EQ(Value(1), "17");
    EXPECT_EQ(Value(2), "平均:0");
    EXPECT_EQ(Value(3), "燃えやすい(筋肉量多い)");
    EXPECT_EQ(Value(4), "0");
    EXPECT_EQ(Value(5), "\"170\"");

    // The command-line patient comes in through the "ID" key only: without one the patient stays "0",
    // with one it replaces the record's ID from there on.
    for (const char* code : {"1430", "2090", "2520", "2840"}) {
        Harness s(code);
        s.ctx.settings.idEntry = "2";
        s.ctx.patientId = "55";
        s.Run({"Wk,60.5"});
        ASSERT_EQ(s.Lines().size(), 1u) << code;
        EXPECT_EQ(s.Fields(0)[3], "0") << code;
        s.Run({"Wk,60.5,ID,\"7\",Wk,61.0"});
        files = s.Files();
        ASSERT_EQ(files.size(), 2u) << code;
        EXPECT_EQ(Split(files[0].at(0), ',')[3], "0") << code;
        EXPECT_EQ(Split(files[1].at(0), ',')[3], "55") << code;
    }

    Harness dc430("2090");
    dc430.Run({"\"ID\", \"0042\" ,\"Wk\",\" 60.5\",ww,55.1,gf,3.2,rA,40,Bt,0"});
    ASSERT_EQ(dc430.Lines().size(), 4u);
    EXPECT_EQ(dc430.Fields(0)[3], "42");
    EXPECT_EQ(dc430.Fields(0)[7], "2090040");
    EXPECT_EQ(dc430.Fields(0)[13], "60.5");
    EXPECT_EQ(dc430.Fields(1)[7], "2090120");
    EXPECT_EQ(dc430.Fields(2)[8], "GS予測脂肪量");
    EXPECT_EQ(dc430.Fields(3)[13], "スタンダード");
}

// An MC-980A record cut after a key (the key in its last field, no value behind it) is refused (an
// error line, said in the log), full or weighing, instead of being read as far as it goes.
TEST(TanitaKeyed, Mc980RecordCutAfterAKeyIsRefused)
{
    Harness h("1510");
    const std::string head = Fields({{9, "MC-980"}, {11, "42"}, {15, "2015/01/20"}, {17, "09:05"}}, 18, "");
    const std::string weighing = Fields({{5, "MC-780"}, {7, "7"}, {9, "2015/01/20"}, {11, "09:05"}}, 12, "");
    // A weighing of fewer than six fields lacks even its model field.
    for (const std::string& cut : {head + ",XX," + std::string(150, 'y') + ",Wk,60.5,FW", weighing + ",Pt,0.5,Wk",
                                   std::string("a,b,Pt,0.5,Wk")}) {
        EXPECT_TRUE(h.Run({cut}).errorLine) << cut;
        EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:受信データ異常。,1510,Analyser"}) << cut;
    }
    // A last field that is a key of the full record only is no key of a weighing.
    h.Run({weighing + ",Wk,60.5,FW"});
    ASSERT_EQ(h.Lines().size(), 1u);
    EXPECT_EQ(h.Fields(0)[13], "60.5");
}

// A key in the record's last field has no value, and a score or judgement too large for a whole
// number has no text: the DC-320 and DC-430 refuse such a record (an error line, said in the log)
// instead of writing what comes before it; the DC-217A reads it as far as it goes.
TEST(TanitaKeyed, ARecordThatCannotBeReadWholeIsRefused)
{
    for (const char* code : {"1430", "2090"})
        for (const char* record : {"ID,\"7\",Wk,60.5,FW", "ID,\"7\",Wk,60.5,TI", "Wk,60.5,sW,99999999999,FW,20",
                                   "Wk,60.5,rJ,-3000000000"}) {
            Harness h(code);
            EXPECT_TRUE(h.Run({record}).errorLine) << code << " " << record;
            EXPECT_EQ(h.Lines(), std::vector<std::string>{std::string("ERROR:受信データ異常。,") + code + ",Analyser"})
                << code << " " << record;
        }
    Harness h("1430");
    h.Run({"Wk,60.5,sW,2147483647,MO"});
    ASSERT_EQ(h.Lines().size(), 2u);
    EXPECT_EQ(h.Fields(1)[13], "2147483647");
    Harness dc217a("2520");
    dc217a.Run({"ID,\"7\",Wk,60.5,FW"});
    ASSERT_EQ(dc217a.Lines().size(), 1u);
    EXPECT_EQ(dc217a.Fields(0)[13], "60.5");
}

// Two measurements within the quiet time arrive as one text, the first's checksum field glued to
// the second's opening field: each patient's items go over in a result file of their own, since
// the main program files a result file under its first line's patient and date.
TEST(TanitaKeyed, TwoMeasurementsInOneTextGoOverInTwoFiles)
{
    Harness h("1430");
    h.Run({"{0,16,~0,1,MO,\"DC-320\",ID,\"0001\",DA,\"15/01/20\",TI,\"18:41\",Wk,60.5,FW,20.1,CS,4A"
           "{0,16,~0,1,MO,\"DC-320\",ID,\"0002\",DA,\"15/01/20\",TI,\"18:42\",Wk,71.0,CS,5B"});
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    ASSERT_EQ(files[0].size(), 2u);
    ASSERT_EQ(files[1].size(), 1u);
    for (const std::string& line : files[0]) {
        const auto f = Split(line, ',');
        EXPECT_EQ((std::vector<std::string>{f[0], f[1], f[3]}), (std::vector<std::string>{"20150120", "184100", "1"}));
    }
    const auto f = Split(files[1][0], ',');
    EXPECT_EQ((std::vector<std::string>{f[0], f[1], f[3], f[7], f[13]}),
              (std::vector<std::string>{"20150120", "184200", "2", "1430040", "71.0"}));
}

TEST(TanitaPositional, Bc108FieldsScoresAndEmptyFiles)
{
    Harness h("1710");
    std::vector<std::string> f(52);
    f[0] = "15/01/20";
    f[1] = "18:41";
    f[2] = "2";
    f[6] = "0";
    f[7] = "";
    f[8] = "12.5";
    f[43] = "";
    f[44] = "-1";
    f[49] = "30.1";
    f[50] = "9";
    f[51] = "8";
    std::string rec;
    for (std::size_t i = 0; i < f.size(); ++i)
        rec += (i ? "," : "") + f[i];
    h.Run({rec});
    ASSERT_EQ(h.Lines().size(), 10u); // body type, weight, fat mass, six scores, total muscle
    EXPECT_EQ(h.Fields(0)[13], "アスリート");
    EXPECT_EQ(h.Fields(1)[7], "1710030");
    EXPECT_EQ(h.Fields(1)[13], "0");
    EXPECT_EQ(h.Fields(2)[7], "1710050");
    EXPECT_EQ(h.Fields(3)[7], "1710400");
    EXPECT_EQ(h.Fields(3)[13], "0");
    EXPECT_EQ(h.Fields(4)[13], "-1");
    EXPECT_EQ(h.Fields(9)[7], "1710460");
    EXPECT_EQ(h.Fields(0)[3], "0");

    h.Run({"15/01/20,18:41,1,,"});
    EXPECT_TRUE(h.Files().empty());
    EXPECT_NE(h.pane.back().find("Size=0のため出力なし -- "), std::string::npos);
    // A body type that is no number is not the scale's record: refused, not passed over.
    h.Run({"15/01/20,18:41,X"});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:受信データ異常。,1710,Analyser"});
}

TEST(TanitaPositional, Tbf210ComputesWhatTheRecordLacks)
{
    Harness h("1500");
    h.Run({"'15/01/20',\"18:41\",,0,,170.0,65.0,512,20.5,13.3,51.7,37.9"});
    auto lines = h.Lines();
    ASSERT_EQ(lines.size(), 11u);
    EXPECT_EQ(h.Fields(0)[13], "スタンダード");
    EXPECT_EQ(h.Fields(0)[0], "20150120");
    EXPECT_EQ(h.Fields(1)[13], "170");
    const char* computed[][2] = {{"1500090", "22.5"}, {"1500100", "63.6"}, {"1500110", "2.2"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(h.Fields(8 + i)[7], computed[i][0]);
        EXPECT_EQ(h.Fields(8 + i)[13], computed[i][1]);
    }

    // A height of zero when BMI is due, or a standard weight of zero when the degree of obesity is
    // due, leaves a quotient that cannot be worked out: the measurement is refused (an error line,
    // said in the log), none of its values go over as if measured.
    for (const char* zero : {"15/01/20,18:41,,0,,0,0.0", "15/01/20,18:41,,0,,170,65,512,20,13,51,37,,0",
                             "15/01/20,18:41,,0,,0.0,65,512,20,13,51,37,22.5"}) {
        EXPECT_TRUE(h.Run({zero}).errorLine) << zero;
        EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:受信データ異常。,1500,Analyser"}) << zero;
    }
    // A height of zero with nothing to divide by it is a measured zero; a received 0.0 stays one.
    h.Run({"15/01/20,18:41,,0,,0,0.0,512,20,13,51,37,22.5,63.6,1.0"});
    ASSERT_EQ(h.Lines().size(), 11u);
    EXPECT_EQ(h.Fields(1)[13], "0");
    EXPECT_EQ(h.Fields(2)[13], "0");

    h.Run({"15/01/20,18:41,,0,,170,65,512,20,13,51,37,,64.0"});
    lines = h.Lines();
    EXPECT_EQ(h.Fields(static_cast<int>(lines.size()) - 1)[7], "1500110");
    EXPECT_EQ(h.Fields(lines.size() - 1)[13], "1.6");
    h.Run({"15/01/20,18:41"});
    EXPECT_TRUE(h.Files().empty());
}

// The body type of these scales is the text "0" or "2" itself, read trimmed: a value that only
// reads as 0 or 2 ("0.0", "00", "+0", "2.0") is no body type and goes over as the value it is.
// The TBF-210 converts before its single-precision step, so there "2.0" becomes the number 2.
TEST(TanitaBodyType, OnlyTheTextZeroOrTwoIsConverted)
{
    const struct {
        const char* sent;
        const char* written;       // the keyed scales and the BF-220: value rules only
        const char* writtenTbf210; // after the single-precision step
    } rows[] = {{"0", "スタンダード", "スタンダード"},
                {"2", "アスリート", "アスリート"},
                {" 2 ", "アスリート", "アスリート"},
                {"0.0", "0.0", "0"},
                {"00", "0", "0"},
                {"+0", "0", "0"},
                {"2.0", "2.0", "2"},
                {"1", "1", "1"},
                {"3", "3", "3"},
                {"A", "A", "A"}};
    const struct {
        const char* code;
        std::string (*record)(const std::string& type);
    } scales[] = {
        {"1430", [](const std::string& t) { return "Bt," + t + ",Wk,60.5"; }},
        {"2090", [](const std::string& t) { return "\"Bt\",\"" + t + "\",Wk,60.5"; }},
        {"2520", [](const std::string& t) { return "Bt," + t + ",Wk,60.5"; }},
        {"2840", [](const std::string& t) { return "Bt," + t + ",Wk,60.5"; }},
        {"2480", [](const std::string& t) { return "24/03/15,09:30,9," + t; }},
        {"1500", [](const std::string& t) { return "15/01/20,18:41,,'" + t + "'"; }},
    };
    for (const auto& scale : scales) {
        Harness h(scale.code);
        for (const auto& row : rows) {
            h.Run({scale.record(row.sent)});
            ASSERT_FALSE(h.Lines().empty()) << scale.code << " [" << row.sent << "]";
            const auto f = h.Fields(0);
            EXPECT_EQ(f[7], std::string(scale.code) + "010") << scale.code << " [" << row.sent << "]";
            EXPECT_EQ(f[13], std::string_view(scale.code) == "1500" ? row.writtenTbf210 : row.written)
                << scale.code << " [" << row.sent << "]";
        }
    }
}

} // namespace
} // namespace qz::parsers::test
