/*
 * Stores order rows in T_ORDER, looks them up again, and opens the matching heads and bodies in
 * the results database. A row is keyed by day, RENBAN, instrument and order number. Whole rows go
 * through OrderWriter, while OrderSaveDyna and OrderKensaSave add one item at a time and use
 * KENSACNT as the fill level of the numbered item columns. The searches share one 20-day window
 * query. OrderKeyNoGet and OrderKensaSave lead from stored rows to heads through OrderHeadOpen,
 * which also collects the labels for new heads.
 */
#include "base/orders/OrderRows.h"

#include "base/database/DbDetail.h"
#include "base/database/KensaBody.h"
#include "base/database/KensaHead.h"
#include "base/database/PatientId.h"
#include "base/foundation/Settings.h"
#include "base/foundation/SettingsTables.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/Text.h"

#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace qz::orders {
namespace {

using qz::sql::Statement;
using qz::db::detail::WriteScope;

// n counts from 1, whereas the items vectors count from 0, so column n takes items[n - 1].
std::string ItemColumn(int n) { return "KENSA" + std::to_string(n); }

// The non-key columns every full store writes, in the order of OrderRow.
constexpr const char* kDataColumns[] = {"KENSAHM", "KANJYANM", "KANJYAKANA", "KANJYAID", "SEX", "AGE", "DOCTOR",
                                        "SAIKETUHM", "SIKYU", "KANJYAINFO", "KENTAICMT", "KENSAZAIRYO1",
                                        "KENSAZAIRYO2", "KENTAI_NYUBI", "KENTAI_1", "KENTAI_2", "KENTAI_NYOU"};

// Must stay in step with kDataColumns, since values are matched to columns by position alone. The
// pointers refer into r and are valid only as long as r is.
std::vector<const std::string*> DataValues(const OrderRow& r)
{
    return {&r.hm, &r.name, &r.kana, &r.kanjyaId, &r.sex, &r.age, &r.doctor, &r.saiketuHm, &r.sikyu,
            &r.info, &r.kentaiCmt, &r.zairyo1, &r.zairyo2, &r.nyubi, &r.kentai1, &r.kentai2, &r.nyou};
}

// Builds an upsert: a row with the same four key columns is overwritten in place, otherwise a new
// one is inserted. The 17 data columns take ?5 to ?21, KENSACNT ?22 and the items ?23 onwards,
// which is the order Save binds in. Both variants are built once and kept, so the returned
// reference stays valid.
const std::string& SaveSql(bool clearSeconds)
{
    auto build = [](bool clearSeconds) {
        std::string cols = "KENSAYMD, RENBAN, KENSAKIKICD, ORDERCD", vals = "?1, ?2, ?3, ?4", set;
        int i = 5;
        auto add = [&](const std::string& c) {
            cols += ", " + c;
            vals += ", ?" + std::to_string(i++);
            set += (set.empty() ? "" : ", ") + c + " = excluded." + c;
        };
        for (const char* c : kDataColumns) add(c);
        add("KENSACNT");
        for (int n = 1; n <= kItemColumns; ++n) add(ItemColumn(n));
        // Goes into the update part alone and adds no parameters, so Save binds both variants
        // alike. Without it, second values of an overwritten order would stay beside the new
        // items.
        if (clearSeconds)
            for (int n = 1; n <= kItemColumns; ++n) set += ", " + ItemColumn(n) + "_2 = NULL";
        return "INSERT INTO T_ORDER (" + cols + ") VALUES (" + vals +
               ") ON CONFLICT (KENSAYMD, RENBAN, KENSAKIKICD, ORDERCD) DO UPDATE SET " + set;
    };
    static const std::string keep = build(false), clear = build(true);
    return clearSeconds ? clear : keep;
}

// The search window of the order look-ups: the newest row of a key and instrument within
// [upper - 20 days, upper], RENBAN compared as a number ("10" above "9").
std::string WindowSql(std::string_view columns, std::string_view keyColumn)
{
    // Day bounds are inclusive and compare as text, which is right for YYYYMMDD. The last sort key
    // settles equal numbers: "10" comes before "010". Both arguments are pasted into the SQL, so
    // they must come from code, never from order data.
    return "SELECT " + std::string(columns) + " FROM T_ORDER WHERE " + std::string(keyColumn) +
           " = ?1 AND KENSAKIKICD = ?2 AND KENSAYMD >= ?3 AND KENSAYMD <= ?4 "
           "ORDER BY KENSAYMD DESC, CAST(RENBAN AS INTEGER) DESC, RENBAN DESC LIMIT 1";
}

// Binds the key and the data columns (1 .. 21) of a row.
int BindRow(Statement& st, const OrderRow& r)
{
    // Returns the next free position, 22, where Save goes on with the count.
    st.bindAll(r.ymd, r.renban, r.kikiCd, r.orderCd);
    int i = 5;
    for (const std::string* v : DataValues(r)) st.bind(i++, *v);
    return i;
}

// Takes up ?1 to ?4, so statements that append it number their own parameters from ?5.
constexpr const char* kKeyWhere = " WHERE KENSAYMD = ?1 AND RENBAN = ?2 AND KENSAKIKICD = ?3 AND ORDERCD = ?4";

// The stored item count of a row as a whole number; nullopt for no number.
std::optional<double> CountValue(const std::string& text)
{
    // The value may still have a fraction: OrderSaveDyna rounds it, while OrderKensaSave cuts it
    // off, so "3.7" counts as 3 there.
    std::string t = qz::Trim(text);
    if (t.empty() || !qz::IsNumeric(t)) return std::nullopt;
    return qz::Val(t);
}

bool IsDigits(std::string_view s)
{
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Brings a label of digits to at least five places: "000123" becomes "00123", "0000" becomes
// "00000", and "1234567" stays. A key with any other character is returned unchanged.
std::string PadLabel(std::string_view key)
{
    if (!IsDigits(key)) return std::string(key);
    std::size_t first = key.find_first_not_of('0');
    std::string digits = first == std::string_view::npos ? "0" : std::string(key.substr(first));
    if (digits.size() < 5) digits.insert(0, 5 - digits.size(), '0');
    return digits;
}

} // namespace

// Prepares the statement once for any number of Save calls. Clearing is dropped when the table has
// no KENSA1_2 column, because the SQL would then name columns that do not exist.
OrderWriter::OrderWriter(Database& db, SecondValues seconds)
    : st_(std::make_unique<Statement>(
          db, SaveSql(seconds == SecondValues::Clear && db.columnExists("T_ORDER", "KENSA1_2"))))
{
}

OrderWriter::~OrderWriter() = default;

void OrderWriter::Save(const OrderRow& row)
{
    Statement& st = *st_;
    st.reset();
    int i = BindRow(st, row);
    st.bind(i++, row.count);
    // Binds all item columns, with "" past the count or the end of the list. A shorter order thus
    // wipes the items of a longer one it replaces, and nothing carries over from the previous
    // Save.
    for (int n = 1; n <= kItemColumns; ++n)
        st.bind(i++, n <= static_cast<int>(row.items.size()) && n <= row.count ? row.items[n - 1] : std::string());
    st.run();  // one statement: atomic on its own
}

void OrderSave(Database& db, const OrderRow& row) { OrderWriter(db).Save(row); }

// Adds the first item of row to the order and returns the item number it got. For a row already
// stored, only the count and that one item column change; the patient data stay as first written.
int OrderSaveDyna(Database& db, const OrderRow& row)
{
    const std::string item = row.items.empty() ? std::string() : row.items.front();
    WriteScope scope(db);
    // No value means there is no such row; a row with an empty count still gives a value and takes
    // the update path.
    std::optional<std::string> stored;
    {
        Statement st(db, std::string("SELECT KENSACNT FROM T_ORDER") + kKeyWhere);
        st.bindAll(row.ymd, row.renban, row.kikiCd, row.orderCd);
        if (st.step()) stored = st.text(0);
    }
    int n = 1;
    if (!stored) {
        OrderRow fresh = row;
        // A new row keeps the time, patient, age, doctor and nyou fields from the caller; the
        // other data fields start empty.
        fresh.saiketuHm = fresh.sikyu = fresh.info = fresh.kentaiCmt = fresh.zairyo1 = fresh.zairyo2 = "";
        fresh.nyubi = fresh.kentai1 = fresh.kentai2 = "";
        fresh.count = 1;
        fresh.items = {item};
        OrderSave(db, fresh);
    } else {
        // A stored count of 4 gives item 5. A count that is no number leaves n at 1, so the first
        // column is written again. One that has no int form, or is already the largest int, gives
        // 0: the count becomes 0 and no item column is written.
        if (auto v = CountValue(*stored)) {
            auto whole = qz::RoundToEven(*v);
            n = (!whole || *whole == std::numeric_limits<int>::max()) ? 0 : *whole + 1;
        }
        std::string sql = "UPDATE T_ORDER SET KENSACNT = ?5";
        // Past the last column the count still rises but the item is not stored, which the caller
        // can tell from the returned number. ?6 is bound under the same condition, as it exists in
        // the SQL only then.
        if (n >= 1 && n <= kItemColumns) sql += ", " + ItemColumn(n) + " = ?6";
        Statement st(db, sql + kKeyWhere);
        st.bindAll(row.ymd, row.renban, row.kikiCd, row.orderCd);
        st.bind(5, n);
        if (n >= 1 && n <= kItemColumns) st.bind(6, item);
        st.run();
    }
    scope.commit();
    return n;
}

// Removes the order number's rows for all days and instruments, not just one key.
void OrderDelete(Database& db, std::string_view orderNo)
{
    Statement st(db, "DELETE FROM T_ORDER WHERE ORDERCD = ?1");
    st.bind(1, orderNo);
    st.run();
}

// True means that no row with RENBAN '0000' exists for this day, instrument and order. False
// stands for a found row as well as for a database error.
bool OrderHeadGet(Database& results, std::string_view ymd, std::string_view orderNo, std::string_view kikiCd)
{
    // A look-up that cannot run answers "there is a head": it never holds an export back.
    try {
        Statement st(results, "SELECT 1 FROM T_ORDER WHERE KENSAYMD = ?1 AND RENBAN = '0000' AND KENSAKIKICD = ?2 "
                              "AND ORDERCD = ?3");
        st.bindAll(ymd, kikiCd, orderNo);
        return !st.step();
    } catch (const qz::sql::SqliteError&) {
        return false;
    }
}

// Reads the patient from the same '0000' row that OrderHeadGet tests. Without such a row all
// fields are empty; a database error is not caught here.
OrderPatient OrderKanjyaGet(Database& results, std::string_view ymd, std::string_view orderNo,
                            std::string_view kikiCd)
{
    Statement st(results, "SELECT KANJYAID, KANJYANM, KANJYAKANA, SEX FROM T_ORDER WHERE KENSAYMD = ?1 "
                          "AND RENBAN = '0000' AND KENSAKIKICD = ?2 AND ORDERCD = ?3");
    st.bindAll(ymd, kikiCd, orderNo);
    OrderPatient p;
    if (st.step()) p = {qz::Trim(st.text(0)), qz::Trim(st.text(1)), qz::Trim(st.text(2)), qz::Trim(st.text(3))};
    return p;
}

// Counts back over month and year ends: "20240310" less 20 days is "20240219". Text that is not
// eight digits, or no real date such as "20230230", gives nullopt, and the searches then find
// nothing.
std::optional<std::string> YmdMinusDays(std::string_view ymd, int days)
{
    using namespace std::chrono;
    if (ymd.size() != 8 || !IsDigits(ymd)) return std::nullopt;
    year_month_day d{year{std::stoi(std::string(ymd.substr(0, 4)))},
                     month{static_cast<unsigned>(std::stoi(std::string(ymd.substr(4, 2))))},
                     day{static_cast<unsigned>(std::stoi(std::string(ymd.substr(6, 2))))}};
    if (!d.ok()) return std::nullopt;
    year_month_day back{sys_days{d} - std::chrono::days{days}};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02u%02u", static_cast<int>(back.year()), static_cast<unsigned>(back.month()),
                  static_cast<unsigned>(back.day()));
    return buf;
}

// Covers the links whose table row writes to the order database; for any other link there is
// nothing to search.
std::optional<SearchBy> SearchOfLink(std::string_view link)
{
    if (link == "8") return SearchBy::LabelPadded;
    if (link == "10") return SearchBy::OrderNumber;
    if (link == "11") return SearchBy::Label;
    return std::nullopt;
}

// The window ends on the record's own day, so orders dated after it are not found. LabelPadded
// compares the five-place key with the column as stored; the other two ways ignore leading zeros
// when the key is all digits.
std::optional<OrderFound> OrderSearch(Database& orderDb, SearchBy by, std::string_view key,
                                      std::string_view recordYmd, std::string_view kikiCd)
{
    auto lower = YmdMinusDays(recordYmd, 20);
    if (!lower) return std::nullopt;
    std::string column = by == SearchBy::OrderNumber ? "ORDERCD" : "KANJYAINFO";
    std::string k = by == SearchBy::LabelPadded ? PadLabel(key) : std::string(key);
    if (by != SearchBy::LabelPadded && IsDigits(key)) {
        // Label and order numbers are kept with their zeros ("000123") while a capture program
        // hands a numeric ID over in its number form ("123"): a key of digits finds the number.
        column = "CASE WHEN " + column + " <> '' AND " + column + " NOT GLOB '*[^0-9]*' THEN ltrim(" + column +
                 ", '0') END";
        // Key "000123" becomes "123" and meets a stored "0123" or "123". A key of zeros only
        // becomes "", which equals what ltrim leaves of a stored "000". Stored values that are
        // empty or hold other characters turn into NULL in the CASE and never match.
        k = std::string(key.substr(std::min(key.find_first_not_of('0'), key.size())));
    }
    Statement st(orderDb, WindowSql("ORDERCD, KANJYAID", column));
    st.bindAll(k, kikiCd, *lower, recordYmd);
    if (!st.step()) return std::nullopt;
    return OrderFound{st.text(0), st.text(1)};
}

// Unlike OrderSearch, this compares the key exactly as given, leading zeros included.
std::optional<OrderNewestRow> OrderNewest(Database& orderDb, OrderKeyColumn by, std::string_view key,
                                          std::string_view todayYmd, std::string_view kikiCd)
{
    auto lower = YmdMinusDays(todayYmd, 20);
    if (!lower) return std::nullopt;
    const bool seconds = orderDb.columnExists("T_ORDER", "KENSA1_2");
    std::string columns = "KANJYAKANA, KANJYAID, SEX, KENSACNT";
    for (int n = 1; n <= kItemColumns; ++n) columns += ", " + ItemColumn(n);
    if (seconds)
        for (int n = 1; n <= kItemColumns; ++n) columns += ", " + ItemColumn(n) + "_2";
    // The SQL text differs with the key column and with the presence of the second values, so each
    // form is a cached statement of its own.
    auto st = orderDb.cached(WindowSql(columns, by == OrderKeyColumn::OrderNumber ? "ORDERCD" : "KANJYAINFO"));
    st->bindAll(key, kikiCd, *lower, todayYmd);
    if (!st->step()) return std::nullopt;
    OrderNewestRow row;
    row.kana = st->text(0);
    row.kanjyaId = st->text(1);
    row.sex = st->text(2);
    row.count = st->optText(3);
    // Result columns 0 to 3 are patient and count, items start at 4, and second values follow
    // after kItemColumns more. The SELECT list above has to keep this order.
    for (int n = 0; n < kItemColumns; ++n) {
        row.items.push_back(st->optText(4 + n));
        row.seconds.push_back(seconds ? st->optText(4 + kItemColumns + n) : std::nullopt);
    }
    return row;
}

// Derives the next label from the highest six-digit one stored: "000123" gives "000124", and a
// table without any gives "000001". Nothing reserves the number; it is taken once a row carrying
// it is stored, so the caller should store it in the same write scope.
std::string OrderInfoNoNew(Database& orderDb)
{
    Statement st(orderDb, "SELECT MAX(CAST(KANJYAINFO AS INTEGER)) FROM T_ORDER WHERE length(KANJYAINFO) = 6 "
                          "AND KANJYAINFO GLOB '[0-9][0-9][0-9][0-9][0-9][0-9]'");
    // MAX over no rows still yields one row, holding NULL, so a successful step alone does not
    // prove a label exists.
    std::int64_t highest = st.step() && !st.isNull(0) ? st.int64(0) : 0;
    if (highest >= 999999) throw std::runtime_error("ラベル番号が上限(999999)に達しました");
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06lld", static_cast<long long>(highest + 1));
    return buf;
}

// Creates or updates the head keyNo for an order. A head whose status has moved on from Ordered is
// left untouched, and only kanjyaId is put into number form for the caller. A label is queued just
// for a new head, so an order that meets its head again asks for no second label.
void OrderHeadOpen(Database& results, std::string_view keyNo, std::string_view orderNo, std::string& kanjyaId,
                   std::string_view ymd, std::string_view kikiCd, std::string_view kikiName, std::string_view link,
                   std::string_view labelNo, Labels* labels)
{
    {
        Statement st(results, "SELECT STATUS FROM T_KENSAHEAD WHERE KEYNO = ?1");
        st.bind(1, keyNo);
        if (st.step()) {
            std::string status = qz::Trim(st.text(0));
            if (!status.empty() && status != qz::db::status::Ordered) {
                kanjyaId = kanjyaId.empty() ? kanjyaId : qz::db::PatientIdNumberForm(kanjyaId);
                return;
            }
        }
    }
    bool isNew = qz::db::KensaHeadSaveOrder(results, keyNo, orderNo, kanjyaId, ymd, kikiCd, kikiName, link, labelNo);
    if (isNew && labels) labels->push_back({kanjyaId, std::string(orderNo), std::string(labelNo)});
}

// Opens a head for each instrument row of one order and returns the number of rows, 0 when the
// order is not stored. The rows are collected first, so the query on the order database is
// finished before heads are written.
int OrderKeyNoGet(Database& orderDb, Database& results, std::string_view ymd, std::string_view renban,
                  std::string_view orderNo, std::string_view link, const SlotNameOf& nameOf, Labels* labels)
{
    struct Target { std::string kikiCd, kanjyaId; };
    std::vector<Target> rows;
    {
        Statement st(orderDb, "SELECT KENSAKIKICD, KANJYAID FROM T_ORDER WHERE KENSAYMD = ?1 AND RENBAN = ?2 "
                              "AND ORDERCD = ?3");
        st.bindAll(ymd, renban, orderNo);
        while (st.step()) rows.push_back({st.text(0), st.text(1)});
    }
    for (Target& t : rows) {
        // Headers keep the number form of a numeric patient ID, so the look-up uses it too.
        std::string id = t.kanjyaId.empty() ? std::string() : qz::db::PatientIdNumberForm(t.kanjyaId);
        std::string keyNo;
        {
            // Reuses the patient's newest head of that day and instrument if its status is at most
            // '40', compared as text, and it is not marked deleted; a NULL mark counts as not
            // deleted. Empty or NULL statuses do not qualify. Otherwise a new key is drawn below.
            Statement st(results, "SELECT KEYNO FROM T_KENSAHEAD WHERE KANJYAID = ?1 AND KENSAKIKICD = ?2 "
                                  "AND KENSAYMD = ?3 AND STATUS <= '40' AND STATUS <> '' "
                                  "AND IFNULL(DELETEFLG, '') <> '1' ORDER BY KEYNO DESC LIMIT 1");
            st.bindAll(id, t.kikiCd, ymd);
            if (st.step()) keyNo = st.text(0);
        }
        if (keyNo.empty()) keyNo = qz::db::KeyNoNew(results);
        OrderHeadOpen(results, keyNo, orderNo, id, ymd, t.kikiCd, nameOf ? nameOf(t.kikiCd) : std::string(), link,
                      "", labels);
    }
    return static_cast<int>(rows.size());
}

// Returns the code two columns to the right of the matching item code. The first matching row
// wins, and an unknown code gives "".
std::string OrderCodeCompare(const qz::SettingsTable& raccoMap, std::string_view itemCd)
{
    // The loader keeps a line's fields from the rule's first column on.
    const int first = qz::table_rules::OrderRacco().firstColumn;
    for (int r = 1; r <= raccoMap.Count(); ++r)
        if (raccoMap.Cell(r, first + 2) == itemCd) return raccoMap.Cell(r, first + 4);
    return "";
}

// Adds the items of each order one by one to the row of their instrument, then opens the head and
// writes the body line. Items already stored are skipped, so passing the same orders again adds
// nothing.
void OrderKensaSave(Database& orderDb, Database& results, const std::vector<RaccoOrder>& orders,
                    std::string_view link, const qz::SettingsTable& raccoMap, Labels* labels,
                    const std::function<void(const RaccoOrder&, const RaccoItem&)>& overflow)
{
    for (const RaccoOrder& o : orders) {
        // Shared by the order's new items, even across instruments. It is drawn at the first item
        // that needs it, so an order with nothing new uses up no number.
        std::string labelNo;
        for (std::size_t j = 0; j < o.items.size(); ++j) {
            const RaccoItem& item = o.items[j];
            WriteScope scope(orderDb);
            std::optional<std::int64_t> count;
            std::vector<std::string> slots;
            {
                std::string sql = "SELECT KENSACNT";
                for (int n = 1; n <= kItemColumns; ++n) sql += ", " + ItemColumn(n);
                Statement st(orderDb, sql + " FROM T_ORDER" + kKeyWhere);
                st.bindAll(o.ymd, o.renban, item.kikiCd, o.orderNo);
                if (st.step()) {
                    auto v = CountValue(st.text(0));
                    count = v ? static_cast<std::int64_t>(*v) : 0;
                    for (int n = 1; n <= kItemColumns; ++n) slots.push_back(st.text(n));
                }
            }
            // A missing row and a row without a numeric count both give 0, but count stays empty
            // only for the former, which decides on the insert below.
            const std::int64_t filled = count.value_or(0);
            bool present = false;
            for (std::int64_t n = 1; n <= filled && n <= kItemColumns; ++n)
                if (!slots[n - 1].empty() && slots[n - 1] == item.itemCd) present = true;
            // Leaves the scope without a commit, as nothing was written, and skips head and body
            // too.
            if (present) continue;
            if (labelNo.empty()) labelNo = OrderInfoNoNew(orderDb);
            const std::int64_t n = filled + 1;
            if (!count) {
                OrderRow row;
                row.ymd = o.ymd, row.renban = o.renban, row.kikiCd = item.kikiCd, row.orderCd = o.orderNo;
                row.hm = o.hm, row.name = o.name, row.kana = o.kana, row.kanjyaId = o.kanjyaId, row.sex = o.sex;
                row.age = o.age, row.doctor = o.doctor, row.info = labelNo;
                // Stores the row without items; the update that follows sets the count to 1 and
                // the first item. OrderSave has no parameter for a second value, so new and
                // existing rows both get theirs through that update.
                OrderSave(orderDb, row);
            }
            std::string sql = "UPDATE T_ORDER SET KENSACNT = ?5";
            if (n <= kItemColumns) sql += ", " + ItemColumn(static_cast<int>(n)) + " = ?6, " +
                                          ItemColumn(static_cast<int>(n)) + "_2 = ?7";
            {
                Statement st(orderDb, sql + kKeyWhere);
                st.bindAll(o.ymd, o.renban, item.kikiCd, o.orderNo);
                st.bind(5, n);
                if (n <= kItemColumns) st.bind(6, item.itemCd).bind(7, item.second);
                st.run();
            }
            scope.commit();
            // Such an item raises the count but has no column in T_ORDER. Its head and body line
            // are still written below.
            if (n > kItemColumns && overflow) overflow(o, item);

            std::string id = o.kanjyaId.empty() ? std::string() : qz::db::PatientIdNumberForm(o.kanjyaId);
            std::string keyNo = qz::db::KeyNoGetKomoku04(results, id, o.ymd, item.kikiCd, o.orderNo, "2");
            OrderHeadOpen(results, keyNo, o.orderNo, id, o.ymd, item.kikiCd, item.kikiName, link, labelNo, labels);
            const int position = static_cast<int>(j) + 1;
            bool holdsValue = false;
            {
                Statement st(results, "SELECT KENSADT FROM T_KENSABODY WHERE KEYNO = ?1 AND RENBAN = ?2");
                st.bind(1, keyNo).bind(2, qz::db::detail::Renban4(position));
                while (st.step())
                    if (!qz::Trim(st.text(0)).empty()) holdsValue = true;
            }
            // A line that already has a non-blank KENSADT is left alone, so a value that came in
            // earlier survives a later order.
            if (!holdsValue)
                qz::db::KensaBodySaveOne(results, keyNo, position, item.itemCd, OrderCodeCompare(raccoMap, item.itemCd));
        }
    }
}

} // namespace qz::orders
