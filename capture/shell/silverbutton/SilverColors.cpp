#include "capture/shell/silverbutton/SilverColors.h"

#include <algorithm>
#include <cmath>

namespace qz::silver {
namespace {

// Half to even, as the original arithmetic rounds. The fraction keeps its single-precision value
// but the product is taken in double, so 0.1 x 255 lands just above 25.5 as it did there.
int Round(double v) { return static_cast<int>(std::nearbyint(v)); }

int Mix(int a, int b, float f) { return Round(a + static_cast<double>(f) * (b - a)); }

} // namespace

Rgb SplitRgb(std::uint32_t bgr)
{
    return {static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF), static_cast<int>((bgr >> 16) & 0xFF)};
}

std::uint32_t MakeRgb(const Rgb& c)
{
    return static_cast<std::uint32_t>(c.r) + 256u * static_cast<std::uint32_t>(c.g) +
           65536u * static_cast<std::uint32_t>(c.b);
}

Rgb Blend(const Rgb& c1, const Rgb& c2, float f) { return {Mix(c1.r, c2.r, f), Mix(c1.g, c2.g, f), Mix(c1.b, c2.b, f)}; }

Rgb Shift(const Rgb& c, float f)
{
    auto one = [f](int v) {
        const int r = Round(v + static_cast<double>(f) * 255);
        return f > 0 ? std::min(r, 255) : std::max(r, 0);
    };
    return {one(c.r), one(c.g), one(c.b)};
}

Rgb BlendPixel(const Rgb& bg, const Rgb& pic, double opacity)
{
    auto one = [opacity](int b, int p) { return std::clamp(Round(b + opacity * (p - b)), 0, 255); };
    return {one(bg.r, pic.r), one(bg.g, pic.g), one(bg.b, pic.b)};
}

RampRows Ramp(const Rgb& c1, const Rgb& c2, int percent, int y1, int y2)
{
    y2 = std::max(y2, y1);
    percent = std::clamp(percent, 0, 100);
    const Rgb m = Blend(c1, c2, 0.5f);
    RampRows out;
    float s = static_cast<float>(y1) + static_cast<float>(percent) * static_cast<float>(y2 - y1 - 1) / 100.0f;
    if (s == 0.0f) s = 1.0f;
    out.split = s;
    for (int y = y1; y <= y2; ++y) {
        if (static_cast<float>(y) <= s) {
            out.rows.push_back(Blend(c1, m, static_cast<float>(y) / s));
        } else {
            out.rows.push_back(Blend(m, c2, (static_cast<float>(y) - s) / (static_cast<float>(y2) - s)));
        }
    }
    return out;
}

Colors SetColors(std::uint32_t backColor, std::uint32_t foreColor, std::uint32_t maskColor)
{
    Colors c;
    c.face = SplitRgb(backColor);
    c.faceDark = Shift(c.face, -0.1f);
    c.focus = {137, 173, 228};
    c.text = SplitRgb(foreColor);
    c.light = {255, 255, 255};
    c.disabledFace = Blend(c.face, c.light, 0.8f);
    c.disabledText = Blend(c.text, c.light, 0.6f);
    c.hot = {248, 179, 48};
    c.mask = SplitRgb(maskColor);
    return c;
}

} // namespace qz::silver
