#include "main/database/KikiMaster.h"

#include "base/database/DbDetail.h"
#include "base/foundation/Sqlite.h"
#include "base/foundation/Text.h"

namespace qz::db {
namespace {

using qz::sql::Statement;

std::vector<std::string_view> SplitFields(std::string_view row)
{
    std::vector<std::string_view> f = SplitViews(row, ',');
    f.resize(26);
    return f;
}

// Column and the field of the built-in row that fills it, in the seed's order.
struct SeedColumn {
    const char* column;
    int field;
    bool zeroIsEmpty;  // the network columns of instruments without a network link hold "0"
};
constexpr SeedColumn kSeed[] = {
    {"KENSAKIKICD", 1, false}, {"KENSAKIKINAME", 2, false}, {"PORT", 3, false},    {"BAUDRATE", 4, false},
    {"DATABITS", 5, false},    {"STOPBITS", 6, false},      {"PARITY", 7, false},  {"FLOW", 8, false},
    {"TIMEOUT", 9, false},     {"MOJICD", 10, false},       {"IDHOUHOU", 12, false}, {"STUMEI", 13, false},
    {"ORDERKEY", 15, false},   {"ETC1", 21, false},         {"ETC2", 11, false},   {"ETC3", 16, false},
    {"ETC4", 17, false},       {"ETC5", 19, true},          {"ETC6", 20, true},    {"ETC7", 22, true},
    {"ETC8", 23, true},        {"ETC9", 24, false},         {"ETC10", 18, false},  {"ETC11", 0, false},
};

std::string SeedValue(const SeedColumn& c, std::string_view field)
{
    if (c.zeroIsEmpty && field == "0")
        return {};
    return std::string(field);
}

} // namespace

int KikiMasterInit(Database& db)
{
    int added = 0;
    detail::WriteScope scope(db);
    Statement exists(db, "SELECT 1 FROM T_KENSAINIT WHERE KENSAKIKICD = ?1");
    std::string insertSql = "INSERT INTO T_KENSAINIT (";
    std::string params;
    for (std::size_t i = 0; i < std::size(kSeed); ++i) {
        insertSql += (i ? "," : "") + std::string(kSeed[i].column);
        params += i ? ",?" : "?";
    }
    insertSql += ") VALUES (" + params + ")";
    std::optional<qz::sql::SqliteError> failure;
    try {
        Statement insert(db, insertSql);
        for (std::string_view row : KikiMasterData()) {
            auto f = SplitFields(row);
            if (f[0] != "1" && f[0] != "2")
                continue;
            exists.reset();
            exists.bind(1, f[1]);
            if (exists.step())
                continue;
            insert.reset();
            int b = 1;
            for (const auto& c : kSeed)
                insert.bind(b++, SeedValue(c, f[static_cast<std::size_t>(c.field)]));
            insert.run();
            ++added;
        }
    } catch (const qz::sql::SqliteError& e) {
        // The rows added before the failing one stay; the next start goes on from there.
        failure = e;
    }
    scope.commit();
    if (failure)
        throw *failure;
    return added;
}

int KensaInitGet(Database& db, std::string_view kikiCd, KensaInitRow& row)
{
    row = {};
    Statement st(db, "SELECT KENSAKIKINAME, PORT, BAUDRATE, DATABITS, STOPBITS, PARITY, FLOW, TIMEOUT, MOJICD,"
                     " STUMEI, IDHOUHOU, KENSAKIKICD, ETC1, ETC2, ETC3, ETC4, ETC5, ETC6, ETC7, ETC8, ETC9, ETC10"
                     " FROM T_KENSAINIT WHERE KENSAKIKICD = ?1 LIMIT 1");
    st.bind(1, kikiCd);
    if (!st.step() || st.text(0).empty())
        return -1;
    for (int i = 0; i < 22; ++i) {
        std::string v = st.text(i);
        int index = i + 1;
        if (index >= 17 && index <= 20 && v == "0")
            v.clear();
        row[static_cast<std::size_t>(index)] = v;
    }
    return 0;
}

std::vector<KikiListEntry> KikiList(Database& db, std::string_view option1)
{
    std::vector<KikiListEntry> out;
    // An instrument without a name is listed too (with an empty name); only a row without a code is not.
    Statement st(db, "SELECT KENSAKIKICD, IFNULL(KENSAKIKINAME, '') FROM T_KENSAINIT WHERE IFNULL(KENSAKIKICD, '') <> ''"
                     " AND (IFNULL(ETC11, '') IN ('', '1') OR (ETC11 = '2' AND ?1 = '1')) ORDER BY KENSAKIKICD");
    st.bind(1, option1);
    while (st.step())
        out.push_back({st.text(0), st.text(1)});
    return out;
}

} // namespace qz::db
