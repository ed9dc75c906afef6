#include "main/send/frame/ResultRows.h"

#include "main/database/Doujitu.h"
#include "main/database/Kanjya.h"
#include "main/foundation/Sqlite.h"
#include "main/send/values/VbText.h"

namespace qz::send {

std::optional<ResultHeader> ReadHeader(qz::sql::Database& db, std::string_view keyNo)
{
    try {
        qz::sql::Statement st(db,
                              "SELECT KEYNO, KENSAKIKICD, STATUS, KANJYAID, KENSAYMD, KENSAHM, SEX, GAZOUFILE, "
                              "KOMOKU03, KOMOKU04, KOMOKU05, KOMOKU08, DELETEFLG FROM T_KENSAHEAD WHERE KEYNO = ?");
        st.bind(1, keyNo);
        if (!st.step()) return std::nullopt;
        ResultHeader h;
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
        return h;
    } catch (const qz::sql::SqliteError&) {
        return std::nullopt;
    }
}

std::vector<ResultItem> ReadItems(qz::sql::Database& db, std::string_view keyNo)
{
    std::vector<ResultItem> items;
    try {
        qz::sql::Statement st(db,
                              "SELECT RENBAN, KENSACD, KENSANAME, KENSADT, IJYOFLG, KIJYUNFROM, KIJYUNTO, TANI, "
                              "\"OPTION\", KOMOKU01, KOMOKU07 FROM T_KENSABODY WHERE KEYNO = ? ORDER BY RENBAN");
        st.bind(1, keyNo);
        while (st.step()) {
            ResultItem it;
            it.renban = st.text(0);
            it.code = st.text(1);
            it.name = st.text(2);
            it.value = st.text(3);
            it.ijyoFlg = st.text(4);
            it.kijyunFrom = st.text(5);
            it.kijyunTo = st.text(6);
            it.tani = st.text(7);
            it.option = st.text(8);
            it.komoku01 = st.text(9);
            it.komoku07 = st.text(10);
            items.push_back(std::move(it));
        }
    } catch (const qz::sql::SqliteError&) {
        items.clear();
    }
    return items;
}

Patient ReadPatient(qz::sql::Database& db, std::string_view patientId)
{
    Patient p;
    try {
        qz::db::Patient found;
        if (qz::db::KanjyaGet(db, patientId, found) == 0) {
            p.found = true;
            p.name = found.name;
            p.kana = found.kana;
            p.sex = found.sex;
            p.birth = found.birthYmd;
        }
    } catch (const qz::sql::SqliteError&) {
        p = Patient{};
    }
    return p;
}

std::vector<std::string> ReadPatientDayKeys(qz::sql::Database& db, std::string_view patientId,
                                            std::string_view date)
{
    std::vector<std::string> keys;
    try {
        qz::sql::Statement st(db,
                              "SELECT KEYNO FROM T_KENSAHEAD WHERE KANJYAID = ? AND KENSAYMD = ? "
                              "AND IFNULL(DELETEFLG, '') <> '1' AND IFNULL(STATUS, '') <> '98' ORDER BY KEYNO");
        st.bindAll(patientId, date);
        while (st.step()) keys.push_back(st.text(0));
    } catch (const qz::sql::SqliteError&) {
        keys.clear();
    }
    return keys;
}

int CountEarlierSameDay(qz::sql::Database& db, std::string_view patientId, std::string_view date,
                        std::string_view keyNo, std::string_view instrument, std::string_view time,
                        std::string_view itemCode)
{
    try {
        return qz::db::DoujituCheckOther(db, patientId, date, keyNo, instrument, time, itemCode);
    } catch (const qz::sql::SqliteError&) {
        return 0;
    }
}

} // namespace qz::send
