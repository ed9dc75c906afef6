#pragma once
// Result items (T_KENSABODY): the line writers that turn lines of a received-data array into the
// item rows of a record, the single-row writer of orders, item reads, the logical delete of a
// record and the purge of deleted records.
//
// Errors throw qz::sql::SqliteError; every writer is atomic (it joins the caller's transaction
// when there is one), so a failing insert never leaves a record with its old rows deleted and
// its new rows missing. Positions ("RENBAN") have four digits; "9998" and "9999" belong to the
// detail window's free-entry items and are never given to received or entered items. A record
// whose items would need a position past "9997" is refused (RecordFull) with nothing written.
#include "base/database/JyusinData.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qz::sql { class Database; }

namespace qz::db {

using qz::sql::Database;

// The record's items would need a position past "9997": nothing of the lines is stored.
class RecordFull : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Lines handed to a writer a window at a time, so that the items of a big file are never all held
// at once. Each call gives the next window (its lines indexed from 0) and how many of its lines
// are written; a count of 0 ends the lines. The first window starts with line 0. The feed may
// throw to stop the writer; the writer's transaction then leaves nothing behind.
struct LineWindow {
    const JyusinData* data = nullptr;
    int count = 0;
};
using LineFeed = std::function<LineWindow()>;
// Lines 0..lastLine of `data` as one window.
LineFeed WholeLines(const JyusinData& data, int lastLine);

// Replaces the rows of `keyNo` by lines 0..lastLine (positions "0001" upward). Nothing happens
// when line 0 has no item code. Instrument "2360" keeps the stored rows and appends after the
// highest stored position.
void KensaBodySave(Database& db, std::string_view keyNo, const JyusinData& data, int lastLine,
                   std::string_view kikiCd);
// Merges by item code: a row with the line's code is rewritten in place (first one found), a new
// code is appended after the highest position below "9998".
void KensaBodySaveCD(Database& db, std::string_view keyNo, const JyusinData& data, int lastLine);
// Deletes the rows carrying line 0's item code and appends all lines after the highest
// position below "9998". Nothing happens when line 0 has no item code.
void KensaBodySaveRenban(Database& db, std::string_view keyNo, const JyusinData& data, int lastLine);
// The same three writers over lines fed a window at a time.
void KensaBodySave(Database& db, std::string_view keyNo, const LineFeed& lines, std::string_view kikiCd);
void KensaBodySaveCD(Database& db, std::string_view keyNo, const LineFeed& lines);
void KensaBodySaveRenban(Database& db, std::string_view keyNo, const LineFeed& lines);
// Manual entry: replaces all rows by the lines (KOMOKU07 not written). Nothing happens when line
// 0 has no item code.
void KensaBodySaveEntry(Database& db, std::string_view keyNo, const JyusinData& data, int lastLine);
// Replaces the row at `position` (1 = "0001") by an empty item row of an ordered item.
void KensaBodySaveOne(Database& db, std::string_view keyNo, int position, std::string_view itemCd,
                      std::string_view itemName);

// KENSADT of the first row of the key with that item code; empty when none.
std::string KensaDtGet(Database& db, std::string_view keyNo, std::string_view itemCd);
// 1 when the key's first item row (by position) holds a non-empty value, else 0.
int KensaDtCheck(Database& db, std::string_view keyNo);
// True when the key's first item row by RENBAN holds a non-empty value (the registry window asks
// before copying over a stored record).
bool KensaDtGetAll(Database& db, std::string_view keyNo);
// RENBAN of the first row of the key with that item code; empty when none.
std::string KensaRenbanGet(Database& db, std::string_view keyNo, std::string_view itemCd);

// Logical delete: DELETEFLG "1", STATUS "98", change stamp; the items stay. No header, no change.
void KensaDelete(Database& db, std::string_view keyNo);
// Removes every record whose DELETEFLG is "1", items first, in one transaction. The caller stops
// the main timer first. Returns the number of records removed.
int KensaPurge(Database& db);

} // namespace qz::db
