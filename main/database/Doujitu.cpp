#include "main/database/Doujitu.h"

#include "base/foundation/Sqlite.h"

namespace qz::db {
namespace {

using qz::sql::Statement;

std::string LetterAfter(char first, int steps)
{
    int c = first + steps;
    return c <= 'z' ? std::string(1, static_cast<char>(c)) : std::string();
}

int CountLive(Statement& st, bool countZero, bool countEmpty)
{
    int n = 0;
    while (st.step()) {
        bool missing = st.isNull(0);
        std::string flag = st.text(0);
        if ((missing || flag.empty()) ? countEmpty : flag == "0" ? countZero : false)
            ++n;
    }
    return n;
}

} // namespace

std::string SameDayLetter(int count, std::string_view ymdAdd, bool blankThenA)
{
    if (count < 0)
        return {};
    if (ymdAdd == "1")
        return LetterAfter('e', count);
    if (ymdAdd == "2")
        return LetterAfter('a', count);
    if (count == 0)
        return {};
    return LetterAfter(blankThenA && ymdAdd == "3" ? 'a' : 'e', count - 1);
}

std::string DoujituCheck2(Database& db, std::string_view kanjyaId, std::string_view ymd, std::string_view kikiCd,
                          std::string_view hms, std::string_view ymdAdd)
{
    if (kanjyaId.empty() || ymd.empty() || kikiCd.empty() || hms.empty())
        return {};
    std::string sql = "SELECT DELETEFLG FROM T_KENSAHEAD WHERE KANJYAID = ?1 AND KENSAYMD = ?2 AND KENSAKIKICD = ?3";
    bool byTime = hms != "000000";
    if (byTime)
        sql += " AND KENSAHM <> ?4";
    auto stLease = db.cached(sql);
    Statement& st = *stLease;
    st.bindAll(kanjyaId, ymd, kikiCd);
    if (byTime)
        st.bind(4, hms);
    return SameDayLetter(CountLive(st, true, true), ymdAdd, true);
}

std::string DoujituCheck3(Database& db, std::string_view kanjyaId, std::string_view ymd, std::string_view kikiCd,
                          std::string_view hms, std::string_view keyNo, std::string_view ymdAdd)
{
    if (kanjyaId.empty() || ymd.empty() || kikiCd.empty() || hms.empty() || keyNo.empty())
        return {};
    auto stLease = db.cached("SELECT DELETEFLG FROM T_KENSAHEAD WHERE KANJYAID = ?1 AND KENSAYMD = ?2"
                             " AND KENSAKIKICD = ?3 AND KEYNO <> ?4");
    Statement& st = *stLease;
    st.bindAll(kanjyaId, ymd, kikiCd, keyNo);
    return SameDayLetter(CountLive(st, true, true), ymdAdd, false);
}

namespace {

// The counts decide how a send marks a repeated result: a count that cannot be made must not pass
// for 0. The failure goes to the send with the routine's system-error text.
template <typename Count>
int CountOrSystemError(const char* routine, Count count)
{
    try {
        return count();
    } catch (const std::exception& e) {
        throw SameDayCheckError(std::string("システムエラー ") + routine + " " + e.what());
    }
}

} // namespace

int DoujituCheck(Database& db, std::string_view kanjyaId, std::string_view ymd, std::string_view keyNo,
                 std::string_view kikiCd, std::string_view hms)
{
    return CountOrSystemError("DoujituCheck", [&] {
        Statement st(db, "SELECT DELETEFLG FROM T_KENSAHEAD WHERE KANJYAID = ?1 AND KENSAYMD = ?2 AND KEYNO <> ?3"
                         " AND KENSAHM < ?4 AND KENSAKIKICD = ?5 AND STATUS = '30'");
        st.bindAll(kanjyaId, ymd, keyNo, hms, kikiCd);
        // Every header the system stores has the flag "0": a count that passed those over would
        // never count a repeated send. A header counts unless it is deleted ("1").
        return CountLive(st, true, true);
    });
}

int DoujituCheckOther(Database& db, std::string_view kanjyaId, std::string_view ymd, std::string_view keyNo,
                      std::string_view kikiCd, std::string_view hms, std::string_view itemCd)
{
    return CountOrSystemError("DoujituCheckOther", [&] {
        Statement st(db, "SELECT COUNT(*) FROM T_KENSAHEAD h JOIN T_KENSABODY b ON b.KEYNO = h.KEYNO"
                         " WHERE h.KANJYAID = ?1 AND h.KENSAYMD = ?2 AND h.KEYNO <> ?3 AND h.KENSAHM < ?4"
                         " AND h.KENSAKIKICD = ?5 AND b.KENSACD = ?6"
                         " AND IFNULL(h.DELETEFLG, '') NOT IN ('', '1')");
        st.bindAll(kanjyaId, ymd, keyNo, hms, kikiCd, itemCd);
        return st.step() ? static_cast<int>(st.int64(0)) : 0;
    });
}

} // namespace qz::db
