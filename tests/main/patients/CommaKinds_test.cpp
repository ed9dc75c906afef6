#include "tests/main/patients/PatientFixture.h"

#include <gtest/gtest.h>

namespace {

using qz::test::PatientTest;
using Rows = std::vector<std::string>;

class CommaKinds : public PatientTest {
protected:
    // The patients one file of `lines` leaves for `kind`, starting from an empty table.
    Rows import(const std::string& kind, const Rows& lines)
    {
        db.exec("DELETE FROM T_KANJYA");
        put("p.csv", lines);
        tick(kind, "p.csv");
        EXPECT_FALSE(present("p.csv"));
        return patients();
    }
};

TEST_F(CommaKinds, Records)
{
    struct Case { const char* kind; Rows lines; Rows expected; };
    const Case cases[] = {
        // Fujitsu: ID, kana, name, sex, birth date.
        {"3", {"00123,ｶﾅ,名前,女,1950/01/02"}, {"123|名前|ｶﾅ|2|19500102|<null>"}},
        {"3", {"1,k,n,M, 1950-01-02 ,extra", "2,k,n,male,19500102", "3,k,n,M"},
         {"1|n|k|1|19500102|<null>", "2|n|k|male|19500102|<null>"}},
        {"3", {"ID,カナ,氏名,性別,生年月日"}, {"ID|氏名|カナ|性別|<null>|<null>"}}, // no header line
        // ORCA: the same order, and the English words.
        {"4", {"000456,ｶﾅ,名前,female,1962-11-30"}, {"456|名前|ｶﾅ|2|19621130|<null>"}},
        {"4", {"1,k,n,male,", "2,k,n,Male,", "3,k,n,MALE,", "4,k,n,M,", "5,k,n,M"},
         {"1|n|k|1|<null>|<null>", "2|n|k|Male|<null>|<null>", "3|n|k|MALE|<null>|<null>",
          "4|n|k|1|<null>|<null>"}},
        // Toshiba: ID, name, kana, birth date, sex.
        {"5", {"00077,名前,ｶﾅ,1948/07/15,男性"}, {"77|名前|ｶﾅ|1|19480715|<null>"}},
        {"5", {"1,n,k,19480715,F", "2,n,k,19480715,F ", "3,n,k,S23/07/15,F", "4,n,k,19480715"},
         {"1|n|k|2|19480715|<null>", "2|n|k|F |19480715|<null>", "3|n|k|2|<null>|<null>"}},
        // BML: ID, kana, name, an unread field, birth date, sex.
        {"7", {"00123,ｶﾅ,名前,何か, 1950-01-02 ,男,x,y"}, {"123|名前|ｶﾅ|1|19500102|<null>"}},
        {"7", {"1,k, n,z,19500102,ネコ", "2,k,n,z,19500102,2", "A-001,k,n,z,19500102, 男", "4,k,n,z,19500102"},
         {"1| n|k|2|19500102|<null>", "2|n|k|2|19500102|<null>", "A-001|n|k| 男|19500102|<null>"}},
    };
    for (const Case& c : cases) EXPECT_EQ(import(c.kind, c.lines), c.expected) << c.kind << " " << c.lines.front();
}

TEST_F(CommaKinds, FolderPasses)
{
    struct Case { const char* kind; std::string file; Rows read; Rows stay; };
    const Case cases[] = {
        {"3", "", {"a.txt", "B.TXT", "c.csv"}, {"d.dat"}},
        {"5", "", {"a.txt", "c.csv"}, {"d.dat"}},
        // ORCA always reads the folder, whatever file the set names.
        {"4", "named.txt", {"a.csv", "X.CSV"}, {"named.txt", "b.txt", "c.dat"}},
        {"7", "", {"a.CSV", "b.csv"}, {"c.txt"}},
    };
    for (const Case& c : cases) {
        for (const Rows* names : {&c.read, &c.stay})
            for (const std::string& name : *names) put(name, {"1,k,n,M,19500102,M"});
        EXPECT_EQ(tick(c.kind, c.file).imported, static_cast<int>(c.read.size())) << c.kind;
        for (const std::string& name : c.read) EXPECT_FALSE(present(name)) << c.kind << " " << name;
        for (const std::string& name : c.stay) EXPECT_TRUE(present(name)) << c.kind << " " << name;
        std::filesystem::remove_all(in);
        std::filesystem::create_directories(in);
    }
}

} // namespace
