/*
 * Checks JudgeGuidance, which works in stages: waist, BMI and sex give a class, the measured
 * values give a risk count and a metabolic verdict, and class, count, smoking and age together
 * give the guidance level. Medicines feed the verdict and override the level, but don't raise the
 * count. The tests follow those stages and then cover GuidanceAge, whose result the level depends
 * on. The judgement day is passed in as text, so no result depends on the clock.
 */
#include "main/healthcheck/Guidance.h"

#include <gtest/gtest.h>

using namespace qz::healthcheck;

namespace {

// Starting point for the tests: a man judged on 2024-04-01 with no risks, medicines or birth date
// set. Tests add just what they examine. BornAged relies on this same day, so the two must change
// together.
GuidanceInput Man(const char* waist, const char* bmi = "")
{
    GuidanceInput in;
    in.sex = Sex::Male;
    in.waist = waist;
    in.bmi = bmi;
    in.today = "20240401";
    return in;
}

// Born so that on 2024-04-01 the examinee has just turned `age`.
std::string BornAged(int age) { return std::to_string(2024 - age) + "0401"; }

} // namespace

TEST(HealthGuidance, StepOneClassFromWaistAndBmi)
{
    struct C { Sex sex; const char* waist; const char* bmi; const char* cls; };
    // Waist is decided first, from 85 for men and 90 for women, and then BMI isn't needed. Below
    // that limit BMI separates B from A at 25, and a missing BMI leaves the class empty. An
    // unreadable waist such as "85cm" or an unknown sex also leaves it empty, even with a BMI of
    // 30.
    const C cases[] = {
        {Sex::Male, "85.0", "", "C"},
        {Sex::Male, "84.9", "25.0", "B"},
        {Sex::Male, "84.9", "24.9", "A"},
        {Sex::Female, "89.9", "25", "B"},
        {Sex::Female, "90", "", "C"},
        {Sex::Male, "84.9", "", ""},
        {Sex::Male, "", "30", ""},
        {Sex::Male, "85cm", "30", ""},
        {Sex::Unknown, "100", "30", ""},
    };
    for (const C& c : cases) {
        GuidanceInput in = Man(c.waist, c.bmi);
        in.sex = c.sex;
        auto r = JudgeGuidance(in);
        EXPECT_EQ(r.stepOneClass, c.cls) << c.waist << " " << c.bmi;
        EXPECT_EQ(r.stepOneCaption, std::string("ステップⅠ：") + c.cls);
    }
}

TEST(HealthGuidance, MetabolicVerdictAndRiskCount)
{
    struct C {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*set)(GuidanceInput&);
        const char* metabolic;
        int count;
    };
    // The count and the verdict use different glucose limits: 105 adds a risk but leaves the
    // verdict at 非該当, while 110 moves it to 予備群該当. HbA1c behaves likewise at 5.6 and 6.0.
    // Medicines work the other way round, changing the verdict while the count stays 0.
    const C cases[] = {
        {"nothing", [](GuidanceInput&) {}, "非該当", 0},
        {"systolic 130", [](GuidanceInput& i) { i.systolic = "130"; }, "予備群該当", 1},
        {"diastolic 85", [](GuidanceInput& i) { i.diastolic = "85"; }, "予備群該当", 1},
        {"systolic 130, HDL 39", [](GuidanceInput& i) { i.systolic = "130"; i.hdl = "39"; }, "基準該当", 2},
        {"systolic 130, HDL 40", [](GuidanceInput& i) { i.systolic = "130"; i.hdl = "40"; }, "予備群該当", 1},
        {"triglycerides 150", [](GuidanceInput& i) { i.triglycerides = "150"; }, "予備群該当", 1},
        {"glucose 105", [](GuidanceInput& i) { i.glucose = "105"; }, "非該当", 1},
        {"glucose 110", [](GuidanceInput& i) { i.glucose = "110"; }, "予備群該当", 1},
        {"HbA1c 5.6", [](GuidanceInput& i) { i.hba1c = "5.6"; }, "非該当", 1},
        {"HbA1c 6.0", [](GuidanceInput& i) { i.hba1c = "6.0"; }, "予備群該当", 1},
        {"pressure medicine only", [](GuidanceInput& i) { i.bloodPressureMedicine = true; }, "予備群該当", 0},
        {"three medicines", [](GuidanceInput& i) {
             i.bloodPressureMedicine = i.glucoseMedicine = i.cholesterolMedicine = true; }, "基準該当", 0},
        {"all risks", [](GuidanceInput& i) { i.systolic = "140"; i.triglycerides = "200"; i.hba1c = "7"; },
         "基準該当", 3},
        {"smoking is no risk", [](GuidanceInput& i) { i.smoker = true; }, "非該当", 0},
    };
    for (const C& c : cases) {
        // A waist of 90 puts every row in class C, where the verdict can vary.
        GuidanceInput in = Man("90");
        c.set(in);
        auto r = JudgeGuidance(in);
        EXPECT_EQ(r.metabolic, c.metabolic) << c.name;
        EXPECT_EQ(r.riskCount, c.count) << c.name;
        EXPECT_EQ(r.stepTwoCaption, std::string("ステップⅡ： ").append(std::to_string(c.count))) << c.name;
    }
    // Outside class C there is no verdict but the risk count.
    GuidanceInput b = Man("80", "26");
    // Waist 80 with BMI 26 is class B. In class C these two risks would give 基準該当.
    b.systolic = "150";
    b.hdl = "30";
    EXPECT_EQ(JudgeGuidance(b).metabolic, "非該当");
    EXPECT_EQ(JudgeGuidance(b).riskCount, 2);
}

TEST(HealthGuidance, LevelByClassRiskSmokingAndAge)
{
    struct C { const char* waist; const char* bmi; int risks; bool smoker; int age; const char* level; };
    // In class C, one risk plus smoking gives 積極的支援 from 40 to 64, 動機付け支援 from 65 to 74 and なし
    // outside that span. Without smoking, one risk gives 動機付け支援 at 39 and at 80 alike. Class B
    // needs two risks and smoking, or three risks, to reach the branch that looks at age. Class A
    // is なし whatever the risks, while an undetermined class leaves the level empty.
    const C cases[] = {
        {"90", "", 1, true, 39, "なし"},
        {"90", "", 1, true, 40, "積極的支援"},
        {"90", "", 1, true, 64, "積極的支援"},
        {"90", "", 1, true, 65, "動機付け支援"},
        {"90", "", 1, true, 74, "動機付け支援"},
        {"90", "", 1, true, 75, "なし"},
        {"90", "", 1, false, 39, "動機付け支援"},
        {"90", "", 1, false, 80, "動機付け支援"},
        {"90", "", 0, true, 50, "なし"},
        {"90", "", 2, false, 50, "積極的支援"},
        {"90", "", 3, false, 70, "動機付け支援"},
        {"80", "26", 0, true, 50, "なし"},
        {"80", "26", 1, true, 80, "動機付け支援"},
        {"80", "26", 2, true, 50, "積極的支援"},
        {"80", "26", 2, false, 50, "動機付け支援"},
        {"80", "26", 3, false, 65, "動機付け支援"},
        {"80", "26", 3, false, 30, "なし"},
        {"80", "20", 3, true, 50, "なし"},
        {"80", "", 3, true, 50, ""},
    };
    for (const C& c : cases) {
        GuidanceInput in = Man(c.waist, c.bmi);
        // The steps build on each other, so a count of 3 sets all three values. Glucose 100 is
        // already enough to count as a risk.
        if (c.risks >= 1) in.systolic = "130";
        if (c.risks >= 2) in.hdl = "39";
        if (c.risks >= 3) in.glucose = "100";
        in.smoker = c.smoker;
        in.birth = BornAged(c.age);
        EXPECT_EQ(JudgeGuidance(in).level, c.level)
            << c.waist << "/" << c.bmi << " n=" << c.risks << " smoker=" << c.smoker << " age=" << c.age;
    }
}

TEST(HealthGuidance, MedicineEndsWithNoGuidanceEvenWithoutClass)
{
    // With the sex unknown there is no class and the level is empty, yet a single medicine still
    // turns it into なし.
    GuidanceInput in = Man("100");
    in.sex = Sex::Unknown;
    EXPECT_EQ(JudgeGuidance(in).level, "");
    in.glucoseMedicine = true;
    EXPECT_EQ(JudgeGuidance(in).level, "なし");

    // Without the medicine this man would get 積極的支援: class C, two risks, aged 50.
    GuidanceInput c = Man("90");
    c.systolic = "150";
    c.hdl = "30";
    c.birth = BornAged(50);
    c.cholesterolMedicine = true;
    EXPECT_EQ(JudgeGuidance(c).level, "なし");
}

TEST(HealthGuidance, AgeFromTheTypedBirthDate)
{
    struct C { const char* birth; const char* today; int age; };
    // The age goes up on the birthday itself, so a birth on 2 April 1960 gives 63 on 1 April 2024
    // and 64 a day later. Surrounding blanks are tolerated. Anything that isn't an eight-digit
    // real date gives 0.
    const C cases[] = {
        {"19600402", "20240401", 63},
        {"19600402", "20240402", 64},
        {" 19600402 ", "20240402", 64},
        {"1960/04/01", "20240402", 0},  // not a number as typed
        {"1960401", "20240402", 0},
        {"", "20240402", 0},
        {"19601301", "20240402", 0},   // eight digits, no date
    };
    for (const C& c : cases) EXPECT_EQ(GuidanceAge(c.birth, c.today), c.age) << c.birth;

    // The age of the judgement day decides: a record reopened after the 65th birthday.
    GuidanceInput in = Man("90");
    // Two risks in class C leave the age to decide. Born on 2 April 1959, he is 64 on the first
    // day and 65 on the next.
    in.systolic = "130";
    in.hdl = "39";
    in.birth = "19590402";
    in.today = "20240401";
    EXPECT_EQ(JudgeGuidance(in).level, "積極的支援");
    in.today = "20240402";
    EXPECT_EQ(JudgeGuidance(in).level, "動機付け支援");
    // With slashes the date can't be read, so the age is 0, which falls below 40 and ends in なし.
    in.birth = "1959/04/02";
    EXPECT_EQ(JudgeGuidance(in).level, "なし");
}
