#pragma once
// The time-series view's work table T_KENSAKIKI: each refill replaces the whole content by the
// items the view shows, numbered "000001" upwards in the order given (newest record first, its
// items in position order).
#include <string>
#include <vector>

namespace qz::sql { class Database; }

namespace qz::db {

struct KensaKikiRow {
    std::string keyNo, ymd, hm, kikiCd, kanjyaId, itemCd, itemName, value;  // ETC1..ETC8
};

// Replaces the table's rows in one transaction; throws qz::sql::SqliteError (nothing changed).
void KensaKikiSave(qz::sql::Database& db, const std::vector<KensaKikiRow>& rows);

} // namespace qz::db
