/*
 * Computes tab rectangles, caption boxes and gradient rows as plain numbers, with no drawing and
 * no state kept between calls. LayoutTabbedDialog derives each close box from its finished tab
 * rectangle through ControlBoxOf. CurvedRows works on its own, turning one rectangle into coloured
 * spans from top to bottom.
 */
#include "main/controls/tab/TabLayout.h"

#include "base/paint/ColorMath.h"

#include <algorithm>

namespace qz::tab {

TabRect ControlBoxOf(const TabRect& tab) { return {tab.right - 13, tab.top + 6, tab.right - 3, tab.top + 16}; }

std::vector<TabBoxes> LayoutTabbedDialog(int width, int count, int active, int activeHeight, int inactiveHeight)
{
    std::vector<TabBoxes> out;
    if (count < 1) return out;
    const int strip = std::max(activeHeight, inactiveHeight);
    const int w = paint::RoundHalfEven(static_cast<double>(width) / count);
    out.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        TabRect r;
        r.left = i * w;
        // The last tab absorbs the rounding: width 101 with 2 tabs gives w = 50, so the tabs span
        // 0..50 and 50..100.
        r.right = i == count - 1 ? width - 1 : r.left + w;
        r.top = strip - (i == active ? activeHeight : inactiveHeight);
        r.bottom = strip;
        out.push_back({r, ControlBoxOf(r)});
    }
    return out;
}

TabRect CentreCaption(const TabRect& tab, int tw, int th)
{
    // For a tab from 0 to 50 and a 20-pixel caption this is 31 / 2 = 15.5, rounded to 16, and the
    // box ends at 38.
    const int x0 = paint::RoundHalfEven((tab.left + tab.right + 1 - tw) / 2.0);
    const int y0 = paint::RoundHalfEven((tab.top + tab.bottom + 3 - th) / 2.0);
    return {x0, y0, x0 + tw + 2, y0 + th + 1};
}

std::vector<Span> CurvedRows(const TabRect& r, std::uint32_t topRgb, std::uint32_t bottomRgb, int radius,
                             bool leftCorner, bool rightCorner)
{
    std::vector<Span> out;
    if (r.bottom < r.top) return out;
    const paint::Rgb a = paint::SplitRgb(topRgb), b = paint::SplitRgb(bottomRgb);
    // A single row has no step to take (it would divide by zero).
    const double rows = r.bottom - r.top;
    auto step = [rows](int from, int to) { return rows > 0 ? static_cast<float>((to - from) / rows) : 0.0f; };
    const float sr = step(a.r, b.r), sg = step(a.g, b.g), sb = step(a.b, b.b);
    float vr = static_cast<float>(a.r), vg = static_cast<float>(a.g), vb = static_cast<float>(a.b);
    int c = radius;
    for (int y = r.top; y <= r.bottom; ++y) {
        Span s{y, r.left, r.right, paint::MakeRgb({paint::RoundHalfEven(vr), paint::RoundHalfEven(vg), paint::RoundHalfEven(vb)})};
        if (radius != -1) {
            // The cut shrinks by one column a row: radius 2 starts the rows at left + 3, + 2, + 1,
            // and then stays at + 1.
            if (leftCorner) s.x1 = r.left + c + 1;
            if (!leftCorner || rightCorner) s.x2 = r.right - c;
            if (c > 0) --c;
        }
        // Cuts that meet in a narrow rectangle leave no columns; the row is dropped, but the
        // colour still advances below.
        if (s.x2 > s.x1) out.push_back(s);
        vr += sr;
        vg += sg;
        vb += sb;
    }
    return out;
}

} // namespace qz::tab
