/*
 * Checks the table of 84 record columns and the functions that move values between stored text and
 * JdomeControls. KomokuDisp puts one value into the control of its item code, JdomeAnswerGet reads
 * one back by column index, and JdomeBodyShow and JdomeAnswers do this for a whole record. What a
 * value does depends on the column's kind, and a record is shown on controls that JdomeFormReset
 * has cleared first. The last test covers the spellings of urine protein results.
 */
#include "main/jdome/JdomeRecord.h"

#include <gtest/gtest.h>

#include <map>

namespace qz::jdome {
namespace {

TEST(JdomeRecord, ColumnsCarryTheirCodesNamesUnitsAndControls)
{
    auto cols = JdomeColumns();
    ASSERT_EQ(cols.size(), 84u);
    std::map<AnswerKind, int> kinds;
    int units = 0;
    for (std::size_t i = 0; i < cols.size(); ++i) {
        // The code follows from the position: column 0 is 2380000, column 80 is 2380800 and column
        // 83 is 2380830.
        EXPECT_EQ(cols[i].item.code, std::to_string(2380000 + 10 * i));
        // Comparing addresses works because both calls lead to the same table entry, not to a
        // copy.
        EXPECT_EQ(JdomeColumnOfCode(cols[i].item.code), &cols[i]);
        ++kinds[cols[i].kind];
        units += !cols[i].item.unit.empty();
        // A check group spreads over several columns, one for each box, and member is the number
        // of the box. An option group keeps its chosen number in a single column.
        if (cols[i].kind == AnswerKind::Check) {
            const AnswerGroup* g = JdomeGroup(cols[i].control);
            ASSERT_NE(g, nullptr) << i;
            EXPECT_FALSE(g->options);
            EXPECT_LE(cols[i].member, static_cast<int>(g->captions.size()));
            // The box's number ends the item name.
            EXPECT_TRUE(cols[i].item.name.ends_with(std::to_string(cols[i].member))) << i;
        } else if (cols[i].kind == AnswerKind::Reset || cols[i].kind == AnswerKind::Exact) {
            ASSERT_NE(JdomeGroup(cols[i].control), nullptr) << i;
            EXPECT_TRUE(JdomeGroup(cols[i].control)->options);
        }
    }
    // The five kinds add up to the whole table: 1 + 13 + 22 + 11 + 37 = 84.
    EXPECT_EQ(kinds[AnswerKind::Consent], 1);
    EXPECT_EQ(kinds[AnswerKind::Text], 13);
    EXPECT_EQ(kinds[AnswerKind::Reset], 22);
    EXPECT_EQ(kinds[AnswerKind::Exact], 11);
    EXPECT_EQ(kinds[AnswerKind::Check], 37);
    EXPECT_EQ(units, 13);
    EXPECT_EQ(JdomeGroups().size(), 39u);
    EXPECT_EQ(JdomeTextBoxes().size(), 13u);

    EXPECT_EQ(cols[0].item.name, "同意取得");
    EXPECT_EQ(cols[5].item.name, "糖尿病の家族歴（2親等以内）");
    EXPECT_EQ(cols[18].item.name, "糖尿病腎症「あり」ステージ５");
    EXPECT_EQ(cols[60].item.name, "尿アルブミン/クレアチニン");
    EXPECT_EQ(cols[60].item.unit, "mg/gCr");
    EXPECT_EQ(cols[71].item.name, "糖尿病治療薬10");
    EXPECT_EQ(cols[83].item.name, "外来受診が途切れた場合の理由");
    // Captions count from 0 and members from 1, so captions[10] belongs to member 11, and
    // captions[3] below to member 4.
    EXPECT_EQ(JdomeGroup("OpYouKaigo")->captions[10], "不明");
    EXPECT_EQ(JdomeGroup("OpNyou")->captions[3], "２＋");
}

// Every value a column can hold goes to its control and comes back as the same text.
TEST(JdomeRecord, StoredValuesRoundTripOverEveryColumn)
{
    auto cols = JdomeColumns();
    for (std::size_t i = 0; i < cols.size(); ++i) {
        std::vector<std::string> values;
        switch (cols[i].kind) {
        case AnswerKind::Consent:
        case AnswerKind::Check: values = {"0", "1"}; break;
        case AnswerKind::Text: values = {"", "6.5", " 170 ", "ｱ"}; break;
        default:
            // The loop includes the size itself: 0 stands for no choice, and the last member's
            // number equals the number of captions.
            for (std::size_t m = 0; m <= JdomeGroup(cols[i].control)->captions.size(); ++m)
                values.push_back(std::to_string(m));
        }
        for (const std::string& v : values) {
            // Fresh controls for every value: a check box ticked by "1" would not be cleared by a
            // following "0".
            JdomeControls c;
            KomokuDisp(c, cols[i].item.code, v, 0);
            EXPECT_EQ(JdomeAnswerGet(c, static_cast<int>(i)), v) << "column " << i;
        }
    }
    // Options "10" and "11" keep their two digits.
    JdomeControls c;
    KomokuDisp(c, "2380800", "11", 0);
    KomokuDisp(c, "2380040", "10", 0);
    EXPECT_EQ(JdomeAnswerGet(c, 80), "11");
    EXPECT_EQ(JdomeAnswerGet(c, 4), "10");
    // An index just outside 0 to 83 gives an empty text.
    EXPECT_EQ(JdomeAnswerGet(c, -1), "");
    EXPECT_EQ(JdomeAnswerGet(c, 84), "");
}

TEST(JdomeRecord, WholeRecordSurvivesACopyExceptTheConsent)
{
    JdomeControls source;
    source.consent = true;
    source.setText("TxtCm", "170.5");
    source.setText("TxtA1c", "6.5 ");
    source.choose("OpTuuin", 6);
    source.choose("OpYouKaigo", 11);
    source.choose("OpNinti", 2);
    source.tick("ChkShindanA", 10, true);
    source.tick("ChkToounyo", 1, true);

    std::vector<std::pair<std::string, std::string>> rows;
    const auto answers = JdomeAnswers(source);
    for (int i = 0; i < kJdomeItemCount; ++i)
        rows.emplace_back(std::string(JdomeColumns()[i].item.code), answers[i]);

    JdomeControls shown;
    shown.setText("TxtKg", "99");      // the earlier record's entries go at the reset
    shown.tick("ChkKoatu", 2, true);
    // The reset has to come before the rows. Stored zeros do not untick a check box or clear a
    // group of the exact kind, so entries of the earlier record would remain.
    JdomeFormReset(shown);
    JdomeBodyShow(shown, rows, 0);
    EXPECT_EQ(shown, source);

    JdomeControls copied;
    JdomeFormReset(copied);
    JdomeBodyShow(copied, rows, 1);
    EXPECT_FALSE(copied.consent);
    // The copy drops the consent alone; with it put back by hand, all 84 answers can be compared
    // at once.
    copied.consent = true;
    EXPECT_EQ(JdomeAnswers(copied), answers);
}

TEST(JdomeRecord, KindsApplyValuesAsTheBindingSays)
{
    struct Step {
        const char* code;
        const char* value;
    };
    struct Case {
        std::vector<Step> steps;
        const char* group;
        // The starting choice shows the difference between the kinds. With member 3 chosen, a 7
        // clears the reset group OpTuuin to 0; with member 1 chosen, a 0 leaves the exact group
        // OpNinti at 1.
        int before;  // member chosen before the steps
        int after;
    };
    const Case cases[] = {
        {{{"2380030", "7"}}, "OpTuuin", 3, 0},     // reset: a value naming no member clears
        {{{"2380030", "0"}}, "OpTuuin", 3, 0},
        {{{"2380030", "01"}}, "OpTuuin", 3, 0},
        {{{"2380230", "0"}}, "OpNinti", 1, 1},     // exact: leaves the group
        {{{"2380120", "4"}}, "OpSisyu", 0, 4},
        {{{"2380120", "5"}}, "OpSisyu", 2, 0},
        {{{"2380800", "10"}}, "OpYouKaigo", 0, 10},
        {{{"2380800", "12"}}, "OpYouKaigo", 11, 0},
        {{{"2380030", "2"}, {"2380030", "9"}}, "OpTuuin", 0, 0},
        {{{"2380230", "2"}, {"2380230", "9"}}, "OpNinti", 0, 2},
        {{{"2380610", "１"}}, "OpNyou", 4, 4},
        {{{"2380035", "1"}, {"02380030", "1"}, {"2380030 ", "1"}}, "OpTuuin", 5, 5},  // no such code
    };
    for (const Case& k : cases) {
        JdomeControls c;
        c.choose(k.group, k.before);
        for (const Step& s : k.steps)
            KomokuDisp(c, s.code, s.value, 0);
        EXPECT_EQ(c.choice(k.group), k.after) << k.steps.front().code << " " << k.steps.front().value;
    }

    JdomeControls c;
    c.tick("ChkToounyo", 1, true);
    KomokuDisp(c, "2380620", "0", 0);  // check boxes are only ever ticked here
    EXPECT_TRUE(c.isTicked("ChkToounyo", 1));
    KomokuDisp(c, "2380540", " 6.5 ", 0);
    EXPECT_EQ(c.text("TxtA1c"), " 6.5 ");
}

TEST(JdomeRecord, ConsentFollowsTheValueAndNeverSurvivesACopy)
{
    struct Case {
        const char* value;
        int copyFlg;
        bool before, after;
    };
    // Just "1" gives consent, and a copy flag of 1 withdraws it whatever the value. A flag of 2
    // does not count as a copy.
    const Case cases[] = {
        {"1", 0, false, true}, {"1", 1, true, false}, {"0", 0, true, false},
        {"2", 0, true, false}, {"0", 1, true, false}, {"1", 2, false, true},
    };
    for (const Case& k : cases) {
        JdomeControls c;
        c.consent = k.before;
        KomokuDisp(c, "2380000", k.value, k.copyFlg);
        EXPECT_EQ(c.consent, k.after) << k.value << " " << k.copyFlg;
    }
}

TEST(JdomeRecord, ResetClearsAnswersButKeepsTheConsent)
{
    JdomeControls c;
    c.consent = true;
    c.setText("TxtCm", "170");
    c.setText("TxtALB", "12");
    c.choose("OpTecho", 3);
    c.tick("ChkSisitu", 2, true);
    JdomeFormReset(c);
    EXPECT_TRUE(c.consent);
    // Starts at 1 because column 0 is the consent, which the reset keeps. Cleared text boxes read
    // back as empty, groups and check boxes as "0".
    for (int i = 1; i < kJdomeItemCount; ++i) {
        const std::string v = JdomeAnswerGet(c, i);
        EXPECT_TRUE(v.empty() || v == "0") << i << " " << v;
    }
}

TEST(JdomeRecord, UrineProteinValuesNameTheirMember)
{
    // Brackets have to match in width, so "（+)" names no member, and blanks are not trimmed. Four
    // plus signs still count as member 5, five count as nothing. The full-width caption "２＋" is
    // not accepted as a value either.
    const std::pair<const char*, int> cases[] = {
        {"-", 1}, {"(-)", 1}, {"（-）", 1},
        {"+/-", 2}, {"(+-)", 2}, {"（+/-）", 2}, {"±", 2}, {"(±)", 2}, {"（±）", 2},
        {"+", 3}, {"1+", 3}, {"（+1）", 3},
        {"++", 4}, {"(2+)", 4}, {"（2+）", 4}, {"+2", 4},
        {"+++", 5}, {"3+", 5}, {"(++++)", 5}, {"（4+）", 5}, {"+4", 5},
        {"", 0}, {"+++++", 0}, {"5+", 0}, {"正常", 0}, {" + ", 0}, {"（+)", 0}, {"２＋", 0},
    };
    for (auto [value, member] : cases)
        EXPECT_EQ(UrineProteinMember(value), member) << value;
}

} // namespace
} // namespace qz::jdome
