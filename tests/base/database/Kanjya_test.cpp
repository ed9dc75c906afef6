/*
 * Checks how patient rows are saved, read, exported to CSV and deleted, by calling the functions
 * on the fixture's database and then looking at T_KANJYA through plain SQL or at the bytes of the
 * written file. The clock stands at 2024-05-06 07:08:09 until a test moves it, so time stamps and
 * generated file names can be compared as fixed text. The order of the saves matters: a later save
 * of the same ID updates the row that the earlier one made.
 */
#include "DbFixture.h"

#include "base/database/Kanjya.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/TextCodec.h"

namespace {

using namespace qz::db;
using qz::test::DbTest;
using Rows = std::vector<std::string>;

class PatientTest : public DbTest {
protected:
    // Only the ID is bound; cols is spliced into the SQL, so a test can pass a whole expression.
    // Joining with || gives NULL as soon as one part is NULL, which is why columns that may be
    // NULL are wrapped in IFNULL.
    std::string patient(const std::string& id, const std::string& cols)
    {
        return value("SELECT " + cols + " FROM T_KANJYA WHERE KANJYAID = ?", {id});
    }
    // The export is written in CP932 and is decoded here, so it can be compared with the literals
    // of this source. Line ends stay as they are in the file.
    std::string readCsv(const std::filesystem::path& p)
    {
        std::string bytes;
        EXPECT_TRUE(qz::ReadFileBytes(p, bytes));
        return qz::FromCp932(bytes);
    }
};

TEST_F(PatientTest, InsertThenUpdateKeepsStoredValuesForEmptyOnes)
{
    KanjyaSave(db, "00123", "山田 太郎", "ヤマダ", "1", "1980-01-02", "東京");
    EXPECT_EQ(patient("00123", "SHIMEI||'|'||BIRTHYMD||'|'||KOMOKU08||'|'||TOROKUYMD||'|'||IFNULL(KOSINYMD,'-')"),
              "山田 太郎|19800102|東京|20240506070809|-");
    setNow(qz::test::LocalTime(2024, 6, 1));
    // Empty name, kana and address keep what is stored, while the sex given replaces it. The date
    // 1980/1/2 is padded to 19800102, the same text that 1980-01-02 gave.
    KanjyaSave(db, "00123", "", "", "2", "1980/1/2", "");
    EXPECT_EQ(patient("00123", "SHIMEI||'|'||SEX||'|'||BIRTHYMD||'|'||KOMOKU08||'|'||KOSINYMD||'|'||TOROKUYMD"),
              "山田 太郎|2|19800102|東京|20240601000000|20240506070809");
    KanjyaSave(db, "123", "", "", "", "", "");
    EXPECT_EQ(value("SELECT COUNT(*) FROM T_KANJYA"), "2") << "IDs are exact text";
    // In a new row an empty birth date becomes NULL, but an empty name becomes empty text.
    EXPECT_EQ(patient("123", "IFNULL(BIRTHYMD, '-') || '|' || SHIMEI"), "-|");
}

TEST_F(PatientTest, EmptyIdNeverBecomesARow)
{
    KanjyaSave(db, "", "x", "x", "1", "", "");
    KanjyaSaveFull(db, "", "x", "x", "1", "", {});
    KanjyaSaveKomoku(db, "", "x", "x", "1", "犬", "オス", "");
    EXPECT_EQ(value("SELECT COUNT(*) FROM T_KANJYA"), "0");
}

TEST_F(PatientTest, FullAndVeterinarySaves)
{
    // Element i goes to column KOMOKU(i+3), so k[1], left empty, is KOMOKU04 and stays NULL in a
    // new row.
    std::array<std::string, 13> k{};
    k[0] = " 記号 ";  // KOMOKU03
    k[2] = "   ";     // KOMOKU05: blanks only store an empty text
    k[11] = "1";      // KOMOKU14
    KanjyaSaveFull(db, "P1", "名", "カナ", "1", "19700101", k);
    EXPECT_EQ(patient("P1", "KOMOKU03||'|'||KOMOKU05||'|'||KOMOKU14||'|'||IFNULL(KOMOKU04,'-')"), "記号||1|-");
    std::array<std::string, 13> none{};
    KanjyaSaveFull(db, "P1", "", "", "", "", none);
    EXPECT_EQ(patient("P1", "KOMOKU03||'|'||SHIMEI"), "記号|名");

    KanjyaSaveKomoku(db, "V1", "ポチ", "ポチ", "1", "犬", "オス", "");
    // Unlike the name, species and sex are not kept: the second save with empty values blanks
    // KOMOKU01 and KOMOKU02.
    KanjyaSaveKomoku(db, "V1", "", "", "", "", "", "");
    EXPECT_EQ(patient("V1", "SHIMEI||'|'||KOMOKU01||'|'||KOMOKU02"), "ポチ||");
}

TEST_F(PatientTest, Reads)
{
    // Filled beforehand to show that a miss, answered with 1, also empties the caller's fields.
    Patient p{"x", "x", "x", "x"};
    EXPECT_EQ(KanjyaGet(db, "none", p), 1);
    EXPECT_EQ(p.name + p.kana + p.sex + p.birthYmd, "");
    db.exec("INSERT INTO T_KANJYA (KANJYAID, SHIMEI, SHIMEIKANA, SEX, BIRTHYMD, KOMOKU01, KOMOKU09, KOMOKU14,"
            " KOMOKU15) VALUES ('P1', '山田  ', ' ヤマダ', NULL, NULL, '猫', 'k9', '2', 'k15')");
    EXPECT_EQ(KanjyaGet(db, "P1", p), 0);
    EXPECT_EQ(p.name + "|" + p.kana + "|" + p.sex + "|" + p.birthYmd, "山田|ヤマダ||");
    std::string species, sex;
    KanjyaKomokuGet(db, "P1", species, sex);
    EXPECT_EQ(species + "|" + sex, "猫|");
    auto all = KanjyaGetAll(db, "P1");
    EXPECT_EQ(all[0], "山田");
    EXPECT_EQ(all[14], "2");
    for (const auto& v : all)
        EXPECT_TRUE(v != "k9" && v != "k15");
}

TEST_F(PatientTest, CsvExportLayoutsFormatsAndAppend)
{
    auto out = dir.root() / "out";
    std::filesystem::create_directories(out);
    EXPECT_EQ(KanjyaCsvOut(db, "2", out, "kanja.txt", "1", "1"), CsvOutResult::NoPatients);
    EXPECT_FALSE(std::filesystem::exists(out / "kanja.txt"));
    KanjyaSave(db, "1", "山田,太郎", "ヤマダ", "1", "19800102", "");
    // A birth date of seven digits cannot be laid out as a date and leaves its column empty in
    // both layouts below.
    KanjyaSave(db, "2", "鈴木 \"花\"", "スズキ", "", "1980012", "");
    std::filesystem::path written;
    ASSERT_EQ(KanjyaCsvOut(db, "2", out, "kanja.txt", "2", "3", &written), CsvOutResult::Written);
    EXPECT_EQ(written, out / "kanja.txt");
    // Layout 2 has no quoting: a comma inside a name becomes a full-width one so that the columns
    // still line up, and quotes pass unchanged. Layout 3 below quotes every field, doubles inner
    // quotes and keeps the comma.
    const std::string layout2 = "1,ヤマダ,山田，太郎,1980-01-02,,M\r\n2,スズキ,鈴木 \"花\",,,\r\n";
    EXPECT_EQ(readCsv(written), layout2);
    KanjyaCsvOut(db, "2", out, "kanja.txt", "2", "3");
    EXPECT_EQ(readCsv(written), layout2 + layout2) << "a second run appends";

    // Layout 3 ignores the file name passed in and makes its own from the clock.
    ASSERT_EQ(KanjyaCsvOut(db, "3", out, "ignored.csv", "3", "2", &written), CsvOutResult::Written);
    EXPECT_EQ(written.filename(), "PDATA_20240506070809.csv");
    EXPECT_EQ(readCsv(written), "\"1\",\"ヤマダ\",\"山田,太郎\",\"1980/01/02\",\"男性\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n"
                                "\"2\",\"スズキ\",\"鈴木 \"\"花\"\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n");
    EXPECT_EQ(KanjyaCsvOut(db, "2", out, "", "1", "1", &written), CsvOutResult::Written);
    EXPECT_EQ(written.filename(), "20240506070809.csv");
    EXPECT_EQ(KanjyaCsvOut(db, "2", dir.root() / "missing", "k.txt", "1", "1"), CsvOutResult::WriteFailed);
}

TEST_F(PatientTest, SexAndBirthFormats)
{
    KanjyaSave(db, "1", "a", "a", "1", "19800102", "");
    KanjyaSave(db, "2", "b", "b", "2", "", "");
    KanjyaSave(db, "3", "c", "c", "9", "", "");
    auto out = dir.root();
    struct Case { const char* sex; const char* birth; const char* want; };
    // Each wanted text lists sex:birth for the three patients. An unknown sex format such as 7
    // acts like 1 and gives the stored codes; code 9 has no word and comes out empty in formats 2
    // to 4.
    const Case cases[] = {{"1", "1", "1:19800102,2:,9:"}, {"2", "9", "M:,F:,:"}, {"3", "2", "男性:1980/01/02,女性:,:"},
                          {"4", "1", "男:19800102,女:,:"}, {"7", "1", "1:19800102,2:,9:"}};
    for (const auto& c : cases) {
        std::filesystem::path p;
        // Exports append, so each case writes to a file of its own.
        KanjyaCsvOut(db, "2", out, std::string("f") + c.sex + ".txt", c.sex, c.birth, &p);
        std::string got;
        std::string text = readCsv(p);
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find("\r\n", start);
            std::string line = text.substr(start, end - start);
            auto last = line.rfind(',');
            // Sex is the last field and the one before it is empty, so cutting at last - 1 drops
            // both commas: "1,a,a,19800102,,1" leaves "1,a,a,19800102", whose last field is the
            // birth date.
            std::string birth = line.substr(0, last - 1);
            birth = birth.substr(birth.rfind(',') + 1);
            got += (got.empty() ? "" : ",") + line.substr(last + 1) + ":" + birth;
            start = end + 2;
        }
        EXPECT_EQ(got, c.want) << c.sex << "/" << c.birth;
    }
}

TEST_F(PatientTest, DeleteRemovesOnlyThatPatient)
{
    KanjyaSave(db, "1", "a", "a", "1", "", "");
    KanjyaSave(db, "2", "b", "b", "1", "", "");
    header("00000001", "1", "20240506", "0020", "20");
    // The patient's examination header must outlive the patient row, and deleting an unknown ID
    // does nothing.
    KanjyaDelete(db, "1");
    KanjyaDelete(db, "none");
    EXPECT_EQ(rows("SELECT KANJYAID FROM T_KANJYA"), Rows{"2"});
    EXPECT_EQ(value("SELECT COUNT(*) FROM T_KENSAHEAD"), "1");
}

} // namespace
