/*
 * Runs the browser queries against a real SQLite database and checks what comes back, row by row
 * and column by column. The fixture writes rows straight into the tables, a search returns them as
 * held rows, and Column flattens one column to a single string, so that one comparison covers the
 * rows found, their number and their order. Conditions are optional values: an absent one takes no
 * part, while an empty one is still a condition. The last test works at the row limit that
 * SearchPatients enforces.
 */
#include "main/masterviews/BrowseQueries.h"

#include "base/foundation/Sqlite.h"
#include "tests/main/detail/DetailFixture.h"

#include <gtest/gtest.h>

namespace qz::masterviews {
namespace {

struct Browse : ::testing::Test {
    qz::detail::test::DetailDb results;
    // Refers into results, so it has to be declared after it: members are initialised in
    // declaration order.
    qz::sql::Database& db = results.db();

    void Patient(const char* id, const char* name, const char* kana, const char* birth, const char* sex)
    {
        qz::sql::Statement(db, "INSERT INTO T_KANJYA (KANJYAID, SHIMEI, SHIMEIKANA, BIRTHYMD, SEX) VALUES (?, ?, ?, ?, ?)")
            .bindAll(id, name, kana, birth, sex)
            .run();
    }
    // RENBAN and the patient name are the same for each row, so date, instrument and order code
    // are what tell two orders apart.
    void Order(const char* ymd, const char* kiki, const char* orderCd, const char* id, const char* kana)
    {
        qz::sql::Statement(db, "INSERT INTO T_ORDER (KENSAYMD, RENBAN, KENSAKIKICD, ORDERCD, KANJYAID, KANJYANM, "
                               "KANJYAKANA) VALUES (?, '0000', ?, ?, ?, '氏名', ?)")
            .bindAll(ymd, kiki, orderCd, id, kana)
            .run();
    }
    // Joins the cells with blanks, so no rows give "". A leading empty cell leaves no trace
    // either, which is why columns that may be empty are compared as vectors instead.
    static std::string Column(const std::vector<HeldRow>& rows, size_t col)
    {
        std::string out;
        for (const HeldRow& r : rows) out += (out.empty() ? "" : " ") + r[col];
        return out;
    }
};

TEST_F(Browse, SearchBoxesAreTrimmedWrittenBackAndTakePartOnlyWhenTyped)
{
    struct Case {
        const char* typed;
        // Absent and empty are different results: an untouched box gives nullopt, three blanks
        // give an empty string that still counts as typed.
        std::optional<std::string> taken;
        const char* box;
    } cases[] = {{"", std::nullopt, ""}, {"  12 ", "12", "12"}, {"   ", "", ""}, {"山田", "山田", "山田"}};
    for (const Case& c : cases) {
        // TakeBox writes the trimmed text back into its argument, so it gets a copy and the typed
        // text stays for the failure message.
        std::string box = c.typed;
        EXPECT_EQ(TakeBox(box), c.taken) << c.typed;
        EXPECT_EQ(box, c.box) << c.typed;
    }
}

TEST_F(Browse, PatientConditionsAndDisplayForms)
{
    Patient("9", "山田太郎", "ﾔﾏﾀﾞ ﾀﾛｳ", "19800101", "1");
    Patient("10", "田中花子", "ﾀﾅｶ ﾊﾅｺ", "1980010", "2");
    Patient("2", "山本一郎", "ﾔﾏﾓﾄ ｲﾁﾛｳ", "", "0");
    Patient("O'1", "X' OR '1'='1", "ｴｯｸｽ", "20000229", "2");
    Patient("3", "佐藤次郎", "ｻﾄｳ ｼﾞﾛ", "１９８００１０１", "1");   // eight characters, 24 bytes
    struct Case {
        PatientSearch s;
        const char* ids;
    } cases[] = {
        {{}, "10 2 3 9 O'1"},                                 // KANJYAID in text order
        {{"9", {}, {}}, "9"},                                 // exact ID, no fragment
        {{"1", {}, {}}, ""},
        {{"", {}, {}}, ""},                                   // a box of blanks finds empty IDs only
        {{{}, "山", {}}, "2 9"},                              // the name anywhere
        {{{}, "田", "ﾀ"}, "10 9"},                             // conditions joined with AND
        {{{}, {}, "ﾛｳ"}, "2 9"},
        {{{}, "' OR '1'='1", {}}, "O'1"},                     // typed quotes are text, not SQL
        {{"' OR 1=1 --", {}, {}}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Column(SearchPatients(db, c.s), 0), c.ids) << c.ids;

    std::vector<HeldRow> all = SearchPatients(db, {});
    std::vector<std::string> births, sexes;
    for (const HeldRow& r : all) {
        births.push_back(r[3]);
        sexes.push_back(r[4]);
    }
    // IDs 10, 2, 3, 9, O'1: seven characters and empty show empty; eight characters are split
    // whatever their bytes.
    EXPECT_EQ(births, (std::vector<std::string>{"", "", "１９８０/０１/０１", "1980/01/01", "2000/02/29"}));
    // Code 1 shows 男性 and 2 shows 女性; the 0 of ID 2 shows empty. The sequence follows the text
    // order of the IDs, not the order of insertion.
    EXPECT_EQ(sexes, (std::vector<std::string>{"女性", "", "男性", "男性", "女性"}));
}

TEST_F(Browse, OrderConditionsDatesAndDelete)
{
    Order("20261216", "0490", "A1", "11", "ﾔﾏﾀﾞ ﾀﾛｳ");
    Order("20261217", "0490", "B2", "11", "ﾀﾅｶ ﾊﾅｺ");
    // On the 17th, A1 has the higher instrument code but must come before B2, which shows that the
    // order number decides within a date.
    Order("20261217", "1900", "A1", "12", "ｻﾄｳ ﾀﾛｳ");
    Order("20261218", "0490", "C3", "13", "ﾀﾛｳ");
    using Dates = std::pair<std::string, std::string>;
    struct Case {
        OrderSearch s;
        const char* orders;
    } cases[] = {
        {{}, "A1 A1 B2 C3"},                                        // by date, then order number
        {{{}, {}, {}, Dates{"20261217", "20261217"}}, "A1 B2"},     // both ends included
        {{{}, {}, {}, Dates{"20261217", "20261218"}}, "A1 B2 C3"},
        {{"11", "B2", {}, {}}, "B2"},                               // ID and order ID both match
        {{"12", "B2", {}, {}}, ""},
        {{{}, {}, "ﾀﾛｳ", {}}, "A1 A1 C3"},                          // kana anywhere
    };
    for (const Case& c : cases) EXPECT_EQ(Column(SearchOrders(db, c.s), 1), c.orders) << c.orders;

    // Date, instrument and order code together name the row. The A1 of the 16th on 0490 shares the
    // order code and must survive, so three rows of 0490 remain.
    DeleteOrder(db, "20261217", "1900", "A1");
    EXPECT_EQ(Column(SearchOrders(db, {}), 2), "0490 0490 0490");
}

TEST_F(Browse, InstrumentsWithACodeAndTheirLineSettings)
{
    auto add = [&](const char* code, const char* name, const char* parity) {
        qz::sql::Statement(db, "INSERT INTO T_KENSAINIT (KENSAKIKICD, KENSAKIKINAME, BAUDRATE, DATABITS, STOPBITS, "
                               "PARITY, FLOW, ETC11) VALUES (?, ?, '4800', '7', '1', ?, 'N', '0')")
            .bindAll(code, name, parity)
            .run();
    };
    add("0490", "血球計数 XT", "e");
    add("0120", "生化学 AU", "");
    // A row without an instrument code is not listed, hence two rows from three inserts.
    add("", "コードなし", "e");
    std::vector<InstrumentRow> rows = SearchInstruments(db, std::nullopt);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].code, "0120");
    // An empty parity keeps its place between the dashes: 4800, 7, 1, nothing, N.
    EXPECT_EQ(rows[0].line, "4800-7-1--N");
    EXPECT_EQ(rows[1].line, "4800-7-1-e-N");
    ASSERT_EQ(SearchInstruments(db, std::string("XT")).size(), 1u);
    // An empty name matches both instruments, unlike an empty patient ID, which is compared
    // exactly.
    EXPECT_EQ(SearchInstruments(db, std::string("")).size(), 2u);

    struct Case {
        const char* code;
        bool named;
    } codes[] = {{"0490", true}, {"049", false}, {"04901", false}, {"../x", false}, {"04a0", false}, {"", false}};
    // A name is given for exactly four digits. "../x" and "04a0" have the right length but hold
    // other characters, so they yield no path.
    for (const Case& c : codes) {
        std::optional<std::filesystem::path> pdf = ManualPath("/share/PDF", c.code);
        EXPECT_EQ(pdf.has_value(), c.named) << c.code;
        if (pdf) EXPECT_EQ(pdf->string(), "/share/PDF/0490.pdf");
    }
}

TEST_F(Browse, ASearchPastItsLimitIsAbandoned)
{
    qz::sql::Transaction t(db);
    qz::sql::Statement st(db, "INSERT INTO T_KANJYA (KANJYAID) VALUES (?)");
    // Counts from 0 up to and including the limit, which stores one row more than a search may
    // hold.
    for (int i = 0; i <= kHeldRowsMax; ++i) {
        st.bind(1, std::to_string(i));
        st.run();
        // SQLite accepts new values on a statement that has run only after it is reset.
        st.reset();
    }
    t.commit();
    EXPECT_THROW(SearchPatients(db, {}), TooManyRows);
    // The limit applies to the rows found, not to the size of the table, so a narrow search still
    // works here.
    EXPECT_EQ(SearchPatients(db, {std::string("5"), {}, {}}).size(), 1u);
    // One row fewer brings the result to exactly the limit, which is still accepted.
    qz::sql::Statement(db, "DELETE FROM T_KANJYA WHERE KANJYAID = '0'").run();
    EXPECT_EQ(SearchPatients(db, {}).size(), static_cast<size_t>(kHeldRowsMax));
}

} // namespace
} // namespace qz::masterviews
