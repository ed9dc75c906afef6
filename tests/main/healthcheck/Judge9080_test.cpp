#include "main/healthcheck/Judge9080.h"

#include "base/foundation/SettingsTables.h"

#include <gtest/gtest.h>

#include <map>

using namespace qz::healthcheck;

namespace {

// Criteria rows as the file's lines ("name,c1,...,c31"), placed the way the table loader places
// the fields of QZ_KENSAKOMOKU9080.DAT.
qz::SettingsTable Criteria(std::initializer_list<std::string_view> lines)
{
    qz::SettingsTable t;
    const int first = qz::table_rules::Komoku9080().firstColumn;
    int row = 0;
    for (std::string_view line : lines) {
        ++row;
        int col = first;
        for (std::string& field : qz::SplitCsvLine(line)) t.SetCell(row, col++, std::move(field));
    }
    t.SetCount(row);
    return t;
}

// A row: the name, five unused columns, column 6, then per grade: type, first, second, women's
// first, women's second.
std::string Row(std::string_view name, std::initializer_list<std::string_view> grades, std::string_view judged = "")
{
    std::string s = std::string(name).append(",,,,,,").append(judged);
    for (std::string_view g : grades) s.append(",").append(g);
    return s;
}

} // namespace

TEST(HealthJudge9080, RuleTypesAndLimits)
{
    struct C { std::string grade1; Sex sex; const char* value; int expected; };
    const C cases[] = {
        {"A,18.5,24.9,,", Sex::Male, "24.9", 1},
        {"A,18.5,24.9,,", Sex::Male, "18.4", 0},
        {"A,18.5,,,", Sex::Male, "20", 0},  // "A" needs both limits
        {"B,100,,,", Sex::Male, "100", 1},
        {"C,100,,,", Sex::Male, "100", 1},
        {"D,100,,,", Sex::Male, "100", 0},
        {"D,100,,,", Sex::Male, "99.9", 1},
        {"E,100,,,", Sex::Male, "100", 0},
        {"E,100,,,", Sex::Male, "100.1", 1},
        {"F,10,20,,", Sex::Male, "10", 1},
        {"F,10,20,,", Sex::Male, "20", 1},
        {"F,10,20,,", Sex::Male, "15", 0},
        {"F,,20,,", Sex::Male, "25", 1},     // each half stands alone
        {"G,1.1,,,", Sex::Male, "1.10", 1},
        {"G,1.1,,,", Sex::Male, "1.2", 0},
        {"b,100,,,", Sex::Male, "50", 0},    // letters are upper case only
        {"X,100,,,", Sex::Male, "50", 0},
        // women: women's limits where given, each falling back on its own
        {"A,10,20,,", Sex::Female, "15", 1},
        {"A,10,20,30,", Sex::Female, "25", 0},
        {"A,10,20,15,", Sex::Female, "18", 1},
        {"A,10,40,30,", Sex::Female, "35", 1},
        // neither sex: only "H" applies
        {"B,100,,,", Sex::Unknown, "50", 0},
        {"H,1,2,5,6", Sex::Unknown, "5.5", 1},
        {"H,1,2,5,6", Sex::Male, "1.5", 1},
        {"H,1,2,5,6", Sex::Male, "3", 0},
        {"H,1,2,5,", Sex::Male, "5", 0},
        // "I": at most the first limit, or within the women's range
        {"I,1,,5,6", Sex::Male, "0.5", 1},
        {"I,1,,5,6", Sex::Male, "5.5", 1},
        {"I,1,,5,6", Sex::Male, "3", 0},
        {"I,1,,5,", Sex::Male, "5", 0},
    };
    for (const C& c : cases) {
        auto t = Criteria({Row("X", {c.grade1})});
        EXPECT_EQ(HanteiGet(t, c.sex, "X", c.value), c.expected) << c.grade1 << " v=" << c.value;
    }
}

TEST(HealthJudge9080, RowsAndGradesInOrder)
{
    auto bmi = Criteria({Row("BMI", {"A,18.5,24.9,,", "E,24.9,,,"})});
    EXPECT_EQ(HanteiGet(bmi, Sex::Male, "BMI", "24.9"), 1);
    EXPECT_EQ(HanteiGet(bmi, Sex::Male, "BMI", "25"), 2);
    EXPECT_EQ(HanteiGet(bmi, Sex::Male, "BMI", "18.4"), 0);
    EXPECT_EQ(HanteiGet(bmi, Sex::Male, "BMI", " "), 0);
    EXPECT_EQ(HanteiGet(bmi, Sex::Male, "bmi", "20"), 0);

    // The lowest applying grade of a row wins; an empty grade is passed over.
    auto overlap = Criteria({Row("X", {",,,,", "C,0,,,", "C,10,,,"})});
    EXPECT_EQ(HanteiGet(overlap, Sex::Male, "X", "50"), 2);

    // A second row of the name decides when the first gives nothing; column 6 "0" stops at once.
    auto two = Criteria({Row("X", {"C,100,,,"}), Row("X", {"B,100,,,"})});
    EXPECT_EQ(HanteiGet(two, Sex::Male, "X", "50"), 1);
    auto off = Criteria({Row("X", {"C,100,,,"}, "0"), Row("X", {"B,100,,,"})});
    EXPECT_EQ(HanteiGet(off, Sex::Male, "X", "50"), 0);
}

TEST(HealthJudge9080, WholeFormVisionAndUrine)
{
    auto criteria = Criteria({
        Row("BMI", {"A,18.5,24.9,,", "E,24.9,,,"}),
        Row("視力裸眼(右)", {"C,1.0,,,", "C,0.7,,,", "D,0.7,,,"}),
        Row("ＨＤＬｺﾚｽﾃﾛｰﾙ", {"C,40,,,", "D,40,,,"}),
    });
    auto judge = [&](std::map<std::string_view, std::string> fields) {
        auto j = KenshinHantei(criteria, Sex::Male, [&](std::string_view code) {
            auto it = fields.find(code);
            return it == fields.end() ? std::string() : it->second;
        });
        std::map<std::string_view, int> grades;
        for (const auto& l : j.lists) grades[l.list] = l.grade;
        EXPECT_EQ(j.lists.size(), 35u);
        grades["changed"] = j.changed;
        return grades;
    };

    auto g = judge({{"9080090", "25"}, {"9080510", "39"}, {"9080470", "50"}});
    EXPECT_EQ(g["HCmb_Bmi"], 2);
    EXPECT_EQ(g["HCmb_HDL"], 2);
    EXPECT_EQ(g["HCmb_GT"], 0);  // no criteria row
    EXPECT_EQ(g["changed"], 1);
    EXPECT_EQ(judge({{"9080090", "  "}, {"9080470", "50"}})["changed"], 0);

    // Vision: the corrected value where measured, the worse eye decides.
    struct V { const char* rRaw; const char* rCor; const char* lRaw; const char* lCor; int grade; };
    const V vision[] = {
        {"0.3", "0.7", "1.2", "", 2},
        {"", "", "1.2", "", 1},
        {"1.0", "", "abc", "", 0},
        {"", "", "", "", 0},
        {"0.5", "", "0.5", "", 3},
    };
    for (const V& v : vision)
        EXPECT_EQ(judge({{"9080140", v.rRaw}, {"9080150", v.rCor}, {"9080160", v.lRaw}, {"9080170", v.lCor}})
                      ["HCmb_RaganR"], v.grade) << v.rRaw << "/" << v.rCor << " " << v.lRaw << "/" << v.lCor;

    // Urine: fixed grades, protein "+" is D with occult blood "+".
    struct U { const char* protein; const char* blood; const char* glucose; const char* uro; int p, b, gl, u; };
    const U urine[] = {
        {"+", "+", "-", "-", 3 + 1, 3, 1, 2},
        {"+", "++", "+/-", "+/-", 3, 4, 2, 1},
        {"-", "+/-", "+++", "+", 1, 2, 2, 2},
        {" ", "", "", "++", 0, 0, 0, 2},
    };
    for (const U& u : urine) {
        auto r = judge({{"9080270", u.protein}, {"9080260", u.blood}, {"9080240", u.glucose}, {"9080280", u.uro}});
        EXPECT_EQ(r["HCmb_NTanpaku"], u.p) << u.protein << " " << u.blood;
        EXPECT_EQ(r["HCmb_NSenketu"], u.b) << u.blood;
        EXPECT_EQ(r["HCmb_NTou"], u.gl) << u.glucose;
        EXPECT_EQ(r["HCmb_NUro"], u.u) << u.uro;
    }
}
