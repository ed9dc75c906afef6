#pragma once
// Name master (T_MEISYO): kind "2" examiners, kind "3" glucose categories.
#include <string>
#include <string_view>
#include <vector>

namespace qz::sql { class Database; }

namespace qz::db {

using qz::sql::Database;

struct MeisyoEntry {
    std::string key, name;
};
// Names of a kind ordered by KEY as text, rows without a name passed over, at most `limit`.
// A category's names ordered by KEY as text. The pop-up menus leave names that are empty out; the
// name editor lists them (as empty text) so that they can be seen and deleted.
enum class EmptyNames { Skip, Keep };
std::vector<MeisyoEntry> MeisyoList(Database& db, std::string_view kubun, std::size_t limit = 100,
                                    EmptyNames empty = EmptyNames::Skip);
inline std::vector<MeisyoEntry> MeisyoList2(Database& db) { return MeisyoList(db, "2"); }
inline std::vector<MeisyoEntry> MeisyoList3(Database& db) { return MeisyoList(db, "3"); }
void MeisyoSave(Database& db, std::string_view kubun, std::string_view key, std::string_view name);
void MeisyoDelete(Database& db, std::string_view kubun, std::string_view key);

} // namespace qz::db
