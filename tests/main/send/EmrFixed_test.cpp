#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "main/foundation/AtomicFile.h"
#include "main/foundation/TextCodec.h"
#include "main/send/DataSend.h"
#include "tests/main/send/SendFixture.h"

using namespace qz::send;
using namespace qz::send::test;

namespace {

class EmrFixedTest : public ::testing::Test {
protected:
    EmrFixedTest()
    {
        fx.env.sleep = [this](std::chrono::milliseconds d) { slept.push_back(d); };
        fx.AddPatient("123", "山田", "ﾔﾏﾀﾞ ﾀﾛｳ", "1");
    }
    std::filesystem::path Target(const char* section, const char* key = "Path") { return fx.EnableTarget(section, key); }
    SendResultCode Send(const std::string& key = "00000001") { return DataSend(fx.env, key, "1"); }
    // Lines of a CP932 file as bytes (positions of the formats count bytes), without CR LF.
    std::vector<std::string> Lines(const std::filesystem::path& p)
    {
        std::string text = SendFixture::Bytes(p);
        std::vector<std::string> out;
        size_t pos = 0;
        while (pos < text.size()) {
            size_t e = text.find("\r\n", pos);
            out.push_back(text.substr(pos, e - pos));
            pos = e + 2;
        }
        return out;
    }
    static std::vector<Item> Numbered(int n)
    {
        std::vector<Item> items;
        for (int i = 1; i <= n; ++i) items.push_back({"C" + std::to_string(i), "N" + std::to_string(i), std::to_string(i)});
        return items;
    }
    SendFixture fx;
    std::vector<std::chrono::milliseconds> slept;
};

} // namespace

TEST_F(EmrFixedTest, OmlRecordsAndControlFile)
{
    auto out = Target("OML");
    fx.AddHeader("00012345", "0120", "123", "20240105", "", "2");
    fx.tables.kijyun = {MasterRow("K1", "HID", "", "", "1"), MasterRow("K2", "GLU", "70", "110")};
    fx.AddItems("00012345", {{"C1", "HID", "1"}, {"C2", "GLU", "120", "", "", "", "mg"}, {"C3", "NA", ""}});
    ASSERT_TRUE(qz::WriteFileAtomic(out / "RCVKNR.DAT", "old"));
    EXPECT_EQ(Send("00012345"), 0);
    auto files = fx.FilesIn(out);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(fx.ReadText(out / "RCVKNR.DAT"), "R0001.DAT 00D0000000000.d1                         \r\n");
    auto lines = Lines(files[0]);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].substr(0, 13), "1AJ123       ");
    EXPECT_EQ(lines[0].size(), 68u);
    EXPECT_EQ(lines[0].substr(lines[0].size() - 11, 1), "F");
    EXPECT_EQ(lines[1], "1FJ20240105001234599202401051" + std::string(36, ' ') + "003003" + std::string(50, ' '));
    EXPECT_EQ(lines[2].size(), 155u);
    EXPECT_EQ(lines[2].substr(0, 14), "1TJK2      NH1");
    EXPECT_EQ(lines[2].substr(110, 16), "70      110     ");
    EXPECT_EQ(lines[3].substr(0, 14), "1TJC3      N  ");   // an empty value still gives its record
    EXPECT_EQ(lines[3].substr(110, 17), std::string(17, ' '));
}

TEST_F(EmrFixedTest, LongPatientIdIsRefusedNotCut)
{
    for (const char* section : {"OML", "DSKARTE", "MindTalk", "FUJITSU"}) {
        SendFixture f;
        auto out = f.Folder("out");
        f.settings.Set(section, "Output", "1");
        f.settings.Set(section, "Path", out.string());
        f.settings.Set("User", "KarteWKPath", f.Folder("work").string());
        f.AddHeader("00000001", "0120", "12345678901", "20240105");
        f.AddItems("00000001", {{"C1", "A", "1"}});
        EXPECT_EQ(DataSend(f.env, "00000001", "1"), 16) << section;
        EXPECT_TRUE(f.FilesIn(out).empty()) << section;
        ASSERT_EQ(f.log.size(), 1u);
        EXPECT_NE(f.log[0].find("桁数指定エラー(U16) 患者ID 12345678901"), std::string::npos) << f.log[0];
    }
}

TEST_F(EmrFixedTest, DsKarteLine)
{
    auto out = Target("DSKARTE");
    fx.settings.Set("DSKARTE", "GaichuCD", "LAB1");
    fx.AddHeader("00000001", "0120", "123", "20240105", "", "", "093015");
    fx.tables.kijyun = {MasterRow("K1", "CRP", "3.5", "5.0")};
    fx.AddItems("00000001", {{"C1", "CRP", "6.25"}, {"C2", "尿糖", "abc", "H"}});
    EXPECT_EQ(Send(), 0);
    auto lines = Lines(fx.OnlyFile(out));
    ASSERT_EQ(lines.size(), 2u);
    const std::string lead = "LAB1  2024010520260304090807      123       202401050930";
    EXPECT_EQ(lines[0], lead + "K1               CRP" + std::string(29, ' ') + "    6.25" + "    " + "     5.0     3.501");
    EXPECT_EQ(lines[1], qz::ToCp932(lead + "C2               尿糖" + std::string(28, ' ') + "     abc" + "    " +
                                    std::string(16, ' ') + "01"));
    EXPECT_EQ(lines[1].size(), 135u);
    EXPECT_EQ(fx.OnlyFile(out).filename(), "2026_03_04_090807.txt");
}

TEST_F(EmrFixedTest, FujitsuRecordsMatchExpectedBytes)
{
    auto out = Target("FUJITSU");
    fx.settings.Set("FUJITSU", "Kensa", "LAB001");
    fx.settings.Set("FUJITSU", "FilePT", "5");
    fx.settings.Set("FUJITSU", "File", "fujitsu.dat");
    fx.tables.outData = {{"2", "C9"}};
    fx.AddHeader("00000001", "0120", "123", "20240105", "", "9");
    std::vector<Item> items = {{"C1", "A", "12.5"}, {"C2", "B", "Ventilator"}, {"C3", "C", "＜5", "L"},
                               {"C9", "SKIP", "1"}, {"C4", "D", ""}, {"C5", "E", "123456789"}, {"C6", "F", "7", "H"}};
    fx.AddItems("00000001", items);
    EXPECT_EQ(Send(), 0);
    EXPECT_EQ(SendFixture::Bytes(out / "fujitsu.dat"), SendFixture::Bytes(qz::test::Fixture("send/fujitsu_expected.dat")));
    ASSERT_EQ(fx.log.size(), 1u);   // the nine-digit value is written whole and logged
    EXPECT_NE(fx.log[0].find("123456789"), std::string::npos);
}

TEST_F(EmrFixedTest, FujitsuPlacements)
{
    auto out = Target("FUJITSU");
    auto work = fx.Folder("work");
    fx.settings.Set("User", "KarteWKPath", work.string());
    fx.AddHeader("00000001", "0120", "123", "20240105");
    fx.AddItems("00000001", Numbered(7));
    // Default placement: a file still waiting under the fixed name is kept and appended to.
    fx.settings.Set("FUJITSU", "File", "kekka.txt");
    EXPECT_EQ(Send(), 0);
    EXPECT_EQ(Send(), 0);
    EXPECT_EQ(Lines(out / "kekka.txt").size(), 4u);
    EXPECT_TRUE(fx.FilesIn(work).empty());
    // "_" name first, then the final name.
    std::filesystem::remove(out / "kekka.txt");
    fx.settings.Set("FUJITSU", "FilePT", "1");
    fx.settings.Set("FUJITSU", "FilePTFix", "fujitsu");
    EXPECT_EQ(Send(), 0);
    auto file = fx.OnlyFile(out);
    EXPECT_EQ(file.filename(), "fujitsu000004_20260304090807.txt");
    EXPECT_EQ(slept.back(), std::chrono::milliseconds(100));
    auto lines = Lines(file);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), 256u);
    EXPECT_EQ(lines[0].substr(8, 40), "0000000123" "20240105" "  " "20240105" "0000000123" "  ");
    // Date-named file without a file name: refused instead of reported as sent.
    fx.settings.Set("FUJITSU", "FilePT", "0");
    fx.settings.Set("FUJITSU", "FileAddYmd", "1");
    fx.settings.Set("FUJITSU", "File", "");
    EXPECT_EQ(Send(), 10);
}

TEST_F(EmrFixedTest, Toshiba2RecordsWithOrderNumber)
{
    auto out = Target("TOSHIBA");
    fx.settings.Set("TOSHIBA", "Format", "1");
    fx.settings.Set("TOSHIBA", "Order", "1");
    fx.settings.Set("TOSHIBA", "Kensa", "LAB001");
    fx.AddHeader("00000001", "0120", "123", "20240105", "", "1", "093015");
    fx.AddItems("00000001", {{"C1", "A", "＞500", "H"}, {"C2", "B", "12オーバー"}, {"C3", "C", "", "L"}});
    EXPECT_EQ(Send(), 24);
    EXPECT_EQ(fx.log.back(), "0|オーダデータなし(S24) -- TOSHIBAEdit2 :2026-03-04 09:08:07");
    fx.SetHeader("00000001", "KOMOKU04", " ORD77 ");
    EXPECT_EQ(Send(), 0);
    auto lines = Lines(fx.OnlyFile(out));
    ASSERT_EQ(lines.size(), 1u);
    const std::string& r = lines[0];
    EXPECT_EQ(r.size(), 256u);
    EXPECT_EQ(r.substr(0, 28), "A1LAB001ORD77               ");
    EXPECT_EQ(r.substr(78, 32), "C1                   >500       ");
    EXPECT_EQ(r.substr(110, 32), "C2                12 over       ");
    EXPECT_EQ(r.substr(142, 32), "C3                              ");
    EXPECT_EQ(r.substr(238), "2024010509" "1" "3 2  " "  ");
}

TEST_F(EmrFixedTest, WisemanDigitsAndRequestKey)
{
    auto out = Target("WISEMAN");
    fx.settings.Set("WISEMAN", "Keta", "11");
    fx.AddHeader("00000001", "0120", "123", "20240105");
    EXPECT_EQ(Send(), 16);   // before the items are read: no 8 although there are none
    fx.settings.Set("WISEMAN", "Keta", "6");
    fx.AddItems("00000001", {{"C1", "A", "abc"}, {"C2", "B", "Ventilator"}});
    EXPECT_EQ(Send(), 0);
    auto lines = Lines(fx.OnlyFile(out));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(0, 48), "A1      LS202401050001      000123              ");
    EXPECT_EQ(lines[0].substr(78, 64), "C1               abc            C2               Venti          ");
}

TEST_F(EmrFixedTest, MindTalkHeldFileIsReported)
{
    auto out = Target("MindTalk");
    fx.settings.Set("MindTalk", "File", "mt.txt");
    fx.AddHeader("00000001", "0120", "123", "20240105");
    fx.AddItems("00000001", {{"C1", "A", "1", "H"}});
    ASSERT_TRUE(qz::WriteFileAtomic(out / "mt.txt", ""));
    int fd = ::open((out / "mt.txt").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_EQ(Send(), 17);
    EXPECT_EQ(slept.size(), 3u);
    EXPECT_NE(fx.log.back().find("使用中"), std::string::npos);
    ::close(fd);
    EXPECT_EQ(Send(), 0);
    auto lines = Lines(out / "mt.txt");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(0, 26), "A1      123       20240105");
    EXPECT_EQ(lines[0].substr(78, 32), "C1               1       H      ");
}

TEST_F(EmrFixedTest, RaccoHeadKanaAndMarks)
{
    auto out = Target("RACCO");
    fx.settings.Set("RACCO", "JyutakuPtn", "2");
    fx.settings.Set("MC1", "Mcd", "0120");
    fx.settings.Set("MC1", "OutMode", "1");
    qz::sql::Statement st(fx.db, "UPDATE T_KANJYA SET SHIMEIKANA = 'ヤマダタロウヤマダタロウ' WHERE KANJYAID = '123'");
    st.run();
    fx.AddHeader("00000001", "0120", "123", "20240105");
    fx.SetHeader("00000001", "KOMOKU03", "a");
    fx.AddItems("00000001", {{"C1", "A", "1", "H"}, {"C2", "B", "2", "L"}});
    EXPECT_EQ(Send(), 0);
    auto file = fx.OnlyFile(out);
    EXPECT_EQ(SendFixture::Bytes(file), SendFixture::Bytes(qz::test::Fixture("send/racco_expected.txt")));
    std::filesystem::remove(file);
    fx.settings.Set("User", "HospCD", "3799");
    EXPECT_EQ(Send(), 0);
    EXPECT_EQ(Lines(fx.OnlyFile(out))[0].substr(78 + 25, 1), "H");
}
