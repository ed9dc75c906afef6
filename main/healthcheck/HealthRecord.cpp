#include "main/healthcheck/HealthRecord.h"

#include "base/database/KensaBody.h"
#include "base/foundation/Sqlite.h"
#include "main/database/PendingSends.h"

namespace qz::healthcheck {

std::optional<HeadShown> ReadHead(qz::sql::Database& db, std::string_view keyNo)
{
    qz::sql::Statement st(db, "SELECT KENSAYMD, SENDMSG, KANJYAID FROM T_KENSAHEAD WHERE KEYNO = ?1");
    st.bind(1, keyNo);
    if (!st.step())
        return std::nullopt;
    return HeadShown{st.text(0), st.text(1), st.text(2)};
}

BodyRows ReadBodyRows(qz::sql::Database& db, std::string_view keyNo)
{
    qz::sql::Statement st(db, "SELECT KENSACD, KENSADT FROM T_KENSABODY WHERE KEYNO = ?1 ORDER BY RENBAN");
    st.bind(1, keyNo);
    BodyRows rows;
    while (st.step())
        rows.emplace_back(st.text(0), st.text(1));
    return rows;
}

std::map<std::string, std::string, std::less<>> StoredValues(const BodyRows& rows)
{
    std::map<std::string, std::string, std::less<>> out;
    for (const auto& [code, value] : rows)
        out.emplace(code, value);   // the first row of a code wins
    return out;
}

qz::db::JyusinData ItemLines(const LineHead& head, const std::vector<StoreItem>& items)
{
    qz::db::JyusinData data;
    for (int k = 0; k < static_cast<int>(items.size()); ++k) {
        const StoreItem& it = items[static_cast<std::size_t>(k)];
        data.set(k, 0, head.examYmd);
        data.set(k, 1, "000000");
        data.set(k, 3, head.kanjyaId);
        data.set(k, 4, head.kikiCd);
        data.set(k, 5, head.kikiName);
        data.set(k, 6, "000000");
        data.set(k, 7, std::string(it.def.code));
        data.set(k, 8, std::string(it.def.name));
        data.set(k, 13, it.value);
        data.set(k, 14, std::string(it.def.unit));
        data.set(k, 15, "HVM");
    }
    return data;
}

std::string ValueToStore(const StoreItem& item, std::string_view now)
{
    const bool untouched = item.value == item.shown;
    if (untouched && now != item.loaded)
        return std::string(now);
    return item.value;
}

StoreResult StoreRecord(qz::sql::Database& db, const StoreRequest& request)
{
    qz::sql::Transaction tx(db);
    if (!ReadHead(db, request.keyNo))
        return StoreResult::NoHeader;
    // Values stored over a record that was sent are new to the send's targets.
    qz::db::RecordValuesWatch watch(db, request.keyNo);
    qz::db::KensaHeadKanjyaSet(db, request.keyNo, request.patient);
    if (!request.status.empty())
        qz::db::KensaStatusSet(db, request.keyNo, request.status, 0);
    std::vector<StoreItem> items = request.items;
    if (request.keepImported)
        for (StoreItem& it : items)
            it.value = ValueToStore(it, qz::db::KensaDtGet(db, request.keyNo, it.def.code));
    if (!items.empty())
        qz::db::KensaBodySaveCD(db, request.keyNo, ItemLines(request.line, items),
                                static_cast<int>(items.size()) - 1);
    watch.Settle();
    tx.commit();
    return StoreResult::Stored;
}

} // namespace qz::healthcheck
