/*
 * Checks the grades from EvaluationGrades, which turns the stored body and blood pressure values
 * plus looked-up laboratory results into eight short grade strings. Positions 0 and 1 come from
 * the BMI and pressure strings, and positions 2 to 7 from whatever labValue returns for a code.
 * Each table row fills one input, grades it and compares a single position, mostly with values on
 * either side of a limit. Grade "0" is what comes back when a needed value is missing or can't be
 * read as a number.
 */
#include "main/healthcheck/Grades9050.h"

#include <gtest/gtest.h>

#include <map>

using namespace qz::healthcheck;
namespace lab = qz::healthcheck::lab9050;

namespace {

// One grade of a man (or `sex`) whose result set holds only `labs`.
std::string Grade(std::size_t index, std::map<std::string_view, std::string> labs, Sex sex = Sex::Male,
                  const char* bmi = "22.0", const char* sys = "120.0", const char* dia = "80.0")
{
    EvaluationInput in;
    in.sex = sex;
    in.bmi = bmi;
    in.systolic = sys;
    in.diastolic = dia;
    // The closure holds its own copy of the map, so it doesn't depend on the caller's. A code that
    // isn't in the map yields an empty string, which the grader takes as no result.
    in.labValue = [labs](std::string_view code) {
        auto it = labs.find(code);
        return it == labs.end() ? std::string() : it->second;
    };
    // The index isn't checked here, so it must stay within 0 to 7.
    return EvaluationGrades(in)[index];
}

} // namespace

TEST(HealthGrades9050, BmiAndBloodPressureFromTheStoredBoxes)
{
    struct C { const char* bmi; const char* sys; const char* dia; const char* bmiGrade; const char* bpGrade; };
    // The worse of the two pressures decides: 120/95 gets "3" for its diastolic value alone, while
    // 145/94 stays at "2". If either one is empty the pressure grade is "0", however normal the
    // other is.
    const C cases[] = {
        {"24.9", "140.0", "90.0", "1", "1"},
        {"25.0", "141.0", "80.0", "3", "2"},
        {"", "150.0", "80.0", "0", "3"},
        {"22.0", "120.0", "95.0", "1", "3"},
        {"22.0", "120.0", "", "1", "0"},
        {"22.0", "", "80.0", "1", "0"},
        {"22.0", "145.0", "94.0", "1", "2"},
    };
    for (const C& c : cases) {
        EXPECT_EQ(Grade(0, {}, Sex::Male, c.bmi, c.sys, c.dia), c.bmiGrade) << c.bmi;
        EXPECT_EQ(Grade(1, {}, Sex::Male, c.bmi, c.sys, c.dia), c.bpGrade) << c.sys << "/" << c.dia;
    }
}

TEST(HealthGrades9050, LaboratoryGrades)
{
    struct C { std::size_t index; std::map<std::string_view, std::string> labs; Sex sex; const char* grade; };
    // Rows with two values pin the order of the decisions. ALT 120 gives "5" with γ-GT 50, but "3"
    // with γ-GT 150, because a γ-GT from 100 up settles the grade before ALT counts, even when ALT
    // is absent. Below 100, ALT is required. A result such as "＜50" isn't a plain number and
    // grades "0".
    const C cases[] = {
        // lipids
        {2, {{lab::kLipidItem, "2.5"}, {lab::kTriglycerides, "100"}}, Sex::Male, "4"},
        {2, {{lab::kLipidItem, "2.4"}, {lab::kTriglycerides, "150"}}, Sex::Male, "2"},
        {2, {{lab::kLipidItem, "2.4"}, {lab::kTriglycerides, "149"}}, Sex::Male, "1"},
        {2, {{lab::kLipidItem, "2.4"}}, Sex::Male, "0"},
        // liver: a high γ-GT comes first
        {3, {{lab::kAlt, "20"}, {lab::kGammaGt, "100"}}, Sex::Male, "3"},
        {3, {{lab::kAlt, "120"}, {lab::kGammaGt, "150"}}, Sex::Male, "3"},
        {3, {{lab::kAlt, "120"}, {lab::kGammaGt, "50"}}, Sex::Male, "5"},
        {3, {{lab::kAlt, "35"}, {lab::kGammaGt, "99"}}, Sex::Male, "2"},
        {3, {{lab::kAlt, "34"}, {lab::kGammaGt, "99"}}, Sex::Male, "1"},
        {3, {{lab::kAlt, "99"}, {lab::kGammaGt, "99"}}, Sex::Male, "3"},
        {3, {{lab::kGammaGt, "120"}}, Sex::Male, "3"},
        {3, {{lab::kGammaGt, "50"}}, Sex::Male, "0"},
        {3, {{lab::kAlt, "20"}}, Sex::Male, "0"},
        // glucose, uric acid
        {4, {{lab::kGlucose, "109"}}, Sex::Male, "1"},
        {4, {{lab::kGlucose, "110"}}, Sex::Male, "2"},
        {4, {{lab::kGlucose, "＜50"}}, Sex::Male, "0"},
        {5, {{lab::kUricAcid, "6.9"}}, Sex::Male, "1"},
        {5, {{lab::kUricAcid, "7"}}, Sex::Male, "3"},
        {5, {{lab::kUricAcid, "9"}}, Sex::Male, "4"},
        // creatinine and haemoglobin by sex, single-precision limits
        {6, {{lab::kCreatinine, "1.1"}}, Sex::Male, "1"},
        {6, {{lab::kCreatinine, "1.2"}}, Sex::Male, "3"},
        {6, {{lab::kCreatinine, "1.4"}}, Sex::Male, "5"},
        {6, {{lab::kCreatinine, "0.8"}}, Sex::Female, "1"},
        {6, {{lab::kCreatinine, "0.9"}}, Sex::Female, "3"},
        {6, {{lab::kCreatinine, "1.1"}}, Sex::Female, "5"},
        {6, {{lab::kCreatinine, "0.8"}}, Sex::Unknown, "0"},
        {7, {{lab::kHaemoglobin, "12.9"}}, Sex::Male, "3"},
        {7, {{lab::kHaemoglobin, "13"}}, Sex::Male, "1"},
        {7, {{lab::kHaemoglobin, "11.3"}}, Sex::Female, "3"},
        {7, {{lab::kHaemoglobin, "11.4"}}, Sex::Female, "1"},
    };
    // The index picks both the grade and its code for the failure text. Each row needs at least
    // one laboratory value, since begin() of an empty map must not be dereferenced.
    for (const C& c : cases)
        EXPECT_EQ(Grade(c.index, c.labs, c.sex), c.grade)
            << qz::healthcheck::kEvaluationCodes[c.index] << " " << c.labs.begin()->second;
}

TEST(HealthGrades9050, NoLaboratoryValuesStillGradesTheBoxes)
{
    // labValue stays unset for the first check, so the grader has to cope with having no lookup at
    // all.
    EvaluationInput in;
    in.sex = Sex::Female;
    in.bmi = "26.0";
    in.systolic = "150.0";
    in.diastolic = "80.0";
    const std::array<std::string, 8> expected = {"3", "3", "0", "0", "0", "0", "0", "0"};
    EXPECT_EQ(EvaluationGrades(in), expected);
    // A lookup that finds nothing must give the same grades as no lookup.
    in.labValue = [](std::string_view) { return std::string(); };
    EXPECT_EQ(EvaluationGrades(in), expected);
}
