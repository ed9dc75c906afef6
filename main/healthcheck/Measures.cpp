#include "main/healthcheck/Measures.h"

#include "base/foundation/Dates.h"
#include "base/foundation/Text.h"

#include <charconv>
#include <chrono>

namespace qz::healthcheck {

namespace {

// The number part of a text IsNumeric accepted, without blanks and a leading "+" (from_chars reads
// neither); from_chars keeps the reading independent of the process locale.
std::string_view NumberPart(std::string_view text)
{
    std::string_view t = TrimView(text);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    return t;
}

template <typename T>
std::optional<T> Parse(std::string_view text)
{
    if (!IsNumeric(text)) return std::nullopt;
    std::string_view t = NumberPart(text);
    T v{};
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
    return v;
}

} // namespace

Sex SexFromCode(std::string_view code)
{
    if (code == "1") return Sex::Male;
    if (code == "2") return Sex::Female;
    return Sex::Unknown;
}

std::optional<double> NumberOf(std::string_view text) { return Parse<double>(text); }
std::optional<float> SingleOf(std::string_view text) { return Parse<float>(text); }

std::optional<int> AgeInYears(std::string_view birth, std::string_view reference)
{
    if (!IsYmdDate(birth) || !IsYmdDate(reference)) return std::nullopt;
    // AgeCalc counts completed years by the month and day, which is the same floor for real dates.
    int years = 0, months = 0;
    if (AgeCalc(birth, reference, years, months) != 0) return std::nullopt;
    return years;
}

std::string PlainDecimal(double value)
{
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    if (ec != std::errc()) return {};
    std::string s(buf, end);
    return s == "-0" ? "0" : s;
}

std::optional<BodyFigures> BodyFiguresOf(std::string_view heightCm, std::string_view weightKg)
{
    auto height = NumberOf(heightCm);
    auto weight = NumberOf(weightKg);
    if (!height || !weight) return std::nullopt;
    if (*height == 0) return BodyFigures{};
    // The figures are taken from the height in metres, squared in double precision, as the forms
    // have always computed them: 1.7 m squared falls just below 2.89, so its upper weight rounds to
    // 72.2 and the stored figures stay the ones earlier records were given.
    const double m = *height / 100;
    const double m2 = m * m;
    return BodyFigures{PlainDecimal(RoundOff(*weight / m2, 1)), PlainDecimal(RoundOff(m2 * 22, 1)),
                       PlainDecimal(RoundOff(m2 * 25, 1))};
}

} // namespace qz::healthcheck
