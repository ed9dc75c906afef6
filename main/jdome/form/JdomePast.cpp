/*
 * Reads the headers of a patient's other records in one query and returns key and date pairs,
 * empty when none match.
 */
#include "main/jdome/form/JdomePast.h"

#include "base/foundation/Sqlite.h"

namespace qz::jdome {

std::vector<PastRecord> JdomePastRecords(qz::sql::Database& db, std::string_view keyNo, std::string_view kanjyaId,
                                         bool showDeleted)
{
    // A NULL STATUS compared with '98' yields NULL, not true, so the IS NULL test keeps such rows.
    qz::sql::Statement st(db, "SELECT KEYNO, KENSAYMD FROM T_KENSAHEAD WHERE KEYNO <> ?1 AND KENSAKIKICD = '2380'"
                              " AND KANJYAID = ?2 AND (?3 OR STATUS IS NULL OR STATUS <> '98')"
                              " ORDER BY KENSAYMD DESC");
    st.bindAll(keyNo, kanjyaId, showDeleted ? 1 : 0);
    std::vector<PastRecord> out;
    while (st.step())
        out.push_back({st.text(0), st.text(1)});
    return out;
}

} // namespace qz::jdome
