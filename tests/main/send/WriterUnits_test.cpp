// The frame pieces the record targets share: value rewrites, the ID picture of the key Keta,
// generated names and the marked record tail.
#include <gtest/gtest.h>

#include "main/send/frame/FiveItemRecord.h"
#include "main/send/frame/FixedRecordValues.h"
#include "main/send/frame/WriterFrame.h"
#include "tests/main/send/SendFixture.h"

using namespace qz::send;
using namespace qz::send::test;

// The Ventilator rewrite needs the whole value, as Ventilator2 comes back unchanged, while units
// and line breaks are cut out of longer text: 12mg/dL gives 12. Empty text stays empty.
TEST(WriterUnits, ShortTextRewritesApplyOnceInOrder)
{
    struct Case { const char* in; const char* out; } cases[] = {
        {"＞1000", ">1000"}, {"＜0.5", "<0.5"},   {"Ventilator", "Venti"}, {"Ventilator2", "Ventilator2"},
        {"オーバー(P)", " over"}, {"オーバー", " over"}, {"12mg/dL", "12"},     {"試薬切れ", "siyaku"},
        {"1\r\n2", "12"},   {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CleanFixedValue(c.in, kShortTextRewrites), c.out) << c.in;
    // The narrower sets leave what they do not list.
    EXPECT_EQ(CleanFixedValue("＞1 mg/dL", kHalfWidthSignRewrites), ">1 mg/dL");
    EXPECT_EQ(CleanFixedValue("＞1", kVentilatorRewrite), "＞1");
    EXPECT_EQ(CleanFixedValue("Ventilator", kVentilatorRewrite), "Venti");
}

TEST(WriterUnits, KetaAcceptsEachWritersValuesAndFillsTheText)
{
    // The first member is the highest width a writer takes, the second whether it also takes 99,
    // which leaves the ID as it is. An empty key or 0 fills a numeric ID to six digits, and 7
    // turns 123 into 0000123. IDs with other characters, empty ones and ones already longer than
    // the width stay whole; the 20-digit case would overflow a signed 64-bit number.
    const KetaValues upTo10With99{10, true}, upTo10{10, false};
    struct Case { const char* keta; KetaValues values; const char* id; const char* out; } cases[] = {
        {"", upTo10With99, "123", "000123"},       {"0", upTo10With99, "00123", "000123"},
        {"3", upTo10With99, "12345", "12345"},     {"10", upTo10With99, "123", "0000000123"},
        {"99", upTo10With99, "00123", "00123"},    {"7", upTo10, "123", "0000123"},
        {"", upTo10With99, "A-12", "A-12"},        {"", upTo10With99, "", ""},
        {"", upTo10With99, "12345678901234567890", "12345678901234567890"},
    };
    for (const auto& c : cases) {
        auto keta = Keta::From(c.keta, c.values);
        // Has to end the test on a refused key, because the next line dereferences keta.
        ASSERT_TRUE(keta) << c.keta;
        EXPECT_EQ(keta->Apply(c.id), c.out) << c.keta << " " << c.id;
    }
    // A leading zero, sign or space is refused even when the number itself would be in range.
    for (const char* refused : {"06", "11", "abc", "-1", " 5"}) EXPECT_FALSE(Keta::From(refused, upTo10With99)) << refused;
    EXPECT_FALSE(Keta::From("99", upTo10));
    EXPECT_TRUE(Keta::From("18", {18, true}));
}

TEST(WriterUnits, GeneratedNamesAndTheKeyFile)
{
    SendFixture fx;
    const auto out = fx.EnableTarget("WOLF");
    SendContext ctx{fx.env, "00000001", "0120", "", "", "1"};
    WriterFrame f(ctx, {"WOLFEdit", "WOLF", 'W'});
    ASSERT_EQ(f.CheckFolder(), 0);
    GeneratedName name(fx.env);
    // Outside replaces the dots, slash and space of foreign text with underscores, so ../x cannot
    // act as a path; Fixed keeps its own dot.
    name.Outside("../x").Fixed("-").Clock().Fixed("-").Counter(fx.counters.sendFileSeq, 8).Fixed("-").Outside("PC 1").Fixed(".txt");
    EXPECT_EQ(name.Text(), "___x-20260304090807-00000001-PC_1.txt");
    EXPECT_EQ(fx.counters.sendFileSeq, 1);
    EXPECT_EQ(GeneratedName(fx.env).Clock("%Y%m%d").Fixed(".csv").Text(), "20260304.csv");

    EXPECT_EQ(f.OutputFile(name), out / name.Text());
    fx.settings.Set("WOLF", "File", "fixed.txt");
    // The same f now gives another file, so the key is read at each call, not when the frame is
    // built.
    EXPECT_EQ(f.OutputFile(name), out / "fixed.txt");
    EXPECT_EQ(f.OutputFile(name, FileKey::Ignored), out / name.Text());
    // A key File that leaves the folder names no file.
    fx.settings.Set("WOLF", "File", "../fixed.txt");
    EXPECT_FALSE(f.OutputFile(name));
}

TEST(WriterUnits, MarkedTailCarriesEachSlotsMark)
{
    // Six items of width 2 make two records, the second padded with eight blanks for its four
    // empty slots. Each mark block starts with 1, then has one place per slot: H in slot 2 gives 3
    // there, L in slot 1 gives 2.
    FiveItemRecords records(2, [] { return std::string("H"); }, MarkedTail("2024010509"));
    for (const char* flag : {"", "H", "", "", "", "L"}) records.Add("ss", HighLowMark(flag));
    EXPECT_EQ(records.Finish(), "Hssssssssss2024010509" + std::string("1 3     ") + "\r\n" +
                                    "Hss        2024010509" + std::string("12      ") + "\r\n");
}
