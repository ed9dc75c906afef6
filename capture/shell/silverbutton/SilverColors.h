#pragma once
// Colour arithmetic of the silver push button. Colours are 0x00BBGGRR values (red in the low byte)
// as the button's properties store them; every channel computed from a fraction is rounded to the
// nearest integer, a half to the even neighbour, with the fractions as single-precision values.
#include <cstdint>
#include <vector>

namespace qz::silver {

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

Rgb SplitRgb(std::uint32_t bgr);
std::uint32_t MakeRgb(const Rgb& c);

Rgb Blend(const Rgb& c1, const Rgb& c2, float f);
Rgb Shift(const Rgb& c, float f);
Rgb BlendPixel(const Rgb& background, const Rgb& picture, double opacity);

// The vertical gradient through the mid colour: one colour per row y1..y2. `percent` places the
// split row between them.
struct RampRows {
    double split = 0;
    std::vector<Rgb> rows;  // rows[i] is the colour of row y1 + i
};
RampRows Ramp(const Rgb& c1, const Rgb& c2, int percent, int y1, int y2);

// The derived colour set.
struct Colors {
    Rgb face, faceDark, focus, text, disabledFace, disabledText, hot, mask, light;
};
inline constexpr std::uint32_t kDefaultBackColor = 14995922;  // &HE4D1D2
inline constexpr std::uint32_t kDefaultMaskColor = 12632256;  // &HC0C0C0
Colors SetColors(std::uint32_t backColor, std::uint32_t foreColor, std::uint32_t maskColor = kDefaultMaskColor);

} // namespace qz::silver
