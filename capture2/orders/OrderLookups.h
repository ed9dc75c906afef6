#pragma once
// The order look-ups of Ostrel2's analysers: the newest order of a sample and instrument within
// [today - 20 days, today] in T_ORDER, its tests written in the form the analyser's reply needs.
//
// Usage (after the analyser's query has come, before the reply goes out):
//   OrderAnswer a = OrderLookUp(ctx, orderDb, "1660", specimenId);
//   if (a.status == OrderStatus::Failed) ...answer no order, the failure is logged...
//   else sendOrder(a.list, a.kana);
//
// The look-ups themselves (OrderDataGet) are plain functions of the database and the day; they
// tell "no order" from a database that failed. Text taken from a row loses the record and field
// delimiters ("|", "\", "^", "&", CR, LF) before it goes into an ASTM reply; 1650's fixed-column
// frame takes its codes as stored.
#include <string>
#include <string_view>

namespace qz::sql { class Database; }
namespace qz::capture { struct CaptureContext; class SettingsTable; }

namespace qz::capture2 {

enum class OrderStatus { Found, NoOrder, Failed };

struct OrderAnswer {
    OrderStatus status = OrderStatus::NoOrder;
    std::string kana;      // KANJYAKANA ("" when not found)
    std::string list;      // the test list in the analyser's form
    std::string kanjyaId;  // 1190, 0980: KANJYAID when found
    std::string sex;       // 1190, 0980: SEX when found
    std::string count;     // 2140: the translated count in three characters
    int result = 0;        // 2140: 0 when an ordered item was translated, else 6
    std::string error;     // Failed: what the database said
    bool stripped = false; // a delimiter was taken out of the row's text
};

// The look-up of an instrument code ("1650", "1660", "1730", "1190", "0980", "1160", "2140") for
// the sample `key` on the day `todayYmd` ("YYYYMMDD"). 2140 translates the ordered items through
// `option2140` (test number, test name, item code); the other codes ignore it. An unknown code
// answers NoOrder with an empty list.
OrderAnswer OrderDataGet(std::string_view code, qz::sql::Database& orderDb, std::string_view key,
                         std::string_view todayYmd, const qz::capture::SettingsTable* option2140 = nullptr);

// The test number of the first option row whose item code equals `itemCode` exactly; "" when
// none, and for an empty item code.
std::string OptionNoGet2140(const qz::capture::SettingsTable& option2140, std::string_view itemCode);

// OrderDataGet for the context's day, with the program's log lines: the "no order" lines of codes
// 1190 and 1160, a failed database and delimiters taken out of a row.
OrderAnswer OrderLookUp(const qz::capture::CaptureContext& ctx, qz::sql::Database& orderDb, std::string_view code,
                        std::string_view key, const qz::capture::SettingsTable* option2140 = nullptr);

} // namespace qz::capture2
