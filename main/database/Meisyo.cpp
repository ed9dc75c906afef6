#include "main/database/Meisyo.h"

#include "base/database/DbDetail.h"
#include "base/foundation/Sqlite.h"

namespace qz::db {

using qz::sql::Statement;

std::vector<MeisyoEntry> MeisyoList(Database& db, std::string_view kubun, std::size_t limit, EmptyNames empty)
{
    std::vector<MeisyoEntry> out;
    Statement st(db, empty == EmptyNames::Skip
                         ? "SELECT \"KEY\", MEISYO FROM T_MEISYO WHERE KUBUN = ?1 AND IFNULL(MEISYO, '') <> ''"
                           " ORDER BY \"KEY\""
                         : "SELECT \"KEY\", IFNULL(MEISYO, '') FROM T_MEISYO WHERE KUBUN = ?1 ORDER BY \"KEY\"");
    st.bind(1, kubun);
    while (out.size() < limit && st.step())
        out.push_back({st.text(0), st.text(1)});
    return out;
}

void MeisyoSave(Database& db, std::string_view kubun, std::string_view key, std::string_view name)
{
    detail::WriteScope scope(db);
    Statement st(db, "INSERT INTO T_MEISYO (KUBUN, \"KEY\", MEISYO) VALUES (?1, ?2, ?3)"
                     " ON CONFLICT (KUBUN, \"KEY\") DO UPDATE SET MEISYO = excluded.MEISYO");
    st.bindAll(kubun, key, name).run();
    scope.commit();
}

void MeisyoDelete(Database& db, std::string_view kubun, std::string_view key)
{
    detail::WriteScope scope(db);
    Statement st(db, "DELETE FROM T_MEISYO WHERE KUBUN = ?1 AND \"KEY\" = ?2");
    st.bindAll(kubun, key).run();
    scope.commit();
}

} // namespace qz::db
