/*
 * Follows an examination header in T_KENSAHEAD from finding or making its key, through storing it
 * from a result file, an order, a manual entry or a failed reception, to reading and purging it. A
 * key lookup only names a key; the row exists once a save has written it, so the tests hand the
 * key to the save themselves. JyusinData carries the columns of the file, and HeadSaveContext can
 * add an order or a rack table that replaces the patient ID. Names are copied from T_KANJYA, so a
 * patient must be saved before the header that shows its name.
 */
#include "DbFixture.h"

#include "base/database/Kanjya.h"
#include "base/database/KensaBody.h"
#include "base/database/KensaHead.h"

#include <cstdio>

namespace {

using namespace qz::db;
using qz::test::DbTest;

// Keys are eight digits with leading zeros, so 42 becomes "00000042".
std::string Key(int n)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08d", n);
    return buf;
}

class HeadTest : public DbTest {
protected:
    // Line 0 of a result file: date, time, entry key, patient ID, instrument code and name, sample.
    JyusinData File(const std::string& pid, const std::string& kiki = "0020", const std::string& hm = "101500",
                    const std::string& entryKey = "")
    {
        JyusinData d;
        d.set(0, 0, "20240506");
        d.set(0, 1, hm);
        d.set(0, 2, entryKey);
        d.set(0, 3, pid);
        d.set(0, 4, kiki);
        d.set(0, 5, "血算");
        d.set(0, 6, "S-1");
        d.set(0, 7, kiki + "001");
        return d;
    }
    // The column is spliced into the SQL and may be an expression; only the key is bound.
    std::string col(const std::string& key, const std::string& column)
    {
        return value("SELECT " + column + " FROM T_KENSAHEAD WHERE KEYNO = ?", {key});
    }
};

TEST_F(HeadTest, KeysStartAtOneFollowTheHighestAndAreNeverReusedAfterAPurge)
{
    // With no header to find, the KeyNoGet lookups fall back to a new key, whereas KeyNoGetToday
    // answers with an empty text.
    EXPECT_EQ(KeyNoNew(db), "00000001");
    EXPECT_EQ(KeyNoGet(db, "1", "20240506", "0020"), "00000001");
    EXPECT_EQ(KeyNoGetKomoku04(db, "1", "20240506", "0020", "R", "2"), "00000001");
    EXPECT_EQ(KeyNoGetKomoku10(db, "1", "20240506", "2360", "1", "2"), "00000001");
    EXPECT_EQ(KeyNoGetToday(db, "0020", "1"), "");
    {
        qz::sql::Transaction tx(db);
        for (int i = 1; i <= 41; ++i)
            header(Key(i), "p", "20240506", "0020", "20");
        tx.commit();
    }
    EXPECT_EQ(KeyNoNew(db), "00000042");
    EXPECT_EQ(KeyNoNew(db), "00000042") << "a key is not reserved until its header is stored";
    KensaDelete(db, "00000040");
    KensaDelete(db, "00000041");
    // KensaDelete leaves its two headers for the purge to remove and count. Afterwards the highest
    // key left is 00000039, so counting on from the stored rows alone would hand out 00000040 a
    // second time.
    EXPECT_EQ(KensaPurge(db), 2);
    EXPECT_EQ(KeyNoNew(db), "00000042") << "keys of purged records are never handed out again";
}

TEST_F(HeadTest, KeysRefuseToWrapPastTheLastEightDigitKey)
{
    // The next number would need nine digits, so KeyNoNew throws instead of starting over or
    // returning a longer key.
    header("99999999", "p", "20240506", "0020", "20");
    EXPECT_THROW(KeyNoNew(db), qz::sql::SqliteError);
}

TEST_F(HeadTest, LookUpsPreferOrdersAndSkipClosedHeaders)
{
    header("00000010", "P1", "20240506", "0020", "20");
    header("00000012", "P1", "20240506", "0020", "0");
    db.exec("UPDATE T_KENSAHEAD SET KOMOKU04 = 'R9' WHERE KANJYAID = 'P1'");
    // Both headers match, and the lookups choose differently: KeyNoGet takes the one with status
    // 0, the two lookups by reception number the one with status 20.
    EXPECT_EQ(KeyNoGet(db, "P1", "20240506", "0020"), "00000012");
    EXPECT_EQ(KeyNoGetKomoku04(db, "P1", "20240506", "0020", "R9", "2"), "00000010");
    EXPECT_EQ(KeyNoGetKomoku04B(db, "P1", "20240506", "0020", "R9"), "00000010");
    // No header carries R8, so the answer is a new key, one above the highest stored, 00000012.
    EXPECT_EQ(KeyNoGetKomoku04B(db, "P1", "20240506", "0020", "R8"), "00000013");
    // A header with one of these statuses, or with none, is not found again: KeyNoGet moves on to
    // a new key, 00000021. The row is removed at the end of each turn because the next one stores
    // the same key.
    for (const char* closed : {"90", "98", "99", ""}) {
        header("00000020", "P2", "20240506", "0020", closed);
        EXPECT_EQ(KeyNoGet(db, "P2", "20240506", "0020"), "00000021") << closed;
        EXPECT_EQ(KeyNoGetToday(db, "0020", "P2"), "") << closed;
        db.exec("DELETE FROM T_KENSAHEAD WHERE KEYNO = '00000020'");
    }
    // A key stored without its leading zeros is still found, and is returned padded to eight
    // digits.
    header("123", "P3", "20240506", "0020", "35");
    EXPECT_EQ(KeyNoGet(db, "P3", "20240506", "0020"), "00000123");
    EXPECT_EQ(KeyNoGetToday(db, "0020", "P3"), "00000123");
    db.exec("UPDATE T_KENSAHEAD SET KOMOKU10 = '7', KOMOKU11 = '3' WHERE KANJYAID = 'P3'");
    EXPECT_EQ(KeyNoGetKomoku10(db, "P3", "20240506", "0020", "7", "3"), "00000123");
}

TEST_F(HeadTest, SingleHeaderReads)
{
    // A key or site code without a row reads as empty text, not as an error.
    EXPECT_EQ(KensaHeadGet(db, "00000001").kanjyaId, "");
    EXPECT_EQ(KensaKikiCDGet(db, "00000001"), "");
    EXPECT_EQ(HospitalNameGet(db, "10"), "");
    db.exec("INSERT INTO T_HOSPITAL (HCD, HOSPITAL) VALUES (10, 'みどり医院'), (11, 'other')");
    EXPECT_EQ(HospitalNameGet(db, "10"), "みどり医院");
    header("00000001", "P1", "20240506", "0020", "20");
    db.exec("UPDATE T_KENSAHEAD SET KOMOKU09 = 'B1', KOMOKU04 = NULL");
    auto b = KensaHeadGet(db, "00000001");
    EXPECT_EQ(b.kanjyaId + "|" + b.kensaYmd + "|" + b.kikiCd + "|" + b.kensaHm + "|" + b.barcode,
              "P1|20240506|0020|100000|B1");
    EXPECT_EQ(KensaKikiCDGet(db, "00000001"), "0020");
    // Filled beforehand to show that a failed read leaves the caller's values alone. A successful
    // one replaces them all, and the NULL in KOMOKU04 arrives as an empty entry key.
    HeadKeyInfo info{"keep", "keep", "keep"};
    EXPECT_FALSE(KensaHeadKeyGet(db, "", info));
    EXPECT_FALSE(KensaHeadKeyGet(db, "00000099", info));
    EXPECT_EQ(info.entryKey, "keep");
    EXPECT_TRUE(KensaHeadKeyGet(db, "00000001", info));
    EXPECT_EQ(info.entryKey + "|" + info.kikiCd + "|" + info.kanjyaId, "|0020|P1");
}

TEST_F(HeadTest, ManualEntryHeaderLookUpByExaminationNumber)
{
    header("00000001", "P1", "20240506", "9998", "20");
    header("00000002", "P1", "20240506", "9998", "20");
    header("00000003", "P1", "20240506", "9998", "20", "1");
    db.exec("UPDATE T_KENSAHEAD SET KOMOKU08 = '2' WHERE KEYNO = '00000001'");
    db.exec("UPDATE T_KENSAHEAD SET KOMOKU08 = '0' WHERE KEYNO = '00000002'");
    db.exec("UPDATE T_KENSAHEAD SET KOMOKU08 = '5' WHERE KEYNO = '00000003'");
    // KOMOKU08 holds the examination number. Numbers 0, 1, -1 and an empty one all lead to the
    // header that has 0 there, while 2 finds its own. Number 5 belongs to the header stored with
    // the extra "1" and is not found. A miss, or an empty patient ID, gives an empty text and not
    // a new key.
    struct Case { const char* pid; const char* no; const char* want; };
    const Case cases[] = {{"P1", "2", "00000001"}, {"P1", "0", "00000002"}, {"P1", "1", "00000002"},
                          {"P1", "-1", "00000002"}, {"P1", "", "00000002"}, {"P1", "5", ""}, {"", "2", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(KensaKeyGetEntry(db, c.pid, "20240506", "9998", c.no), c.want) << c.pid << "/" << c.no;
}

TEST_F(HeadTest, StoringANewHeader)
{
    // The third argument is the time, empty here, so the save has to fill it in.
    auto d = File("00123", "0020", "");
    KensaHeadSave(db, "00000001", d, "e", {});
    EXPECT_EQ(d.at(0, 1), "000000") << "the caller sees the filled-in time";
    // The ID 00123 is stored as 123. HENKOYMD and ERRMSG are empty text in a new header, not NULL.
    EXPECT_EQ(rows("SELECT KEYNO, KENSAKIKICD, KENSAKIKINAME, KENSAYMD, KENSAHM, KENTAINO, KOMOKU03, KOMOKU04,"
                   " KANJYAID, STATUS, TOROKUYMD, HENKOYMD, ERRMSG, DELETEFLG FROM T_KENSAHEAD"),
              std::vector<std::string>{"00000001|0020|血算|20240506|000000|S-1|e||123|20|20240506070809|||0"});
}

TEST_F(HeadTest, StoringAgainOverwritesButKeepsEditsAndReceptionNumber)
{
    auto d = File("P1", "0020", "101500", "R1");
    KensaHeadSave(db, "00000001", d, "e", {});
    db.exec("UPDATE T_KENSAHEAD SET KOMOKU06 = '山田', SENDMSG = 'x', HENKOYMD = '20240506080000'");
    setNow(qz::test::LocalTime(2024, 5, 6, 9, 0, 0));
    auto again = File("P1", "0020", "111500", "R2");
    // The second save takes over time, KOMOKU03 and registration time from the new file and blanks
    // HENKOYMD. The reception number stays R1 although the file now says R2, and so do KOMOKU06
    // and SENDMSG.
    KensaHeadSave(db, "00000001", again, "f", {});
    EXPECT_EQ(rows("SELECT KENSAHM, KOMOKU03, KOMOKU04, KOMOKU06, SENDMSG, TOROKUYMD, HENKOYMD FROM T_KENSAHEAD"),
              std::vector<std::string>{"111500|f|R1|山田|x|20240506090000|"});
}

TEST_F(HeadTest, SameDayLetterOfInstrument2360StaysWithItsFirstFile)
{
    for (const char* kiki : {"2360", "0020"}) {
        // kiki is a char pointer, so it is compared through std::string; == between two pointers
        // would compare addresses.
        std::string key = kiki == std::string("2360") ? "00000001" : "00000002";
        auto d = File("P1", kiki);
        KensaHeadSave(db, key, d, "b", {});
        KensaHeadSave(db, key, d, "c", {});
        // Both keys are stored with b and then c. Instrument 2360 keeps b, while another one such
        // as 0020 takes the newer letter.
        EXPECT_EQ(col(key, "KOMOKU03"), kiki == std::string("2360") ? "b" : "c") << kiki;
    }
}

TEST_F(HeadTest, PatientIdFormsAndNameCopy)
{
    KanjyaSave(db, "00123", "山田 太郎", "ヤマダ タロウ", "1", "", "");
    KanjyaSave(db, "A-7", "鈴木", "スズキ", "2", "", "");
    struct Case { const char* id; const char* stored; const char* name; };
    // Numeric text loses sign, blanks, leading zeros and a zero fraction, so " +042 " is stored as
    // 42; 1E5 does not count as a number and stays as it is. The name is looked up by the ID as
    // the file wrote it: 00123 finds its patient although the header stores 123.
    const Case cases[] = {{"00123", "123", "山田 太郎"}, {"123.0", "123", ""}, {"A-7", "A-7", "鈴木"},
                          {"", "", ""}, {"1E5", "1E5", ""}, {" +042 ", "42", ""}};
    int n = 0;
    for (const auto& c : cases) {
        std::string key = Key(++n);
        auto d = File(c.id);
        KensaHeadSave(db, key, d, "", {});
        EXPECT_EQ(col(key, "KANJYAID") + "|" + col(key, "SHIMEI"), std::string(c.stored) + "|" + c.name) << c.id;
    }
}

TEST_F(HeadTest, OrderLinkTakesNumberAndPatientOfTheOrderFound)
{
    KanjyaSave(db, "777", "注文 花子", "チュウモン ハナコ", "2", "", "");
    HeadSaveContext ctx;
    // With an order found, its number wins over the file's R1 and its patient over P1; name and
    // sex are then those of patient 777.
    ctx.orderPt = "10";
    ctx.orderFoundNo = "ORD-5";
    ctx.orderFoundKanjyaId = "777";
    auto d = File("P1", "0020", "101500", "R1");
    KensaHeadSave(db, "00000001", d, "", ctx);
    EXPECT_EQ(rows("SELECT KOMOKU04, KANJYAID, SHIMEI, SEX FROM T_KENSAHEAD"),
              std::vector<std::string>{"ORD-5|777|注文 花子|2"});
}

TEST_F(HeadTest, RackModeConsumesTheEntryOfThePosition)
{
    KanjyaSave(db, "4711", "ラック", "ラック", "1", "", "");
    RackTable rack;
    rack.ids[3] = "4711";
    std::vector<int> cleared;
    // Records each position that the save reports as used up.
    rack.cleared = [&](int p) { cleared.push_back(p); };
    HeadSaveContext ctx;
    ctx.idEntry = "4";
    // The context only points to the table, so the table must outlive the save, and the caller
    // sees the entry being emptied.
    ctx.rack = &rack;
    auto d = File("ignored");
    // Column 25 carries the rack position; its entry replaces the ID in the file.
    d.set(0, 25, "3");
    KensaHeadSave(db, "00000001", d, "", ctx);
    EXPECT_EQ(col("00000001", "KANJYAID") + "|" + col("00000001", "SHIMEI"), "4711|ラック");
    EXPECT_EQ(rack.ids[3], "");
    EXPECT_EQ(cleared, std::vector<int>{3});
    auto x = File("ignored");
    x.set(0, 25, "X");
    KensaHeadSave(db, "00000002", x, "", ctx);
    // A position that is not a number gives patient ID 0, not the ID in the file.
    EXPECT_EQ(col("00000002", "KANJYAID"), "0");
    auto far = File("ignored");
    far.set(0, 25, "25");
    KensaHeadSave(db, "00000003", far, "", ctx);
    EXPECT_EQ(col("00000003", "KANJYAID"), "ignored") << "a position outside 0..20 changes nothing";
}

TEST_F(HeadTest, RackPositionIsAnyNumericText)
{
    // A numeric position (blanks around, a sign) names its entry; one outside 0 to 20 ("-1")
    // leaves the file's own ID; an empty or non-numeric one gives "0".
    struct Case { const char* position; const char* kanjyaId; };
    const Case cases[] = {{"3", "4711"}, {" 3", "4711"}, {"3 ", "4711"}, {"+3", "4711"}, {"3.0", "4711"},
                          {"-1", "P-7"}, {"21", "P-7"},  {"", "0"},      {"3a", "0"},   {"1E0", "0"}};
    int key = 0;
    for (const Case& c : cases) {
        // A hit empties its entry, so every case needs a table of its own.
        RackTable rack;
        rack.ids[3] = "4711";
        HeadSaveContext ctx;
        ctx.idEntry = "4";
        ctx.rack = &rack;
        auto d = File("P-7");
        d.set(0, 25, c.position);
        KensaHeadSave(db, Key(++key), d, "", ctx);
        EXPECT_EQ(col(Key(key), "KANJYAID"), c.kanjyaId) << "position '" << c.position << "'";
        // The entry is used up only when its ID went into the header; in the other cases it must
        // still be there.
        EXPECT_EQ(rack.ids[3], std::string(c.kanjyaId) == "4711" ? "" : "4711") << "position '" << c.position << "'";
    }
}

TEST_F(HeadTest, ErrorFileHeader)
{
    KensaHeadEmpty(db, "00000001", "0020", "血算", "ERROR:受信データなし。");
    KensaHeadEmpty(db, "00000002", "0020", "血算", "");
    // Date and time come from the clock, the status is 99, and an empty message is stored as NULL.
    // The parentheses around the vector keep the macro from splitting its arguments at the comma
    // between the braces.
    EXPECT_EQ(rows("SELECT KENSAYMD, KENSAHM, KANJYAID, STATUS, ERRMSG FROM T_KENSAHEAD ORDER BY KEYNO"),
              (std::vector<std::string>{"20240506|070809||99|ERROR:受信データなし。", "20240506|070809||99|<null>"}));
    EXPECT_THROW(KensaHeadEmpty(db, "00000001", "0020", "血算", "again"), qz::sql::SqliteError)
        << "a key is never stored twice";
}

TEST_F(HeadTest, OrderHeaderNewThenStoredAgain)
{
    // A variable and not a literal, because the save writes the shortened ID back to the caller.
    std::string pid = "00456";
    EXPECT_TRUE(KensaHeadSaveOrder(db, "00000001", "O-1", pid, "20240506", "0020", "血算", "1", "BC1"));
    EXPECT_EQ(pid, "456");
    EXPECT_EQ(rows("SELECT STATUS, KENSAHM, KANJYAID, KOMOKU04, KOMOKU07, KOMOKU09 FROM T_KENSAHEAD"),
              std::vector<std::string>{"0|000000|456|O-1|1|BC1"});
    db.exec("UPDATE T_KENSAHEAD SET STATUS = '20', KENSAHM = '101010', KENTAINO = 'S', GAZOUFILE = 'g',"
            " KOMOKU03 = 'e', KOMOKU06 = '山田', SENDMSG = 'm'");
    // The result is true for a new header and false for one stored again. Storing again turns the
    // received header back into an open order: status 0, time 000000, with sample number, image
    // file and KOMOKU03 emptied. KOMOKU06 and SENDMSG stay.
    EXPECT_FALSE(KensaHeadSaveOrder(db, "00000001", "O-1", pid, "20240506", "0020", "血算", "1", "BC1"));
    EXPECT_EQ(rows("SELECT STATUS, KENSAHM, KENTAINO, GAZOUFILE, KOMOKU03, KOMOKU06, SENDMSG FROM T_KENSAHEAD"),
              std::vector<std::string>{"0|000000||||山田|m"});
}

TEST_F(HeadTest, ManualEntryHeaderAndTimeSet)
{
    KanjyaSave(db, "AB12", "手入 力", "テイリ リキ", "1", "", "");
    JyusinData d;
    d.set(0, 0, "20240506");
    d.set(0, 3, "AB12");
    d.set(0, 4, "9998");
    d.set(0, 5, "手入力");
    d.set(0, 6, "000000");
    // Column 1, the time, is not set, and the header gets 000000.
    KensaHeadSaveEntry(db, "00000001", d);
    EXPECT_EQ(rows("SELECT KENSAKIKICD, KENSAKIKINAME, KENSAHM, KENTAINO, KANJYAID, SHIMEI, STATUS FROM T_KENSAHEAD"),
              std::vector<std::string>{"9998|手入力|000000|000000|AB12|手入 力|20"});
    db.exec("UPDATE T_KENSAHEAD SET STATUS = '30'");
    setNow(qz::test::LocalTime(2024, 5, 6, 12, 0, 0));
    // Setting the time also puts the status back from 30 to 20 and stamps HENKOYMD, but leaves the
    // registration time. The call for an unknown key adds no row.
    KensaHeadTimeSet(db, "00000001", "113000");
    KensaHeadTimeSet(db, "00000009", "113000");
    EXPECT_EQ(rows("SELECT KENSAHM, STATUS, HENKOYMD, TOROKUYMD FROM T_KENSAHEAD"),
              std::vector<std::string>{"113000|20|20240506120000|20240506070809"});
}

} // namespace
