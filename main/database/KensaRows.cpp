#include "main/database/KensaRows.h"

#include "base/foundation/Sqlite.h"

namespace qz::db {

std::optional<KensaHeadRow> KensaHeadRead(Database& db, std::string_view keyNo)
{
    qz::sql::Statement st(db,
                          "SELECT KEYNO, KENSAKIKICD, STATUS, KANJYAID, KENSAYMD, KENSAHM, SEX, GAZOUFILE, "
                          "KOMOKU03, KOMOKU04, KOMOKU05, KOMOKU08, DELETEFLG, TOROKUYMD, HENKOYMD, KENSAKIKINAME, "
                          "KENTAINO, KOMOKU02, KOMOKU06 FROM T_KENSAHEAD "
                          "WHERE KEYNO = ?");
    st.bind(1, keyNo);
    if (!st.step()) return std::nullopt;
    KensaHeadRow h;
    h.keyNo = st.text(0);
    h.kikiCd = st.optText(1);
    h.status = st.text(2);
    h.kanjyaId = st.text(3);
    h.kensaYmd = st.text(4);
    h.kensaHm = st.text(5);
    h.sex = st.text(6);
    h.sexNull = st.isNull(6);
    h.gazouFile = st.text(7);
    h.komoku03 = st.text(8);
    h.komoku04 = st.text(9);
    h.komoku05 = st.text(10);
    h.komoku08 = st.text(11);
    h.deleteFlg = st.text(12);
    h.torokuYmd = st.text(13);
    h.henkoYmd = st.text(14);
    h.kikiName = st.text(15);
    h.kentaiNo = st.text(16);
    h.komoku02 = st.text(17);
    h.komoku06 = st.text(18);
    return h;
}

std::vector<KensaBodyRow> KensaBodyRead(Database& db, std::string_view keyNo)
{
    std::vector<KensaBodyRow> items;
    qz::sql::Statement st(db,
                          "SELECT RENBAN, KENSACD, KENSANAME, KENSADT, IJYOFLG, KIJYUNFROM, KIJYUNTO, TANI, "
                          "\"OPTION\", KOMOKU01, KOMOKU07, KAISYA, KOMOKU02, KOMOKU03, KOMOKU04, KOMOKU05, KOMOKU06 "
                          "FROM T_KENSABODY WHERE KEYNO = ? ORDER BY RENBAN");
    st.bind(1, keyNo);
    while (st.step()) {
        KensaBodyRow it;
        it.renban = st.text(0);
        it.code = st.text(1);
        it.name = st.text(2);
        it.value = st.text(3);
        it.ijyoFlg = st.text(4);
        it.kijyunFrom = st.text(5);
        it.kijyunTo = st.text(6);
        it.tani = st.text(7);
        it.option = st.text(8);
        it.optionNull = st.isNull(8);
        it.komoku01 = st.text(9);
        it.komoku07 = st.text(10);
        it.kaisya = st.text(11);
        it.kaisyaNull = st.isNull(11);
        it.komoku02 = st.text(12);
        it.komoku03 = st.text(13);
        it.komoku04 = st.text(14);
        it.komoku05 = st.text(15);
        it.komoku06 = st.text(16);
        items.push_back(std::move(it));
    }
    return items;
}

std::vector<std::string> KensaKeysOfDay(Database& db, std::string_view kanjyaId, std::string_view ymd)
{
    std::vector<std::string> keys;
    qz::sql::Statement st(db,
                          "SELECT KEYNO FROM T_KENSAHEAD WHERE KANJYAID = ? AND KENSAYMD = ? "
                          "AND IFNULL(DELETEFLG, '') <> '1' AND IFNULL(STATUS, '') <> '98' ORDER BY KEYNO");
    st.bindAll(kanjyaId, ymd);
    while (st.step()) keys.push_back(st.text(0));
    return keys;
}

} // namespace qz::db
