#pragma once
// Site row of T_HOSPITAL (HCD = 10): the date of the last compaction, and the compaction itself.
#include <string>
#include <string_view>

namespace qz::sql { class Database; }

namespace qz::db {

using qz::sql::Database;

// Due date of the next compaction (stored date + 20 days, "YYYYMMDD") into `due`; without a stored
// date (no site row, or an empty date) the compaction is due today; a date of another length than 8
// counts as today; an 8-character text that is no date leaves `due` unchanged. Returns 0, or -1 after a database failure (`error` gets its text).
int CompactDateGet(Database& db, std::string& due, std::string* error = nullptr);
// Stores the compaction date, creating the site row when missing.
void CompactDateSet(Database& db, std::string_view ymd);
// Compacts the live file in place (VACUUM): the file is never deleted or swapped, so a failure
// leaves the database as it was. Throws qz::sql::SqliteError (for example while another program
// holds a transaction).
void CompactDatabase(Database& db);

// "YYYYMMDD" plus `days`; empty for a text that is no valid date (year above 1900).
std::string AddDaysYmd(std::string_view ymd, int days);

} // namespace qz::db
