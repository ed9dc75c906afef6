/*
 * Turns the texts of the form's fields into grades from 1 to 5 and pairs each grade with the list
 * that shows it. KenshinHantei asks its caller for the text of each item code and judges in a
 * fixed order: body and blood pressure, vision, hearing, urine, blood. Numeric items and vision go
 * through HanteiGet, which finds criteria rows by item name and takes the first grade whose
 * condition holds; urine uses the fixed table here. Nothing is kept between calls, and grade 0
 * means that no judgement was made.
 */
#include "main/healthcheck/Judge9080.h"

#include "base/foundation/SettingsTables.h"
#include "base/foundation/Text.h"

#include <algorithm>

namespace qz::healthcheck {

// Items 1-4, 6-9 and 15-35 of the judging order; vision (5) and urine (10-14) are judged apart.
const std::array<Numeric9080Item, 29> kNumeric9080Items = {{
    {"BMI", "9080090", "HCmb_Bmi"},
    {"腹囲", "9080080", "HCmb_Fukui"},
    {"収縮期", "9080110", "HCmb_KetuU"},
    {"拡張期", "9080120", "HCmb_KetuS"},
    {"聴力1000(右)", "9080190", "HCmb_Ear1000R"},
    {"聴力4000(右)", "9080200", "HCmb_Ear4000R"},
    {"聴力1000(左)", "9080210", "HCmb_Ear1000L"},
    {"聴力4000(左)", "9080220", "HCmb_Ear4000L"},
    {"白血球数", "9080300", "HCmb_WBC"},
    {"赤血球数", "9080310", "HCmb_RBC"},
    {"ヘモグロビン", "9080320", "HCmb_HGB"},
    {"ヘマトクリット", "9080330", "HCmb_HCT"},
    {"血小板", "9080340", "HCmb_PLT"},
    {"血糖", "9080360", "HCmb_GLU"},
    {"HbA1c", "9080370", "HCmb_A1c"},
    {"総蛋白", "9080390", "HCmb_TP"},
    {"総ビリルビン", "9080420", "HCmb_BIL"},
    {"AST(GOT)", "9080430", "HCmb_GOT"},
    {"ALT(GPT)", "9080440", "HCmb_GPT"},
    {"LD(LDH)", "9080450", "HCmb_LDH"},
    {"ALP", "9080460", "HCmb_ALP"},
    {"γGTP", "9080470", "HCmb_GT"},
    {"中性脂肪", "9080490", "HCmb_TG"},
    {"総ｺﾚｽﾃﾛｰﾙ", "9080500", "HCmb_Tcho"},
    {"ＨＤＬｺﾚｽﾃﾛｰﾙ", "9080510", "HCmb_HDL"},
    {"ＬＤＬｺﾚｽﾃﾛｰﾙ", "9080520", "HCmb_LDL"},
    {"クレアチニン", "9080540", "HCmb_CRE"},
    {"尿素窒素", "9080550", "HCmb_UN"},
    {"尿酸", "9080560", "HCmb_UA"},
}};

namespace {

inline constexpr int kMaxCriteriaRows = 100;
// Both eyes, corrected or naked, are judged against the criteria stored under this one name.
inline constexpr std::string_view kVisionName = "視力裸眼(右)";

// Grades of the urine choices: "-", "+/-", "+", any other text.
struct UrineRule {
    std::string_view itemCode, list;
    std::array<int, 4> grades;
};
inline constexpr std::array<UrineRule, 5> kUrineRules = {{
    {"9080240", "HCmb_NTou", {1, 2, 2, 2}},
    {"9080250", "HCmb_NBil", {1, 2, 2, 2}},
    {"9080260", "HCmb_NSenketu", {1, 2, 3, 4}},
    {"9080270", "HCmb_NTanpaku", {1, 2, 3, 4}},  // "+" with occult blood "+" is D, below
    {"9080280", "HCmb_NUro", {2, 1, 2, 2}},
}};
inline constexpr std::string_view kOccultBloodCode = "9080260";
inline constexpr std::string_view kProteinCode = "9080270";

// A criteria cell: the table holds the file's field k in column k + 1.
const std::string& Col(const SettingsTable& t, int row, int field) { return t.Cell(row, field + 1); }

// A missing operand makes the comparison false, so a limit cell that holds no number cannot
// satisfy a condition.
bool Le(std::optional<float> a, std::optional<float> b) { return a && b && *a <= *b; }
bool Within(std::optional<float> v, std::optional<float> lo, std::optional<float> hi)
{
    return lo && hi && Le(lo, v) && Le(v, hi);
}

// Types A, B and C include their limits, D and E exclude them: with a first limit of 25, the value
// 25 meets B and C but neither D nor E. F needs just one of its two sides. Value and limits are
// all single precision, which the equality of G relies on: "5.6" typed and "5.6" in the table give
// the same float.
bool Applies(std::string_view type, float v, std::optional<float> first, std::optional<float> second,
             std::optional<float> third, std::optional<float> fourth)
{
    const std::optional<float> value = v;
    if (type == "A") return Within(value, first, second);
    if (type == "B") return Le(value, first);
    if (type == "C") return Le(first, value);
    if (type == "D") return first && v < *first;
    if (type == "E") return first && v > *first;
    if (type == "F") return Le(value, first) || Le(second, value);
    if (type == "G") return first && v == *first;
    if (type == "H") return Within(value, first, second) || Within(value, third, fourth);
    // "I": at most the first limit, or within the grade's women's range (the range "H" uses).
    if (type == "I") return Le(value, first) || Within(value, third, fourth);
    return false;
}


} // namespace

int HanteiGet(const SettingsTable& criteria, Sex sex, std::string_view itemName, std::string_view value)
{
    auto v = SingleOf(value);
    if (!v) return 0;
    const int rows = std::min(criteria.Count(), kMaxCriteriaRows);
    for (int row = 1; row <= rows; ++row) {
        // A row of the right name in which no grade fits does not end the search; a later row with
        // the same name is tried too.
        if (Col(criteria, row, 0) != itemName) continue;
        // "0" in this field switches the item off: the look-up ends here, without trying further
        // rows.
        if (Col(criteria, row, 6) == "0") return 0;
        // Grades are tried upwards and the first match wins, so the order settles overlaps. If
        // grade 2 were "C" with 25 and grade 3 "C" with 30, a value of 31 would get 2.
        for (int g = 1; g <= 5; ++g) {
            // Each grade takes five fields, starting at field 7: the type, two men's limits, two
            // women's limits. For grade 3 the base is 17, so its limits are fields 18 to 21.
            const int base = 5 * g + 2;
            const std::string& type = Col(criteria, row, base);
            if (type.empty()) continue;
            const std::string &mFirst = Col(criteria, row, base + 1), &mSecond = Col(criteria, row, base + 2);
            const std::string &wFirst = Col(criteria, row, base + 3), &wSecond = Col(criteria, row, base + 4);
            std::optional<float> first, second;
            if (sex == Sex::Male) {
                first = SingleOf(mFirst);
                second = SingleOf(mSecond);
            } else if (sex == Sex::Female) {
                first = SingleOf(wFirst.empty() ? mFirst : wFirst);
                second = SingleOf(wSecond.empty() ? mSecond : wSecond);
            }
            std::optional<float> third = SingleOf(wFirst), fourth = SingleOf(wSecond);
            // H tests the men's range and the women's range whatever the sex, so the limits chosen
            // above are replaced by the men's cells.
            if (type == "H") {
                first = SingleOf(mFirst);
                second = SingleOf(mSecond);
            }
            if (Applies(type, *v, first, second, third, fourth)) return g;
        }
    }
    return 0;
}

Judgement9080 KenshinHantei(const SettingsTable& criteria, Sex sex,
                            const std::function<std::string(std::string_view itemCode)>& text)
{
    Judgement9080 out;
    // Grade 0 is recorded as well, so the result has one entry per list (4 + 1 + 4 + 5 + 21 = 35),
    // but it does not mark the form as changed.
    auto put = [&](std::string_view list, int grade) {
        out.lists.push_back({list, grade});
        if (grade != 0) out.changed = true;
    };
    auto numeric = [&](const Numeric9080Item& item) {
        std::string value = text(item.itemCode);
        put(item.list, value.empty() ? 0 : HanteiGet(criteria, sex, item.name, value));
    };
    auto vision = [&] {
        // The corrected value takes precedence; the naked one counts only when the corrected field
        // is blank.
        auto eye = [&](std::string_view corrected, std::string_view naked) {
            std::string c = Trim(text(corrected));
            return c.empty() ? Trim(text(naked)) : c;
        };
        const std::string right = eye("9080150", "9080140"), left = eye("9080170", "9080160");
        if (right.empty() && left.empty()) return 0;
        auto r = SingleOf(right), l = SingleOf(left);
        // One blank eye is accepted, but text that is no number in either eye stops the judgement.
        // Past this check both r and l hold a value whenever both texts are filled, which the
        // comparison below needs.
        if ((!right.empty() && !r) || (!left.empty() && !l)) return 0;
        std::string judged;
        if (right.empty()) judged = left;
        else if (left.empty()) judged = right;
        else judged = *r < *l ? right : left;  // the worse eye; the left one when they are equal
        return HanteiGet(criteria, sex, kVisionName, judged);
    };
    auto urine = [&](const UrineRule& rule) {
        const std::string choice = text(rule.itemCode);
        // A single blank counts as no choice; without this test it would fall through to the last
        // grade.
        if (choice.empty() || choice == " ") return 0;
        if (choice == "-") return rule.grades[0];
        if (choice == "+/-") return rule.grades[1];
        if (choice == "+") {
            // Protein depends on a second field: "+" alone is grade 3, but 4 when occult blood is
            // "+" too.
            if (rule.itemCode == kProteinCode && text(kOccultBloodCode) == "+") return 4;
            return rule.grades[2];
        }
        return rule.grades[3];
    };

    // The index ranges split the numeric table at 4 and 8 to fit vision and urine in between, so
    // inserting or moving a table row means adjusting these bounds.
    for (std::size_t i = 0; i < 4; ++i) numeric(kNumeric9080Items[i]);
    put("HCmb_RaganR", vision());
    for (std::size_t i = 4; i < 8; ++i) numeric(kNumeric9080Items[i]);
    for (const UrineRule& rule : kUrineRules) put(rule.list, urine(rule));
    for (std::size_t i = 8; i < kNumeric9080Items.size(); ++i) numeric(kNumeric9080Items[i]);
    return out;
}

} // namespace qz::healthcheck
