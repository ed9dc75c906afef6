#pragma once
// The eight evaluation grades of the 9050 health check ("9050010" to "9050080"): one-character
// codes from the stored BMI and blood pressure and six laboratory values of the result set.
// "0" means a value the evaluation needs is missing or no number.
#include "main/healthcheck/Measures.h"

#include <array>
#include <functional>
#include <string>
#include <string_view>

namespace qz::healthcheck {

// The laboratory codes the evaluations read (the codes the lab import stores them under).
namespace lab9050 {
inline constexpr std::string_view kLipidItem = "9Z9900000000001";
inline constexpr std::string_view kTriglycerides = "3F0150000022901";
inline constexpr std::string_view kAlt = "3B0450000022901";
inline constexpr std::string_view kGammaGt = "3B0900000022901";
inline constexpr std::string_view kGlucose = "3D0100000022901";
inline constexpr std::string_view kUricAcid = "3C0200000022901";
inline constexpr std::string_view kCreatinine = "3C0150000022901";
inline constexpr std::string_view kHaemoglobin = "2A0300000019301";
} // namespace lab9050

inline constexpr std::array<std::string_view, 8> kEvaluationCodes = {
    "9050010", "9050020", "9050030", "9050040", "9050050", "9050060", "9050070", "9050080"};

struct EvaluationInput {
    Sex sex = Sex::Unknown;
    std::string bmi, systolic, diastolic;  // as the store formats them
    // The stored value of a laboratory code in the result set ("" when it has none).
    std::function<std::string(std::string_view code)> labValue;
};

// The grades in the order of kEvaluationCodes.
std::array<std::string, 8> EvaluationGrades(const EvaluationInput& in);

} // namespace qz::healthcheck
