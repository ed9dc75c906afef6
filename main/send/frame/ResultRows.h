#pragma once
// Reads of one stored result for the writers: its header, its items in RENBAN order and its
// patient. Every value is bound as a parameter; a NULL column reads as empty text.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::sql {
class Database;
}

namespace qz::send {

struct ResultHeader {
    std::string keyNo;
    std::optional<std::string> kikiCd;    // NULL kept apart from empty
    std::string status, kanjyaId, kensaYmd, kensaHm, sex, gazouFile;
    std::string komoku03, komoku04, komoku05, komoku08;
    std::string deleteFlg;
    bool sexNull = false;
};

struct ResultItem {
    std::string renban, code, name, value, ijyoFlg, kijyunFrom, kijyunTo, tani, option, komoku01, komoku07;
};

struct Patient {
    bool found = false;
    std::string name, kana, sex, birth;
};

// The header of a key; nullopt when there is none or it cannot be read.
std::optional<ResultHeader> ReadHeader(qz::sql::Database& db, std::string_view keyNo);
// The items of a key in RENBAN order (empty when none or on a read failure).
std::vector<ResultItem> ReadItems(qz::sql::Database& db, std::string_view keyNo);
// The patient of an ID (KanjyaGet): trimmed values, empty when there is no row.
Patient ReadPatient(qz::sql::Database& db, std::string_view patientId);
// Keys of the headers of a patient and date that are not deleted, in key order.
std::vector<std::string> ReadPatientDayKeys(qz::sql::Database& db, std::string_view patientId,
                                            std::string_view date);
// Items with `itemCode` in other, earlier headers of the same patient, date and instrument.
int CountEarlierSameDay(qz::sql::Database& db, std::string_view patientId, std::string_view date,
                        std::string_view keyNo, std::string_view instrument, std::string_view time,
                        std::string_view itemCode);

} // namespace qz::send
