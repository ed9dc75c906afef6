#include <gtest/gtest.h>

#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"
#include "main/send/DataSend.h"
#include "tests/main/send/Hl7Parse.h"
#include "tests/main/send/SendFixture.h"

using namespace qz::send;
using namespace qz::send::test;

namespace {

class QualisTest : public ::testing::Test {
protected:
    QualisTest()
    {
        out = fx.Folder("qualis");
        fx.settings.Set("QUALIS", "Output", "1");
        fx.settings.Set("QUALIS", "Path", out.string());
        fx.settings.Set("QUALIS", "CenterNM", "QZ|Lab^1");
        fx.settings.Set("User", "HospName", "Clinic&Co");
    }
    std::vector<Hl7Segment> Parsed(const std::filesystem::path& p)
    {
        std::string bytes, error;
        qz::ReadFileBytes(p, bytes);
        auto segs = ParseHl7(qz::FromCp932(bytes), &error);
        EXPECT_EQ(error, "");
        return segs;
    }
    SendFixture fx;
    std::filesystem::path out;
};

} // namespace

TEST_F(QualisTest, MessageMatchesExpectedBytesAndParsesBack)
{
    fx.settings.Set("QUALIS", "OutMode", "0");
    fx.AddPatient("123", "山田", "ﾔﾏﾀﾞ~ﾀﾛｳ", "3");
    fx.AddHeader("00001234", "0120", "123", "20240105");
    fx.SetHeader("00001234", "KOMOKU04", "ORD1");
    fx.tables.kijyun = {MasterRow("K01", "GLU", "70", "110", "0", "血糖", "mg/dL", "", ""),
                        MasterRow("K02", "CRP", "", "0.3", "0", "", "mg|dl", "", "E")};
    fx.AddItems("00001234", {{"C1", "GLU", "120"}, {"C2", "CRP", "0.30"}, {"C3", "メモ", "a|b^c\\d\r\n"}, {"C4", "EMPTY", ""}});
    EXPECT_EQ(DataSend(fx.env, "00001234", "1"), 0);
    auto files = fx.FilesIn(out);
    ASSERT_EQ(files.size(), 1u);
    std::string expected, actual;
    ASSERT_TRUE(qz::ReadFileBytes(qz::test::Fixture("send/qualis_expected.hl7"), expected));
    ASSERT_TRUE(qz::ReadFileBytes(files[0], actual));
    EXPECT_EQ(actual, expected);

    auto segs = Parsed(files[0]);
    ASSERT_EQ(segs.size(), 8u);
    EXPECT_EQ(segs[0].Get(4), "QZ|Lab^1");
    EXPECT_EQ(segs[0].Get(6), "Clinic&Co");
    EXPECT_EQ(segs[1].Get(5, 1), "ﾔﾏﾀﾞ~ﾀﾛｳ");
    EXPECT_EQ(segs[1].Get(8), "O");
    EXPECT_EQ(segs[4].Get(3), "2024010500000001234");
    EXPECT_EQ(segs[7].Get(5), "a|b^c\\d");
    EXPECT_EQ(segs[6].Get(6, 1), "mg|dl");
    EXPECT_EQ(segs[6].Get(7), "～0.3");
}

TEST_F(QualisTest, HeaderWithoutValuesAndFixedFileAppends)
{
    fx.settings.Set("QUALIS", "OutMode", "0");
    fx.settings.Set("QUALIS", "File", "qualis.txt");
    fx.AddHeader("00000001", "0120", "123", "20240105");
    fx.AddItems("00000001", {{"C1", "GLU", ""}});
    EXPECT_EQ(DataSend(fx.env, "00000001", "1"), 0);
    EXPECT_EQ(DataSend(fx.env, "00000001", "1"), 0);
    auto segs = Parsed(out / "qualis.txt");
    ASSERT_EQ(segs.size(), 8u);
    EXPECT_EQ(segs[4].id, "MSH");
    EXPECT_EQ(segs[1].Get(8), "O");   // no patient row
}

TEST_F(QualisTest, PatientDayMessageTakesStoredIdAndSkipsDeletedHeaders)
{
    fx.settings.Set("QUALIS", "OutMode", "1");
    fx.tables.kijyun = {MasterRow("G1", "GLU", "", "100", "0", "", "", "0120", ""),
                        MasterRow("G2", "GLU", "", "200", "0", "", "", "0850", "")};
    fx.AddHeader("00000001", "0120", "000123", "20240105");
    fx.AddItems("00000001", {{"C1", "GLU", "150"}});
    fx.AddHeader("00000002", "0850", "000123", "20240105");
    fx.AddItems("00000002", {{"C1", "GLU", "150"}});
    fx.AddHeader("00000003", "0850", "000123", "20240105");
    fx.SetHeader("00000003", "DELETEFLG", "1");
    fx.AddItems("00000003", {{"C1", "GLU", "999"}});
    fx.AddHeader("00000004", "0850", "123", "20240105");   // another stored ID
    fx.AddItems("00000004", {{"C1", "GLU", "888"}});
    fx.settings.Set("User", "LogSave", "1");
    fx.settings.Set("User", "AppPath", fx.temp.dataFolder().string());
    EXPECT_EQ(DataSend(fx.env, "00000001", "1"), 0);
    // The archive copy bears the instrument of the message's last header.
    auto copies = fx.FilesIn(fx.temp.dataFolder() / "Sout" / "202603");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].filename(), "0850-20260304090807Q_00000001.txt");
    auto files = fx.FilesIn(out);
    ASSERT_EQ(files.size(), 1u);
    auto segs = Parsed(files[0]);
    ASSERT_EQ(segs.size(), 7u);
    EXPECT_EQ(segs[4].Get(3), "2024010500000000123");
    EXPECT_EQ(segs[5].Get(3, 4), "G1");
    EXPECT_EQ(segs[5].Get(8), "H");
    EXPECT_EQ(segs[6].Get(3, 4), "G2");
    EXPECT_EQ(segs[6].Get(8), "");
}

TEST_F(QualisTest, FailureCodes)
{
    fx.settings.Set("QUALIS", "OutMode", "0");
    fx.AddHeader("00000001", "0120", "123", "20240105");
    EXPECT_EQ(DataSend(fx.env, "00000001", "1"), 8);
    fx.AddItems("00000001", {{"C1", "GLU", "1"}});
    fx.settings.Set("QUALIS", "Path", "");
    EXPECT_EQ(DataSend(fx.env, "00000001", "1"), 10);
    fx.settings.Set("QUALIS", "Path", (out / "missing").string());
    EXPECT_EQ(DataSend(fx.env, "00000001", "1"), 17);
    EXPECT_EQ(fx.log, (std::vector<std::string>{"0|検査データなし(S8) -- QUALISEdit :2026-03-04 09:08:07",
                                                "0|出力フォルダ指定なし(S10) -- QUALISEdit :2026-03-04 09:08:07",
                                                "0|出力フォルダなし(S17) -- QUALISEdit :2026-03-04 09:08:07"}));
}
