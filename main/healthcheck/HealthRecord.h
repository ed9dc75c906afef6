#pragma once
// Reading and storing the result set a health-check form edits (the set SelectedKeyNo names).
//
// Load: ReadHead (nullopt: the header row is missing, the form shows kNoHeaderText titled
// kNoHeaderTitle and closes), then ReadBodyRows in RENBAN order.
//
// Store: the form fills a StoreRequest after its checks and the question, and calls StoreRecord.
// Header, patient, status and items are written in one transaction; a database failure throws
// qz::sql::SqliteError with nothing written, and the form shows the failure instead of
// "更新完了しました。". An item the user left as the load showed it is stored with the value the
// database holds at store time when that changed since the load (a lab value imported meanwhile
// is not overwritten by the form's empty box).
#include "base/database/JyusinData.h"
#include "main/database/KensaEdit.h"
#include "main/healthcheck/ItemBinding.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qz::sql { class Database; }

namespace qz::healthcheck {

inline constexpr const char* kNoHeaderText = "データ表示エラーが発生しました。一旦終了します。    ";
inline constexpr const char* kNoHeaderTitle = "確認";
inline constexpr const char* kStoredText = "更新完了しました。";

struct HeadShown {
    std::string kensaYmd, sendMsg, kanjyaId;  // KENSAYMD, SENDMSG, KANJYAID ("" for null)
};
std::optional<HeadShown> ReadHead(qz::sql::Database& db, std::string_view keyNo);

// (KENSACD, KENSADT) of the set's item rows in RENBAN order, nulls as "".
using BodyRows = std::vector<std::pair<std::string, std::string>>;
BodyRows ReadBodyRows(qz::sql::Database& db, std::string_view keyNo);
// The value of each item code as the load saw it: the first row of the code, as KensaDtGet reads.
std::map<std::string, std::string, std::less<>> StoredValues(const BodyRows& rows);

// One item of the store.
struct StoreItem {
    ItemDef def;
    std::string value;   // the control's value now
    std::string shown;   // the control's value right after the load
    std::string loaded;  // the database's value at the load
};

// The fields of the item lines that are the same on every line.
struct LineHead {
    std::string examYmd;    // field 0: the examination date as typed
    std::string kanjyaId;   // field 3: the patient ID as typed
    std::string kikiCd;     // field 4: "9080", "9060", "9050"
    std::string kikiName;   // field 5: the health-check slot's name
};

// The item lines for KensaBodySaveCD: line k holds item k (fields 0, 1 "000000", 3, 4, 5,
// 6 "000000", 7 code, 8 name, 13 value, 14 unit, 15 "HVM").
qz::db::JyusinData ItemLines(const LineHead& head, const std::vector<StoreItem>& items);

// The value an item is stored with (see the header comment); `now` is the database's value at
// store time.
std::string ValueToStore(const StoreItem& item, std::string_view now);

struct StoreRequest {
    std::string keyNo;
    qz::db::HeadPatientEdit patient;
    std::string status;   // "20" or "10"; "" leaves STATUS and SENDMSG as they are (form 9050)
    LineHead line;
    std::vector<StoreItem> items;
    // Items left as the load showed them keep a value the database took meanwhile (see above);
    // false stores every item's value as it stands.
    bool keepImported = true;
};

enum class StoreResult { Stored, NoHeader };
// Writes the set in one transaction; NoHeader writes nothing.
StoreResult StoreRecord(qz::sql::Database& db, const StoreRequest& request);

} // namespace qz::healthcheck
