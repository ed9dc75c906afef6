#include "tests/base/database/DbFixture.h"

#include "base/database/Kanjya.h"
#include "main/database/KensaEdit.h"

namespace {

using namespace qz::db;
using qz::test::DbTest;
using Rows = std::vector<std::string>;

std::string SendText(int code) { return code == 7 ? "検査データなし(S7)" : ""; }

class EditTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        header("00000001", "P1", "20240506", "0020", "35");
        db.exec("INSERT INTO T_KENSABODY (KEYNO, RENBAN, KENSACD, KENSANAME, KENSADT) VALUES"
                " ('00000001', '0001', '0130001', '血糖', '110'), ('00000001', '0002', '0130001', '血糖', '120')");
    }
    std::string head(const std::string& cols) { return value("SELECT " + cols + " FROM T_KENSAHEAD"); }
};

TEST_F(EditTest, HeaderSettersStampAndLeaveMissingKeysAlone)
{
    KensaStatusSet(db, "00000001", "30", 7);  // the program's own send result texts
    EXPECT_EQ(head("STATUS || '|' || SENDMSG || '|' || HENKOYMD"), "30|検査データなし(S7)|20240506070809");
    KensaStatusSet(db, "00000001", "30", 0, SendText);
    EXPECT_EQ(head("STATUS || '|' || SENDMSG"), "30|");
    db.exec("UPDATE T_KENSAHEAD SET STATUS = '35'");
    SendMsgSet(db, "00000001", 7, SendText);
    EXPECT_EQ(head("STATUS || '|' || SENDMSG"), "35|検査データなし(S7)");
    Komoku04Set(db, "00000001", "R1");
    Komoku06Set(db, "00000001", "山田");
    Komoku08Set(db, "00000001", "2");
    EXPECT_EQ(head("KOMOKU04 || '|' || KOMOKU06 || '|' || KOMOKU08"), "R1|山田|2");
    KensaDtSet(db, "00000001", "0130001", "99");
    EXPECT_EQ(rows("SELECT KENSADT FROM T_KENSABODY ORDER BY RENBAN"), (Rows{"99", "120"}));
    auto before = rows("SELECT * FROM T_KENSAHEAD");
    KensaStatusSet(db, "00000009", "30", 0, SendText);
    SendMsgSet(db, "00000009", 7, SendText);
    Komoku04Set(db, "00000009", "x");
    KensaDtSet(db, "00000009", "0130001", "1");
    EXPECT_EQ(rows("SELECT * FROM T_KENSAHEAD"), before);
    EXPECT_EQ(value("SELECT COUNT(*) FROM T_KENSABODY"), "2");
}

TEST_F(EditTest, PatientEditOfAHeader)
{
    struct Case { const char* status; const char* ymd; const char* want; };
    const Case cases[] = {
        {"30", "20240507", "20|20240507|"},
        {"35", "20240508 2", "35|20240508|2"},
        {"90", "", "90|20240508|2"},  // an empty date text leaves date and suffix
    };
    for (const auto& c : cases) {
        db.exec(std::string("UPDATE T_KENSAHEAD SET STATUS = '") + c.status + "'");
        HeadPatientEdit e;
        e.kanjyaId = " 77 ";
        e.name = "";
        e.kana = "カナ";
        e.sex = "1";
        e.ymdText = c.ymd;
        e.examiner = "";
        KensaHeadKanjyaSet(db, "00000001", e);
        EXPECT_EQ(head("STATUS || '|' || KENSAYMD || '|' || KOMOKU05"), c.want) << c.ymd;
    }
    EXPECT_EQ(head("KANJYAID || '|' || SHIMEI || '|' || SHIMEIKANA || '|' || KOMOKU06"), "77||カナ|");
    KanjyaSave(db, "88", "保存名", "", "", "", "");
    HeadPatientEdit e;
    e.kanjyaId = "88";
    e.name = "";
    e.komoku11 = " 1 ";
    KensaHeadKanjyaSet(db, "00000099", e);  // no header: the patient is still saved
    EXPECT_EQ(value("SELECT SHIMEI || '|' || KOMOKU11 FROM T_KANJYA WHERE KANJYAID = '88'"), "保存名|1");
}

TEST_F(EditTest, FreeEntryItems)
{
    KensaBodyEdit(db, "00000001", "0001", "ignored", "111", "0010", "2");
    EXPECT_EQ(value("SELECT KENSANAME || '|' || KENSADT FROM T_KENSABODY WHERE RENBAN = '0001'"), "血糖|111");
    KensaBodyEdit(db, "00000001", "9999", "所見", "異常なし", "10", "2");
    KensaBodyEdit(db, "00000001", "9998", "備考", "x", "0020", "1");
    EXPECT_EQ(rows("SELECT RENBAN, KENSACD, KENSANAME, KENSADT, KAISYA, HENKOYMD FROM T_KENSABODY"
                   " WHERE RENBAN >= '9998' ORDER BY RENBAN"),
              (Rows{"9998|0020000|備考|x|HVM|<null>", "9999|0010005|所見|異常なし|HVM|<null>"}));
}

TEST_F(EditTest, GlucoseRelabelKeepsTheOriginalThroughTwoConversions)
{
    KensaNameSet(db, "00000001", "0001", "0130101", "食前");
    KensaNameSet(db, "00000001", "0001", "0130102", "食後");
    KensaNameSet(db, "00000001", "0002", "0130101", "食前");
    KensaNameSet(db, "00000001", "0077", "x", "x");
    EXPECT_EQ(rows("SELECT KENSACD, KENSANAME, KOMOKU08, KOMOKU09 FROM T_KENSABODY ORDER BY RENBAN"),
              (Rows{"0130102|食後|0130001|血糖", "0130101|食前|0130001|血糖"}));
    KensaNameRestore(db, "00000001", "0002");
    EXPECT_EQ(value("SELECT KENSACD FROM T_KENSABODY WHERE RENBAN = '0002'"), "0130001");
    KensaNameRestore(db, "00000001", "");
    EXPECT_EQ(rows("SELECT KENSACD, KENSANAME, KOMOKU08, KOMOKU09 FROM T_KENSABODY ORDER BY RENBAN"),
              (Rows{"0130001|血糖||", "0130001|血糖||"}));
    auto before = rows("SELECT * FROM T_KENSABODY");
    KensaNameRestore(db, "00000001", "");
    EXPECT_EQ(rows("SELECT * FROM T_KENSABODY"), before);
}

} // namespace
