/*
 * Checks the health-check sheet without a workbook: Layout9080 turns a KenshinSheetTable and a
 * layout number into a list of cell texts, and the tests look at that list. Table and Fill supply
 * a fixed patient and a fixed printing day, so ages and era dates are predictable. Further tests
 * cover the names of the working copy and chest image, and ReadKenshinSheet, which gathers the
 * same table from database rows.
 */
#include "main/reports/KenshinSheet.h"

#include "base/foundation/Sqlite.h"
#include "tests/main/send/SendFixture.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;
using namespace qz::reports;

namespace {

// Builds the same patient each time, so that tests differ just in the items they pass or the
// fields they overwrite afterwards.
KenshinSheetTable Table(std::vector<std::pair<std::string, std::string>> items)
{
    KenshinSheetTable t;
    t.ymd = "20240614";
    t.kanjyaId = "123";
    t.name = "山田太郎";
    t.kana = "ﾔﾏﾀﾞ";
    t.sex = "1";
    t.birth = "19800615";
    t.extra = "東京都";
    t.items = std::move(items);
    return t;
}

// Lays out with 2025-01-01 as the printing day. A refused layout is reported as a failure and
// gives an empty fill, so the caller can go on and its own checks then fail on missing cells.
Sheet9080Fill Fill(const KenshinSheetTable& t, int layout)
{
    std::string error;
    auto fill = Layout9080(t, layout, "20250101", error);
    EXPECT_TRUE(fill) << error;
    return fill ? *fill : Sheet9080Fill{};
}

// The last text written to `cell`, or "-" when the cell is not written.
std::string Cell(const Sheet9080Fill& f, const std::string& cell)
{
    // The "-" separates a cell that is left alone, which keeps the template's content, from one
    // written with an empty text, which blanks it. Many expectations below depend on that
    // difference.
    std::string out = "-";
    for (const CellText& c : f.cells)
        if (c.cell == cell) out = c.text;
    return out;
}

} // namespace

TEST(Kenshin9080, HeaderTextsPerLayout)
{
    KenshinSheetTable t = Table({});
    const Sheet9080Fill one = Fill(t, 1);
    EXPECT_EQ(one.templateName, "EXL01.xlsx");
    EXPECT_EQ(one.imageCell, "W30");
    const std::vector<CellText> header = {
        {"X4", "令和 6 年 06 月 14 日"}, {"D3", "山田太郎 (ﾔﾏﾀﾞ)"}, {"Y5", "(ID: 123 )"}, {"Q3", "男性"},
        {"X3", "昭和 55 年 06 月 15 日 ( 44 歳)"}, {"D4", "東京都"}};
    // Comparing the whole list also fixes the order of the cells and shows that no others are
    // written.
    EXPECT_EQ(one.cells, header);

    // Layout 3 has no ID cell; the age counts on the printing day (2025-01-01), not on the
    // examination day.
    t.ymd = "20240615";
    t.sex = "2";
    // The era year is the year less 2018 for 令和 (2024 gives 6) and less 1925 for 昭和 (1980 gives
    // 55). The age is 2025 - 1980 = 45, less one because the birthday on June 15 has not come by
    // January 1.
    const Sheet9080Fill three = Fill(t, 3);
    EXPECT_EQ(three.templateName, "EXL03.xlsx");
    EXPECT_EQ(three.imageCell, "X29");
    const std::vector<CellText> header3 = {
        {"W3", "令和 6 年 06 月 15 日"}, {"D2", "山田太郎 (ﾔﾏﾀﾞ)"}, {"Q2", "女性"},
        {"W2", "昭和 55 年 06 月 15 日 ( 44 歳)"}, {"D3", "東京都"}};
    std::string error;
    // The age changes on the birthday itself: 44 on June 14, 45 on June 15.
    auto dayBefore = Layout9080(t, 3, "20250614", error);
    ASSERT_TRUE(dayBefore) << error;
    EXPECT_EQ(Cell(*dayBefore, "W2"), "昭和 55 年 06 月 15 日 ( 44 歳)");
    auto birthday = Layout9080(t, 3, "20250615", error);
    ASSERT_TRUE(birthday) << error;
    EXPECT_EQ(Cell(*birthday, "W2"), "昭和 55 年 06 月 15 日 ( 45 歳)");
    EXPECT_EQ(three.cells, header3);

    // Era change, sex and birth dates that leave their cells alone, a patient without a row.
    struct Case { const char* ymd; const char* sex; const char* birth; const char* date; } cases[] = {
        {"20190501", "9", "", "令和 元 年 05 月 01 日"},
        {"20190430", "", "1980/06/15", "平成 31 年 04 月 30 日"},
        {"20190430", "0", "1980061", "平成 31 年 04 月 30 日"},
        {"20190430", "1 ", "1980O615", "平成 31 年 04 月 30 日"},
    };
    // Sex has to be exactly "1" or "2" to be printed, so "1 " with a blank writes nothing. The
    // birth dates are empty, have slashes, are one digit short or contain the letter O; each is
    // skipped without failing the layout.
    for (const Case& c : cases) {
        t.ymd = c.ymd;
        t.sex = c.sex;
        t.birth = c.birth;
        const Sheet9080Fill f = Fill(t, 2);
        EXPECT_EQ(Cell(f, "V4"), c.date);
        EXPECT_EQ(Cell(f, "Q3"), "-") << c.sex;
        EXPECT_EQ(Cell(f, "V3"), "-") << c.birth;
    }
    KenshinSheetTable none;
    none.ymd = "20240614";
    none.kanjyaId = "77";
    // A missing name and reading still write their cell, leaving just the punctuation " ()", and
    // the extra text is written empty. The ID is there because it does not depend on the patient's
    // row.
    const Sheet9080Fill f = Fill(none, 4);
    EXPECT_EQ(f.imageCell, "D23");
    EXPECT_EQ(Cell(f, "D3"), " ()");
    EXPECT_EQ(Cell(f, "D4"), "");
    EXPECT_EQ(Cell(f, "Y5"), "(ID: 77 )");
}

TEST(Kenshin9080, ItemsBlocksAndUnprintedCodes)
{
    // The code 9080060 is listed twice on purpose: the items are applied in order, so 171.5
    // replaces 170.1. The empty 9080640 has to be written as an empty text, not skipped.
    const KenshinSheetTable t = Table({{"9080020", "咳"}, {"9080030", "頭痛"}, {"9080060", "170.1"},
                                       {"9080090", "22.0"}, {"9080610", "20240501"}, {"9080060", "171.5"},
                                       {"9080660", "1"}, {"9080910", "A"}, {"90801020", "B"},
                                       {"9080040", "事務"}, {"9080300", "6.5"}, {"9080630", "なし"}, {"9080640", ""}});
    struct Case { int layout; const char* cell; const char* text; } cases[] = {
        // Layout 1: symptoms joined, the later of two heights, BMI not on the sheet.
        {1, "T7", "咳 頭痛"}, {1, "E8", "事務"}, {1, "F11", "171.5"}, {1, "U28", "令和 6 年 05 月 01 日"},
        {1, "W14", "オージオ"}, {1, "U15", "右　1000Ｈｚ"}, {1, "AA16", "左　4000Ｈｚ"}, {1, "Q34", "B"},
        {1, "N17", "6.5"}, {1, "U42", "なし"}, {1, "Y51", ""},
        // Layout 2 writes both symptoms apart, BMI; no work history or white cells.
        {2, "E8", "咳"}, {2, "S7", "頭痛"}, {2, "F14", "22.0"}, {2, "T27", "令和 6 年 05 月 01 日"},
        {2, "V14", "オージオ"}, {2, "Q31", "B"}, {2, "T42", "なし"}, {2, "X51", ""},
        // Layout 3: every blood test and judgement.
        {3, "E6", "咳"}, {3, "F9", "171.5"}, {3, "Q27", "A"}, {3, "Q43", "B"}, {3, "N15", "6.5"}, {3, "B55", "なし"},
        {3, "U27", "令和 6 年 05 月 01 日"}, {3, "W12", "オージオ"}, {3, "Y60", ""},
        // Layout 4: no blood tests, no other tests.
        {4, "G11", "171.5"}, {4, "B21", "令和 6 年 05 月 01 日"}, {4, "S16", "オージオ"}, {4, "U40", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Cell(Fill(t, c.layout), c.cell), c.text) << c.layout << " " << c.cell;

    // Codes a layout does not print write nothing at all.
    auto written = [](const Sheet9080Fill& f) { return f.cells.size(); };
    // The number of cells for a table without items is the baseline. An equal count with the extra
    // codes present shows that they added no cell, wherever it might have been.
    const std::size_t header = written(Fill(Table({}), 1));
    EXPECT_EQ(written(Fill(Table({{"9080090", "22"}, {"9080600", "x"}, {"9080AAA", "x"}}), 1)), header);
    EXPECT_EQ(written(Fill(Table({{"9080040", "x"}, {"9080300", "x"}, {"9080650", "x"}}), 2)), written(Fill(Table({}), 2)));
    EXPECT_EQ(written(Fill(Table({{"9080360", "x"}, {"9080630", "x"}, {"90801060", "x"}}), 4)), written(Fill(Table({}), 4)));
}

TEST(Kenshin9080, HearingLabelsAndXrayDates)
{
    // cells and labels run in parallel: first the method's name, then the labels of the upper pair
    // and of the lower pair. An empty label means that the cell is written blank. Layout 4 keeps 右
    // and 左 even for "3" and for an empty method, where layouts 2 and 1 blank all five cells.
    struct Case { int layout; const char* method; std::vector<const char*> cells, labels; } cases[] = {
        {1, "2", {"W14", "U15", "AA15", "U16", "AA16"}, {"音叉", "右", "左", "", ""}},
        {1, "", {"W14", "U15", "AA15", "U16", "AA16"}, {"", "", "", "", ""}},
        {2, "3", {"V14", "T15", "Z15", "T16", "Z16"}, {"", "", "", "", ""}},
        {3, "2", {"W12", "U13", "AA13", "U14", "AA14"}, {"音叉", "右", "左", "", ""}},
        {4, "3", {"S16", "P17", "W17", "P18", "W18"}, {"", "右", "左", "", ""}},
        {4, "", {"S16", "P17", "W17", "P18", "W18"}, {"", "右", "左", "", ""}},
    };
    for (const Case& c : cases) {
        const Sheet9080Fill f = Fill(Table({{"9080660", c.method}}), c.layout);
        for (std::size_t i = 0; i < c.cells.size(); ++i)
            EXPECT_EQ(Cell(f, c.cells[i]), c.labels[i]) << c.layout << " " << c.method << " " << c.cells[i];
    }
    // A value that is not eight digits leaves U28 unwritten, so the template's own text stays
    // there.
    for (const char* date : {"2024/05/01", "", "2024051"}) EXPECT_EQ(Cell(Fill(Table({{"9080610", date}}), 1), "U28"), "-");
}

TEST(Kenshin9080, RecordsThatCannotBeLaidOut)
{
    std::string error;
    KenshinSheetTable t = Table({});
    // Eight zeros have the shape of a date, so they are not skipped like the malformed birth dates
    // in the header test. They name no real day, and the whole layout is refused with the value in
    // the message.
    t.birth = "00000000";
    EXPECT_FALSE(Layout9080(t, 1, "20250101", error));
    EXPECT_NE(error.find("00000000"), std::string::npos);
    t = Table({});
    // An examination date with letters refuses the layout, whereas an empty one is accepted
    // further down. Layout 5 is refused because it is not among the four known layouts.
    t.ymd = "2024AB01";
    EXPECT_FALSE(Layout9080(t, 2, "20250101", error));
    EXPECT_FALSE(Layout9080(Table({}), 5, "20250101", error));
    // Without an examination date the age counts on the printing day.
    t = Table({});
    t.ymd = "";
    auto f = Layout9080(t, 1, "20250615", error);
    ASSERT_TRUE(f);
    EXPECT_EQ(Cell(*f, "X3"), "昭和 55 年 06 月 15 日 ( 45 歳)");
}

TEST(Kenshin9080, WorkingCopyAndChestImageNames)
{
    // An ID made of digits is padded to eight places, and a longer one is kept whole. Other
    // characters such as dots and slashes become underscores, one for one, so "../../etc" gives
    // six of them and the name cannot lead to another folder.
    struct Case { const char* id; const char* name; } cases[] = {
        {"123", "20240614101500-00000123-EXL01.xlsx"},
        {"AB12", "20240614101500-AB12-EXL01.xlsx"},
        {"", "20240614101500--EXL01.xlsx"},
        {"123456789", "20240614101500-123456789-EXL01.xlsx"},
        {"../../etc", "20240614101500-______etc-EXL01.xlsx"},
        {"a/b\\c", "20240614101500-a_b_c-EXL01.xlsx"},
    };
    for (const Case& c : cases) EXPECT_EQ(WorkingCopyName("20240614101500", c.id, "EXL01.xlsx"), c.name) << c.id;

    qz::test::TempDataDir temp;
    const fs::path gazou = temp.root() / "gazou";
    fs::create_directories(gazou);
    // The lookup starts with an empty folder, then the blank image is added, then the patient's
    // own. This order shows each fallback: nothing, gazou with another spelling of the extension,
    // and finally the ID and date name, which wins over the blank one.
    EXPECT_FALSE(ChestImage(gazou, "123", "20240614"));
    std::ofstream(gazou / "gazou.JPG") << "blank";
    EXPECT_EQ(ChestImage(gazou, "123", "20240614"), gazou / "gazou.JPG");
    std::ofstream(gazou / "123-20240614.jpg") << "own";
    EXPECT_EQ(ChestImage(gazou, " 123 ", "20240614"), gazou / "123-20240614.jpg");
    // Joined to the folder as it stands, this ID would lead back to the existing 123-20240614.jpg.
    // Getting the blank image shows that the path parts are not followed.
    EXPECT_EQ(ChestImage(gazou, "../gazou/123", "20240614"), gazou / "gazou.JPG");
}

TEST(KenshinSheet, GathersHeaderPatientAndItemsInOrder)
{
    qz::send::test::SendFixture f;
    // The blanks around the ID have to be trimmed before the patient is looked up, since the
    // patient is stored as "123".
    f.AddHeader("00000001", "9080", " 123 ", "20240614");
    f.AddItems("00000001", {{"9080010", "x", "A"}, {"9080020", "y", ""}, {"", "z", "C"}});
    f.AddPatient("123", "山田太郎", "ﾔﾏﾀﾞ", "1", "19800615");
    qz::sql::Statement(f.db, "UPDATE T_KANJYA SET KOMOKU08 = '住所', KOMOKU10 = '事業所'").run();
    // The item without a code was added last; giving it the lowest RENBAN moves it to the front,
    // which shows that the order comes from that column and not from insertion.
    qz::sql::Statement(f.db, "UPDATE T_KENSABODY SET RENBAN = '0000' WHERE KENSACD = ''").run();

    auto t = ReadKenshinSheet(f.db, "00000001", KenshinForm::F9080);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->ymd, "20240614");
    EXPECT_EQ(t->kanjyaId, "123");
    EXPECT_EQ(t->name, "山田太郎");
    EXPECT_EQ(t->birth, "19800615");
    EXPECT_EQ(t->extra, "住所");
    using Items = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(t->items, (Items{{"", "C"}, {"9080010", "A"}, {"9080020", ""}}));
    // rowCount is 8 plus the number of items: 8 + 3 = 11 here, and 8 for the record without items
    // below.
    EXPECT_EQ(t->rowCount(), 11);
    // The form decides which patient column fills extra: KOMOKU08 for F9080, KOMOKU10 for F9060.
    EXPECT_EQ(ReadKenshinSheet(f.db, "00000001", KenshinForm::F9060)->extra, "事業所");

    // A patient without a row keeps the ID only; a missing header gives nothing.
    f.AddHeader("00000002", "9080", "999", "20240614");
    t = ReadKenshinSheet(f.db, "00000002", KenshinForm::F9080);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->kanjyaId, "999");
    EXPECT_EQ(t->name, "");
    EXPECT_EQ(t->rowCount(), 8);
    EXPECT_FALSE(ReadKenshinSheet(f.db, "00000003", KenshinForm::F9080));
}
