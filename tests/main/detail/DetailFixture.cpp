#include "tests/main/detail/DetailFixture.h"

#include "base/database/Schema.h"

namespace qz::detail::test {

DetailDb::DetailDb() : db_(dir_.root() / "QZ_Varnet.hvm")
{
    qz::db::CreateResultsSchema(db_);
}

void DetailDb::AddHead(const Head& h)
{
    qz::sql::Statement(db_, "INSERT INTO T_KENSAHEAD (KEYNO, KANJYAID, KENSAYMD, KENSAHM, KENSAKIKICD, KENSAKIKINAME, "
                            "STATUS) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
        .bindAll(h.keyNo, h.kanjyaId, h.ymd, h.hm, h.kikiCd, h.kikiName, h.status)
        .run();
    for (const auto& [col, value] : h.extra) {
        qz::sql::Statement(db_, "UPDATE T_KENSAHEAD SET " + qz::sql::QuoteIdent(col) + " = ?1 WHERE KEYNO = ?2")
            .bindAll(value, h.keyNo)
            .run();
    }
}

void DetailDb::AddItem(const std::string& keyNo, const std::string& renban, const std::string& code,
                       const std::string& name, const std::string& value)
{
    qz::sql::Statement(db_, "INSERT INTO T_KENSABODY (KEYNO, RENBAN, KENSACD, KENSANAME, KENSADT) VALUES (?1,?2,?3,?4,?5)")
        .bindAll(keyNo, renban, code, name, value)
        .run();
}

void DetailDb::AddPatient(const std::string& id, const std::string& name, const std::string& sex,
                          const std::string& birth)
{
    qz::sql::Statement(db_, "INSERT INTO T_KANJYA (KANJYAID, SHIMEI, SEX, BIRTHYMD) VALUES (?1,?2,?3,?4)")
        .bindAll(id, name, sex, birth)
        .run();
}

void DetailDb::AddMeisyo(const std::string& kubun, const std::string& key, const std::string& name)
{
    qz::sql::Statement(db_, "INSERT INTO T_MEISYO (KUBUN, " + qz::sql::QuoteIdent("KEY") + ", MEISYO) VALUES (?1,?2,?3)")
        .bindAll(kubun, key, name)
        .run();
}

std::string DetailDb::HeadValue(const std::string& keyNo, const std::string& column)
{
    qz::sql::Statement st(db_, "SELECT " + qz::sql::QuoteIdent(column) + " FROM T_KENSAHEAD WHERE KEYNO = ?1");
    st.bind(1, keyNo);
    return st.step() ? st.text(0) : "<none>";
}

std::string DetailDb::ItemValue(const std::string& keyNo, const std::string& renban, const std::string& column)
{
    qz::sql::Statement st(db_, "SELECT " + qz::sql::QuoteIdent(column) + " FROM T_KENSABODY WHERE KEYNO = ?1 AND RENBAN = ?2");
    st.bindAll(keyNo, renban);
    return st.step() ? st.text(0) : "<none>";
}

} // namespace qz::detail::test
