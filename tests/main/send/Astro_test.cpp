/*
 * Sends stored records to the ASTRO target through DataSend and checks the XML document left in
 * the output folder. The Format setting picks one of two layouts, "0" and "1", which differ in
 * file name, element paths and codes. Settings, master rows, patient, header and items go into a
 * SendFixture first, since DataSend gets just its environment, the record key and the mode. Whole
 * documents are compared byte for byte with stored fixtures, while single item texts are read back
 * through pugixml. The fixture's clock stands at 2026-03-04 09:08:07, which fixes the expected
 * names and log lines.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <pugixml.hpp>

#include "base/foundation/Text.h"
#include "main/send/DataSend.h"
#include "main/send/frame/WriterFrame.h"
#include "tests/main/send/SendFixture.h"
#include "tests/support/TempDataDir.h"

using namespace qz::send;
using namespace qz::send::test;

namespace fs = std::filesystem;

namespace {

// Adds a special code to a plain master row. That code is what layout "0" writes as the item
// number, while layout "1" writes the row's own code: in the table test below the same row gives
// "S1" in one and "K1" in the other.
TableRow AstroRow(std::string code, std::string name, std::string special)
{
    TableRow r = MasterRow(std::move(code), std::move(name), "", "");
    r[kijyun::SpecialCode] = std::move(special);
    return r;
}

// One small record: a judged item with an output name, a multiplier row without unit, a left-out
// item, a conversion row, "＜0.5", a female judgement kind "U", and texts that need escaping.
void AddAstroRecord(SendFixture& fx)
{
    TableRow glu = AstroRow("K1", "GLU", "A01");
    glu[kijyun::MaleFrom] = "70";
    glu[kijyun::MaleTo] = "110";
    glu[kijyun::OutName] = "血糖";
    glu[kijyun::Unit] = "mg/dL";
    glu[kijyun::FemaleKind] = "-";
    TableRow hb = AstroRow("K2", "HB", "A02");
    hb[kijyun::Multiplier] = "1";
    // CRP has just a male upper limit, though the patient is female. With her kind "U" the male 40
    // stands in, so the result 35 lies below it and is flagged "L", as the table test spells out.
    TableRow crp = AstroRow("K6", "CRP", "A06");
    crp[kijyun::MaleTo] = "40";
    crp[kijyun::FemaleKind] = "U";
    crp[kijyun::Unit] = "mg/dL";
    // Items find their row by name, not by code: item C6 named CRP takes row K6. The fifth
    // argument "1" on K3 keeps HID out of the document; EveryItemLeftOut relies on the same row.
    fx.tables.kijyun = {glu, hb, MasterRow("K3", "HID", "", "", "1"), crp};
    // The conversion names item code C4 and the result "+", which of the items below URO alone
    // has.
    fx.tables.henkan = {{"C4", "", "+", "陽性", "1"}};
    fx.AddPatient("123", "山田花子", "ヤマダ　ハナコ", "2", "19800101");
    fx.AddHeader("00000001", "0120", "123", "20240105", "", "", "101500");
    // The angle brackets must reach the document escaped, or it would no longer be well-formed
    // XML.
    fx.SetHeader("00000001", "KENTAINO", "K<1>");
    fx.AddItems("00000001", {{"C1", "GLU", "120.5", "", "", "", "g"},
                             {"C2", "HB", "0.1", "", "", "", "g/dL"},
                             {"C3", "HID", "5"},
                             {"C4", " URO ", "+", "H", "", "", " g "},
                             {"C5", "NA", "＜0.5", "", "", "", "mEq/L"},
                             {"C6", "CRP", "35"},
                             {"C7", "NOTE", "a&b<\"c\">"}});
}

} // namespace

TEST(Astro, GoldenDocumentsOfBothLayouts)
{
    // Both names hold the patient ID, date, time and record key, but layout "0" puts the key
    // before the time and layout "1" puts it last.
    struct Case { const char* format; const char* name; const char* fixture; } cases[] = {
        {"0", "LABO123_20260304_00000001_090807.xml", "send/astro_expected.xml"},
        {"1", "ASRLB_123_20260304_090807_00000001.xml", "send/astro2_expected.xml"},
    };
    // A new fixture for each layout gives each its own output folder, so OnlyFile finds a single
    // document.
    for (const auto& c : cases) {
        SendFixture fx;
        auto out = fx.EnableTarget("ASTRO");
        fx.settings.Set("ASTRO", "Format", c.format);
        // LogSave together with AppPath makes the send keep the archive copy that the last check
        // looks for under Sout and the month.
        fx.settings.Set("User", "LogSave", "1");
        fx.settings.Set("User", "AppPath", fx.Folder("app").string());
        AddAstroRecord(fx);
        // The log is tested for being empty before back() is called, because back() on an empty
        // vector is undefined.
        ASSERT_EQ(DataSend(fx.env, "00000001", "1"), 0) << c.format << " " << (fx.log.empty() ? "" : fx.log.back());
        EXPECT_EQ(fx.OnlyFile(out).filename(), c.name);
        EXPECT_EQ(SendFixture::Bytes(out / c.name), SendFixture::Bytes(qz::test::Fixture(c.fixture))) << c.format;
        // The archive copy is taken from the document under its temporary name.
        EXPECT_EQ(fx.FilesIn(fx.temp.root() / "app" / "Sout" / "202603").at(0).filename(),
                  "0120-20260304090807A_00000001.txt");
    }
}

// The texts of one item block (and the reception number) by instrument, sex, judgement kind and
// the outside laboratory's own limits.
TEST(Astro, ItemTextsByInstrumentSexAndKind)
{
    struct Case {
        const char* what;
        const char* format;
        const char* kiki;
        const char* sex;
        const char* maleKind;
        const char* femaleKind;
        // False stores no master row, so the item's own code, trimmed name and trimmed unit are
        // expected: " X " becomes "X" and " g " becomes "g".
        bool master;
        Item item;
        std::vector<const char*> outsideLab;   // KOMOKU02..06 of the item
        bool taniSend;
        // expected
        const char* number;
        // Comes from comparing the value with the limit under the kind. Kind "L" flags 40 against
        // the limit 40 as "H", so the limit itself is already outside; kind "C" compares nothing
        // and keeps the stored flag.
        const char* flag;
        const char* value;
        // Tells which comparison sign was cut from the result: "＜=0.5" gives the value 0.5 with
        // code 2, "＜1" gives 1 with code 3, and "＞5" gives 5 with code 0, the same as no sign.
        const char* resultCode;
        // Follows the kind: 1 for "U", 3 for "L", 2 for the outside laboratory's "E". It is 0 for
        // an empty kind, for "C", and in the row with unknown sex even though both kinds there are
        // "E".
        const char* rangeCode;
        // The master row's unit wins over the item's: "g" in the first case gives way to "u".
        const char* unit;
        const char* maleHigh;
        // Layout "0" uses the record key, but instrument 9010 gives code, date and patient ID
        // (9010, 20240105, 123) and 9000 gives date and KENTAINO (20240105, K7). Layout "1" joins
        // key and instrument code.
        const char* reception;
        // Layout "0" turns 1, 2 and empty into M, F and O; layout "1" writes 1, 2 and 0.
        const char* patientSex;
    } cases[] = {
        {"female U, male upper stands in", "0", "0120", "2", "", "U", true, {"C1", "CRP", "35", "", "", "", "g"}, {}, false,
         "S1", "L", "35", "0", "1", "u", "40", "00000001", "F"},
        {"unknown sex, no judgement", "0", "0120", "", "E", "E", true, {"C1", "CRP", "50"}, {}, false,
         "S1", "", "50", "0", "0", "u", "40", "00000001", "O"},
        {"kind C keeps the instrument's flag", "0", "0120", "1", "C", "", true, {"C1", "CRP", "1", "H"}, {}, false,
         "S1", "H", "1", "0", "0", "u", "40", "00000001", "M"},
        {"no master row", "0", "0120", "1", "", "", false, {"C9", " X ", "7", "L", "", "", " g "}, {}, false,
         "C9", "L", "7", "0", "0", "g", "", "00000001", "M"},
        {"unit left out", "0", "0120", "1", "L", "", true, {"C1", "CRP", "40"}, {}, true,
         "S1", "H", "40", "0", "3", "", "40", "00000001", "M"},
        {"outside lab <=", "0", "9010", "1", "", "", true, {"C1", "CRP", "＜=0.5", "L"}, {"E", "1", "2", "3", "4"}, false,
         "C1", "L", "0.5", "2", "2", "", "2", "901020240105123", "M"},
        {"outside lab >", "0", "9010", "1", "", "", false, {"C1", "CRP", "＞5"}, {"U", "", "", "", ""}, false,
         "C1", "", "5", "0", "1", "", "", "901020240105123", "M"},
        {"outside lab <", "0", "9010", "1", "", "", false, {"C1", "CRP", "＜1"}, {}, false,
         "C1", "", "1", "3", "0", "", "", "901020240105123", "M"},
        {"in-house import", "0", "9000", "1", "", "", false, {"C1", "CRP", "1"}, {}, false,
         "C1", "", "1", "0", "0", "", "", "20240105K7", "M"},
        {"second: key and instrument", "1", "1900", "1", "", "", true, {"C1", "CRP", "50"}, {}, false,
         "K1", "H", "50", "0", "0", "u", "40", "000000011900", "1"},
        {"second: unknown sex judged", "1", "0120", "", "", "", true, {"C1", "CRP", "50"}, {}, false,
         "K1", "H", "50", "0", "0", "u", "40", "000000010120", "0"},
        {"second: kind U", "1", "0120", "2", "", "U", true, {"C1", "CRP", "35"}, {}, false,
         "K1", "L", "35", "0", "1", "u", "40", "000000010120", "2"},
    };
    for (const auto& c : cases) {
        SendFixture fx;
        auto out = fx.EnableTarget("ASTRO");
        fx.settings.Set("ASTRO", "Format", c.format);
        // With TaniSend on, the unit element stays empty although the master row has "u".
        if (c.taniSend) fx.settings.Set("User", "TaniSend", "1");
        if (c.master) {
            TableRow row = AstroRow("K1", "CRP", "S1");
            row[kijyun::MaleTo] = "40";
            row[kijyun::MaleKind] = c.maleKind;
            row[kijyun::FemaleKind] = c.femaleKind;
            row[kijyun::Unit] = "u";
            row[kijyun::OutName] = "CRP2";   // not used for the outside laboratory
            fx.tables.kijyun = {row};
        }
        fx.AddPatient("123", "名", "ｶﾅ", c.sex);
        fx.AddHeader("00000001", c.kiki, "123", "20240105");
        fx.SetHeader("00000001", "KENTAINO", "K7");
        fx.AddItems("00000001", {c.item});
        // The first entry goes to KOMOKU02 and is the kind, so the third lands in KOMOKU04, the
        // upper limit: {"E", "1", "2", ...} gives the expected "2". An empty list leaves these
        // columns as AddItems stored them.
        for (size_t i = 0; i < c.outsideLab.size(); ++i)
            fx.SetItem("00000001", 1, "KOMOKU0" + std::to_string(i + 2), c.outsideLab[i]);
        ASSERT_EQ(DataSend(fx.env, "00000001", "1"), 0) << c.what;

        pugi::xml_document doc;
        const std::string text = fx.ReadText(fx.OnlyFile(out));
        ASSERT_TRUE(doc.load_string(text.c_str())) << c.what;
        const bool second = c.format[0] == '1';
        // Item blocks sit directly under the root in layout "0" and inside labo_sample in layout
        // "1". One item is stored, so the first match is the block wanted.
        auto labo = doc.select_node(second ? "/root/labo_sample/labo" : "/root/labo").node();
        ASSERT_TRUE(labo) << c.what;
        EXPECT_STREQ(labo.attribute("id").value(), "1") << c.what;
        // child_value returns an empty string for a missing element too, so an expected "" holds
        // for an empty element and an absent one alike.
        EXPECT_STREQ(labo.child_value("item_num"), c.number) << c.what;
        EXPECT_STREQ(labo.child_value("high_low"), c.flag) << c.what;
        EXPECT_STREQ(labo.child_value("str_result"), c.value) << c.what;
        EXPECT_STREQ(labo.child_value("result_up_low"), c.resultCode) << c.what;
        EXPECT_STREQ(labo.child_value("normal_up_low"), c.rangeCode) << c.what;
        EXPECT_STREQ(labo.child_value("unit"), c.unit) << c.what;
        EXPECT_STREQ(labo.child_value("normal_male_height"), c.maleHigh) << c.what;
        // The output name applies when there is a master row and the instrument is not 9010.
        // Wrapping "9010" in std::string compares the text; two bare char pointers would compare
        // addresses.
        EXPECT_STREQ(labo.child_value("item_name"), c.master && c.kiki != std::string("9010") ? "CRP2" : qz::Trim(c.item.name).c_str())
            << c.what;
        EXPECT_STREQ(doc.select_node(second ? "/root/effect/accept_no" : "/root/labo_sample/recept_num")
                         .node().child_value(), c.reception) << c.what;
        EXPECT_STREQ(doc.select_node(second ? "/root/study/patient_sex" : "/root/patient/patient_sex")
                         .node().child_value(), c.patientSex) << c.what;
    }
}

// A record whose items are all left out still makes a document, without item blocks.
TEST(Astro, EveryItemLeftOut)
{
    for (const char* format : {"0", "1"}) {
        SendFixture fx;
        auto out = fx.EnableTarget("ASTRO");
        fx.settings.Set("ASTRO", "Format", format);
        fx.tables.kijyun = {MasterRow("K3", "HID", "", "", "1")};
        fx.AddHeader("00000001", "0120", "123", "20240105");
        // Both items carry the name of the left-out row, so none remains. No patient row is stored
        // either, and the send still returns 0.
        fx.AddItems("00000001", {{"C3", "HID", "5"}, {"C3", "HID", "6"}});
        ASSERT_EQ(DataSend(fx.env, "00000001", "1"), 0) << format;
        auto lines = SendFixture::CrLfLines(fx.ReadText(fx.OnlyFile(out)));
        const bool second = format[0] == '1';
        // These counts are the fixed frame of each layout; an item block would add lines and
        // change them.
        ASSERT_EQ(lines.size(), second ? 26u : 23u) << format;
        EXPECT_EQ(lines.back(), "</root>") << format;
        EXPECT_EQ(lines[lines.size() - 2], "</labo_sample>") << format;
        EXPECT_EQ(lines[lines.size() - 3], second ? "<sample_type>0</sample_type>" : "<urine />") << format;
    }
}

// The document appears only under its final name and never replaces one; the patient ID in the
// name cannot leave the folder.
TEST(Astro, FinalNameAndLeftovers)
{
    SendFixture fx;
    auto out = fx.EnableTarget("ASTRO");
    fx.settings.Set("ASTRO", "Format", "0");
    fx.AddHeader("00000001", "0120", "../x", "20240105");
    fx.AddItems("00000001", {{"C1", "A", "1"}});
    // Each of the three characters in "../" becomes an underscore, so the ID "../x" turns into
    // "___x" right after the prefix "LABO".
    const fs::path tmp = out / "LABO___x_20260304_00000001_090807.tmp";
    const fs::path xml = out / "LABO___x_20260304_00000001_090807.xml";
    { std::ofstream(tmp) << "leftover of an earlier run, longer than the new document would ever be ..."; }
    ASSERT_EQ(DataSend(fx.env, "00000001", "1"), 0);
    EXPECT_EQ(fx.FilesIn(out), std::vector<fs::path>{xml});
    const std::string first = SendFixture::Bytes(xml);
    // The leftover text is gone from the front of the file: the old temporary file was
    // overwritten, not appended to.
    EXPECT_EQ(first.rfind("<?xml", 0), 0u);

    // The same second again: the delivered document stays, the new one waits under ".tmp".
    fx.SetHeader("00000001", "KENSAHM", "111111");
    // The clock has not moved, so the second send builds the same name and finds it taken. The
    // result is the code of a missing folder, and the log line before it gives the actual reason.
    EXPECT_EQ(DataSend(fx.env, "00000001", "1"), code::NoFolder);
    ASSERT_GE(fx.log.size(), 2u);
    EXPECT_EQ(fx.log[fx.log.size() - 2], "0|出力ファイルあり " + xml.filename().string() + " -- AstroEdit :2026-03-04 09:08:07");
    EXPECT_EQ(fx.log.back(), "0|出力フォルダなし(S17) -- AstroEdit :2026-03-04 09:08:07");
    EXPECT_EQ(SendFixture::Bytes(xml), first);
    // The changed time marks this as the second document; the first was sent without it.
    EXPECT_NE(fx.ReadText(tmp).find("<recept_time>111111</recept_time>"), std::string::npos);
}
