#pragma once
// The silver push button's colour set, on the controls' shared colour arithmetic.
#include "main/controls/paint/ColorMath.h"

#include <cstdint>

namespace qz::silver {

using paint::Rgb;
using paint::RampRows;
using paint::SplitRgb;
using paint::MakeRgb;
using paint::BlendColor;
using paint::ShadeColor;
using paint::GradientRows;

// The picture drawn over the face at an opacity (0..1), rounded and kept in 0..255.
Rgb BlendPixel(const Rgb& background, const Rgb& picture, double opacity);

// The derived colour set.
struct Colors {
    Rgb face, faceDark, focus, text, disabledFace, disabledText, hot, mask, light;
};
inline constexpr std::uint32_t kDefaultBackColor = 14995922;  // &HE4D1D2
inline constexpr std::uint32_t kDefaultMaskColor = 12632256;  // &HC0C0C0
Colors SetColors(std::uint32_t backColor, std::uint32_t foreColor, std::uint32_t maskColor = kDefaultMaskColor);

} // namespace qz::silver
