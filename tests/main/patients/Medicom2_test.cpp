#include "base/database/Kanjya.h"
#include "tests/main/patients/PatientFixture.h"

#include <gtest/gtest.h>

namespace {

using qz::test::PatientTest;
using Rows = std::vector<std::string>;

std::string Join(const Rows& fields, const std::string& sep)
{
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) line += (i ? sep : "") + fields[i];
    return line;
}

// A tab-separated line of the named file: fields 0..12.
std::string Tabbed(const std::string& id, const std::string& name = "山田　花子", const std::string& sex = "女",
                   const std::string& insured = "被扶養者")
{
    return Join({"0001", id, name, "ﾔﾏﾀﾞ ﾊﾅｺ", sex, "1950/01/02", "K10", "K07", "K08", insured, "K05", " K03 ", "K04", "x"},
                "\t");
}

// A quoted line of a folder file: fields 0..9.
std::string Quoted(const std::string& id, const std::string& sex = "男")
{
    Rows f = {id, "ｶﾅ", "名前", sex, "1960-02-03", "K07", "K08", "K05", "K03", "K04", "x"};
    for (auto& v : f) v = "\"" + v + "\"";
    return Join(f, ",");
}

class Medicom2 : public PatientTest {
protected:
    Rows import(const Rows& lines, const std::string& columns, bool named = true)
    {
        db.exec("DELETE FROM T_KANJYA");
        put(named ? "m.txt" : "m.csv", lines);
        tick("8", named ? "m.txt" : "");
        EXPECT_FALSE(present(named ? "m.txt" : "m.csv"));
        return patients(columns);
    }
};

TEST_F(Medicom2, NamedFileLayout)
{
    const std::string all = "KANJYAID, SHIMEI, SHIMEIKANA, SEX, BIRTHYMD, KOMOKU03, KOMOKU04, KOMOKU05, KOMOKU07,"
                            " KOMOKU08, KOMOKU10, KOMOKU14";
    EXPECT_EQ(import({Tabbed("00123")}, all), Rows{"123|山田花子|ﾔﾏﾀﾞ ﾊﾅｺ|2|19500102|K03|K04|K05|K07|K08|K10|2"});

    const std::string some = "KANJYAID, SHIMEI, SEX, KOMOKU14";
    struct Case { Rows lines; Rows expected; };
    const Case cases[] = {
        {{Tabbed("1", "a", "男", "被保険者"), Tabbed("2", "b", "不明", "本人"), Tabbed("3", "c", "女", "被保険者被扶養者")},
         {"1|a|1|1", "2|b|不明|<null>", "3|c|2|1"}},
        // Of neighbouring lines with the same ID only the last; 00123 and 123 are one ID; a line
        // without a numeric ID stores nothing but parts two runs.
        {{Tabbed("123", "一"), Tabbed("00123", "二"), Tabbed("456", "四")}, {"123|二|2|2", "456|四|2|2"}},
        {{Tabbed("123", "一"), Tabbed("ABC", "無"), Tabbed("123", "三")}, {"123|三|2|2"}},
        {{Tabbed("123", "一"), Tabbed("456", "四"), Tabbed("123", "三")}, {"123|三|2|2", "456|四|2|2"}},
        // Short lines are passed over.
        {{"trailer\t9\tn", Tabbed("7", "七")}, {"7|七|2|2"}},
        // A quoted comma splits its field and shifts the later ones.
        {{Join({"0", "8", "\"山田,花子\"", "k", "女", "19500102", "", "", "", "", "", "", ""}, "\t")}, {"8|山田|k|<null>"}},
    };
    for (const Case& c : cases) EXPECT_EQ(import(c.lines, some), c.expected) << c.lines.front();
}

TEST_F(Medicom2, FolderFileLayout)
{
    const std::string all = "KANJYAID, SHIMEI, SHIMEIKANA, SEX, BIRTHYMD, KOMOKU03, KOMOKU04, KOMOKU05, KOMOKU07,"
                            " KOMOKU08, KOMOKU10, KOMOKU14";
    EXPECT_EQ(import({Quoted("0042"), "0043,ｶﾅ,名前,男,19600203,a,b,c,d,e"}, all, false),
              Rows{"42|名前|ｶﾅ|1|19600203|K03|K04|K05|K07|K08|<null>|<null>"});

    // Another sex word gives none: a new patient gets an empty sex, a stored one stays.
    EXPECT_EQ(import({Quoted("5", "不明")}, "KANJYAID, SEX", false), Rows{"5|"});
    db.exec("DELETE FROM T_KANJYA");
    qz::db::KanjyaSave(db, "6", "n", "k", "2", "", "");
    put("b.CSV", {Quoted("6", "不明")});
    tick("8");
    EXPECT_EQ(patients("KANJYAID, SEX"), Rows{"6|2"});
}

// A large file is stored whole: no patient after some line count is dropped.
TEST_F(Medicom2, ALargeFileIsStoredWhole)
{
    Rows lines;
    for (int id = 1; id <= 100001; ++id) lines.push_back(Tabbed(std::to_string(id), "n"));
    import(lines, "KANJYAID");
    EXPECT_EQ(value("SELECT COUNT(*) FROM T_KANJYA"), "100001");
    EXPECT_EQ(value("SELECT COUNT(*) FROM T_KANJYA WHERE KANJYAID = '100001'"), "1");
}

} // namespace
