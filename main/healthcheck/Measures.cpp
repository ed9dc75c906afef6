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

bool IsCalendarDate(std::string_view ymd)
{
    if (ymd.size() != 8) return false;
    int y = 0;
    unsigned m = 0, d = 0;
    auto digits = [&](std::size_t from, std::size_t n, auto& out) {
        auto [end, ec] = std::from_chars(ymd.data() + from, ymd.data() + from + n, out);
        return ec == std::errc() && end == ymd.data() + from + n;
    };
    for (char c : ymd)
        if (c < '0' || c > '9') return false;
    if (!digits(0, 4, y) || !digits(4, 2, m) || !digits(6, 2, d)) return false;
    return std::chrono::year_month_day{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}}.ok();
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
    if (!IsCalendarDate(birth) || !IsCalendarDate(reference)) return std::nullopt;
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
    // Square the centimetres and scale last: 170 cm squared is exactly 28900, so 2.89 m² x 25 is
    // exactly 72.25 and rounds to 72.3 (via metres the product falls just below the half).
    const double cm2 = *height * *height;
    return BodyFigures{PlainDecimal(RoundOff(*weight * 10000 / cm2, 1)), PlainDecimal(RoundOff(cm2 * 22 / 10000, 1)),
                       PlainDecimal(RoundOff(cm2 * 25 / 10000, 1))};
}

} // namespace qz::healthcheck
