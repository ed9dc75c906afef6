#include <gtest/gtest.h>

#include "CaptureFixture.h"
#include "capture/common/CaptureDb.h"
#include "capture/common/CommentFile.h"
#include "capture/common/OptionFiles.h"
#include "capture/common/ValueFlags.h"

namespace qz::capture {
namespace {

namespace fs = std::filesystem;
using test::CaptureFixture;

TEST(ValueFlags, IopFlagSet) {
    struct Case { const char* value; const char* flag; };
    const Case cases[] = {{"8.9", "L"}, {"9", ""}, {"21", ""}, {"21.5", "H"}, {"", ""}, {"abc", ""}, {" 22 ", "H"}};
    for (const Case& c : cases) {
        ResultRecord r;
        EXPECT_EQ(IopFlagSet(r, c.value), 0);
        EXPECT_EQ(r.ijyoFlg, c.flag) << c.value;
        EXPECT_EQ(r.kijyunFrom, "9");
        EXPECT_EQ(r.kijyunTo, "21");
    }
    ResultRecord set;
    set.kijyunFrom = "5";
    IopFlagSet(set, "30");
    EXPECT_EQ(set.ijyoFlg, "");
    EXPECT_EQ(set.kijyunTo, "");
}

TEST(ValueFlags, KomokuOutCheckAndQualitative) {
    CaptureFixture f;
    EXPECT_EQ(KomokuOutCheck(OptionLoad1720(f.base()), "VC"), 0);  // no file: nothing written
    qz::WriteFileAtomic(f.base() / "QZ_OPTION1720.DAT", qz::ToCp932("VC,0\r\nVC,1\r\n身長,1\r\n"));
    const SettingsTable t = OptionLoad1720(f.base());
    EXPECT_EQ(KomokuOutCheck(t, "VC"), 0);  // the first row rules
    EXPECT_EQ(KomokuOutCheck(t, "身長"), 1);
    EXPECT_EQ(KomokuOutCheck(t, "vc"), 0);

    struct Case { const char* judge; const char* mark; const char* mode; int code; };
    const Case cases[] = {{"0", "+", "0", 0},  {"1", "-", "0", 1},   {"1", "2+", "0", 2},
                          {"1", "+/-", "0", 0}, {"1", "+/-", "1", 2}, {"1", "-", "1", 0},
                          {"1", " +", "0", 0},  {"1", "+++++", "1", 2}};
    for (const Case& c : cases) EXPECT_EQ(QualitativeConv(c.judge, c.mark, c.mode), c.code) << c.mark << c.mode;
}

struct DbFixture : CaptureFixture {
    DbFixture() {
        qz::sql::Database db(base() / "QZ_Varnet.hvm");
        db.exec("CREATE TABLE T_KANJYA (KANJYAID TEXT, SHIMEI TEXT, SHIMEIKANA TEXT, SEX TEXT, BIRTHYMD TEXT);"
                "CREATE TABLE T_ORDER (KENSAYMD TEXT, RENBAN TEXT, KENSAKIKICD TEXT, ORDERCD TEXT, KANJYAID TEXT);"
                "INSERT INTO T_KANJYA VALUES ('123', ' 山田 太郎 ', 'ﾔﾏﾀﾞ', '1', NULL);"
                "INSERT INTO T_KANJYA VALUES ('124', 'B\t', 'b', '2', '        ');"
                "INSERT INTO T_KANJYA VALUES ('007', 'C', NULL, '1', '19800101');"
                "INSERT INTO T_ORDER VALUES ('20261215', '0000', '1721', ' O-1 ', '123');"
                "INSERT INTO T_ORDER VALUES ('20261215', '0000', '1721', 'O-2', '123');"
                "INSERT INTO T_ORDER VALUES ('20261215', '0001', '1721', 'O-3', '124');"
                // A health-check order keeps the patient ID as its file gave it.
                "INSERT INTO T_ORDER VALUES ('20261215', '0000', '1721', 'O-5', '00125');"
                "INSERT INTO T_ORDER VALUES ('20261215', '0000', '1721', 'O-6', 'A0126');"
                // Another patient whose ID differs from "123" only by a leading zero.
                "INSERT INTO T_ORDER VALUES ('20261215', '0000', '1721', 'O-7', '0123');");
    }
};

TEST(CaptureDb, PatientAndOrderLookups) {
    DbFixture f;
    auto db = CaptureDb::Open(f.ctx);
    ASSERT_TRUE(db);
    const PatientInfo p = db->KanjyaInfoGet("123");
    EXPECT_EQ(p.shimei, "山田 太郎");
    EXPECT_EQ(p.sex, "1");
    EXPECT_EQ(p.birthYmd, "");
    EXPECT_EQ(db->KanjyaInfoGet("124").birthYmd, "");
    EXPECT_EQ(db->KanjyaInfoGet("124").shimei, "B\t");  // blanks are trimmed, a tab is part of the name
    EXPECT_EQ(db->KanjyaInfoGet("999").shimei, "");
    // IDs compare as text: leading zeros count on both sides.
    EXPECT_EQ(db->KanjyaInfoGet("0123").shimei, "");
    EXPECT_EQ(db->KanjyaInfoGet("7").shimei, "");
    const PatientInfo noKana = db->KanjyaInfoGet("007");
    EXPECT_EQ(noKana.shimei, "C");
    EXPECT_EQ(noKana.shimeiKana, "");
    EXPECT_EQ(noKana.birthYmd, "19800101");
    EXPECT_EQ(db->KanjyaInfoGet("' OR '1'='1").shimei, "");  // a bound value, never SQL
    EXPECT_EQ(db->OrderCdGet("20261215", "1721", "123"), std::optional<std::string>("O-1"));
    EXPECT_EQ(db->OrderCdGet("20261215", "1721", "124"), std::nullopt);  // no head row
    // A result's numeric patient ID comes in its number form: it meets the order of "00125".
    EXPECT_EQ(db->OrderCdGet("20261215", "1721", "125"), std::optional<std::string>("O-5"));
    EXPECT_EQ(db->OrderCdGet("20261215", "1721", "00125"), std::optional<std::string>("O-5"));
    EXPECT_EQ(db->OrderCdGet("20261215", "1721", "A0126"), std::optional<std::string>("O-6"));
    EXPECT_EQ(db->OrderCdGet("20261215", "1721", "A126"), std::nullopt);  // no number: as text
    // The very ID wins over an earlier row that matches only in number form.
    EXPECT_EQ(db->OrderCdGet("20261215", "1721", "0123"), std::optional<std::string>("O-7"));
    EXPECT_EQ(db->OrderCdGet("20261215", "1721", "00123"), std::optional<std::string>("O-1"));
    EXPECT_EQ(db->OrderCdGet("20261215", "2390", "125"), std::nullopt);
    EXPECT_TRUE(f.pane.empty());
}

TEST(CaptureDb, MissingOrBrokenDatabaseIsAFailureNotAnEmptyAnswer) {
    CaptureFixture f;
    f.ctx.dbPath = (f.base() / "elsewhere").string();
    try {
        CaptureDb::Open(f.ctx);
        ADD_FAILURE() << "opened a missing database";
    } catch (const CaptureDbError& e) {
        EXPECT_STREQ(e.what(), "データベースの取得に失敗しました");
    }
    EXPECT_FALSE(fs::exists(f.base() / "elsewhere" / "QZ_Varnet.hvm"));
    // A caller that can do without the data gets nothing, and the failure is logged.
    EXPECT_FALSE(CaptureDb::PatientIfReadable(f.ctx, "123"));
    ASSERT_EQ(f.pane.size(), 1u);
    EXPECT_EQ(f.pane[0], "データベースの取得に失敗しました -- 0490--:2026-12-15 14:05:33");

    // A database without the patient table: the query's failure is passed on, not an empty patient.
    DbFixture g;
    { qz::sql::Database raw(CaptureDb::DatabasePath(g.ctx), qz::sql::OpenMode::ReadWrite);
      raw.exec("DROP TABLE T_KANJYA"); }
    auto db = CaptureDb::Open(g.ctx);
    EXPECT_THROW(db->KanjyaInfoGet("123"), CaptureDbError);
}

TEST(CommentFile, ReadsAndDecodesByDetectedCode) {
    CaptureFixture f;
    f.ctx.mcd = "2580";
    const fs::path dir = f.base() / "c2580_1";
    fs::create_directories(dir);
    qz::WriteFileAtomic(dir / "c2580_3.txt", qz::ToCp932("再検査してください"));
    qz::WriteFileAtomic(dir / "c2580_4.txt", "\xEF\xBB\xBF" "コメント");
    qz::WriteFileAtomic(dir / "c2580_5.txt", "plain ascii");
    qz::WriteFileAtomic(dir / "c2580_6.txt", "");
    EXPECT_EQ(CommentFileRead(f.ctx, "2580", "1", 3), std::optional<std::string>("再検査してください"));
    EXPECT_EQ(CommentFileRead(f.ctx, "2580", "1", 4), std::optional<std::string>("コメント"));
    EXPECT_EQ(CommentFileRead(f.ctx, "2580", "1", 5), std::optional<std::string>("plain ascii"));
    EXPECT_TRUE(f.pane.empty());
    EXPECT_EQ(CommentFileRead(f.ctx, "2580", "1", 6), std::nullopt);
    EXPECT_EQ(CommentFileRead(f.ctx, "2580", "1", 7), std::nullopt);
    ASSERT_EQ(f.pane.size(), 2u);
    EXPECT_EQ(f.pane[0], "コメントファイル Size=0 -- 2580--:2026-12-15 14:05:33");
    EXPECT_EQ(f.pane[1], "コメントファイルが存在していません。 -- 2580--:2026-12-15 14:05:33");
}

} // namespace
} // namespace qz::capture
