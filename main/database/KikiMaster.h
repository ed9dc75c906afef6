#pragma once
// Instrument master (T_KENSAINIT): the built-in instrument rows, the seed that adds the missing
// ones at every start, and the read of one row.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace qz::sql { class Database; }

namespace qz::db {

using qz::sql::Database;

// The 373 built-in rows, 26 comma-separated fields each, in list order.
const std::vector<std::string_view>& KikiMasterData();

// Adds every built-in row flagged "1" or "2" whose code the table lacks; existing rows are never
// changed. Runs in one transaction; the first failure ends the seed (rows added before it by an
// earlier start stay) and is thrown to the caller, which goes on with its start-up. Returns the
// number of rows added.
int KikiMasterInit(Database& db);

// Row of one instrument code as texts 0..50: 1 name, 2 PORT, 3 BAUDRATE, 4 DATABITS, 5 STOPBITS,
// 6 PARITY, 7 FLOW, 8 TIMEOUT, 9 MOJICD, 10 STUMEI, 11 IDHOUHOU, 12 KENSAKIKICD, 13..22 ETC1..ETC10
// (ETC5..ETC8 "0" read as empty). Returns 0 when read, -1 when there is no row or its name is
// empty (the array then stays empty).
using KensaInitRow = std::array<std::string, 51>;
int KensaInitGet(Database& db, std::string_view kikiCd, KensaInitRow& row);

struct KikiListEntry {
    std::string code, name;
};
// The instruments the lists offer: ETC11 "1" or empty always, "2" only when `option1` is "1";
// ordered by code.
std::vector<KikiListEntry> KikiList(Database& db, std::string_view option1);

} // namespace qz::db
