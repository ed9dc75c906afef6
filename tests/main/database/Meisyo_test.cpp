#include "tests/base/database/DbFixture.h"

#include "main/database/Meisyo.h"

namespace {

using namespace qz::db;
using qz::test::DbTest;

std::string Joined(const std::vector<MeisyoEntry>& list)
{
    std::string s;
    for (const auto& e : list)
        s += (s.empty() ? "" : ",") + e.key + "=" + e.name;
    return s;
}

TEST_F(DbTest, NameMasterSaveListAndDelete)
{
    MeisyoSave(db, "2", "10", "鈴木");
    MeisyoSave(db, "2", "2", "佐藤");
    MeisyoSave(db, "2", "1", "山田");
    MeisyoSave(db, "2", "3", "");
    MeisyoSave(db, "3", "1", "食前");
    EXPECT_EQ(Joined(MeisyoList2(db)), "1=山田,10=鈴木,2=佐藤") << "text order; a row without a name is passed over";
    EXPECT_EQ(Joined(MeisyoList3(db)), "1=食前");
    MeisyoSave(db, "2", "1", "山田花子");
    EXPECT_EQ(value("SELECT COUNT(*) FROM T_MEISYO WHERE KUBUN = '2'"), "4");
    MeisyoDelete(db, "2", "10");
    MeisyoDelete(db, "2", "99");
    EXPECT_EQ(Joined(MeisyoList2(db)), "1=山田花子,2=佐藤");
}

TEST_F(DbTest, NameMasterListHoldsAtMostOneHundredNames)
{
    qz::sql::Transaction tx(db);
    for (int i = 0; i < 105; ++i) {
        char key[8];
        std::snprintf(key, sizeof key, "%03d", i);
        MeisyoSave(db, "2", key, "n" + std::to_string(i));
    }
    tx.commit();
    auto list = MeisyoList2(db);
    ASSERT_EQ(list.size(), 100u);
    EXPECT_EQ(list.back().key, "099");
}

} // namespace
