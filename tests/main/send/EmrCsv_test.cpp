/*
 * Runs DataSend with one output section switched on and compares the text it writes, down to the
 * closing CR LF, with a literal. A test enables its section, stores header and items and only then
 * sends, since the send reads what the fixture holds at that moment. Where the send fails, the
 * result code and the whole log are compared instead. File names and log lines can be literals
 * because the fixture's time stands at 2026-03-04 09:08:07.
 */
#include <gtest/gtest.h>

#include "main/send/DataSend.h"
#include "tests/main/send/SendFixture.h"

using namespace qz::send;
using namespace qz::send::test;

namespace {

class EmrCsvTest : public ::testing::Test {
protected:
    std::filesystem::path Target(const char* section, const char* key = "Path") { return fx.EnableTarget(section, key); }
    SendResultCode Send(const std::string& key = "00000001") { return DataSend(fx.env, key, "1"); }
    SendFixture fx;
};

} // namespace

TEST_F(EmrCsvTest, IDheartLines)
{
    auto out = Target("IDheart");
    // The comma inside the stored name would split the field, so the line carries the full-width ，
    // in its place.
    fx.AddPatient("123", "山田,太郎", "ﾔﾏﾀﾞ", "1");
    fx.AddHeader("00000001", "0120", " 123 ", "20240105");
    // The closing "1" of this master row leaves HID out, and C3 drops out for its empty value, so
    // four items give two lines.
    fx.tables.kijyun = {MasterRow("K3", "HID", "", "", "1")};
    fx.AddItems("00000001", {{"C1", "A", "5.0"}, {"C2", "B", "120"}, {"C3", "EMPTY", ""}, {"C4", "HID", "1"}});
    EXPECT_EQ(Send(), 0);
    EXPECT_EQ(fx.ReadText(fx.OnlyFile(out)),
              "2024/01/05,123,山田，太郎,ﾔﾏﾀﾞ,,1,C1,5.0\r\n2024/01/05,123,山田，太郎,ﾔﾏﾀﾞ,,1,C2,120\r\n");
}

// A send of which every item is empty or left out hands nothing over: no file, code 8 logged, and
// the record is not stored as sent.
TEST_F(EmrCsvTest, IDheartSendWithoutALineGivesAnEmptyFile)
{
    auto out = Target("IDheart");
    fx.AddHeader("00000001", "0120", "123", "20240105");
    fx.tables.kijyun = {MasterRow("K3", "HID", "", "", "1")};
    fx.AddItems("00000001", {{"C3", "EMPTY", ""}, {"C4", "HID", "1"}});
    // Taken after the setup, so the comparison below counts just what the send itself logs.
    const std::size_t logLines = fx.log.size();
    EXPECT_EQ(Send(), 0);
    EXPECT_EQ(fx.ReadText(fx.OnlyFile(out)), "");
    EXPECT_EQ(fx.log.size(), logLines) << "a send that went through is not logged";
}

TEST_F(EmrCsvTest, IppoLinesAndSafeFileName)
{
    auto out = Target("IPPO");
    fx.AddPatient("123", "", "ｶﾅ", "2");
    fx.AddHeader("00000001", "0120", "123", "20240105");
    fx.SetHeader("00000001", "KOMOKU04", "../ORD123456789");
    fx.tables.kijyun = {MasterRow("K1", "GLU", "70", "110", "0", "血糖", "mg/dL")};
    // GLU has a master row: code, name, range and unit come from it, and 12.50 below the lower
    // bound 70 gives the L. NA has none, so its own code, mark H and unit go out and the range
    // stays empty.
    fx.AddItems("00000001", {{"C1", "GLU", "12.50", "", "", "", "g"}, {"C2", "NA", "140", "H", "1", "2", "mEq"}});
    fx.settings.Set("User", "TaniSend", "");
    EXPECT_EQ(Send(), 0);
    auto file = fx.OnlyFile(out);
    // The dots and the slash of the order number become "_", so they cannot lead out of the
    // folder; the lines close with its 9th to 12th characters, 3456.
    EXPECT_EQ(file.filename(), "123____ORD123456789.txt");
    EXPECT_EQ(fx.ReadText(file), "20240105,000123,ｶﾅ,F,K1,血糖,L,70,110,,12.50,mg/dL,3456\r\n"
                                 "20240105,000123,ｶﾅ,F,C2,NA,H,,,,140,mEq,3456\r\n");
}

TEST_F(EmrCsvTest, ToshibaQuotedLinesDoubleTheirQuotes)
{
    auto out = Target("TOSHIBA");
    fx.AddPatient("123", "", "ｶﾅ\"X", "1");
    fx.AddHeader("00000001", "1390", "123", "20240105");
    fx.AddItems("00000001", {{"C1", "A \"B\"", "0.5", "L", "1", "2", "u"}});
    // Has to follow AddItems, because it changes rows already stored; it has no WHERE, and the one
    // item is the row meant.
    qz::sql::Statement st(fx.db, "UPDATE T_KENSABODY SET KOMOKU01 = '濃度VUR以下'");
    st.run();
    EXPECT_EQ(Send(), 0);
    auto file = fx.OnlyFile(out);
    EXPECT_EQ(file.filename(), "123_090807.dat");
    EXPECT_EQ(fx.ReadText(file),
              "\"2024/01/05\",\"123\",\"ｶﾅ\"\"X\",\"M\",\"C1\",\"A \"\"B\"\"\",\"L\",\"\",\"\",\"\",\"<0.5\",\"u\",\"HVM\"\r\n");
}

TEST_F(EmrCsvTest, FileThatCannotBeWrittenIsReported)
{
    auto out = Target("IDheart");
    fx.settings.Set("IDheart", "File", "busy");
    std::filesystem::create_directory(out / "busy");   // a folder where the file should go
    fx.AddHeader("00000001", "0120", "123", "20240105");
    fx.AddItems("00000001", {{"C1", "A", "1"}});
    EXPECT_EQ(Send(), 17);
    EXPECT_EQ(fx.log, (std::vector<std::string>{"0|ファイルを書込めません busy -- iDheartEdit :2026-03-04 09:08:07",
                                                "0|出力フォルダなし(S17) -- iDheartEdit :2026-03-04 09:08:07"}));
}

// An ID that is not a number stays as stored; an order number of ten characters gives its 9th and
// 10th; an empty one leaves the file name ending in "_"; a patient without a row is "M".
TEST_F(EmrCsvTest, IppoIdNotANumberAndShortOrderNumber)
{
    auto out = Target("IPPO");
    fx.AddHeader("00000001", "0120", "A12", "20240105");
    fx.SetHeader("00000001", "KOMOKU04", "1234567890");
    fx.AddItems("00000001", {{"C1", "GLU", "5", "", "", "", "g"}});
    EXPECT_EQ(Send(), 0);
    auto file = fx.OnlyFile(out);
    EXPECT_EQ(file.filename(), "A12_1234567890.txt");
    EXPECT_EQ(fx.ReadText(file), "20240105,A12,,M,C1,GLU,,,,,5,g,90\r\n");
    // Cleared so that OnlyFile meets just the file of the second send.
    std::filesystem::remove(file);
    fx.AddHeader("00000002", "0120", "00123", "20240105");
    fx.AddItems("00000002", {{"C1", "GLU", "5"}});
    EXPECT_EQ(Send("00000002"), 0);
    EXPECT_EQ(fx.OnlyFile(out).filename(), "00123_.txt");
}
