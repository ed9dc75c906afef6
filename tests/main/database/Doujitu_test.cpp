#include "tests/base/database/DbFixture.h"

#include "main/database/Doujitu.h"

#include <functional>
#include <string>

namespace {

using namespace qz::db;
using qz::test::DbTest;

TEST(SameDayLetter, SequencesBySetting)
{
    struct Case { int n; const char* ymdAdd; bool blankThenA; const char* want; };
    const Case cases[] = {
        {0, "1", true, "e"}, {1, "1", true, "f"}, {21, "1", true, "z"}, {22, "1", true, ""},
        {0, "2", true, "a"}, {25, "2", true, "z"}, {26, "2", true, ""},
        {0, "3", true, ""},  {1, "3", true, "a"}, {26, "3", true, "z"}, {27, "3", true, ""},
        {0, "0", true, ""},  {1, "0", true, "e"}, {22, "0", true, "z"}, {23, "0", true, ""},
        {1, "3", false, "e"}, {1, "", true, "e"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SameDayLetter(c.n, c.ymdAdd, c.blankThenA), c.want) << c.n << "/" << c.ymdAdd;
}

TEST_F(DbTest, SameDayChecksCountByTheirOwnDeleteRules)
{
    // Other headers of patient P, 2024-05-06, instrument 0020, one per delete flag.
    header("00000001", "P", "20240506", "0020", "30", "0", "090000");
    header("00000002", "P", "20240506", "0020", "30", "", "090000");
    header("00000003", "P", "20240506", "0020", "30", "1", "090000");
    header("00000004", "P", "20240506", "0020", "30", "<null>", "090000");
    header("00000005", "P", "20240506", "0021", "30", "0", "090000");
    db.exec("INSERT INTO T_KENSABODY (KEYNO, RENBAN, KENSACD) VALUES ('00000001', '0001', 'X'),"
            " ('00000001', '0002', 'X'), ('00000002', '0001', 'X'), ('00000004', '0001', 'X')");
    EXPECT_EQ(DoujituCheck2(db, "P", "20240506", "0020", "100000", "2"), "d");  // 3 live: "0", "", NULL
    EXPECT_EQ(DoujituCheck2(db, "P", "20240506", "0020", "090000", "2"), "a") << "same time excluded";
    EXPECT_EQ(DoujituCheck2(db, "P", "20240506", "0020", "000000", "2"), "d") << "000000 counts every time";
    EXPECT_EQ(DoujituCheck3(db, "P", "20240506", "0020", "090000", "00000001", "2"), "c");
    EXPECT_EQ(DoujituCheck3(db, "P", "20240506", "0020", "", "00000001", "2"), "");
    EXPECT_EQ(DoujituCheck2(db, "", "20240506", "0020", "100000", "2"), "");
    EXPECT_EQ(DoujituCheck(db, "P", "20240506", "00000009", "0020", "100000"), 3) << "all but the deleted one";
    EXPECT_EQ(DoujituCheck(db, "P", "20240506", "00000009", "0020", "000000"), 0);
    EXPECT_EQ(DoujituCheckOther(db, "P", "20240506", "00000009", "0020", "100000", "X"), 2)
        << "only the '0' header counts, once per item row";
    db.exec("UPDATE T_KENSAHEAD SET STATUS = '35' WHERE KEYNO = '00000002'");
    EXPECT_EQ(DoujituCheck(db, "P", "20240506", "00000009", "0020", "100000"), 2);
}

TEST_F(DbTest, SameDayCheckReportsADatabaseErrorToItsCaller)
{
    db.exec("DROP TABLE T_KENSAHEAD");
    EXPECT_THROW(DoujituCheck2(db, "P", "20240506", "0020", "100000", "2"), qz::sql::SqliteError);
    // The counts of the send writers fail with their system-error text, never as a count.
    struct Case {
        std::function<int()> count;
        const char* text;
    } cases[] = {
        {[&] { return DoujituCheck(db, "P", "20240506", "1", "0020", "100000"); }, "システムエラー DoujituCheck "},
        {[&] { return DoujituCheckOther(db, "P", "20240506", "1", "0020", "100000", "X"); },
         "システムエラー DoujituCheckOther "},
    };
    for (const Case& c : cases) {
        try {
            c.count();
            ADD_FAILURE() << c.text;
        } catch (const SameDayCheckError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.text, 0), 0u) << e.what();
            EXPECT_NE(std::string(e.what()).find("T_KENSAHEAD"), std::string::npos) << e.what();
        }
    }
}

} // namespace
