#pragma once
// One imported result file into the database: header and items in one transaction, so a failure
// leaves nothing half-written and the caller keeps the file.
#include "base/database/KensaBody.h"
#include "base/database/KensaHead.h"

#include <functional>
#include <string>
#include <string_view>

namespace qz::db {

enum class ItemWriter { Replace, MergeByCode, Renumber };

// The import's choice of item writer: MergeByCode for order link "2" or "5" and for instruments
// "9050"/"9060", Renumber for order link "6", Replace otherwise.
ItemWriter ChooseItemWriter(std::string_view orderPt, std::string_view kikiCd);

// KensaHeadSave and then the chosen item writer (with `kikiCd`, the slot's instrument code, for
// Replace), in one transaction (a savepoint inside the caller's open transaction); `alsoStore`, when given, writes its own rows in that same
// transaction before the record (the import records the file's identity there, and an exception
// it throws refuses the record). Throws qz::sql::SqliteError; nothing is stored then.
void KensaResultSave(Database& db, std::string_view keyNo, JyusinData& data, int lastLine, std::string_view letter,
                     const HeadSaveContext& ctx, ItemWriter writer, std::string_view kikiCd,
                     const std::function<void(Database&)>& alsoStore = {});
// The same with the header key and the same-day letter decided by `decide` inside the
// transaction, after `alsoStore`: under the write lock no other writer takes the key between the
// choice and the store, and the reads cost no transaction of their own.
void KensaResultSave(Database& db, const std::function<void(std::string& keyNo, std::string& letter)>& decide,
                     JyusinData& data, int lastLine, const HeadSaveContext& ctx, ItemWriter writer,
                     std::string_view kikiCd, const std::function<void(Database&)>& alsoStore);
// The same with the header taken from line 0 of `head` and the items fed a window at a time (the
// feed's first window starts with line 0 again): a big file's items are never all held at once.
void KensaResultSave(Database& db, const std::function<void(std::string& keyNo, std::string& letter)>& decide,
                     JyusinData& head, const LineFeed& items, const HeadSaveContext& ctx, ItemWriter writer,
                     std::string_view kikiCd, const std::function<void(Database&)>& alsoStore);

} // namespace qz::db
