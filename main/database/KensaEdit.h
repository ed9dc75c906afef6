#pragma once
// Single-field edits of stored records: status and send message after a send, reception number,
// examiner, examination count of the day, item values, the patient of a header, free-entry items
// and the glucose relabelling. Each stamps HENKOYMD of the row it changes. A header or item that
// does not exist is not an error: nothing changes (KensaBodyEdit adds the item; KensaHeadKanjyaSet
// still saves the patient). An edit that changes the record's values forgets its send marks
// (RecordValuesWatch). Database failures throw qz::sql::SqliteError.
#include "main/foundation/CodeNames.h"

#include <string>
#include <string_view>
#include <vector>

namespace qz::sql { class Database; }

namespace qz::db {

using qz::sql::Database;

// Text of a send result code (code-name table kind "1"); SENDMSG is empty for code 0 whatever
// the table says.
using SendResultTextFn = std::string (*)(int code);

void KensaStatusSet(Database& db, std::string_view keyNo, std::string_view status, int sendCode,
                    SendResultTextFn sendText = &qz::SendResultText);
void SendMsgSet(Database& db, std::string_view keyNo, int sendCode, SendResultTextFn sendText = &qz::SendResultText);
void Komoku04Set(Database& db, std::string_view keyNo, std::string_view value);
void Komoku06Set(Database& db, std::string_view keyNo, std::string_view value);
void Komoku08Set(Database& db, std::string_view keyNo, std::string_view value);
// KENSADT of the first item of the key with that code.
void KensaDtSet(Database& db, std::string_view keyNo, std::string_view itemCd, std::string_view value);

// Every item of the key with code `itemCd` and value `from` takes `to`, in one transaction.
// Returns how many items changed.
int KensaDtReplace(Database& db, std::string_view keyNo, std::string_view itemCd, std::string_view from,
                   std::string_view to);
// The keys (ascending) of the records holding an item `itemCd` with value `value`, each once.
std::vector<std::string> KensaKeysWithValue(Database& db, std::string_view itemCd, std::string_view value);

// The patient and examination data of a header, then the patient row itself (KanjyaSaveFull).
struct HeadPatientEdit {
    std::string kanjyaId, name, kana, sex;
    std::string ymdText;     // "YYYYMMDD" optionally followed by the KOMOKU05 suffix
    std::string birthYmd;
    std::string komoku03, komoku04, komoku05, komoku06, komoku07, komoku08, komoku10;
    std::string komoku11, komoku12, komoku13;
    std::string examiner;    // header KOMOKU06
    std::string komoku14;
};
void KensaHeadKanjyaSet(Database& db, std::string_view keyNo, const HeadPatientEdit& e);

// Free-entry item at (key, position): the value of an existing item, or a new item whose code is
// the instrument code (four digits at least) followed by "005" for kind "2" and "000" otherwise.
void KensaBodyEdit(Database& db, std::string_view keyNo, std::string_view renban, std::string_view itemName,
                   std::string_view value, std::string_view kikiCd, std::string_view kind);
// Glucose relabelling of one item; the code and name from before the first relabelling are kept
// in KOMOKU08/KOMOKU09.
void KensaNameSet(Database& db, std::string_view keyNo, std::string_view renban, std::string_view newCd,
                  std::string_view newName);
// Undoes the relabelling of the item at `renban`, or of every item of the key when it is empty.
void KensaNameRestore(Database& db, std::string_view keyNo, std::string_view renban);

} // namespace qz::db
