#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"
#include "main/send/DataSend.h"
#include "main/send/frame/WriterFrame.h"
#include "tests/main/send/SendFixture.h"

using namespace qz::send;
using namespace qz::send::test;

namespace {

class EmrOtherTest : public ::testing::Test {
protected:
    std::filesystem::path Target(const char* section, const char* key = "Path") { return fx.EnableTarget(section, key); }
    SendResultCode Send(const std::string& key = "00000001") { return DataSend(fx.env, key, "1"); }
    SendFixture fx;
};

} // namespace

TEST_F(EmrOtherTest, BmlFileParsesAndKeepsSpecialCharacters)
{
    auto out = Target("BML");
    fx.AddPatient("123", "", "ﾔﾏﾀﾞ&<ﾀﾛｳ>", "1");
    fx.AddHeader("00000001", "0120", "123", "20261215");
    auto kijyun = MasterRow("K1", "GLU", "70", "110", "0", "血糖");
    kijyun[kijyun::MaleKind] = "-";
    auto hidden = MasterRow("K2", "HID", "", "", "1");
    auto kindC = MasterRow("K3", "CRP", "0", "1");
    kindC[kijyun::MaleKind] = "C";
    fx.tables.kijyun = {kijyun, hidden, kindC};
    fx.AddItems("00000001", {{"C1", "GLU", "120"}, {"C2", "HID", "1"}, {"C3", "CRP", "0.5", "H"}, {"C4", " A&B ", "<5 & \"x\""}});
    EXPECT_EQ(Send(), 0);
    auto file = fx.OnlyFile(out);
    EXPECT_EQ(file.filename(), "20260304_090807_00000001.xml");
    std::string bytes = SendFixture::Bytes(file);
    EXPECT_EQ(bytes.substr(0, 44), "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n");
    pugi::xml_document doc;
    std::string utf8 = qz::FromCp932(bytes);
    // pugixml reads UTF-8; the declaration's encoding is for the receiver.
    ASSERT_TRUE(doc.load_buffer(utf8.data(), utf8.size(), pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata, pugi::encoding_utf8));
    auto report = doc.child("assaydata").child("reportinfo");
    EXPECT_STREQ(report.child_value("personname"), "ﾔﾏﾀﾞ&<ﾀﾛｳ>");
    EXPECT_STREQ(report.child_value("sex"), "0");
    std::vector<std::string> got;
    for (auto a : report.children("assayinfo"))
        got.push_back(std::string(a.child_value("assaycode")) + "|" + a.child_value("assayname") + "|" +
                      a.child_value("assayvalue") + "|" + a.child_value("abnomalmark") + "|" + a.child_value("completedate"));
    EXPECT_EQ(got, (std::vector<std::string>{"K1|血糖|120|*|1215", "K3|CRP|0.5|*|1215", "C4|A&B|<5 & \"x\"| |1215"}));
}

TEST_F(EmrOtherTest, BmlKeepsADocumentWaitingUnderItsNameAndReplacesALeftoverTemporaryFile)
{
    auto out = Target("BML");
    fx.AddHeader("00000001", "0120", "123", "20261215");
    fx.AddItems("00000001", {{"C1", "GLU", "120"}});
    // A ".tmp" of the same name left from an earlier run is replaced by the new document.
    ASSERT_TRUE(qz::WriteFileAtomic(out / "20260304_090807_00000001.tmp", "leftover"));
    EXPECT_EQ(Send(), 0);
    EXPECT_FALSE(std::filesystem::exists(out / "20260304_090807_00000001.tmp"));
    const std::string first = fx.ReadText(out / "20260304_090807_00000001.xml");
    EXPECT_NE(first.find("<assayvalue>120</assayvalue>"), std::string::npos);
    // The same key in the same second: the document already there stays, the send is a failure and
    // the new one waits under ".tmp".
    fx.SetItem("00000001", 1, "KENSADT", "130");
    EXPECT_EQ(Send(), code::NoFolder);
    ASSERT_GE(fx.log.size(), 2u);
    EXPECT_EQ(fx.log[fx.log.size() - 2], "0|出力ファイルあり 20260304_090807_00000001.xml -- BMLEdit :2026-03-04 09:08:07");
    EXPECT_EQ(fx.log.back(), "0|出力フォルダなし(S17) -- BMLEdit :2026-03-04 09:08:07");
    EXPECT_EQ(fx.ReadText(out / "20260304_090807_00000001.xml"), first);
    EXPECT_NE(fx.ReadText(out / "20260304_090807_00000001.tmp").find("<assayvalue>130</assayvalue>"),
              std::string::npos);
}

TEST_F(EmrOtherTest, HalopeThreeLinesAndNothingToWrite)
{
    auto out = Target("Halope");
    fx.AddHeader("00000001", "0120", "123", "20261215");
    fx.tables.kijyun = {MasterRow("K1", "HID", "", "", "1"), MasterRow("K2", "GLU", "", "", "0", "血糖", "mg/dL")};
    fx.AddItems("00000001", {{"C1", "GLU", "012.50", "", "", "", "mg"}, {"C2", "URO", "HIGH ABNORMAL 2+"},
                             {"C3", "PRO", "NORMAL", "", "", "", "g,l"}, {"C4", "HID", "1"}});
    EXPECT_EQ(Send(), 0);
    auto file = fx.OnlyFile(out);
    EXPECT_EQ(file.filename(), "0000000000001_2026-12-15.csv");
    EXPECT_EQ(fx.ReadText(file), "血糖,URO,PRO\r\n12.50,2+,\r\nmg/dL,,g，l\r\n");

    fx.AddHeader("00000002", "0120", "123", "20261215");
    fx.AddItems("00000002", {{"C4", "HID", "1"}});
    fx.settings.Set("Halope", "Path", "");
    EXPECT_EQ(Send("00000002"), 18);   // before the folder checks
    EXPECT_EQ(fx.log.back(), "0|出力データなし(S18) -- HalopeEdit :2026-03-04 09:08:07");
}

TEST_F(EmrOtherTest, KenshinLinesByInstrument)
{
    auto out = Target("Kenshin", "Path2390");
    fx.db.exec("INSERT INTO T_ORDER (KENSAYMD, RENBAN, KENSAKIKICD, ORDERCD) VALUES ('20261215', '0000', '2390', '12')");
    fx.AddHeader("00000001", "2390", "123", "20261215");
    fx.SetHeader("00000001", "KOMOKU04", "12");
    fx.AddItems("00000001", {{"2330020", "A", "0.812"}, {"2330270", "B", "98"}, {"2330280", "C", "40.1"},
                             {"2330290", "D", "12.3"}, {"9999999", "E", "1"}});
    EXPECT_EQ(Send(), 0);
    auto file = fx.OnlyFile(out);
    EXPECT_EQ(file.filename(), "KTM202612150012.csv");
    EXPECT_EQ(fx.ReadText(file), "20261215,12,40.1,0.812,12.3,98\r\n");

    struct Case { const char* kiki; const char* order; SendResultCode code; } cases[] = {
        {"0120", "12", code::NothingSent},   // another instrument: not served, so nothing was sent
        {"1722", "12", 0},
        {"2390", "", 20},
        {"2390", "99", 21},
        {"1040", "12", 21},
    };
    int n = 2;
    for (const auto& c : cases) {
        std::string key = "0000000" + std::to_string(n++);
        fx.AddHeader(key, c.kiki, "123", "20261215");
        fx.SetHeader(key, "KOMOKU04", c.order);
        fx.AddItems(key, {{"1040010", "A", "1"}});
        fx.log.clear();
        EXPECT_EQ(Send(key), c.code) << c.kiki << " " << c.order;
        if (std::string(c.kiki) == "0120")
            EXPECT_EQ(fx.log, std::vector<std::string>{"0|対象検査機器以外(U15) -- KenshinEdit :2026-03-04 09:08:07"});
        if (std::string(c.kiki) == "1722") EXPECT_TRUE(fx.log.empty());
    }
}

TEST_F(EmrOtherTest, KenshinSpirometerTruncatesItsPercentage)
{
    auto out = Target("Kenshin", "Path1721");
    fx.db.exec("INSERT INTO T_ORDER (KENSAYMD, RENBAN, KENSAKIKICD, ORDERCD) VALUES ('20261215', '0000', '1720', '7')");
    fx.AddHeader("00000001", "1720", "123", "20261215");
    fx.SetHeader("00000001", "KOMOKU04", "7");
    fx.AddItems("00000001", {{"1720110", "FVC", "3.20"}, {"1720130", "FEV%", "85.7\r\n"}});
    EXPECT_EQ(Send(), 0);
    EXPECT_EQ(fx.ReadText(out / "SUP202612150007.csv"), "20261215,7,3.20,85,,,\r\n");
}
