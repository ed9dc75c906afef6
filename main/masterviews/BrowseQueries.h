#pragma once
// The searches of the patient, order and instrument lists. Every typed text reaches the query as
// a bound parameter: a condition is fixed SQL with one "?", never text built from input. A search
// reads its whole result once; the lists page and sort what it holds.
#include <array>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qz::sql { class Database; }

namespace qz::masterviews {

// Rows a patient or order search holds at most; one more abandons the search.
inline constexpr int kHeldRowsMax = 100000;
// Rows the instrument list holds at most (numbered 0 to 1000).
inline constexpr int kInstrumentRowsMax = 1001;

// The five columns of a held row, in list order.
using HeldRow = std::array<std::string, 5>;

// A search that holds more rows than it may.
class TooManyRows : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A search box as it takes part: empty text takes no part (nullopt); any other text is trimmed,
// and the trimmed text is written back into `box` (a box of blanks becomes empty and still takes
// part, with the empty text).
std::optional<std::string> TakeBox(std::string& box);
// "%" + text + "%": the text found anywhere ("%" and "_" typed keep their pattern meaning).
std::string Anywhere(std::string_view text);

struct PatientSearch {
    std::optional<std::string> id, name, kana;
};
// T_KANJYA by exact ID, name and kana fragments, in KANJYAID text order: ID, name, kana name,
// birth date as YYYY/MM/DD, sex as 男性/女性. Throws TooManyRows, or the database's error.
std::vector<HeldRow> SearchPatients(qz::sql::Database& db, const PatientSearch& s);

struct OrderSearch {
    std::optional<std::string> id, orderId, kana;
    std::optional<std::pair<std::string, std::string>> dates;  // YYYYMMDD from, to (both included)
};
// T_ORDER in KENSAYMD, ORDERCD order: date, order number, instrument code, patient ID, name.
std::vector<HeldRow> SearchOrders(qz::sql::Database& db, const OrderSearch& s);
// Deletes the order of that date, instrument and order number.
void DeleteOrder(qz::sql::Database& db, std::string_view ymd, std::string_view kikiCd, std::string_view orderCd);

struct InstrumentRow {
    std::string code, name, line;  // line: baud-data-stop-parity-flow as stored
};
// T_KENSAINIT rows with a code, by a name fragment when given, in code order.
std::vector<InstrumentRow> SearchInstruments(qz::sql::Database& db, const std::optional<std::string>& name);
// The manual of an instrument: <pdfFolder>/<code>.pdf for a four-digit code; nullopt for any
// other code (which then names no file at all).
std::optional<std::filesystem::path> ManualPath(const std::filesystem::path& pdfFolder, std::string_view code);

} // namespace qz::masterviews
