#include "main/database/KensaEdit.h"

#include "base/database/DbClock.h"
#include "base/database/DbDetail.h"
#include "base/database/Kanjya.h"
#include "base/foundation/Sqlite.h"
#include "main/database/PendingSends.h"

#include <algorithm>

namespace qz::db {
namespace {

using detail::ColumnValues;
using qz::sql::Statement;

// Every edit of a stored record: one whose values it changed loses its send marks in the same
// transaction, so the next send gives every target the corrected record.
void SetHeader(Database& db, std::string_view keyNo, ColumnValues cols)
{
    cols.emplace_back("HENKOYMD", NowStamp());
    detail::WriteScope scope(db);
    RecordValuesWatch watch(db, keyNo);
    detail::UpdateWhere(db, "T_KENSAHEAD", cols, "KEYNO = ?", {keyNo});
    watch.Settle();
    scope.commit();
}

std::string SendText(int code, SendResultTextFn fn)
{
    return code == 0 || !fn ? std::string() : fn(code);
}

} // namespace

void KensaStatusSet(Database& db, std::string_view keyNo, std::string_view status, int sendCode,
                    SendResultTextFn sendText)
{
    SetHeader(db, keyNo, {{"STATUS", std::string(status)}, {"SENDMSG", SendText(sendCode, sendText)}});
}

void SendMsgSet(Database& db, std::string_view keyNo, int sendCode, SendResultTextFn sendText)
{
    SetHeader(db, keyNo, {{"SENDMSG", SendText(sendCode, sendText)}});
}

void Komoku04Set(Database& db, std::string_view keyNo, std::string_view value)
{
    SetHeader(db, keyNo, {{"KOMOKU04", std::string(value)}});
}

void Komoku06Set(Database& db, std::string_view keyNo, std::string_view value)
{
    SetHeader(db, keyNo, {{"KOMOKU06", std::string(value)}});
}

void Komoku08Set(Database& db, std::string_view keyNo, std::string_view value)
{
    SetHeader(db, keyNo, {{"KOMOKU08", std::string(value)}});
}

void KensaDtSet(Database& db, std::string_view keyNo, std::string_view itemCd, std::string_view value)
{
    detail::WriteScope scope(db);
    RecordValuesWatch watch(db, keyNo);
    Statement st(db, "UPDATE T_KENSABODY SET KENSADT = ?1, HENKOYMD = ?2 WHERE rowid = (SELECT rowid FROM"
                     " T_KENSABODY WHERE KEYNO = ?3 AND KENSACD = ?4 ORDER BY RENBAN LIMIT 1)");
    st.bindAll(value, NowStamp(), keyNo, itemCd).run();
    watch.Settle();
    scope.commit();
}

int KensaDtReplace(Database& db, std::string_view keyNo, std::string_view itemCd, std::string_view from,
                   std::string_view to)
{
    detail::WriteScope scope(db);
    RecordValuesWatch watch(db, keyNo);
    const int changed = detail::UpdateWhere(db, "T_KENSABODY", {{"KENSADT", std::string(to)}, {"HENKOYMD", NowStamp()}},
                                            "KEYNO = ? AND KENSACD = ? AND KENSADT = ?", {keyNo, itemCd, from});
    watch.Settle();
    scope.commit();
    return changed;
}

std::vector<std::string> KensaKeysWithValue(Database& db, std::string_view itemCd, std::string_view value)
{
    Statement st(db, "SELECT DISTINCT KEYNO FROM T_KENSABODY WHERE KENSACD = ?1 AND KENSADT = ?2 ORDER BY KEYNO");
    st.bindAll(itemCd, value);
    std::vector<std::string> keys;
    while (st.step()) keys.push_back(st.text(0));
    return keys;
}

void KensaHeadKanjyaSet(Database& db, std::string_view keyNo, const HeadPatientEdit& e)
{
    using detail::Trim;
    detail::WriteScope scope(db);
    RecordValuesWatch watch(db, keyNo);
    std::string stat;
    bool exists = false;
    {
        Statement st(db, "SELECT STATUS FROM T_KENSAHEAD WHERE KEYNO = ?1");
        st.bind(1, keyNo);
        if (st.step()) {
            exists = true;
            stat = st.text(0);
        }
    }
    if (exists) {
        ColumnValues cols{{"KANJYAID", Trim(e.kanjyaId)}, {"SHIMEI", Trim(e.name)}, {"SHIMEIKANA", Trim(e.kana)},
                          {"SEX", e.sex}};
        if (stat == "30")
            cols.emplace_back("STATUS", "20");
        if (!e.ymdText.empty()) {
            // Characters, not bytes: the suffix may hold Japanese text.
            std::string_view t = e.ymdText;
            std::size_t cut = 0;
            for (int chars = 0; cut < t.size() && chars < 8; ++chars) {
                unsigned char c = static_cast<unsigned char>(t[cut]);
                cut += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            }
            cut = std::min(cut, t.size());
            cols.emplace_back("KENSAYMD", Trim(t.substr(0, cut)));
            cols.emplace_back("KOMOKU05", Trim(t.substr(cut)));
        }
        cols.emplace_back("KOMOKU06", Trim(e.examiner));
        cols.emplace_back("HENKOYMD", NowStamp());
        detail::UpdateWhere(db, "T_KENSAHEAD", cols, "KEYNO = ?", {keyNo});
    }
    std::array<std::string, 13> k{e.komoku03, e.komoku04, e.komoku05, e.komoku06, e.komoku07, e.komoku08, "",
                                  e.komoku10, Trim(e.komoku11), Trim(e.komoku12), Trim(e.komoku13),
                                  Trim(e.komoku14), ""};
    KanjyaSaveFull(db, Trim(e.kanjyaId), Trim(e.name), Trim(e.kana), e.sex, e.birthYmd, k);
    watch.Settle();
    scope.commit();
}

void KensaBodyEdit(Database& db, std::string_view keyNo, std::string_view renban, std::string_view itemName,
                   std::string_view value, std::string_view kikiCd, std::string_view kind)
{
    detail::WriteScope scope(db);
    RecordValuesWatch watch(db, keyNo);
    int changed = detail::UpdateWhere(db, "T_KENSABODY", {{"KENSADT", std::string(value)}, {"HENKOYMD", NowStamp()}},
                                      "rowid = (SELECT rowid FROM T_KENSABODY WHERE KEYNO = ? AND RENBAN = ? LIMIT 1)",
                                      {keyNo, renban});
    if (changed == 0) {
        std::string code(kikiCd);
        if (code.size() < 4)
            code.insert(0, 4 - code.size(), '0');
        code += kind == "2" ? "005" : "000";
        detail::InsertRow(db, "T_KENSABODY",
                          {{"KEYNO", std::string(keyNo)}, {"RENBAN", std::string(renban)}, {"KENSACD", code},
                           {"KENSANAME", std::string(itemName)}, {"KENSADT", std::string(value)}, {"IJYOFLG", ""},
                           {"KIJYUNFROM", ""}, {"KIJYUNTO", ""}, {"OPTION", ""}, {"TANI", ""}, {"KAISYA", "HVM"},
                           {"TOROKUYMD", NowStamp()}});
    }
    watch.Settle();
    scope.commit();
}

void KensaNameSet(Database& db, std::string_view keyNo, std::string_view renban, std::string_view newCd,
                  std::string_view newName)
{
    detail::WriteScope scope(db);
    RecordValuesWatch watch(db, keyNo);
    Statement st(db, "UPDATE T_KENSABODY SET"
                     " KOMOKU09 = CASE WHEN IFNULL(KOMOKU08, '') = '' THEN KENSANAME ELSE KOMOKU09 END,"
                     " KOMOKU08 = CASE WHEN IFNULL(KOMOKU08, '') = '' THEN KENSACD ELSE KOMOKU08 END,"
                     " KENSACD = ?1, KENSANAME = ?2, HENKOYMD = ?3"
                     " WHERE rowid = (SELECT rowid FROM T_KENSABODY WHERE KEYNO = ?4 AND RENBAN = ?5 LIMIT 1)");
    st.bindAll(newCd, newName, NowStamp(), keyNo, renban).run();
    watch.Settle();
    scope.commit();
}

void KensaNameRestore(Database& db, std::string_view keyNo, std::string_view renban)
{
    detail::WriteScope scope(db);
    RecordValuesWatch watch(db, keyNo);
    std::string sql = "UPDATE T_KENSABODY SET KENSACD = KOMOKU08, KENSANAME = KOMOKU09, HENKOYMD = ?1,"
                      " KOMOKU08 = '', KOMOKU09 = '' WHERE KEYNO = ?2 AND IFNULL(KOMOKU08, '') <> ''";
    if (!renban.empty())
        sql += " AND RENBAN = ?3";
    Statement st(db, sql);
    st.bindAll(NowStamp(), keyNo);
    if (!renban.empty())
        st.bind(3, renban);
    st.run();
    watch.Settle();
    scope.commit();
}

} // namespace qz::db
