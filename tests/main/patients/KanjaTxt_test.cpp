#include "tests/main/patients/PatientFixture.h"

#include <gtest/gtest.h>

namespace {

using qz::test::PatientTest;
using Rows = std::vector<std::string>;

class KanjaTxt : public PatientTest {
protected:
    // The patients a kanja.txt of `lines` leaves, starting from an empty table.
    Rows import(const Rows& lines, bool animal = false,
                const std::string& columns = "KANJYAID, SHIMEI, SHIMEIKANA, SEX, BIRTHYMD, KOMOKU08")
    {
        db.exec("DELETE FROM T_KANJYA");
        put("kanja.txt", lines);
        tick("2", "kanja.txt", animal);
        EXPECT_FALSE(present("kanja.txt"));
        return patients(columns);
    }
};

TEST_F(KanjaTxt, Records)
{
    struct Case { Rows lines; Rows expected; };
    const Case cases[] = {
        {{"00123,ヤマダ タロウ,山田 太郎,1950/01/02,,男"}, {"123|山田 太郎|ヤマダ タロウ|1|19500102|<null>"}},
        {{"7,カナ,名前, 1950-01-02 ,住所,女,余分"}, {"7|名前|カナ|2|19500102|住所"}},
        // Sex kept as written unless it is one of the words; the birth date only as eight digits.
        {{"1,k,n,S25/01/02,,不明", "2,k,n,1950/1/2,, 男"}, {"1|n|k|不明|<null>|<null>", "2|n|k| 男|<null>|<null>"}},
        // Five fields store nothing, the next line still counts; a blank line is passed over.
        {{"1,k,n,19500102,x", "", "A-001,k,n,19500102,,M"}, {"A-001|n|k|1|19500102|<null>"}},
        // A later line of the same ID keeps what it leaves empty.
        {{"5,カナ,名前,19500102,,男", "005,カナ2,,,,"}, {"5|名前|カナ2|1|19500102|<null>"}},
        // Quotes go before the split: a quoted comma splits the name and shifts the later fields.
        {{"\"9\",\"ｶﾅ\",\"山田,太郎\",\"19500102\",\"\",\"F\""}, {"9|山田|ｶﾅ||<null>|19500102"}},
    };
    for (const Case& c : cases) EXPECT_EQ(import(c.lines), c.expected) << c.lines.front();
}

TEST_F(KanjaTxt, AnimalMode)
{
    const std::string cols = "KANJYAID, SEX, KOMOKU01, KOMOKU02, KOMOKU08";
    EXPECT_EQ(import({"1,k,n,20200101,毛色,犬,柴"}, true, cols), Rows{"1|1|犬|柴|<null>"});
    EXPECT_EQ(import({"1,k,n,20200101,毛色,ネコ"}, true, cols), Rows{"1|2|ネコ||<null>"});
}

} // namespace
