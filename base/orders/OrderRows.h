#pragma once
// The order table T_ORDER (one row per order line and instrument, keyed by KENSAYMD, RENBAN,
// KENSAKIKICD and ORDERCD) in the results database and in the order database: the row store of
// every order link, the look-ups of the result import and the slot button, and the waiting
// result headers opened for orders.
//
// All routines work on the caller's connections, join the caller's transaction and throw
// qz::sql::SqliteError when the database fails, so a reader keeps its order file for a later tick
// instead of dropping the order.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::sql { class Database; class Statement; }
namespace qz { class SettingsTable; }

namespace qz::orders {

using qz::sql::Database;

inline constexpr int kItemColumns = 40;  // KENSA1..KENSA40

// One row of T_ORDER as the readers hand it over.
struct OrderRow {
    std::string ymd, renban, kikiCd, orderCd;  // the key
    std::string hm, name, kana, kanjyaId, sex, age, doctor, saiketuHm, sikyu, info, kentaiCmt, zairyo1,
        zairyo2, nyubi, kentai1, kentai2, nyou;
    std::int64_t count = 0;          // KENSACNT (may exceed the item columns)
    std::vector<std::string> items;  // KENSA1.. (the first 40 are stored)
};

// A barcode label an order asks for (patient ID, order number, sample barcode).
struct Label {
    std::string kanjyaId, orderNo, barcode;
};
using Labels = std::vector<Label>;

// Instrument name of the first slot (1 to 10) with that code; "" when none.
using SlotNameOf = std::function<std::string(std::string_view kikiCd)>;

// Stores a row: inserted, or the row of the same key rewritten in every non-key column, with
// KENSA1..KENSA40 emptied and then filled from `items`. KENSA1_2..KENSA40_2 are never touched.
// The order links 5 (results database) and 8 (order database) store through it.
void OrderSave(Database& db, const OrderRow& row);
// The same store through one prepared statement, for a reader that stores many rows on one
// connection. With `SecondValues::Clear` a rewritten row also loses its second values
// (KENSA1_2..KENSA40_2), so that no item is sent with the second value of an earlier order.
enum class SecondValues { Keep, Clear };
class OrderWriter {
public:
    explicit OrderWriter(Database& db, SecondValues seconds = SecondValues::Keep);
    ~OrderWriter();
    void Save(const OrderRow& row);

private:
    std::unique_ptr<qz::sql::Statement> st_;
};

// Adds one item (`row.items[0]`) to the row of its key: a new row holds the order's fields,
// KENSACNT 1 and the item in KENSA1; an existing row only gets KENSACNT + 1 and the item in that
// column (an unreadable count restarts at 1). Returns the item's number; above 40 no column took
// it (the caller logs it), 0 when the stored count could not be raised.
int OrderSaveDyna(Database& db, const OrderRow& row);

// Removes every row of an order number (all dates, lines and instruments).
void OrderDelete(Database& db, std::string_view orderNo);

// The head row of a health-check order: KENSAYMD, RENBAN "0000", instrument, ORDERCD.
// True when there is none.
bool OrderHeadGet(Database& results, std::string_view ymd, std::string_view orderNo, std::string_view kikiCd);
struct OrderPatient {
    std::string kanjyaId, name, kana, sex;  // trimmed; all "" when there is no head row
};
OrderPatient OrderKanjyaGet(Database& results, std::string_view ymd, std::string_view orderNo,
                            std::string_view kikiCd);

// The searches of the result import: the newest order (highest KENSAYMD, then highest RENBAN as
// a number) of the instrument within [record date - 20 days, record date] whose matched column
// equals the key. nullopt when none, or when the record date is not a calendar date.
enum class SearchBy {
    LabelPadded,  // order link 8: KANJYAINFO, a key of digits written with at least five digits
    OrderNumber,  // order link 10: ORDERCD
    Label,        // order link 11: KANJYAINFO as given
};
struct OrderFound {
    std::string orderNo, kanjyaId;  // ORDERCD, KANJYAID as stored
};
std::optional<OrderFound> OrderSearch(Database& orderDb, SearchBy by, std::string_view key,
                                      std::string_view recordYmd, std::string_view kikiCd);
// The search of an order link ("8", "10", "11"); nullopt for any other link.
std::optional<SearchBy> SearchOfLink(std::string_view link);
// "YYYYMMDD" minus `days`; nullopt when the text is not a calendar date.
std::optional<std::string> YmdMinusDays(std::string_view ymd, int days);

// The newest order of an instrument within [today - 20 days, today] whose ORDERCD (or KANJYAINFO)
// equals the key, with what the analysers' order look-ups read of it. The count is nullopt when
// KENSACNT is NULL; item and second texts are nullopt when NULL (seconds also when the table has
// no second-value columns). nullopt when no row is found or `todayYmd` is not a calendar date.
struct OrderNewestRow {
    std::string kana, kanjyaId, sex;
    std::optional<std::string> count;
    std::vector<std::optional<std::string>> items, seconds;  // KENSA1..40, KENSA1_2..40_2
};
enum class OrderKeyColumn { OrderNumber, Label };  // ORDERCD, KANJYAINFO
std::optional<OrderNewestRow> OrderNewest(Database& orderDb, OrderKeyColumn by, std::string_view key,
                                          std::string_view todayYmd, std::string_view kikiCd);

// The next label number: the highest six-digit numeric KANJYAINFO + 1, six digits ("000001" for
// none). Call it inside the write transaction that stores the number. Throws std::runtime_error
// when "999999" is taken.
std::string OrderInfoNoNew(Database& orderDb);

// Opens the waiting header `keyNo` for an order (status "0", KOMOKU04 the order number). A
// header that already went further (results in, sent) keeps what it holds. Appends the label
// when the header is new and `labels` is given. `kanjyaId` gets the stored form of the ID.
void OrderHeadOpen(Database& results, std::string_view keyNo, std::string_view orderNo, std::string& kanjyaId,
                   std::string_view ymd, std::string_view kikiCd, std::string_view kikiName, std::string_view link,
                   std::string_view labelNo, Labels* labels);

// A waiting header for each T_ORDER row of date, line and order number: the open header
// (status up to "40", not deleted) of the row's patient, instrument and day is taken over, else
// a new one is made. Returns the number of rows.
int OrderKeyNoGet(Database& orderDb, Database& results, std::string_view ymd, std::string_view renban,
                  std::string_view orderNo, std::string_view link, const SlotNameOf& nameOf, Labels* labels);

// One order line of order link 11 with its items (instrument code, item code, instrument name,
// second item value), as the reader took them from the order-code map.
struct RaccoItem {
    std::string kikiCd, itemCd, kikiName, second;
};
struct RaccoOrder {
    std::string orderNo, doctor, kanjyaId, name, kana, sex, age, ymd, hm, renban;
    std::vector<RaccoItem> items;
};
// Item name (the line's fifth field) of the first map line whose third field is the item code;
// "" when none.
std::string OrderCodeCompare(const qz::SettingsTable& raccoMap, std::string_view itemCd);
// Registers the orders: each new item goes into the T_ORDER row of its line and instrument
// (with the line's label number), into the waiting header of patient, date, instrument and
// order number, and as an empty item row at its position in the line. An item row that already
// holds a value is left. `overflow` is told of items past the 40 item columns.
void OrderKensaSave(Database& orderDb, Database& results, const std::vector<RaccoOrder>& orders,
                    std::string_view link, const qz::SettingsTable& raccoMap, Labels* labels,
                    const std::function<void(const RaccoOrder&, const RaccoItem&)>& overflow = {});

} // namespace qz::orders
