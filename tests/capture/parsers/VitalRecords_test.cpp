// Blood-pressure meters, scales and the ECG analysis result that send one record, frame or block
// reception per measurement.
#include "tests/capture/parsers/ParserHarness.h"

#include <gtest/gtest.h>

namespace qz::parsers::test {
namespace {

struct Expected {
    const char* code;
    const char* name;
    const char* value;
    const char* unit;
};

// Items, values and units of every result line of the only handed-over file.
void ExpectItems(const Harness& h, const std::vector<Expected>& rows)
{
    const auto lines = h.Lines();
    ASSERT_EQ(lines.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto f = h.Fields(i);
        EXPECT_EQ(f[7], rows[i].code) << i;
        EXPECT_EQ(f[8], rows[i].name) << i;
        EXPECT_EQ(f[13], rows[i].value) << i;
        EXPECT_EQ(f[14], rows[i].unit) << i;
    }
}

// A raw copy of a reception lies somewhere in the data folder's raw tree.
bool HasRawCopy(const Harness& h)
{
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(std::filesystem::path(h.ctx.baseFolder) / "Slog", ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file())
            return true;
    return false;
}

TEST(Hbp9020, SampleRecordPatientAndShortRecords)
{
    Harness h("2020");
    h.Run({"bp,123456              ,2016/02/13,10:22,130,110, 90, 76,"});
    ExpectItems(h, {{"2020010", "収縮期血圧", "130", "mmHg"},
                    {"2020020", "平均血圧", "110", "mmHg"},
                    {"2020030", "拡張期血圧", "90", "mmHg"},
                    {"2020040", "脈拍数", "76", ""}});
    EXPECT_EQ(h.Fields(0)[0], "20160213");
    EXPECT_EQ(h.Fields(0)[1], "102200");
    EXPECT_EQ(h.Fields(3)[3], "123456");

    // A blank ID gives "0", a blank pressure no line, fields behind the pulse are ignored.
    h.Run({"bp,     ,2016/02/13,10:22,130,   , 90, 00,x,y"});
    ASSERT_EQ(h.Lines().size(), 3u);
    EXPECT_EQ(h.Fields(0)[3], "0");
    EXPECT_EQ(h.Fields(1)[7], "2020030");
    EXPECT_EQ(h.Fields(2)[13], "0"); // a measured zero stays

    h.ctx.settings.idEntry = "2";
    h.Run({"bp,123456,2016/02/13,10:22,130,110,90,76"});
    EXPECT_EQ(h.Fields(0)[3], "0");

    // Seven fields: no pulse field. The record is kept and answered with an error line.
    h.ctx.settings.log = "0";
    const ParseReport r = h.Run({"bp,1,2016/02/13,10:22,130,110,90"});
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:受信データ異常。,2020,Analyser"});
    EXPECT_TRUE(HasRawCopy(h));

    h.Run({""});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:受信データなし。,2020,Analyser"});
}

TEST(Hbp9020, AMalformedRecordIsSavedRawOnceWhenTheSlotLogsRawData)
{
    // The slot saves every reception raw; the record the parser refuses is the same reception, so
    // it stays one raw file, not a second copy of the same bytes.
    Harness h("2020");
    h.ctx.settings.log = "1";
    h.Run({"bp,1,2016/02/13,10:22,130,110,90"});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:受信データ異常。,2020,Analyser"});
    std::vector<std::string> raw;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(std::filesystem::path(h.ctx.baseFolder) / "Slog", ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file()) raw.push_back(it->path().filename().string());
    ASSERT_EQ(raw.size(), 1u);
    EXPECT_NE(raw[0].find("_0001.txt"), std::string::npos) << raw[0];
}

std::string MpvRecord(const std::string& kind, const std::string& error)
{
    Record r(151);
    r.At(14, "2403150930").At(25, kind);
    if (kind == "RI")
        r.At(45, error);
    else
        r.At(30, error);
    return r;
}

TEST(Mpv5500, FullRecordErrorsAndKinds)
{
    Harness h("2130");
    Record ra(MpvRecord("RA", "E00"));
    ra.At(34, "S120").At(39, "M 95").At(44, "D 80").At(49, "P 65").At(54, "I80").At(58, "L 12").At(63, "p135");
    ra.At(68, "i00").At(72, "m1").At(75, "r3").At(78, "t 42").At(83, "c1").At(86, "l27");
    ra.At(91, "0000000000004711").At(108, "h165.5 s 88.0 w062.40 f 500.0 e-200.0 b22.9");
    h.Run({ra});
    ExpectItems(h, {{"2130010", "収縮期血圧", "120", "mmHg"}, {"2130020", "平均血圧", "95", "mmHg"},
                    {"2130030", "拡張期血圧", "80", "mmHg"},  {"2130040", "脈拍数", "65", ""},
                    {"2130050", "加圧値", "80", "mmHg"},     {"2130060", "最大脈振幅", "12", ""},
                    {"2130070", "最大圧力", "135", "mmHg"},   {"2130080", "不規則脈数", "0", ""},
                    {"2130090", "体動", "1", ""},             {"2130100", "RT", "3", ""},
                    {"2130110", "測定時間", "42", ""},        {"2130120", "SW", "1", ""},
                    {"2130130", "腕周", "27", "cm"},          {"2130140", "身長", "165.5", "cm"},
                    {"2130150", "座高", "88.0", "cm"},        {"2130160", "体重", "62.40", "kg"},
                    {"2130170", "風袋値", "500.0", "g"},      {"2130180", "プリセット風袋値", "-200.0", "g"},
                    {"2130190", "BMI", "22.9", ""}});
    EXPECT_EQ(h.Fields(0)[0], "20240315");
    EXPECT_EQ(h.Fields(0)[1], "093000");
    EXPECT_EQ(h.Fields(0)[3], "4711");

    // Tags are compared with their case: "P" where "p" belongs gives no line; a text stays as sent.
    ra.At(63, "P135").At(49, "P---");
    h.Run({ra});
    EXPECT_EQ(h.Lines().size(), 18u);
    EXPECT_EQ(h.Fields(3)[13], "---");

    h.Run({Record(MpvRecord("RA", "E44")).At(34, "S120").At(91, "42")});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:(E44)体動あり,2130,Analyser"});

    // RB: six fields, no patient; an error code outside the table reads as a measurement.
    h.Run({Record(MpvRecord("RB", "E99")).At(34, "S120").At(39, "M 95").At(44, "D 80").At(49, "P 65").At(54, "I80")
               .At(58, "L 12").At(63, "p135")});
    EXPECT_EQ(h.Lines().size(), 6u);
    EXPECT_EQ(h.Fields(0)[3], "0");

    h.Run({Record(MpvRecord("RI", "E00")).At(28, "000123").At(49, "120 080 065")});
    ExpectItems(h, {{"2130010", "収縮期血圧", "120", "mmHg"},
                    {"2130030", "拡張期血圧", "80", "mmHg"},
                    {"2130040", "脈拍数", "65", ""}});
    EXPECT_EQ(h.Fields(0)[3], "123");

    const std::string rc = MpvRecord("RC", "E00");
    h.Run({rc});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:未対応のフォーマットです。Rec=" + rc + ",2130,Analyser"});
}

TEST(Tm2571, ColumnsPatientAndLength)
{
    Harness h("2830");
    auto rec = [](const std::string& id, const std::string& values) {
        return Record(43).At(1, "\x02" "0123456").At(9, id).At(25, "9912310830").At(35, values).str();
    };
    h.Run({rec("  000123", "120080072")});
    ExpectItems(h, {{"2830010", "収縮期血圧", "120", "mmHg"},
                    {"2830020", "拡張期血圧", "80", "mmHg"},
                    {"2830030", "脈拍数", "72", ""}});
    EXPECT_EQ(h.Fields(0)[0], "20991231");
    EXPECT_EQ(h.Fields(0)[1], "083000");
    EXPECT_EQ(h.Fields(0)[3], "123");

    h.Run({rec("", "120   000")});
    ASSERT_EQ(h.Lines().size(), 2u);
    EXPECT_EQ(h.Fields(1)[13], "0");
    EXPECT_EQ(h.Fields(1)[3], "0");

    h.ctx.settings.idEntry = "2";
    h.Run({rec("42", "120080072")});
    EXPECT_EQ(h.Fields(0)[3], "0");

    // Nine characters: a warning only. Ten: an empty file, deleted.
    EXPECT_TRUE(h.Run({"123456789"}).handedOver.empty());
    EXPECT_NE(h.pane.back().find("データ<10(Warning) -- 2830-"), std::string::npos);
    const ParseReport ten = h.Run({"1234567890"});
    EXPECT_TRUE(ten.handedOver.empty());
    EXPECT_TRUE(ten.deletedEmpty);
}

TEST(Fcp8000, ConditionLeadsAndIds)
{
    Harness h("3030");
    Record r(200);
    r.At(2, "1").At(3, "240315").At(9, "093015").At(15, "  00012   ").At(43, " 72 833 160  96   0 380 416 0.85").At(75, "51.20");
    r.At(197, "34");
    h.Run({r});
    ExpectItems(h, {{"3030010", "種別", "負荷中", ""},  {"3030020", "HR", "72", "bpm"},
                    {"3030030", "RR", "833", "ms"},     {"3030040", "PR", "160", "ms"},
                    {"3030050", "QRS", "96", "ms"},     {"3030060", "AXIS", "0", "ms"},
                    {"3030070", "QT", "380", "ms"},     {"3030080", "Qtc", "416", "ms(換算)"},
                    {"3030090", "V1_Sa", "0.85", "mV"}, {"3030100", "V5_Ra", "1.20", "mV"}});
    EXPECT_EQ(h.Fields(0)[0], "20240315");
    EXPECT_EQ(h.Fields(0)[1], "093015");
    EXPECT_EQ(h.Fields(0)[3], "1234");

    // Lead 6 (or blank), a blank field, an unknown condition, a record too short for the second ID part.
    Record s(80);
    s.At(2, "3").At(3, "240315").At(9, "093015").At(15, "A-1").At(43, " 72").At(75, " >2.5");
    h.Run({s});
    ExpectItems(h, {{"3030010", "種別", "3", ""}, {"3030020", "HR", "72", "bpm"}, {"3030110", "V6_Ra", "＞2.5", "mV"}});
    EXPECT_EQ(h.Fields(0)[3], "A-1");

    // A blank condition still gives its line; one character gives nothing.
    h.Run({Record(10).str()});
    ExpectItems(h, {{"3030010", "種別", "", ""}});
    EXPECT_TRUE(h.Run({"0"}).deletedEmpty);
    h.Run({""});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:受信データなし。,3030,Analyser"});
}

TEST(Seca, BlockLinesDateAndSigns)
{
    Harness h("1980");
    h.RunBlocks({"240315093015\r\n", "ST,+065.40kg\r\n", "ST,+172.5 cm\r\n", "ST, 12.0 KG\r\n"}, 3);
    ExpectItems(h, {{"1980010", "体重", "65.40", "kg"}, {"1980020", "身長", "172.5", "cm"}});
    EXPECT_EQ(h.Fields(0)[0], "20240315");
    EXPECT_EQ(h.Fields(0)[1], "093015");
    EXPECT_EQ(h.Fields(0)[3], "0");

    // Without a date line: today and 000000; "+" goes, a minus stays (a scale not zeroed reads below
    // zero, not above); the last date line wins.
    h.RunBlocks({"ST,-000.5 kg\r\nST,-0172.5cm\r\n"}, 0);
    EXPECT_EQ(h.Fields(0)[0], "20261216");
    EXPECT_EQ(h.Fields(0)[1], "000000");
    EXPECT_EQ(h.Fields(0)[13], "-0.5");
    EXPECT_EQ(h.Fields(1)[13], "-172.5");
    h.RunBlocks({"240315093015\r\nST,+065.40kg\r\n250101120000\r\n"}, 0);
    EXPECT_EQ(h.Fields(0)[0], "20250101");
    // A blank line is no date line: it does not turn the date into "20".
    h.RunBlocks({"240315093015\r\n\r\nST,+065.40kg\r\n", "\r\n"}, 1);
    EXPECT_EQ(h.Fields(0)[0] + h.Fields(0)[1], "20240315093015");

    h.ctx.settings.idEntry = "2";
    EXPECT_TRUE(h.RunBlocks({"240315093015\r\nST, 12.0 lb\r\n"}, 0).deletedEmpty);
    h.RunBlocks({"ST,+065.40kg\r\n"}, 0);
    EXPECT_EQ(h.Fields(0)[3], "0");
}

TEST(Ad6350, FramesKeysAndComments)
{
    Harness h("2400");
    h.RunBlocks({"\x02SY,+170.5cm", "\x02TZ,+ 65.40kg", "\x02XX,+1.0kg", "\x02OV,+200.0kg", "\x02SE,",
                 "\x02ZK,-5cm"},
                5);
    ExpectItems(h, {{"2400010", "身長", "170.5", "cm"},
                    {"2400020", "体重", "65.40", "kg"},
                    {"2400020", "体重", "200.0", "kg"},
                    {"2400030", "座高", "5", "cm"}}); // every "-" goes with the unit and "+"
    EXPECT_EQ(h.Fields(0)[0], "20261216");
    EXPECT_EQ(h.Fields(0)[1], "000000");
    EXPECT_EQ(h.Fields(0)[18], "");
    EXPECT_EQ(h.Fields(2)[18], "体重オーバー");
    EXPECT_EQ(h.Fields(3)[18], "");

    h.ctx.settings.idEntry = "2";
    h.RunBlocks({"\x02TE,0kg"}, 0);
    EXPECT_EQ(h.Fields(0)[18], "エラー");
    EXPECT_EQ(h.Fields(0)[13], "0");
    EXPECT_EQ(h.Fields(0)[3], "");
    EXPECT_TRUE(h.RunBlocks({"\x02XX,1"}, 0).deletedEmpty);

    // A keyed frame without its reading is refused alone (raw copy, log line, an error file of its
    // own); the frames beside it go over.
    h.pane.clear();
    h.RunBlocks({"\x02TZ,+60.0kg", "\x02ZE", "\x02SY,150.0cm"}, 2);
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].size(), 2u);
    EXPECT_EQ(files[1], (std::vector<std::string>{"ERROR:受信データ異常。,2400,Analyser"}));
    EXPECT_TRUE(HasRawCopy(h));
}

TEST(Bf220, PositionsBodyTypeAndQuotes)
{
    Harness h("2480");
    h.Run({"\"24/03/15\",'09:30',9,0,x,y,172.5,65.40,z,18.5,12.1,53.3,39.0,22.0,65.5,0,1500,extra"});
    ExpectItems(h, {{"2480010", "体型", "スタンダード", ""}, {"2480020", "身長", "172.5", "cm"},
                    {"2480030", "体重", "65.40", "kg"},     {"2480040", "体脂肪率", "18.5", "%"},
                    {"2480050", "脂肪量", "12.1", "kg"},    {"2480060", "除脂肪量", "53.3", "kg"},
                    {"2480070", "体水分量", "39.0", "kg"},  {"2480080", "BMI", "22.0", ""},
                    {"2480090", "標準体重", "65.5", "kg"},  {"2480100", "肥満度", "0", "%"},
                    {"2480110", "基礎代謝量", "1500", "kcal"}});
    EXPECT_EQ(h.Fields(0)[0], "20240315");
    EXPECT_EQ(h.Fields(0)[1], "093000");

    h.Run({"24/03/15,09:30,9,2,x,y,,65.4"});
    ExpectItems(h, {{"2480010", "体型", "アスリート", ""}, {"2480020", "身長", "", "cm"}, {"2480030", "体重", "65.4", "kg"}});
    h.Run({"24/03/15,09:30,9"});
    EXPECT_TRUE(h.Files().empty()); // no line: no empty result goes over
}

TEST(Dc217a, KeysOfBothModelsAndLastField)
{
    const std::string record =
        "{0,16,~0,1,MO,\"DC-217A\",ID,\"0000042\",DA,\"24/03/15\",TI,\"09:30\",Bt,0,GE,1,AG,40,Hm,172.5,"
        "Wk,65.40,sW,3,wW,39.0,ww,55.1,rJ,12,Da";
    for (const char* code : {"2520", "2840"}) {
        Harness h(code);
        h.Run({record});
        const std::string c = code;
        ExpectItems(h, {{(c + "010").c_str(), "体型", "スタンダード", ""},
                        {(c + "020").c_str(), "身長", "172.5", "cm"},
                        {(c + "040").c_str(), "体重", "65.40", "kg"},
                        {(c + "090").c_str(), "全身筋肉スコア", "少:レベル-3", ""},
                        {(c + "110").c_str(), "体水分量", "39.0", "kg"},
                        {(c + "115").c_str(), "体水分率", "55.1", "%"},
                        {(c + "180").c_str(), "基礎代謝判定", "燃えやすい(筋肉量多い)", ""}});
        EXPECT_EQ(h.Fields(0)[0], "20240315");
        EXPECT_EQ(h.Fields(0)[1], "093000");
        EXPECT_EQ(h.Fields(0)[3], "42");
    }
    // "Da" dates too; an item before the date keys carries the defaults, and as a measurement of
    // another date and time it goes over in a file of its own.
    Harness h("2520");
    h.Run({"Wk,60.0,Da,24/01/02,TI,10:11,Wk,61.0"});
    const auto files = h.Files();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].at(0).substr(0, 9), "00000000,");
    EXPECT_EQ(files[1].at(0).substr(0, 16), "20240102,101100,");
}

TEST(Bd715a, WeightsDatedByTheClock)
{
    Harness h("3010");
    h.Run({"{0,16,MO,\"BD-715A\",Wg,3.456,Ta,0.5,Rg,\"3.300\",CS,1A"});
    ExpectItems(h, {{"3010010", "体重", "3.456", "kg"}, {"3010020", "授乳前体重", "3.300", "kg"}});
    EXPECT_EQ(h.Fields(0)[0], "20261216");
    EXPECT_EQ(h.Fields(0)[1], "102030");
    EXPECT_EQ(h.Fields(0)[3], "0");
    EXPECT_TRUE(h.Run({"MO,BD-715A,Ta,0.5,Wg"}).deletedEmpty);
    h.Run({""});
    EXPECT_EQ(h.Lines(), std::vector<std::string>{"ERROR:受信データなし。,3010,Analyser"});
}

} // namespace
} // namespace qz::parsers::test
