#pragma once
// Whole rows of one stored result, as the outputs read them: its header, its items in RENBAN
// order, and the keys of a patient's live headers of one day. Every value is bound; a NULL column
// reads as empty text. Database failures throw qz::sql::SqliteError.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::sql { class Database; }

namespace qz::db {

using qz::sql::Database;

struct KensaHeadRow {
    std::string keyNo;
    std::optional<std::string> kikiCd;    // NULL kept apart from empty
    std::string status, kanjyaId, kensaYmd, kensaHm, sex, gazouFile;
    std::string komoku03, komoku04, komoku05, komoku08;
    std::string deleteFlg;
    std::string kikiName;
    bool sexNull = false;
    std::string torokuYmd, henkoYmd;   // creation and last change, "YYYYMMDDHHMMSS"
    std::string kentaiNo, komoku02, komoku06;
};

struct KensaBodyRow {
    std::string renban, code, name, value, ijyoFlg, kijyunFrom, kijyunTo, tani, option, komoku01, komoku07;
    bool optionNull = false;
    std::string kaisya;                // company code of the result
    bool kaisyaNull = false;
    // Judgement kind and the four bounds (male low/high, female low/high) an outside laboratory
    // sent with the result.
    std::string komoku02, komoku03, komoku04, komoku05, komoku06;
};

// The header of a key; nullopt when there is none.
std::optional<KensaHeadRow> KensaHeadRead(Database& db, std::string_view keyNo);
// The items of a key in RENBAN order.
std::vector<KensaBodyRow> KensaBodyRead(Database& db, std::string_view keyNo);
// Keys of the headers of a patient and date that are not deleted, in key order.
std::vector<std::string> KensaKeysOfDay(Database& db, std::string_view kanjyaId, std::string_view ymd);

} // namespace qz::db
