#include "main/database/KensaKiki.h"

#include "base/database/DbDetail.h"
#include "base/foundation/Sqlite.h"

#include <cstdio>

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

} // namespace qz::db
