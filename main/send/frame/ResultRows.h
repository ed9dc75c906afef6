#pragma once
// What the writers read of one stored result, through the database layer's reads: a read that
// fails counts as no row, so the writer answers with its "no data" code instead of failing.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/database/Kanjya.h"
#include "main/database/KensaRows.h"

namespace qz::send {

using ResultHeader = qz::db::KensaHeadRow;
using ResultItem = qz::db::KensaBodyRow;
using Patient = qz::db::Patient;

// The header of a key; nullopt when there is none or it cannot be read.
std::optional<ResultHeader> ReadHeader(qz::sql::Database& db, std::string_view keyNo);
// The items of a key in RENBAN order (empty when none or on a read failure).
std::vector<ResultItem> ReadItems(qz::sql::Database& db, std::string_view keyNo);
// The patient of an ID (KanjyaGet): trimmed values, empty when there is no row.
Patient ReadPatient(qz::sql::Database& db, std::string_view patientId);
// Keys of the headers of a patient and date that are not deleted, in key order.
std::vector<std::string> ReadPatientDayKeys(qz::sql::Database& db, std::string_view patientId,
                                            std::string_view date);
// Other headers of the same patient, date and instrument already sent before `time` (not deleted).
int CountEarlierSent(qz::sql::Database& db, std::string_view patientId, std::string_view date, std::string_view keyNo,
                     std::string_view instrument, std::string_view time);
// Items with `itemCode` in other, earlier headers of the same patient, date and instrument.
int CountEarlierSameDay(qz::sql::Database& db, std::string_view patientId, std::string_view date,
                        std::string_view keyNo, std::string_view instrument, std::string_view time,
                        std::string_view itemCode);

} // namespace qz::send
