#include "capture/shell/silverbutton/SilverColors.h"

#include <algorithm>

namespace qz::silver {

Rgb BlendPixel(const Rgb& bg, const Rgb& pic, double opacity)
{
    auto one = [opacity](int b, int p) { return std::clamp(paint::RoundHalfEven(b + opacity * (p - b)), 0, 255); };
    return {one(bg.r, pic.r), one(bg.g, pic.g), one(bg.b, pic.b)};
}

Colors SetColors(std::uint32_t backColor, std::uint32_t foreColor, std::uint32_t maskColor)
{
    Colors c;
    c.face = SplitRgb(backColor);
    c.faceDark = ShadeColor(c.face, -0.1f);
    c.focus = {137, 173, 228};
    c.text = SplitRgb(foreColor);
    c.light = {255, 255, 255};
    c.disabledFace = BlendColor(c.face, c.light, 0.8f);
    c.disabledText = BlendColor(c.text, c.light, 0.6f);
    c.hot = {248, 179, 48};
    c.mask = SplitRgb(maskColor);
    return c;
}

} // namespace qz::silver
