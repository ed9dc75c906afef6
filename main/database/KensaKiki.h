#pragma once
// The time-series view's work table T_KENSAKIKI: each refill replaces the whole content by the
// items the view shows, numbered "000001" upwards in the order given (newest record first, its
// items in position order).
#include <string>
#include <utility>
#include <vector>

namespace qz::sql { class Database; }

namespace qz::db {

struct KensaKikiRow {
    std::string keyNo, ymd, hm, kikiCd, kanjyaId, itemCd, itemName, value;  // ETC1..ETC8
};

// Replaces the table's rows in one transaction; throws qz::sql::SqliteError (nothing changed).
void KensaKikiSave(qz::sql::Database& db, const std::vector<KensaKikiRow>& rows);

// The grid the view shows, read back from the table.
struct KensaKikiGrid {
    std::vector<std::string> dates;                              // distinct ETC2, newest first
    std::vector<std::pair<std::string, std::string>> items;      // distinct (ETC6, ETC7), by ETC6
    struct Value {
        int number;                                              // KENSAKIKICD as a number (1 up)
        std::string ymd, itemCd, itemName, value;                // ETC2, ETC6, ETC7, ETC8
    };
    // By ETC2, then ETC6; within one date and item the newest record's row comes last (the rows
    // are numbered newest record first), so a cell filled row after row ends with that record's
    // value, the one a click on the cell takes.
    std::vector<Value> values;
};
// Throws qz::sql::SqliteError.
KensaKikiGrid KensaKikiRead(qz::sql::Database& db);

} // namespace qz::db
