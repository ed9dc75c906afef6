#pragma once
// Same-day checks: counts of the other result headers of one patient, date and instrument, and
// the same-day letter derived from them by the setting User_YMDAdd. Database failures of the
// letters throw qz::sql::SqliteError to the caller (the result import keeps its file and retries);
// those of the two counts throw SameDayCheckError, which the send writers do not take for a count
// (the writer fails and its failure is logged with the text), instead of ending the program.
#include <stdexcept>
#include <string>
#include <string_view>

namespace qz::sql { class Database; }

namespace qz::db {

using qz::sql::Database;

// "システムエラー DoujituCheck " or "システムエラー DoujituCheckOther " followed by the cause.
struct SameDayCheckError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Letter for a count of other live headers: "1" e,f,g..; "2" a,b,c..; "3" (in DoujituCheck2 only)
// blank,a,b..; anything else blank,e,f.. Empty past "z".
std::string SameDayLetter(int count, std::string_view ymdAdd, bool blankThenA);

std::string DoujituCheck2(Database& db, std::string_view kanjyaId, std::string_view ymd, std::string_view kikiCd,
                          std::string_view hms, std::string_view ymdAdd);
std::string DoujituCheck3(Database& db, std::string_view kanjyaId, std::string_view ymd, std::string_view kikiCd,
                          std::string_view hms, std::string_view keyNo, std::string_view ymdAdd);
// Earlier headers of the day already sent (status "30", DELETEFLG missing or empty).
int DoujituCheck(Database& db, std::string_view kanjyaId, std::string_view ymd, std::string_view keyNo,
                 std::string_view kikiCd, std::string_view hms);
// Earlier same-day headers holding `itemCd` (DELETEFLG present and not "1"); each item row counts.
int DoujituCheckOther(Database& db, std::string_view kanjyaId, std::string_view ymd, std::string_view keyNo,
                      std::string_view kikiCd, std::string_view hms, std::string_view itemCd);

} // namespace qz::db
