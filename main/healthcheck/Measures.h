#pragma once
// What the health-check forms compute from the values they show: numbers read from a box, the
// examinee's age and the body-mass figures. Plain functions over texts; the forms feed them.
#include <optional>
#include <string>
#include <string_view>

namespace qz::healthcheck {

enum class Sex { Unknown, Male, Female };
// "1" male, "2" female, anything else neither.
Sex SexFromCode(std::string_view code);

// A box's text as a number when the whole text (blanks around allowed) is one (IsNumeric).
std::optional<double> NumberOf(std::string_view text);
// The same, converted straight to single precision: the grades compare single-precision values
// with single-precision limits, so a value written like a limit (1.1, 11.4) equals it.
std::optional<float> SingleOf(std::string_view text);

// Completed years from birth to the reference day, both "YYYYMMDD": floor((ref - birth) / 10000).
// nullopt when either is not a calendar date.
std::optional<int> AgeInYears(std::string_view birth, std::string_view reference);

// BMI, standard weight (BMI 22) and upper-limit weight (BMI 25), each rounded half away from zero
// to one decimal and written as its plain decimal text ("22.5", "20").
struct BodyFigures {
    std::string bmi, standardWeight, upperWeight;
};
// nullopt when the height or the weight is empty or no number (the boxes stay as they are).
// A height of 0 gives three empty texts: there is no BMI to show.
std::optional<BodyFigures> BodyFiguresOf(std::string_view heightCm, std::string_view weightKg);
// A number as its shortest decimal text: 20 -> "20", 22.5 -> "22.5".
std::string PlainDecimal(double value);

} // namespace qz::healthcheck
