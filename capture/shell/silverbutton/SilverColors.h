#pragma once
// The silver push button's colour set: the XP button's colours with a darker pressed face.
#include "base/ui/button/ButtonFace.h"

#include <cstdint>

namespace qz::silver {

using paint::Rgb;
using paint::RampRows;
using paint::SplitRgb;
using paint::MakeRgb;
using paint::BlendColor;
using paint::ShadeColor;
using paint::GradientRows;
using button::BlendPixel;
using button::Colors;

inline constexpr std::uint32_t kDefaultBackColor = 14995922;  // &HE4D1D2
inline constexpr std::uint32_t kDefaultMaskColor = button::kDefaultMaskColor;
Colors SetColors(std::uint32_t backColor, std::uint32_t foreColor, std::uint32_t maskColor = kDefaultMaskColor);

} // namespace qz::silver
