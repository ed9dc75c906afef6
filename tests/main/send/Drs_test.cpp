/*
 * Covers the DRS target, which turns one record into one XML document named after the send time
 * and the record key. The fixture prepares folder, reference rows and header, while the tests add
 * patient and items, send, and read the file back. Checked are the full text with its escaping,
 * the forms of time, name and sex, and a send that meets a document of the same name.
 */
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "main/send/DataSend.h"
#include "main/send/frame/WriterFrame.h"
#include "tests/main/send/SendFixture.h"

using namespace qz::send;
using namespace qz::send::test;

namespace {

class DrsTest : public ::testing::Test {
protected:
    DrsTest()
    {
        out = fx.EnableTarget("DRS");
        fx.tables.kijyun = {MasterRow("K1", "GLU", "70", "110", "0", "", "mg/dL"), MasterRow("K9", "HID", "", "", "1")};
        fx.AddHeader("00000001", "0120", "123", "20240105", "", "", "093000");
        fx.SetHeader("00000001", "KENTAINO", "K<1>");
    }
    SendResultCode Send() { return DataSend(fx.env, "00000001", "1"); }
    SendFixture fx;
    std::filesystem::path out;
};

} // namespace

TEST_F(DrsTest, DocumentWithEscapedTexts)
{
    // The name is split at its full-width spaces and the kana at a half-width one. Family and
    // given name take the first two parts; the third, 三, does not appear in the document.
    fx.AddPatient("123", "山田　太郎　三", "ﾔﾏﾀﾞ ﾀﾛｳ", "2", "19800101");
    // " GLU " still finds row K1 despite its blanks and gets that row's bounds and unit, not its
    // own g. Items without a row go out under their own code with no st block, so the mEq of C2 is
    // not sent. The full-width ＞ of C4 becomes a plain one before it is escaped.
    fx.AddItems("00000001", {{"C1", " GLU ", "120.50", "", "", "", "g"},
                             {"C2", "NA", "<5", "", "", "", "mEq"},
                             {"C3", "HID", "1"},
                             {"C4", "CL", "＞100"},
                             {"C5", "N", "a&b'\""}});
    EXPECT_EQ(Send(), 0);
    auto file = fx.OnlyFile(out);
    EXPECT_EQ(file.filename(), "20260304_090807_00000001.xml");
    EXPECT_EQ(fx.ReadText(file),
              "<?xml version=\"1.0\" encoding=\"shift_jis\"?>\r\n<labrs>\r\n<drsformatversion>1.00.00</drsformatversion>\r\n"
              "<labo>QZ_Varnet</labo>\r\n<pn>\r\n<pt>\r\n<bd>19800101</bd>\r\n<gd>F</gd>\r\n<nm>\r\n<f>山田</f>\r\n"
              "<g>太郎</g>\r\n<fy>ﾔﾏﾀﾞ</fy>\r\n<gy>ﾀﾛｳ</gy>\r\n</nm>\r\n<id>123</id>\r\n</pt>\r\n<rs>\r\n<ts>\r\n"
              "<rd>202401050930</rd>\r\n<tn>K&lt;1&gt;</tn>\r\n</ts>\r\n"
              "<rl T=\"1\">\r\n<ci>K1</ci>\r\n<r>120.50</r>\r\n<st T=\"1\">\r\n<vur>70</vur>\r\n<max>110</max>\r\n"
              "<u>mg/dL</u>\r\n</st>\r\n</rl>\r\n"
              "<rl T=\"1\">\r\n<ci>C2</ci>\r\n<r>&lt;5</r>\r\n</rl>\r\n"
              "<rl T=\"1\">\r\n<ci>C4</ci>\r\n<r>&gt;100</r>\r\n</rl>\r\n"
              "<rl T=\"1\">\r\n<ci>C5</ci>\r\n<r>a&amp;b&apos;&quot;</r>\r\n</rl>\r\n"
              "</rs>\r\n</pn>\r\n</labrs>\r\n");
    // The receiver's parser reads the values back as sent.
    pugi::xml_document doc;
    std::string utf8 = fx.ReadText(file);
    // load_string applies no encoding conversion, so the shift_jis in the declaration has no
    // effect on this parse.
    ASSERT_TRUE(doc.load_string(utf8.c_str()));
    EXPECT_STREQ(doc.select_node("/labrs/pn/rs/ts/tn").node().child_value(), "K<1>");
    // The index counts from zero over the rl elements written. HID left none, so 3 is C5.
    EXPECT_STREQ(doc.select_nodes("/labrs/pn/rs/rl/r")[3].node().child_value(), "a&b'\"");
}

TEST_F(DrsTest, TimeNamesAndSex)
{
    // An empty time and 000000 both give 9999 after the date, while 1015 is taken as it is. A name
    // with no space leaves f and g both empty. "A  B" has two spaces, so the part after the first
    // is empty and B is not taken as the given name. Sex values other than 1 and 2 give an empty
    // gd here.
    struct Case { const char* hm; const char* name; const char* sex; const char* rd; const char* f; const char* g; const char* gd; } cases[] = {
        {"", "山田 太郎", "1", "202401059999", "山田", "太郎", "M"},
        {"000000", "山田", "9", "202401059999", "", "", ""},
        {"1015", "A  B", "", "202401051015", "A", "", ""},
    };
    for (const auto& c : cases) {
        // Each case needs its own folder: key and clock are the same in all three, so the file
        // names would clash.
        SendFixture f;
        auto dir = f.EnableTarget("DRS");
        f.AddPatient("123", c.name, "", c.sex);
        f.AddHeader("00000001", "0120", "123", "20240105", "", "", c.hm);
        f.AddItems("00000001", {{"C1", "A", "1"}});
        EXPECT_EQ(DataSend(f.env, "00000001", "1"), 0) << c.hm;
        const std::string text = f.ReadText(f.OnlyFile(dir));
        for (const std::string& part : {std::string("<rd>") + c.rd + "</rd>", std::string("<f>") + c.f + "</f>",
                                        std::string("<g>") + c.g + "</g>", std::string("<gd>") + c.gd + "</gd>"})
            EXPECT_NE(text.find(part), std::string::npos) << c.hm << " " << part;
    }
}

TEST_F(DrsTest, ExistingDocumentIsNotReplaced)
{
    // The one item is hidden by row K9, yet a document is still written, with ts but no rl
    // elements.
    fx.AddItems("00000001", {{"C3", "HID", "1"}});
    EXPECT_EQ(Send(), 0);
    const std::string first = fx.ReadText(out / "20260304_090807_00000001.xml");
    EXPECT_NE(first.find("<rs>\r\n<ts>\r\n<rd>202401050930</rd>\r\n<tn>K&lt;1&gt;</tn>\r\n</ts>\r\n</rs>"), std::string::npos);
    // The same key in the same second: the older document stays, the new one waits under ".tmp".
    EXPECT_EQ(Send(), code::NoFolder);
    // Stops the test here if fewer than two lines were logged, since size() - 2 would wrap around
    // below.
    ASSERT_GE(fx.log.size(), 2u);
    EXPECT_EQ(fx.log[fx.log.size() - 2], "0|出力ファイルあり 20260304_090807_00000001.xml -- DRSEdit :2026-03-04 09:08:07");
    EXPECT_EQ(fx.log.back(), "0|出力フォルダなし(S17) -- DRSEdit :2026-03-04 09:08:07");
    EXPECT_TRUE(std::filesystem::exists(out / "20260304_090807_00000001.tmp"));
    EXPECT_EQ(fx.ReadText(out / "20260304_090807_00000001.xml"), first);
}
