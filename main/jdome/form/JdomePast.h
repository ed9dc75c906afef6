#pragma once
// The patient's other J-DOME records for the entry window's past-data list: every result header of
// instrument "2380" of the patient except the record shown, newest examination date first (text
// order of KENSAYMD). A header without a date is listed with an empty date, and the rows after it
// still follow. Database failures throw qz::sql::SqliteError.
#include <string>
#include <string_view>
#include <vector>

namespace qz::sql { class Database; }

namespace qz::jdome {

struct PastRecord {
    std::string keyNo, kensaYmd;
};

// `showDeleted` false leaves out records with STATUS "98".
std::vector<PastRecord> JdomePastRecords(qz::sql::Database& db, std::string_view keyNo, std::string_view kanjyaId,
                                         bool showDeleted);

} // namespace qz::jdome
