#include "main/database/KensaKiki.h"

#include "base/database/DbDetail.h"
#include "base/foundation/Sqlite.h"

#include <cstdio>
#include <cstdlib>

namespace qz::db {

void KensaKikiSave(qz::sql::Database& db, const std::vector<KensaKikiRow>& rows)
{
    detail::WriteScope scope(db);
    db.exec("DELETE FROM T_KENSAKIKI");
    qz::sql::Statement st(db, "INSERT INTO T_KENSAKIKI(KENSAKIKICD, ETC1, ETC2, ETC3, ETC4, ETC5, ETC6, ETC7, ETC8) "
                              "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    int n = 0;
    for (const KensaKikiRow& r : rows) {
        char number[16];
        std::snprintf(number, sizeof number, "%06d", ++n);
        st.reset();
        st.bindAll(std::string(number), r.keyNo, r.ymd, r.hm, r.kikiCd, r.kanjyaId, r.itemCd, r.itemName, r.value);
        st.run();
    }
    scope.commit();
}

KensaKikiGrid KensaKikiRead(qz::sql::Database& db)
{
    KensaKikiGrid g;
    qz::sql::Statement dates(db, "SELECT DISTINCT ETC2 FROM T_KENSAKIKI ORDER BY ETC2 DESC");
    while (dates.step()) g.dates.push_back(dates.text(0));
    qz::sql::Statement items(db, "SELECT DISTINCT ETC6, ETC7 FROM T_KENSAKIKI ORDER BY ETC6, ETC7");
    while (items.step()) g.items.emplace_back(items.text(0), items.text(1));
    qz::sql::Statement values(db, "SELECT KENSAKIKICD, ETC2, ETC6, ETC7, ETC8 FROM T_KENSAKIKI "
                                  "ORDER BY ETC2, ETC6, KENSAKIKICD DESC");
    while (values.step())
        g.values.push_back({std::atoi(values.text(0).c_str()), values.text(1), values.text(2), values.text(3),
                            values.text(4)});
    return g;
}

} // namespace qz::db
