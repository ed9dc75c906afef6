#pragma once
// Patients (T_KANJYA), keyed by KANJYAID as exact text ("00123" and "123" are two patients):
// the three upserts, the reads, the CSV export and the delete. An empty patient ID never becomes
// a row. Database failures throw qz::sql::SqliteError.
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qz::sql { class Database; }

namespace qz::db {

using qz::sql::Database;

// The three upserts return false when they wrote no row: an empty ID.
// Upsert of name, kana, sex, birth date and address (KOMOKU08). On an update an empty value
// leaves the stored one.
bool KanjyaSave(Database& db, std::string_view id, std::string_view name, std::string_view kana,
                std::string_view sex, std::string_view birth, std::string_view address);
// Upsert of the patient fields and KOMOKU03..KOMOKU15 (`komoku[0]` is KOMOKU03), each trimmed and
// written only when not empty as passed.
bool KanjyaSaveFull(Database& db, std::string_view id, std::string_view name, std::string_view kana,
                    std::string_view sex, std::string_view birth, const std::array<std::string, 13>& komoku);
// Upsert of the patient fields and the veterinary KOMOKU01/KOMOKU02 (always written).
bool KanjyaSaveKomoku(Database& db, std::string_view id, std::string_view name, std::string_view kana,
                      std::string_view sex, std::string_view species, std::string_view animalSex,
                      std::string_view birth);

struct Patient {
    std::string name, kana, sex, birthYmd;
};
// 0 and the trimmed fields when the patient exists, 1 and empty fields when not.
int KanjyaGet(Database& db, std::string_view id, Patient& out);
// KanjyaGet for an ID as typed, then, when no patient has it, for its number form: a result
// header holds "123" for "000123", while patient rows keep the ID as it was registered.
int KanjyaGetEitherForm(Database& db, std::string_view id, Patient& out);
// The patients of `ids` (repeats and empty IDs allowed), read a hundred at a time instead of one
// query per ID, with the same fields as KanjyaGet. An ID without a patient has no entry.
std::unordered_map<std::string, Patient> KanjyaGetMany(Database& db, const std::vector<std::string>& ids);
// KOMOKU01/KOMOKU02, trimmed; empty when the patient does not exist.
void KanjyaKomokuGet(Database& db, std::string_view id, std::string& species, std::string& animalSex);
// SHIMEI, SHIMEIKANA, SEX, BIRTHYMD, KOMOKU03..KOMOKU08, KOMOKU10..KOMOKU14, in that order,
// trimmed.
std::array<std::string, 15> KanjyaGetAll(Database& db, std::string_view id);
// What the sends take of the patient (the fields of KanjyaGetAll, which hold KanjyaGet's): none
// when there is no row. A target that took a record took these; a column outside them (a free
// attribute no target sends, the stamps of when the row was written) is not part of what it took.
std::optional<std::array<std::string, 15>> KanjyaSentValues(Database& db, std::string_view id);
// The same as one text, to tell whether a write changed it; empty when there is no row.
std::string KanjyaSentText(Database& db, std::string_view id);

enum class CsvOutResult { Written = 0, NoPatients = 1, WriteFailed = 2 };
// Writes the whole table in layout "2" (kanja.txt, six unquoted fields) or "3" (PDATA_<stamp>.csv,
// eleven quoted fields), CP932 with CR LF, appended to an existing file. `outFile` receives the
// path written.
CsvOutResult KanjyaCsvOut(Database& db, std::string_view layout, const std::filesystem::path& folder,
                          std::string_view fileName, std::string_view sexFormat, std::string_view birthFormat,
                          std::filesystem::path* outFile = nullptr);

// Deletes the patient row of `id` (result headers stay). Nothing happens for an unknown ID.
void KanjyaDelete(Database& db, std::string_view id);

} // namespace qz::db
