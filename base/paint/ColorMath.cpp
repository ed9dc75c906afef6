/*
 * Splits packed colour values into integer channels, calculates on each channel and packs the
 * result again. SplitRgb drops the high byte, so a system colour must first be resolved by
 * TranslateOle or OleToRgb; among the arithmetic functions only OffsetColor does this itself.
 * Fractional results go through RoundHalfEven, while TintColor divides integers and truncates.
 * GradientRows builds its rows from the Rgb form of BlendColor.
 */
#include "base/paint/ColorMath.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace qz::paint {
namespace {

int Mix(int a, int b, float f) { return RoundHalfEven(a + static_cast<double>(f) * (b - a)); }

// No masking is done: each channel must already lie in 0..255, or its bits run into the next one.
// (0, 78, 152) packs to 0x00984E00.
constexpr std::uint32_t Bgr(int r, int g, int b)
{
    return static_cast<std::uint32_t>(r) | static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b) << 16;
}

// Indices 0..30 of the desktop's colour list.
constexpr std::array<std::uint32_t, 31> kSystemColors = {
    Bgr(212, 208, 200),  // 0 scroll bar
    Bgr(0, 78, 152),     // 1 desktop
    Bgr(0, 84, 227),     // 2 active caption
    Bgr(122, 150, 223),  // 3 inactive caption
    Bgr(255, 255, 255),  // 4 menu
    Bgr(255, 255, 255),  // 5 window
    Bgr(0, 0, 0),        // 6 window frame
    Bgr(0, 0, 0),        // 7 menu text
    Bgr(0, 0, 0),        // 8 window text
    Bgr(255, 255, 255),  // 9 caption text
    Bgr(212, 208, 200),  // 10 active border
    Bgr(212, 208, 200),  // 11 inactive border
    Bgr(128, 128, 128),  // 12 application workspace
    Bgr(49, 106, 197),   // 13 highlight
    Bgr(255, 255, 255),  // 14 highlight text
    Bgr(236, 233, 216),  // 15 button face
    Bgr(172, 168, 153),  // 16 button shadow
    Bgr(172, 168, 153),  // 17 grey text
    Bgr(0, 0, 0),        // 18 button text
    Bgr(216, 228, 248),  // 19 inactive caption text
    Bgr(255, 255, 255),  // 20 button highlight
    Bgr(113, 111, 100),  // 21 3-D dark shadow
    Bgr(241, 239, 226),  // 22 3-D light
    Bgr(0, 0, 0),        // 23 tooltip text
    Bgr(255, 255, 225),  // 24 tooltip back
    Bgr(181, 181, 181),  // 25 (unnamed)
    Bgr(0, 0, 128),      // 26 hot-tracked item
    Bgr(61, 149, 255),   // 27 active caption gradient
    Bgr(157, 185, 235),  // 28 inactive caption gradient
    Bgr(49, 106, 197),   // 29 menu highlight
    Bgr(236, 233, 216),  // 30 menu bar
};

int Channel(std::uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }

} // namespace

// nearbyint follows the current floating-point rounding mode; halves go to even only while the
// default mode is in force.
int RoundHalfEven(double v) { return static_cast<int>(std::nearbyint(v)); }

Rgb SplitRgb(std::uint32_t bgr) { return {Channel(bgr, 0), Channel(bgr, 8), Channel(bgr, 16)}; }

std::uint32_t MakeRgb(const Rgb& c) { return Bgr(c.r, c.g, c.b); }

// On false the output argument is left as it was.
bool SystemColor(int index, std::uint32_t& rgb)
{
    if (index < 0 || index >= static_cast<int>(kSystemColors.size())) return false;
    rgb = kSystemColors[static_cast<std::size_t>(index)];
    return true;
}

std::optional<std::uint32_t> TranslateOle(std::uint32_t ole)
{
    // The high byte selects the kind of colour. For 0x80 the two middle bytes must be zero and the
    // low byte must be a table index: 0x8000000F gives entry 15, while 0x80000100 and 0x8000001F
    // give no value.
    switch (ole >> 24) {
    case 0x00:
    case 0x02:
        return ole & 0xFFFFFF;
    case 0x80: {
        std::uint32_t rgb = 0;
        if ((ole & 0x00FFFF00) != 0 || !SystemColor(static_cast<int>(ole & 0xFF), rgb)) return std::nullopt;
        return rgb;
    }
    default:
        return std::nullopt;
    }
}

// A failed translation and a real black both come out as 0; callers that must tell them apart need
// TranslateOle.
std::uint32_t OleToRgb(std::uint32_t ole) { return TranslateOle(ole).value_or(0); }

Rgb BlendColor(const Rgb& a, const Rgb& b, float f) { return {Mix(a.r, b.r, f), Mix(a.g, b.g, f), Mix(a.b, b.b, f)}; }

std::uint32_t BlendColor(std::uint32_t a, std::uint32_t b, float f)
{
    // Without clamping a channel can leave 0..255 only with a factor outside 0..1; keep it in range
    // so it cannot spill into the neighbouring channel.
    Rgb c = BlendColor(SplitRgb(a), SplitRgb(b), f);
    for (int* v : {&c.r, &c.g, &c.b}) *v = std::clamp(*v, 0, 255);
    return MakeRgb(c);
}

Rgb ShadeColor(const Rgb& c, float f)
{
    // One bound per direction is enough for a channel in 0..255, since a positive factor cannot
    // take it below 0 nor a negative one above 255. The float factor matters at halves: 201 with
    // -0.1f is just under 175.5 and gives 175, where an exact -25.5 would give 176.
    auto one = [f](int v) {
        const int r = RoundHalfEven(v + static_cast<double>(f) * 255);
        return f > 0 ? std::min(r, 255) : std::max(r, 0);
    };
    return {one(c.r), one(c.g), one(c.b)};
}

std::uint32_t ShadeColor(std::uint32_t c, float f) { return MakeRgb(ShadeColor(SplitRgb(c), f)); }

std::uint32_t TintColor(std::uint32_t c, int amount)
{
    // The division truncates: amount 128 on channel 100 is 128 + 12700 / 255 = 128 + 49 = 177.
    auto one = [amount](int x) { return std::min(amount + ((255 - amount) * x) / 255, 255); };
    const Rgb s = SplitRgb(c);
    return MakeRgb({one(s.r), one(s.g), one(s.b)});
}

std::uint32_t AverageColor(std::uint32_t c1, std::uint32_t c2)
{
    const Rgb a = SplitRgb(c1), b = SplitRgb(c2);
    // Dividing by 2.0 keeps the half for the rounding: 1 and 2 give 2, and so do 2 and 3.
    auto one = [](int x, int y) { return RoundHalfEven((x + y) / 2.0); };
    return MakeRgb({one(a.r, b.r), one(a.g, b.g), one(a.b, b.b)});
}

std::uint32_t MixColors(std::uint32_t first, std::uint32_t second, std::uint8_t weight)
{
    // Unlike the float factors of BlendColor, this weight is calculated in double throughout.
    const double f = weight / 255.0;
    auto one = [f](int a, int b) { return RoundHalfEven((1 - f) * b + f * a); };
    const Rgb a = SplitRgb(first), b = SplitRgb(second);
    return MakeRgb({one(a.r, b.r), one(a.g, b.g), one(a.b, b.b)});
}

std::uint32_t OffsetColor(std::uint32_t ole, int offset)
{
    const Rgb c = SplitRgb(OleToRgb(ole));
    auto one = [offset](int v) { return std::clamp(v + offset, 0, 255); };
    return MakeRgb({one(c.r), one(c.g), one(c.b)});
}

RampRows GradientRows(const Rgb& c1, const Rgb& c2, int percent, int y1, int y2)
{
    // An inverted range becomes the single row y1, so the result has at least one row.
    y2 = std::max(y2, y1);
    percent = std::clamp(percent, 0, 100);
    const Rgb m = BlendColor(c1, c2, 0.5f);
    RampRows out;
    // For rows 0..20 at 50 percent the split is 0 + 50 * 19 / 100 = 9.5: rows 0 to 9 run from c1
    // towards the mean, rows 10 to 20 from the mean to c2.
    float s = static_cast<float>(y1) + static_cast<float>(percent) * static_cast<float>(y2 - y1 - 1) / 100.0f;
    // A split of 0 would make row 0 divide 0 by 0 below.
    if (s == 0.0f) s = 1.0f;
    out.split = s;
    for (int y = y1; y <= y2; ++y) {
        if (static_cast<float>(y) <= s) {
            out.rows.push_back(BlendColor(c1, m, static_cast<float>(y) / s));
        } else {
            // Reached only when y > s, and y never exceeds y2, so the divisor is positive. At y =
            // y2 the factor is 1, which gives c2.
            out.rows.push_back(BlendColor(m, c2, (static_cast<float>(y) - s) / (static_cast<float>(y2) - s)));
        }
    }
    return out;
}

} // namespace qz::paint
