#pragma once
// Reads of the result detail windows on the main connection: one header, the neighbouring record
// of a patient, the items of a record, the records of a patient's day and the neighbouring day.
// Every value is bound; database failures throw qz::sql::SqliteError.
#include "main/detail/DetailRules.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::sql { class Database; }

namespace qz::detail {

using qz::sql::Database;

// Header of `keyNo`; nullopt when there is none or when it is deleted and deleted records are hidden.
std::optional<Row> ReadHeader(Database& db, std::string_view keyNo, bool showDeleted);

enum class Direction { Previous, Next };
// The patient's record just before or after the position (date, time, key), in the order of
// KENSAYMD, KENSAHM and KEYNO; nullopt at the patient's first or last record.
std::optional<Row> NeighbourHeader(Database& db, std::string_view kanjyaId, std::string_view positionKey,
                                   std::string_view keyNo, Direction dir, bool showDeleted);

// One item row as the item lists show it.
struct ItemRow {
    std::string keyNo, renban, code, name, flag, from, to, value, unit, comment;
};
// Items of a record in RENBAN order.
std::vector<ItemRow> ReadItems(Database& db, std::string_view keyNo);
// The item of a record at one running number; nullopt when there is none.
std::optional<ItemRow> ReadItem(Database& db, std::string_view keyNo, std::string_view renban);

// The records of a patient on one day, KENSAHM then KEYNO ascending.
std::vector<Row> DayHeaders(Database& db, std::string_view kanjyaId, std::string_view ymd, bool showDeleted);
// The records of the patient's nearest day before or after `ymd`, latest first inside the day;
// empty when there is no such day.
std::vector<Row> NeighbourDayHeaders(Database& db, std::string_view kanjyaId, std::string_view ymd,
                                     Direction dir, bool showDeleted);

// The patient's records of one instrument up to a date and time (KENSAYMD followed by KENSAHM,
// compared as text; a record without date or time has no such position and is left out), newest
// first, at most `limit`.
std::vector<Row> SeriesHeaders(Database& db, std::string_view kanjyaId, std::string_view kikiCd,
                               std::string_view untilYmdHm, bool showDeleted, int limit);

} // namespace qz::detail
