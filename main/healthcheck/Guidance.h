#pragma once
// The judgement of the specific health check: the waist/BMI class, the metabolic-syndrome verdict,
// the risk count of the guidance stratification and the guidance level, from the values the form
// shows. A box that holds no number makes its test false; nothing here is an error.
#include "main/healthcheck/Measures.h"

#include <string>
#include <string_view>

namespace qz::healthcheck {

struct GuidanceInput {
    Sex sex = Sex::Unknown;
    std::string waist, bmi;
    std::string systolic, diastolic;  // first measurement only
    std::string triglycerides, hdl;
    std::string glucose, hba1c;       // fasting glucose
    bool bloodPressureMedicine = false, glucoseMedicine = false, cholesterolMedicine = false;
    bool smoker = false;
    std::string birth;                // as typed in the birth-date box
    std::string today;                // "YYYYMMDD" of the judgement day
};

struct GuidanceResult {
    std::string stepOneClass;     // "A", "B", "C" or ""
    std::string stepOneCaption;   // "ステップⅠ：" + class
    std::string metabolic;        // "基準該当", "予備群該当", "非該当"
    int riskCount = 0;            // 0 to 3
    std::string stepTwoCaption;   // "ステップⅡ： " + count
    std::string level;            // "積極的支援", "動機付け支援", "なし" or ""
};

GuidanceResult JudgeGuidance(const GuidanceInput& in);

// The age the level uses: the typed birth date with blanks, "/" and "-" removed must be eight
// characters while the typed text itself is a number, and a calendar date; anything else is 0.
int GuidanceAge(std::string_view typedBirth, std::string_view today);

} // namespace qz::healthcheck
