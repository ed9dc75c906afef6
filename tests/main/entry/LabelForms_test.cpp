/*
 * Checks the rules behind the barcode and patient labels without opening a window. A barcode goes
 * from held settings through BarcodeChoicesFrom to choices, which BarcodeInputCheck accepts or
 * refuses with a message and BarcodeFormLabel turns into the data and layout to draw. A patient
 * label goes from PatientLabelFor to a list of placed text fields. A refusal is an ordinary result
 * here: the message is filled, and an empty message means that the input passed.
 */
#include "main/entry/LabelForms.h"

#include "base/database/Kanjya.h"

#include <gtest/gtest.h>

namespace qz::entry {
namespace {

// Choices that pass as they stand for a style that needs no start and stop characters. Tests
// change one thing at a time, so a message can be traced to that change.
BarcodeChoices Valid(int style, const std::string& id)
{
    BarcodeChoices c;
    c.style = style;
    c.id = id;
    c.out = 1;
    c.startX = "0";
    c.startY = "200";
    return c;
}

TEST(BarcodeForm, DataFollowsTheTypeAndTheNameLineSitsBelowTheBars)
{
    // The ID is trimmed first and then filled with zeros to the length of the type: "123" gets 12
    // digits for style 1 and 7 for style 0. Styles 2 and 3 take it unpadded.
    struct Case {
        int style;
        const char* id;
        const char* data;
    } cases[] = {{1, " 123 ", "000000000123"}, {0, " 123 ", "0000123"}, {3, " 123 ", "123"},
                 {0, "12A", "12A"} /* refused below: letters cannot be JAN */, {2, "1234", "1234"}};
    for (const auto& c : cases) {
        BarcodeChoices ch = Valid(c.style, c.id);
        qz::BarcodeLabel l = BarcodeFormLabel(ch);
        if (c.style == 0 && std::string(c.id) == "12A") {
            EXPECT_FALSE(l.message.empty());
            continue;
        }
        EXPECT_EQ(l.message, "") << c.id;
        EXPECT_EQ(l.data, c.data) << c.style;
    }
    BarcodeChoices nw7 = Valid(4, "123");
    nw7.start = "A";
    nw7.stop = "B";
    nw7.withName = true;
    nw7.name = "検査　太郎";
    nw7.checkDigit = true;
    qz::BarcodeLabel l = BarcodeFormLabel(nw7);
    // The start and stop characters are part of the data and also appear in the caption: "A" +
    // "123" + "B".
    EXPECT_EQ(l.data, "A123B");
    EXPECT_EQ(l.caption, "(A123B) 検査　太郎");
    // Start 200, plus 855 and 100, gives 1155: the name line moves with the Y position.
    EXPECT_DOUBLE_EQ(l.nameTop, 1155);
    EXPECT_TRUE(l.checkDigit);
    // The request for a check digit is dropped for these styles, although it was set.
    for (int style : {0, 1, 5}) {
        BarcodeChoices c = Valid(style, "123");
        c.checkDigit = true;
        EXPECT_FALSE(BarcodeFormLabel(c).checkDigit) << style;
    }
    // No type chosen (a BarStyle outside 0-5) and an letters for ITF are refused, nothing is built.
    EXPECT_EQ(BarcodeFormLabel(Valid(-1, "123")).message, "バーコード種別を選択して下さい。");
    EXPECT_FALSE(BarcodeFormLabel(Valid(2, "12A")).message.empty());

    // Data the symbology cannot hold as it stands is refused, never changed into another code: a
    // JAN-8 holds seven digits, an ITF an even number of characters with its check character.
    struct Fit {
        int style;
        const char* id;
        bool checkDigit;
        bool made;
    } fits[] = {{0, "1234567", false, true}, {0, "12345678", false, false}, {0, "123456789012", false, false},
                {2, "1234", false, true},    {2, "12345", false, false},   {2, "12345", true, true},
                {2, "1234", true, false}};
    for (const Fit& f : fits) {
        BarcodeChoices c = Valid(f.style, f.id);
        c.checkDigit = f.checkDigit;
        const qz::BarcodeLabel l = BarcodeFormLabel(c);
        if (f.made) {
            EXPECT_EQ(l.message, "") << f.style << " " << f.id;
        } else {
            // rfind with position 0 tests the beginning only, so the message may go on after this
            // sentence.
            EXPECT_EQ(l.message.rfind("このバーコード種別では作成できないデータです。", 0), 0u) << f.style << " " << f.id;
        }
    }
}

TEST(BarcodeForm, HeldSettingsAndChecksInTheirOrder)
{
    qz::BarcodeSettings held;
    held.style = "7";
    held.start = "a";
    held.out = "2";
    held.dpi = "";
    held.lineWeight = "7";
    held.align = "";
    // Held values outside the known choices fall back instead of failing: style "7" and output "2"
    // become -1, a lower-case start character becomes empty, and an empty dpi becomes 6.
    BarcodeChoices c = BarcodeChoicesFrom(held);
    EXPECT_EQ(c.style, -1);
    EXPECT_EQ(c.start, "");
    EXPECT_EQ(c.out, -1);
    EXPECT_EQ(c.dpi, 6);
    EXPECT_EQ(c.lineWeight, 0);
    EXPECT_EQ(c.align, 0);
    // The output is read as a number.
    for (auto [out, chosen] : {std::pair{"01", 1}, {"0", 0}, {"0.0", 0}, {"1", 1}, {"", -1}, {"a", -1}, {"-1", -1}}) {
        held.out = out;
        EXPECT_EQ(BarcodeChoicesFrom(held).out, chosen) << out;
    }

    struct Case {
        const char* what;
        void (*change)(BarcodeChoices&);
        const char* message;
    } cases[] = {
        {"id", [](BarcodeChoices& c) { c.id = "  "; }, "患者IDを入力して下さい。"},
        {"start", [](BarcodeChoices& c) { c.style = 4; c.start = ""; }, "スタートキャラクタを選択して下さい。"},
        {"stop", [](BarcodeChoices& c) { c.style = 4; c.stop = ""; }, "ストップキャラクタを選択して下さい。"},
        {"out", [](BarcodeChoices& c) { c.out = -1; }, "出力先を指定して下さい。"},
        {"printer", [](BarcodeChoices& c) { c.out = 0; c.printer = " "; }, "プリンタを選択して下さい。"},
        {"x empty", [](BarcodeChoices& c) { c.startX = ""; }, "バーコード印字位置(X)を指定して下さい。"},
        {"x letters", [](BarcodeChoices& c) { c.startX = "1a"; }, "バーコード印字位置(X)を数字で指定して下さい。"},
        {"x wide", [](BarcodeChoices& c) { c.startX = "１２０"; }, "バーコード印字位置(X)を半角で指定して下さい。"},
        {"y wide", [](BarcodeChoices& c) { c.startY = "－２"; }, "バーコード印字位置(Y)を半角で指定して下さい。"},
        {"screen without printer", [](BarcodeChoices& c) { c.printer = ""; }, ""},
    };
    for (const auto& k : cases) {
        BarcodeChoices ch = Valid(3, "123");
        // Filled for all cases, so the check can be seen to clear them for styles other than 4.
        // The case with a blank ID is left out of that test below.
        ch.start = ch.stop = "C";
        k.change(ch);
        EXPECT_EQ(BarcodeInputCheck(ch), k.message) << k.what;
        if (ch.style != 4 && !ch.id.empty() && ch.id != "  ") EXPECT_EQ(ch.start + ch.stop, "") << "the character lists go back to empty";
    }
}

TEST(PatientLabel, FieldsAtTheirPlaces)
{
    qz::db::Patient p{"検査　花子", "ｹﾝｻ ﾊﾅｺ", "2", "19500101"};
    PatientLabelData d = PatientLabelFor(" 77", &p, "空腹時");
    auto f = PatientLabelFields(d);
    ASSERT_EQ(f.size(), 6u);
    // The leading blank of the ID is kept: "(ID: " + " 77" + " )".
    EXPECT_EQ(f[0].text, "(ID:  77 )");
    EXPECT_EQ((std::vector<double>{f[0].left, f[0].top, f[0].width, f[0].height, f[0].pointSize}),
              (std::vector<double>{60, 0, 795, 345, 12}));
    EXPECT_EQ(f[3].text, "女性");
    EXPECT_EQ(f[4].text, "1950/01/01");
    EXPECT_EQ((std::vector<double>{f[4].left, f[4].top, f[4].width, f[4].height}),
              (std::vector<double>{1560, 720, 1375, 345}));
    EXPECT_EQ((std::vector<double>{f[5].left, f[5].top, f[5].width, f[5].height, f[5].pointSize}),
              (std::vector<double>{240, 1080, 2595, 690, 9.75}));

    // A sex code without a name and a birth date that already has slashes both give empty text,
    // not an error.
    p.sex = "9";
    p.birthYmd = "1950/01/01";
    d = PatientLabelFor("77", &p, "");
    EXPECT_EQ(d.sex + d.birth, "");
    // Without a patient record the ID is dropped too, so 404 is not printed, but the comment is
    // kept.
    d = PatientLabelFor("404", nullptr, "メモ");
    EXPECT_EQ(PatientLabelFields(d)[0].text, "(ID:  )");
    EXPECT_EQ(d.comment, "メモ");
}

} // namespace
} // namespace qz::entry
