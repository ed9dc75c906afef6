#include "main/healthcheck/Guidance.h"

#include "base/foundation/Text.h"

namespace qz::healthcheck {

namespace {

inline constexpr const char* kActive = "積極的支援";
inline constexpr const char* kMotivation = "動機付け支援";
inline constexpr const char* kNone = "なし";

bool AtLeast(const std::string& text, double limit)
{
    auto v = NumberOf(text);
    return v && *v >= limit;
}

bool Below(const std::string& text, double limit)
{
    auto v = NumberOf(text);
    return v && *v < limit;
}

std::string StepOneClass(const GuidanceInput& in)
{
    double waistLimit = 0;
    if (in.sex == Sex::Male) waistLimit = 85;
    else if (in.sex == Sex::Female) waistLimit = 90;
    else return {};
    auto waist = NumberOf(in.waist);
    if (!waist) return {};
    if (*waist >= waistLimit) return "C";
    auto bmi = NumberOf(in.bmi);
    if (!bmi) return {};
    return *bmi >= 25 ? "B" : "A";
}

const char* AgeRule(int age)
{
    if (age >= 40 && age <= 64) return kActive;
    if (age >= 65 && age <= 74) return kMotivation;
    return kNone;
}

} // namespace

int GuidanceAge(std::string_view typedBirth, std::string_view today)
{
    std::string cleaned;
    for (char c : TrimView(typedBirth))
        if (c != '/' && c != '-') cleaned += c;
    if (cleaned.size() != 8 || !IsNumeric(typedBirth)) return 0;
    // Eight digits that are no calendar date (month 13) give no age either.
    return AgeInYears(cleaned, today).value_or(0);
}

GuidanceResult JudgeGuidance(const GuidanceInput& in)
{
    GuidanceResult r;
    r.stepOneClass = StepOneClass(in);
    r.stepOneCaption = "ステップⅠ：" + r.stepOneClass;

    bool pressure = AtLeast(in.systolic, 130) || AtLeast(in.diastolic, 85);
    bool lipids = AtLeast(in.triglycerides, 150) || Below(in.hdl, 40);
    int metabolicFlags = (in.bloodPressureMedicine || pressure) + (in.cholesterolMedicine || lipids) +
                         (in.glucoseMedicine || AtLeast(in.glucose, 110) || AtLeast(in.hba1c, 6.0));
    if (r.stepOneClass == "C" && metabolicFlags >= 2) r.metabolic = "基準該当";
    else if (r.stepOneClass == "C" && metabolicFlags == 1) r.metabolic = "予備群該当";
    else r.metabolic = "非該当";

    r.riskCount = pressure + lipids + (AtLeast(in.glucose, 100) || AtLeast(in.hba1c, 5.6));
    r.stepTwoCaption = std::string("ステップⅡ： ").append(std::to_string(r.riskCount));

    if (in.bloodPressureMedicine || in.glucoseMedicine || in.cholesterolMedicine) {
        r.level = kNone;
        return r;
    }
    const int n = r.riskCount;
    auto byAge = [&] { return AgeRule(GuidanceAge(in.birth, in.today)); };
    if (r.stepOneClass == "C") {
        if (n == 0) r.level = kNone;
        else if (n == 1) r.level = in.smoker ? byAge() : kMotivation;
        else r.level = byAge();
    } else if (r.stepOneClass == "B") {
        if (n == 0) r.level = kNone;
        else if (n == 1) r.level = kMotivation;
        else if (n == 2) r.level = in.smoker ? byAge() : kMotivation;
        else r.level = byAge();
    } else if (r.stepOneClass == "A") {
        r.level = kNone;
    }
    return r;
}

} // namespace qz::healthcheck
