#include "main/database/Hospital.h"

#include "base/database/DbClock.h"
#include "base/database/DbDetail.h"
#include "base/foundation/Sqlite.h"

#include <chrono>

namespace qz::db {

std::string AddDaysYmd(std::string_view ymd, int days)
{
    if (ymd.size() != 8 || detail::DigitsValue(ymd) < 0)
        return {};
    using namespace std::chrono;
    int y = static_cast<int>(detail::DigitsValue(ymd.substr(0, 4)));
    unsigned m = static_cast<unsigned>(detail::DigitsValue(ymd.substr(4, 2)));
    unsigned d = static_cast<unsigned>(detail::DigitsValue(ymd.substr(6, 2)));
    year_month_day date{year{y}, month{m}, day{d}};
    if (!date.ok() || y <= 1900)
        return {};
    year_month_day due{sys_days{date} + std::chrono::days{days}};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02u%02u", static_cast<int>(due.year()), static_cast<unsigned>(due.month()),
                  static_cast<unsigned>(due.day()));
    return buf;
}

int CompactDateGet(Database& db, std::string& due, std::string* error)
{
    try {
        std::string taken;
        qz::sql::Statement st(db, "SELECT KENSACD FROM T_HOSPITAL WHERE HCD = 10");
        if (st.step() && !st.isNull(0))
            taken = st.text(0);
        // A database that never stored a compaction date (no site row, or a row without the date)
        // is due now; counting it as today would push the date 20 days on at every exit, and the
        // compaction would never run.
        if (taken.empty()) {
            due = TodayYmd();
            return 0;
        }
        if (taken.size() != 8)
            taken = TodayYmd();
        std::string next = AddDaysYmd(taken, 20);
        if (!next.empty())
            due = next;
        return 0;
    } catch (const qz::sql::SqliteError& e) {
        if (error)
            *error = e.what();
        return -1;
    }
}

void CompactDateSet(Database& db, std::string_view ymd)
{
    detail::WriteScope scope(db);
    int changed = detail::UpdateWhere(db, "T_HOSPITAL", {{"KENSACD", std::string(ymd)}, {"KOSINYMD", NowStamp()}},
                                      "HCD = 10", {});
    if (changed == 0) {
        qz::sql::Statement st(db, "INSERT INTO T_HOSPITAL (HCD, KENSACD, TOROKUYMD) VALUES (10, ?1, ?2)");
        st.bindAll(ymd, NowStamp()).run();
    }
    scope.commit();
}

void CompactDatabase(Database& db)
{
    db.exec("VACUUM");
}

} // namespace qz::db
