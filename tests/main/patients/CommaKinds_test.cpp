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

namespace {

// A line too short to be a record and a line with an empty ID give no patient: they go as they
// were read into a copy of their own beside the set-aside files, with a log line, before the file
// is deleted; the good line beside them is stored, and a blank line is no line to keep.
TEST_F(CommaKinds, LinesThatGiveNoPatientAreKept)
{
    struct Case { const char* kind; Rows lines; Rows kept; const char* stored; };
    const Case cases[] = {
        {"2", {"1,k,n,19500102,,男", "2,k,n,19500102,", "", ",k,空,19500102,,男"},
         {"2,k,n,19500102,", ",k,空,19500102,,男"}, "1"},
        {"3", {"1,k,n,M,19500102", "2,k,n,M", " ", "\"\",k,空,M,19500102"}, {"2,k,n,M", "\"\",k,空,M,19500102"}, "1"},
        {"4", {"789,ｶﾅ,短い,male", "1,k,n,male,19500102", ",ｶﾅ,空ID,male,19500101"},
         {"789,ｶﾅ,短い,male", ",ｶﾅ,空ID,male,19500101"}, "1"},
        {"7", {"2,k,n,z,19500102", "1,k,n,z,19500102,男"}, {"2,k,n,z,19500102"}, "1"},
        // SECOM stores what a short line has; only the empty ID gives no patient.
        {"11", {"a,b,1,k,n,M,19500102", "a,b,,k,n,M,19500102", "a,b,2"}, {"a,b,,k,n,M,19500102"}, "1"},
    };
    const std::filesystem::path quarantine = env.quarantine;
    for (const Case& c : cases) {
        std::filesystem::remove_all(quarantine);
        logs.clear();
        const Rows stored = import(c.kind, c.lines);
        ASSERT_FALSE(stored.empty()) << c.kind;
        EXPECT_EQ(stored.front().substr(0, 2), std::string(c.stored) + "|") << c.kind;
        std::string expected;
        for (const std::string& l : c.kept) expected += l + "\r\n";
        std::string copy;
        EXPECT_TRUE(qz::ReadFileBytes(quarantine / "p.csv", copy)) << c.kind;
        EXPECT_EQ(copy, qz::ToCp932(expected)) << c.kind;
        ASSERT_EQ(logs.size(), 1u) << c.kind;
        EXPECT_NE(logs[0].find((quarantine / "p.csv").string()), std::string::npos) << logs[0];
    }
    // A file whose lines have nowhere to go is not deleted.
    env.quarantine.clear();
    PatientTest::import = std::make_unique<qz::patients::PatientImport>(env);
    logs.clear();
    put("q.csv", {"1,k,n,male,19500102", "2,k,n,male"});
    tick("4");
    EXPECT_TRUE(present("q.csv"));
    EXPECT_EQ(logs.size(), 1u);
}

} // namespace
