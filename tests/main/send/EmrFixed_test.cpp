/*
 * Sends results through the writers whose files are made of fixed-width CP932 records and checks
 * them by byte position, or against a stored expected file. Three outcomes recur: a text that fits
 * is padded, a word too wide for its field is cut at a character and logged, and a number, code or
 * identifier too wide is refused with 16 and no file. The table kFixedWriters carries the first
 * two rules and part of the third across several writers at once; the other tests cover one
 * layout, placement or setting. Tests that loop over writers build a new SendFixture each round,
 * so that folder, settings and log start fresh.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <functional>

#include "base/foundation/AtomicFile.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"
#include "main/send/DataSend.h"
#include "tests/main/send/HeldFile.h"
#include "tests/main/send/SendFixture.h"

using namespace qz::send;
using namespace qz::send::test;

namespace {

// Base for tests that share patient 123 and a recorded sleep. GoogleTest builds a new object for
// each test, so settings, files and log lines do not carry over from one test to the next.
class EmrFixedTest : public ::testing::Test {
protected:
    EmrFixedTest()
    {
        // Stands in for the real wait: a pause the sender asks for through env is noted and
        // returns at once, so tests stay quick and can still check its length.
        fx.env.sleep = [this](std::chrono::milliseconds d) { slept.push_back(d); };
        fx.AddPatient("123", "山田", "ﾔﾏﾀﾞ ﾀﾛｳ", "1");
    }
    std::filesystem::path Target(const char* section, const char* key = "Path") { return fx.EnableTarget(section, key); }
    SendResultCode Send(const std::string& key = "00000001") { return DataSend(fx.env, key, "1"); }
    // Lines of a CP932 file as bytes (positions of the formats count bytes), without CR LF.
    std::vector<std::string> Lines(const std::filesystem::path& p)
    {
        // The text stays in CP932 bytes on purpose: after decoding, a kanji would count as one
        // character and the offsets behind it would shift. The loop relies on a CR LF after each
        // line, the last one included; an empty file gives an empty vector.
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
    // Items C1 to Cn with names N1 to Nn and values 1 to n. Seven of them overflow a record of
    // five item cells, so one send gives two records.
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
    // K1 leaves its item HID out through the closing "1". K2 gives GLU the code K2, the range 70
    // to 110 and a unit with blanks around it.
    fx.tables.kijyun = {MasterRow("K1", "HID", "", "", "1"), MasterRow("K2", "GLU", "70", "110", "0", "", " mg/dL ")};
    fx.AddItems("00012345", {{"C1", "HID", "1"}, {"C2", "GLU", "120", "", "", "", "mg"}, {"C3", "NA", "", "", "", "", " mEq"}});
    // An older control file is already there; the text read back below shows that it is replaced,
    // not added to.
    ASSERT_TRUE(qz::WriteFileAtomic(out / "RCVKNR.DAT", "old"));
    EXPECT_EQ(Send("00012345"), 0);
    auto files = fx.FilesIn(out);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(fx.ReadText(out / "RCVKNR.DAT"), "R0001.DAT 00D0000000000.d1                         \r\n");
    auto lines = Lines(files[0]);
    // One patient record, one header record and a record each for C2 and C3; the left-out C1 gets
    // none.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].substr(0, 13), "1AJ123       ");
    EXPECT_EQ(lines[0].size(), 68u);
    EXPECT_EQ(lines[0].substr(lines[0].size() - 11, 1), "F");
    EXPECT_EQ(lines[1], "1FJ20240105001234599202401051" + std::string(36, ' ') + "003003" + std::string(50, ' '));
    EXPECT_EQ(lines[2].size(), 155u);
    // The item was stored as C2 without a mark: K2 comes from the master row, and the H from 120
    // lying above its upper bound 110.
    EXPECT_EQ(lines[2].substr(0, 14), "1TJK2      NH1");
    EXPECT_EQ(lines[2].substr(110, 16), "70      110     ");
    EXPECT_EQ(lines[2].substr(127, 10), "mg/dL     ") << "the master's unit goes trimmed";
    EXPECT_EQ(lines[3].substr(0, 14), "1TJC3      N  ");   // an empty value still gives its record
    EXPECT_EQ(lines[3].substr(110, 17), std::string(17, ' '));
    EXPECT_EQ(lines[3].substr(127, 10), " mEq      ") << "an item's own unit goes as stored";
}

TEST_F(EmrFixedTest, OmlValueWiderThanItsFieldIsRefused)
{
    auto out = Target("OML");
    fx.AddHeader("00000001", "0120", "123", "20240105");
    fx.AddItems("00000001", {{"C1", "A", std::string(41, '1')}});
    EXPECT_EQ(Send(), 16);
    // Neither the records nor the control file may appear, so the width has to be settled before
    // anything reaches the folder.
    EXPECT_TRUE(fx.FilesIn(out).empty());
}

// A reference range is a number: one wider than its eight bytes refuses the record, male or
// female bound alike, and the range of eight goes.
TEST_F(EmrFixedTest, OmlReferenceRangeWiderThanItsFieldIsRefused)
{
    for (int bound = 0; bound < 4; ++bound) {
        SCOPED_TRACE(bound);
        // A fixture per round keeps the log at one line and the folder empty, so a refusal can be
        // put down to this one bound. The name hides the test's own fx.
        SendFixture f;
        const auto out = f.EnableTarget("OML", "Path");
        f.AddPatient("123", "山田", "ﾔﾏﾀﾞ ﾀﾛｳ", "1");
        f.AddHeader("00000001", "0120", "123", "20240105");
        TableRow row = MasterRow("K1", "GLU", "70", "110");
        const std::size_t columns[4] = {kijyun::MaleFrom, kijyun::MaleTo, kijyun::FemaleFrom, kijyun::FemaleTo};
        // Nine digits in one of the four columns while the other three keep what MasterRow gave
        // them. The patient is the same each round, so the check does not depend on which pair of
        // bounds applies to the patient.
        row[columns[bound]] = "123456789";
        f.tables.kijyun = {row};
        f.AddItems("00000001", {{"C1", "GLU", "98"}});
        EXPECT_EQ(DataSend(f.env, "00000001", "1"), 16);
        EXPECT_TRUE(f.FilesIn(out).empty());
        ASSERT_EQ(f.log.size(), 1u);
        EXPECT_NE(f.log[0].find("桁数指定エラー(U16) 項目 K1 基準値 123456789"), std::string::npos) << f.log[0];
    }
    SendFixture f;
    const auto out = f.EnableTarget("OML", "Path");
    f.AddPatient("123", "山田", "ﾔﾏﾀﾞ ﾀﾛｳ", "1");
    f.AddHeader("00000001", "0120", "123", "20240105");
    // Eight digits fill the field exactly. The lower bound is above the upper one here and the
    // send still returns 0: it is the width that refuses a row, not the order of its bounds.
    f.tables.kijyun = {MasterRow("K1", "GLU", "12345678", "1")};
    f.AddItems("00000001", {{"C1", "GLU", "98"}});
    EXPECT_EQ(DataSend(f.env, "00000001", "1"), 0);
    EXPECT_EQ(f.FilesIn(out).size(), 2u);
}

TEST_F(EmrFixedTest, LongPatientIdIsRefusedNotCut)
{
    for (const char* section : {"OML", "DSKARTE", "MindTalk", "FUJITSU"}) {
        SendFixture f;
        auto out = f.Folder("out");
        f.settings.Set(section, "Output", "1");
        f.settings.Set(section, "Path", out.string());
        f.settings.Set("User", "KarteWKPath", f.Folder("work").string());
        // Eleven digits, one more than a ten-byte ID field holds. Cut to ten they would read as
        // the ID of another patient, which is why the send stops with 16.
        f.AddHeader("00000001", "0120", "12345678901", "20240105");
        f.AddItems("00000001", {{"C1", "A", "1"}});
        EXPECT_EQ(DataSend(f.env, "00000001", "1"), 16) << section;
        EXPECT_TRUE(f.FilesIn(out).empty()) << section;
        ASSERT_EQ(f.log.size(), 1u);
        EXPECT_NE(f.log[0].find("桁数指定エラー(U16) 患者ID 12345678901"), std::string::npos) << f.log[0];
    }
}

// The refusal of a long ID comes after the frame's checks: a header without items is still 8.
TEST_F(EmrFixedTest, MindTalkHeaderWithoutItemsIsEightWhateverItsId)
{
    for (const char* section : {"MindTalk", "RACCO"}) {
        SendFixture f;
        f.EnableTarget(section);
        // The ID alone would end the send with 16; with no AddItems call the missing items are
        // noticed first, and the result is 8.
        f.AddHeader("00000001", "0120", "12345678901", "20240105");
        EXPECT_EQ(DataSend(f.env, "00000001", "1"), 8) << section;
    }
}

TEST_F(EmrFixedTest, DsKarteLine)
{
    auto out = Target("DSKARTE");
    fx.settings.Set("DSKARTE", "GaichuCD", "LAB1");
    fx.AddHeader("00000001", "0120", "123", "20240105", "", "", "093015");
    // Without a stored mark the range decides: 6.25 lies above 5.0, which puts 01 at the end of
    // the line, the same ending the stored H of the second item gives.
    fx.tables.kijyun = {MasterRow("K1", "CRP", "3.5", "5.0")};
    fx.AddItems("00000001", {{"C1", "CRP", "6.25"}, {"C2", "尿糖", "abc", "H"}});
    EXPECT_EQ(Send(), 0);
    auto lines = Lines(fx.OnlyFile(out));
    ASSERT_EQ(lines.size(), 2u);
    // The 56 bytes both lines share: laboratory code in 6, result date in 8, time of sending in
    // 14, six blanks, patient ID in 10, then the date again with hour and minute. The seconds of
    // 093015 are dropped.
    const std::string lead = "LAB1  2024010520260304090807      123       202401050930";
    // Code in 17 bytes, name in 32, value right-aligned in 8, four blanks, then the upper bound
    // before the lower one, 8 bytes each, and the two-byte mark. With the 56 in front this makes
    // 135.
    EXPECT_EQ(lines[0], lead + "K1               CRP" + std::string(29, ' ') + "    6.25" + "    " + "     5.0     3.501");
    // Converted before comparing because the widths count bytes: 尿糖 takes four, so 28 blanks fill
    // its 32-byte name field, where CRP needs 29.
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
    // Lists C9 as an item to leave out. Six of the seven items remain, one more than the five
    // cells of a record, so a second record is needed.
    fx.tables.outData = {{"2", "C9"}};
    fx.AddHeader("00000001", "0120", "123", "20240105", "", "9");
    // Chosen to differ in form: a decimal, a word, a full-width sign with a mark, an item left
    // out, an empty value, eight digits that fill the field, and a short value marked H.
    std::vector<Item> items = {{"C1", "A", "12.5"}, {"C2", "B", "Ventilator"}, {"C3", "C", "＜5", "L"},
                               {"C9", "SKIP", "1"}, {"C4", "D", ""}, {"C5", "E", "12345678"}, {"C6", "F", "7", "H"}};
    fx.AddItems("00000001", items);
    EXPECT_EQ(Send(), 0);
    EXPECT_EQ(SendFixture::Bytes(out / "fujitsu.dat"), SendFixture::Bytes(qz::test::Fixture("send/fujitsu_expected.dat")));
    EXPECT_TRUE(fx.log.empty());
}

namespace {

// The fixed-record writers with the width of their value field and the length of their lines.
struct FixedWriter {
    const char* section;
    std::vector<std::pair<const char*, const char*>> settings;
    // Both sizes count CP932 bytes, and lineBytes leaves out the CR LF.
    size_t valueWidth;
    size_t lineBytes;
};
// The order matters: the refusal cases further down pick writers by index, 2 for DSKARTE, 3 for
// TOSHIBA, 5 for MindTalk and 6 for RACCO, so a new entry belongs at the end. FUJITSU stands here
// twice because Format 1 widens the value from 8 to 14 bytes; six more in each of five cells turn
// 256 into 286.
const FixedWriter kFixedWriters[] = {
    {"FUJITSU", {{"FilePT", "5"}}, 8, 256},
    {"FUJITSU", {{"FilePT", "5"}, {"Format", "1"}}, 14, 286},
    {"DSKARTE", {}, 8, 135},
    {"TOSHIBA", {{"Format", "1"}}, 8, 256},
    {"WISEMAN", {}, 8, 256},
    {"MindTalk", {}, 8, 256},
    {"RACCO", {}, 8, 256},
};

// A result of instrument 0120 for patient 123, sent to the one writer.
struct FixedSend {
    // Prepares everything but the items: those are added through f before Send is called, since a
    // header without items is not sent. There is no patient row for 123 here.
    explicit FixedSend(const FixedWriter& w)
    {
        out = f.EnableTarget(w.section);
        for (const auto& [key, value] : w.settings) f.settings.Set(w.section, key, value);
        f.AddHeader("00000001", "0120", "123", "20240105");
    }
    SendResultCode Send() { return DataSend(f.env, "00000001", "1"); }
    SendFixture f;
    std::filesystem::path out;
};

// Each ４ is one character but two bytes in CP932, so n of them fill 2n bytes. This tells a check
// that counts bytes from one that counts characters.
std::string FullWidthDigits(size_t n)
{
    std::string s;
    for (size_t i = 0; i < n; ++i) s += "４";
    return s;
}

} // namespace

TEST(FixedRecordFields, ValuesAreConvertedThenFittedAndNeverGrowTheRecord)
{
    for (const FixedWriter& w : kFixedWriters) {
        const std::string label = std::string(w.section) + " " + std::to_string(w.valueWidth);
        // Fits: a long raw value that the conversion table shortens, values that fill the field
        // exactly in half-width and in full-width characters.
        {
            FixedSend s(w);
            // NEGATIVE(-) has eleven bytes and would not fit an eight-byte field; the table turns
            // it into a single "-". The send can only go through without a log line if the
            // conversion comes before the width check.
            s.f.tables.henkan = {{"C1", "", "NEGATIVE(-)", "-", "0"}};
            s.f.AddItems("00000001", {{"C1", "A", "NEGATIVE(-)"},
                                      {"C2", "B", std::string(w.valueWidth, '1')},
                                      {"C3", "C", FullWidthDigits(w.valueWidth / 2)}});
            EXPECT_EQ(s.Send(), 0) << label;
            const std::string bytes = SendFixture::Bytes(s.f.OnlyFile(s.out));
            EXPECT_EQ(bytes.find("NEGATIVE"), std::string::npos) << label;
            EXPECT_NE(bytes.find(qz::ToCp932(FullWidthDigits(w.valueWidth / 2))), std::string::npos) << label;
            // Measures each line up to its CR LF. A field that outgrew its width by one byte would
            // shift what follows and show up here as a wrong length.
            for (size_t pos = 0, end; (end = bytes.find("\r\n", pos)) != std::string::npos; pos = end + 2)
                EXPECT_EQ(end - pos, w.lineBytes) << label;
            EXPECT_TRUE(s.f.log.empty()) << label;
        }
        // Wider than the field, even by one byte: refused, named in the log, nothing written.
        struct Wide { Item item; std::string logged; };
        const std::string nines(w.valueWidth + 1, '9');
        // For a width of 8 this is five characters and ten bytes, for 14 it is eight characters
        // and sixteen bytes. Counted in characters both would seem to fit.
        const std::string fullWidth = FullWidthDigits(w.valueWidth / 2 + 1);   // fewer characters than bytes
        // One byte more than the 17 of the item code field.
        const std::string longCode(18, 'K');
        const Wide wide[] = {
            {{"C9", "Z", nines}, "項目 C9 値 " + nines},
            {{"C8", "Z", fullWidth}, "項目 C8 値 " + fullWidth},
            {{longCode, "Z", "1"}, "項目コード " + longCode},
        };
        // C1 fits and comes first, so an empty folder shows that one bad item holds back the whole
        // file and not just its own cell.
        for (const Wide& x : wide) {
            FixedSend s(w);
            s.f.AddItems("00000001", {{"C1", "A", "1"}, x.item});
            EXPECT_EQ(s.Send(), 16) << label << " " << x.logged;
            EXPECT_TRUE(s.f.FilesIn(s.out).empty()) << label;
            ASSERT_FALSE(s.f.log.empty()) << label;
            // The " -- " right behind the text makes sure that the log gives the refused value in
            // full, not shortened.
            EXPECT_NE(s.f.log.back().find("桁数指定エラー(U16) " + x.logged + " -- "), std::string::npos)
                << s.f.log.back();
        }
    }
}

TEST(FixedRecordFields, WordsWiderThanTheValueFieldAreCutAtACharacterAndLogged)
{
    // A finding as a clinic ticks it on the health-check form ("異常なし-", the "-" parting the
    // ticked choices) or a longer phrase: the record goes, the field keeps its width with the word's
    // leading whole characters, and the log names the item and the whole word. A field that takes
    // the words without the closing "-" cuts nothing of them and says nothing.
    for (const FixedWriter& w : kFixedWriters)
        for (const std::string word : {"異常なし-", "所見あり要精密検査", "右上肺野異常影-", "異常なし-要精検-"}) {
            const std::string label = std::string(w.section) + " " + std::to_string(w.valueWidth) + " " + word;
            FixedSend s(w);
            s.f.AddItems("00000001", {{"C1", "A", "1"}, {"C2", "B", word}});
            ASSERT_EQ(s.Send(), 0) << label << (s.f.log.empty() ? "" : s.f.log.back());
            const std::string bytes = SendFixture::Bytes(s.f.OnlyFile(s.out));
            for (size_t pos = 0, end; (end = bytes.find("\r\n", pos)) != std::string::npos; pos = end + 2)
                EXPECT_EQ(end - pos, w.lineBytes) << label;
            // Strips the closing "-" only and keeps one between two choices. 異常なし- becomes 異常なし
            // with 8 bytes, while 異常なし-要精検- still has 15 and is too wide even for the field of 14.
            const std::string words = word.substr(0, word.find_last_not_of('-') + 1);
            const bool wide = qz::LenSjis(words) > w.valueWidth;
            // The expected cut is taken from the word with its "-", so a field with room keeps
            // that sign. In 14 bytes 異常なし-要精検- ends after 要精 at 13, because the next character
            // would need bytes 14 and 15.
            EXPECT_NE(bytes.find(qz::ToCp932(qz::LeftSjis(word, w.valueWidth))), std::string::npos) << label;
            // No log line here even if the closing "-" was lost: 右上肺野異常影- has 15 bytes, but its
            // words fill the 14 exactly.
            if (!wide) {
                EXPECT_TRUE(s.f.log.empty()) << label;
                continue;
            }
            ASSERT_EQ(s.f.log.size(), 1u) << label;
            EXPECT_NE(s.f.log[0].find("項目 C2 値を" + std::to_string(w.valueWidth) + "バイトで切りました " + word + " -- "),
                      std::string::npos)
                << s.f.log[0];
        }
}

TEST(FixedRecordFields, IdentifiersAndBoundsWiderThanTheirFieldsAreRefused)
{
    struct Case {
        size_t writer;   // index into kFixedWriters
        // Runs after FixedSend has stored the header, which SetHeader needs, and before the items
        // are added.
        std::function<void(SendFixture&)> setUp;
        // The text expected behind the error code. For RACCO the request number is put together
        // from the sending date, the record key and KOMOKU08: 8, 8 and 5 characters, 21 in all, so
        // the width is checked on the joined text and not on its parts.
        std::string logged;
    } cases[] = {
        {3, [](SendFixture& f) { f.SetHeader("00000001", "KOMOKU04", std::string(21, '7')); },
         "オーダ番号 " + std::string(21, '7')},
        {6, [](SendFixture& f) { f.SetHeader("00000001", "KOMOKU08", "ABCDE"); },
         "依頼番号 20260304" "00000001" "ABCDE"},
        {2, [](SendFixture& f) { f.tables.kijyun = {MasterRow("K1", "A", "1", "123456789")}; },
         "項目 K1 上限値 123456789"},
        // Six characters, but twelve bytes in a ten-byte field.
        {5, [](SendFixture& f) { f.SetHeader("00000001", "KANJYAID", "山田太郎花子"); }, "患者ID 山田太郎花子"},
    };
    for (const Case& c : cases) {
        FixedSend s(kFixedWriters[c.writer]);
        c.setUp(s.f);
        s.f.AddItems("00000001", {{"C1", "A", "1"}});
        EXPECT_EQ(s.Send(), 16) << c.logged;
        EXPECT_TRUE(s.f.FilesIn(s.out).empty()) << c.logged;
        ASSERT_FALSE(s.f.log.empty()) << c.logged;
        EXPECT_NE(s.f.log.back().find("桁数指定エラー(U16) " + c.logged + " -- "), std::string::npos) << s.f.log.back();
    }
    // A long item name keeps the DS Karte line's layout: cut at a character boundary, and logged.
    FixedSend s(kFixedWriters[2]);
    // Seventeen characters are 34 bytes, and the name field has 32, so sixteen are kept. Unlike a
    // code or an ID, a shortened name still leaves the result with its item, and the send goes
    // through.
    s.f.AddItems("00000001", {{"C1", "一二三四五六七八九十一二三四五六七", "1"}});
    EXPECT_EQ(s.Send(), 0);
    const std::string bytes = SendFixture::Bytes(s.f.OnlyFile(s.out));
    EXPECT_EQ(bytes.size(), 135u + 2);
    EXPECT_NE(bytes.find(qz::ToCp932("一二三四五六七八九十一二三四五六")), std::string::npos);
    ASSERT_EQ(s.f.log.size(), 1u);
    EXPECT_NE(s.f.log[0].find("項目 C1 項目名を32バイトで切りました 一二三四五六七八九十一二三四五六七"), std::string::npos);
}

TEST(FixedRecordFields, AnIdentifierSettingWiderThanItsFieldIsRefused)
{
    // The installation's examination code (six bytes) and the record kind (two bytes, "A1" unset)
    // head the records: a longer one would be another code once cut, so the send is refused and
    // named in the log; one that fits goes as it is.
    struct Writer {
        const char* section;
        std::vector<std::pair<std::string, std::string>> settings;
    };
    // Sections that take the Kensa setting, each with the extra settings that select its
    // fixed-record form.
    const std::vector<Writer> kensaWriters{
        {"FUJITSU", {{"FilePT", "5"}}}, {"TOSHIBA", {{"Format", "1"}}}, {"WISEMAN", {}},  {"MindTalk", {}},
        {"RACCO", {}},                  {"HITACHI", {}},                {"PlanetNext", {}}, {"TAK", {}},
        {"Labotec", {}},                {"YUYAMA", {{"Format", "1"}}},  {"SimaChart", {}}, {"NDSoft", {}},
        {"FALCO", {}},                  {"AICLINIC", {}},
    };
    // The sections whose record kind is set through Record; for them the value has to be the first
    // bytes of the file.
    const std::vector<Writer> recordWriters{{"FUJITSU", {{"FilePT", "5"}}}, {"TOSHIBA", {{"Format", "1"}}}, {"HITACHI", {}}};
    const struct {
        const char* key;
        // The wide value is the fitting one with a character added: KENSA12 cut to six bytes would
        // be KENSA1, a valid code of its own. That is the mix-up the refusal prevents.
        std::string fits, wide, name;
        bool heads;  // the fitting value starts the records' file
        const std::vector<Writer>* writers;
    } cases[] = {
        {"Kensa", "KENSA1", "KENSA12", "検査コード", false, &kensaWriters},
        {"Record", "B2", "B23", "レコード区分", true, &recordWriters},
    };
    for (const auto& c : cases)
        for (const Writer& w : *c.writers)
            for (const std::string& value : {c.fits, c.wide}) {
                SCOPED_TRACE(std::string(w.section) + " " + c.key + "=" + value);
                const bool wide = value == c.wide;
                SendFixture f;
                const auto out = f.EnableTarget(w.section);
                for (const auto& [key, setting] : w.settings) f.settings.Set(w.section, key, setting);
                f.settings.Set(w.section, c.key, value);
                f.AddPatient("123", "名", "ｶﾅ", "1");
                f.AddHeader("00000001", "0120", "123", "20240105");
                // An order number is stored for all writers alike, so that none can stop for the
                // lack of one, as TOSHIBA does with 24 when Order is 1.
                f.SetHeader("00000001", "KOMOKU04", "ORD1");
                f.AddItems("00000001", {{"C1", "A", "1"}});
                EXPECT_EQ(DataSend(f.env, "00000001", "1"), wide ? 16 : 0);
                const auto files = f.FilesIn(out);
                // Checks both directions at once: a refused send leaves no file, and an accepted
                // one leaves at least one.
                EXPECT_EQ(files.empty(), wide);
                if (!wide) {
                    // The records' file (beside it a writer may leave its control file).
                    bool found = false;
                    for (const auto& file : files) {
                        std::string bytes;
                        if (!qz::ReadFileBytes(file, bytes)) continue;
                        // One matching file is enough. rfind with position 0 looks at the start
                        // only, which the record kind needs; the examination code stands at
                        // different places in different writers and is searched for anywhere.
                        found |= c.heads ? bytes.rfind(c.fits, 0) == 0 : bytes.find(c.fits) != std::string::npos;
                    }
                    EXPECT_TRUE(found);
                    continue;
                }
                ASSERT_FALSE(f.log.empty());
                EXPECT_NE(f.log.back().find("桁数指定エラー(U16) " + c.name + " " + c.wide + " -- "), std::string::npos)
                    << f.log.back();
            }
}

TEST_F(EmrFixedTest, FujitsuPlacements)
{
    auto out = Target("FUJITSU");
    auto work = fx.Folder("work");
    // The default placement goes through this folder, so it must exist and must be empty again
    // after the sends.
    fx.settings.Set("User", "KarteWKPath", work.string());
    fx.AddHeader("00000001", "0120", "123", "20240105");
    fx.AddItems("00000001", Numbered(7));
    // Default placement: a file still waiting under the fixed name is kept and appended to.
    fx.settings.Set("FUJITSU", "File", "kekka.txt");
    EXPECT_EQ(Send(), 0);
    EXPECT_EQ(Send(), 0);
    // Seven items make two records a send, and the second send adds its two behind the first.
    EXPECT_EQ(Lines(out / "kekka.txt").size(), 4u);
    EXPECT_TRUE(fx.FilesIn(work).empty());
    // "_" name first, then the final name.
    std::filesystem::remove(out / "kekka.txt");
    fx.settings.Set("FUJITSU", "FilePT", "1");
    fx.settings.Set("FUJITSU", "FilePTFix", "fujitsu");
    EXPECT_EQ(Send(), 0);
    auto file = fx.OnlyFile(out);
    EXPECT_EQ(file.filename(), "fujitsu000004_20260304090807.txt");
    // Read from the recorded pauses: this placement asks for 100 milliseconds, and the test does
    // not wait for them.
    EXPECT_EQ(slept.back(), std::chrono::milliseconds(100));
    auto lines = Lines(file);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), 256u);
    // The ID is filled with zeros to ten digits and stands here twice, with the date twice
    // between: ID, date, two blanks, date, ID, two blanks.
    EXPECT_EQ(lines[0].substr(8, 40), "0000000123" "20240105" "  " "20240105" "0000000123" "  ");
    // Date-named file without a file name: refused instead of reported as sent.
    fx.settings.Set("FUJITSU", "FilePT", "0");
    fx.settings.Set("FUJITSU", "FileAddYmd", "1");
    fx.settings.Set("FUJITSU", "File", "");
    EXPECT_EQ(Send(), 10);
}

// A work folder on another file system than the output folder: the records are copied over (no
// rename can take them there), the fixed file still gets them appended, and the work folder ends
// empty.
TEST_F(EmrFixedTest, FujitsuWorkFolderOnAnotherFileSystem)
{
    namespace fs = std::filesystem;
    const fs::path other = qz::test::OtherFileSystemFolder();
    // mkdtemp writes the name it made back into this buffer, so it has to be a modifiable string
    // and is turned into a path only afterwards.
    std::string tmpl = (other / "qz_fujitsu_XXXXXX").string();
    if (other.empty() || !::mkdtemp(tmpl.data())) GTEST_SKIP() << "no second file system";
    const fs::path work = tmpl;
    // Removes the folder on each way out, the skip below included. The error_code overload keeps
    // remove_all from throwing file system errors inside a destructor.
    struct Cleanup { fs::path p; ~Cleanup() { std::error_code ec; fs::remove_all(p, ec); } } cleanup{work};
    auto out = Target("FUJITSU");
    struct stat a {}, b {};
    // Equal device numbers mean that a plain rename would do, and the test would then pass without
    // the copy ever being used. It skips instead.
    if (::stat(work.c_str(), &a) != 0 || ::stat(out.c_str(), &b) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "the work folder is on the output's file system";
    fx.settings.Set("User", "KarteWKPath", work.string());
    fx.settings.Set("FUJITSU", "File", "kekka.txt");
    fx.AddHeader("00000001", "0120", "123", "20240105");
    fx.AddItems("00000001", Numbered(7));
    EXPECT_EQ(Send(), 0);
    EXPECT_EQ(Send(), 0);
    EXPECT_EQ(Lines(out / "kekka.txt").size(), 4u);
    EXPECT_TRUE(fx.FilesIn(work).empty());
}

TEST_F(EmrFixedTest, Toshiba2RecordsWithOrderNumber)
{
    auto out = Target("TOSHIBA");
    fx.settings.Set("TOSHIBA", "Format", "1");
    // With Order set to 1 a header without an order number ends in 24. The same record goes
    // through once KOMOKU04 is filled, and the blanks around ORD77 are trimmed.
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
    // A head of 78 bytes, five item cells of 32 and a tail of 18 make the 256. A cell has 17 bytes
    // of code, 8 of value and 7 more.
    const std::string& r = lines[0];
    EXPECT_EQ(r.size(), 256u);
    EXPECT_EQ(r.substr(0, 28), "A1LAB001ORD77               ");
    EXPECT_EQ(r.substr(78, 32), "C1                   >500       ");
    EXPECT_EQ(r.substr(110, 32), "C2                12 over       ");
    EXPECT_EQ(r.substr(142, 32), "C3                              ");
    // The tail holds the date with the hour 09, the header's "1", and one position for each of the
    // five cells: 3 for H, 2 for L, blank for no mark. This is why the cells above show no mark.
    EXPECT_EQ(r.substr(238), "2024010509" "1" "3 2  " "  ");
}

TEST_F(EmrFixedTest, WisemanDigitsAndRequestKey)
{
    auto out = Target("WISEMAN");
    fx.AddHeader("00000001", "0120", "123", "20240105");
    for (const char* keta : {"11", "A", "00", "05"}) {   // only "", "0" and "1" to "10" as written
        fx.settings.Set("WISEMAN", "Keta", keta);
        EXPECT_EQ(Send(), 16) << keta;   // before the items are read: no 8 although there are none
    }
    fx.settings.Set("WISEMAN", "Keta", "6");
    fx.AddItems("00000001", {{"C1", "A", "abc"}, {"C2", "B", "Ventilator"}});
    EXPECT_EQ(Send(), 0);
    auto lines = Lines(fx.OnlyFile(out));
    ASSERT_EQ(lines.size(), 1u);
    // The request key is LS, the date and 0001 in 20 bytes. The patient ID 123 is filled with
    // zeros to six digits before it is padded with blanks.
    EXPECT_EQ(lines[0].substr(0, 48), "A1      LS202401050001      000123              ");
    // A value that is not a number starts at the left edge of its field, right behind the 17 bytes
    // of the code.
    EXPECT_EQ(lines[0].substr(78, 64), "C1               abc            C2               Venti          ");
}

TEST_F(EmrFixedTest, MindTalkHeldFileIsReported)
{
    auto out = Target("MindTalk");
    fx.settings.Set("MindTalk", "File", "mt.txt");
    fx.AddHeader("00000001", "0120", "123", "20240105");
    fx.AddItems("00000001", {{"C1", "A", "1", "H"}});
    // The send goes in as a callback because the helper has to run it itself, while the file is
    // held and afterwards. The single record read below shows that the refused attempt left no
    // line behind.
    ExpectRefusedWhileHeldThenWritten(fx, out / "mt.txt", "MindTalkEdit", [this] { return Send(); });
    auto lines = Lines(out / "mt.txt");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].substr(0, 26), "A1      123       20240105");
    // The value stands left-aligned in its eight bytes, even though it is a number, and the mark H
    // follows directly in the cell.
    EXPECT_EQ(lines[0].substr(78, 32), "C1               1       H      ");
}

TEST_F(EmrFixedTest, RaccoHeadKanaAndMarks)
{
    auto out = Target("RACCO");
    fx.settings.Set("RACCO", "JyutakuPtn", "2");
    // Mcd names the same instrument 0120 as the header below.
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
    // The first cell starts at byte 78; behind 17 bytes of code and 8 of value comes its mark, at
    // offset 25.
    EXPECT_EQ(Lines(fx.OnlyFile(out))[0].substr(78 + 25, 1), "H");
}

// The kana name field (record bytes 49-68): blanks after a short name; a name of 20 bytes or more
// keeps its first ten characters, filled with blanks to 20 bytes.
TEST_F(EmrFixedTest, RaccoKanaNameField)
{
    auto out = Target("RACCO");
    fx.AddHeader("00000001", "0120", "123", "20240105");
    fx.AddItems("00000001", {{"C1", "A", "1"}});
    // Half-width kana take one byte and full-width two, so the limit of ten characters bites
    // differently. ｱアイウエオカキクケコ has 21 bytes; its first ten characters have 19, and one blank fills
    // the field. A name of 19 half-width characters is below 20 bytes and stays whole.
    struct Case { const char* kana; const char* field; } cases[] = {
        {"ﾔﾏﾀﾞ ﾀﾛｳ", "ﾔﾏﾀﾞ ﾀﾛｳ            "},
        {"ヤマダタロ", "ヤマダタロ          "},
        {"ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉ", "ｱｲｳｴｵｶｷｸｹｺ          "},
        {"ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄ", "ｱｲｳｴｵｶｷｸｹｺ          "},   // 20 bytes
        {"ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃ", "ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃ "},    // 19 bytes
        {"ヤマダタロウヤマダタロウ", "ヤマダタロウヤマダタ"},
        {"ｱアイウエオカキクケコ", "ｱアイウエオカキクケ "},
        {"", "                    "},
    };
    for (const auto& c : cases) {
        qz::sql::Statement st(fx.db, "UPDATE T_KANJYA SET SHIMEIKANA = ? WHERE KANJYAID = '123'");
        st.bindAll(std::string(c.kana));
        st.run();
        ASSERT_EQ(Send(), 0) << c.kana;
        auto file = fx.OnlyFile(out);
        EXPECT_EQ(Lines(file)[0].substr(48, 20), qz::ToCp932(c.field)) << c.kana;
        // Clears the folder for the next round, which again expects a single file.
        std::filesystem::remove(file);
    }
}

// Every item left out: no record, but the file is still made (empty) and the send is 0. A Format
// other than "0" and "1" neither aligns the value nor fills a short last record.
TEST_F(EmrFixedTest, FujitsuAllLeftOutAndUnalignedFormat)
{
    auto out = Target("FUJITSU");
    fx.settings.Set("FUJITSU", "FilePT", "5");
    fx.settings.Set("FUJITSU", "File", "f.dat");
    fx.tables.outData = {{"2", "C9"}};
    fx.AddHeader("00000001", "0120", "123", "20240105");
    fx.AddItems("00000001", {{"C9", "SKIP", "1"}});
    EXPECT_EQ(Send(), 0);
    EXPECT_TRUE(std::filesystem::exists(out / "f.dat"));
    EXPECT_EQ(SendFixture::Bytes(out / "f.dat"), "");
    std::filesystem::remove(out / "f.dat");
    fx.settings.Set("FUJITSU", "Format", "2");
    // A second record key with an item that is not on the left-out list, so this send does produce
    // a record.
    fx.AddHeader("00000002", "0120", "123", "20240105");
    fx.AddItems("00000002", {{"C1", "A", "12.5"}});
    EXPECT_EQ(Send("00000002"), 0);
    auto lines = Lines(out / "f.dat");
    ASSERT_EQ(lines.size(), 1u);
    // Head 78, code 17, the four characters of 12.5 unpadded, mark 1 and 6 blanks: 106 bytes, with
    // no filling up to 256.
    EXPECT_EQ(lines[0].size(), 78u + 17 + 4 + 1 + 6) << lines[0];
}

// A time of two characters is filled to four; a line break inside the value is dropped.
TEST_F(EmrFixedTest, DsKarteShortTimeAndLineBreakInValue)
{
    auto out = Target("DSKARTE");
    fx.AddHeader("00000001", "0120", "123", "20240105", "", "", "09");
    fx.AddItems("00000001", {{"C1", "A", "1\r\n2", "L"}});
    EXPECT_EQ(Send(), 0);
    auto lines = Lines(fx.OnlyFile(out));
    ASSERT_EQ(lines.size(), 1u);
    // GaichuCD is not set, so the line opens with six blanks, and without a master row both bounds
    // stay blank. The stored L gives 02.
    EXPECT_EQ(lines[0], "      20240105" "20260304090807      " "123       " "20240105" "09  " "C1               " "A" + std::string(31, ' ') + "      12" "    " + std::string(16, ' ') + "02");
}
