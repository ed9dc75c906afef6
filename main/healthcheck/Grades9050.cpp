#include "main/healthcheck/Grades9050.h"

#include <initializer_list>

namespace qz::healthcheck {

namespace {

// Grade by bands: the first step whose limit the value is below (or at most, when inclusive)
// gives its grade; a value past every step gets `above`.
struct Step {
    float limit;
    bool inclusive;
    const char* grade;
};

std::string Banded(std::optional<float> v, std::initializer_list<Step> steps, const char* above)
{
    if (!v) return "0";
    for (const Step& s : steps)
        if (s.inclusive ? *v <= s.limit : *v < s.limit) return s.grade;
    return above;
}

std::string BloodPressure(std::optional<float> sys, std::optional<float> dia)
{
    if (!sys || !dia) return "0";
    if (*sys <= 140.0f && *dia <= 90.0f) return "1";
    if (*sys >= 150.0f || *dia >= 95.0f) return "3";
    return "2";
}

std::string Lipids(std::optional<float> item, std::optional<float> tg)
{
    if (!item || !tg) return "0";
    if (*item >= 2.5f) return "4";
    if (*tg >= 150.0f) return "2";
    return "1";
}

std::string Liver(std::optional<float> alt, std::optional<float> ggt)
{
    // A high γ-GT decides whatever ALT is, even when ALT is missing.
    if (ggt && *ggt >= 100.0f) return "3";
    if (!ggt) return "0";
    return Banded(alt, {{35.0f, false, "1"}, {60.0f, false, "2"}, {100.0f, false, "3"}}, "5");
}

} // namespace

std::array<std::string, 8> EvaluationGrades(const EvaluationInput& in)
{
    auto lab = [&](std::string_view code) {
        return in.labValue ? SingleOf(in.labValue(code)) : std::nullopt;
    };
    const bool male = in.sex == Sex::Male, female = in.sex == Sex::Female;

    std::array<std::string, 8> g;
    g[0] = Banded(SingleOf(in.bmi), {{25.0f, false, "1"}}, "3");
    g[1] = BloodPressure(SingleOf(in.systolic), SingleOf(in.diastolic));
    g[2] = Lipids(lab(lab9050::kLipidItem), lab(lab9050::kTriglycerides));
    g[3] = Liver(lab(lab9050::kAlt), lab(lab9050::kGammaGt));
    g[4] = Banded(lab(lab9050::kGlucose), {{110.0f, false, "1"}}, "2");
    g[5] = Banded(lab(lab9050::kUricAcid), {{7.0f, false, "1"}, {9.0f, false, "3"}}, "4");
    // The sex-bound limits need a sex; without one the value cannot be graded.
    auto creatinine = lab(lab9050::kCreatinine);
    auto haemoglobin = lab(lab9050::kHaemoglobin);
    if (male) {
        g[6] = Banded(creatinine, {{1.1f, true, "1"}, {1.4f, false, "3"}}, "5");
        g[7] = Banded(haemoglobin, {{13.0f, false, "3"}}, "1");
    } else if (female) {
        g[6] = Banded(creatinine, {{0.8f, true, "1"}, {1.1f, false, "3"}}, "5");
        g[7] = Banded(haemoglobin, {{11.4f, false, "3"}}, "1");
    } else {
        g[6] = g[7] = "0";
    }
    return g;
}

} // namespace qz::healthcheck
