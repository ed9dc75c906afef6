/*
 * Holds the set-up and the shared pixel routines behind the face painters. The constructor works
 * out the button rectangle from the face size; painters can then move its edges and set the
 * working colours on the same object while drawing into one raster, so the order of their calls
 * decides which pixels stay visible. The two gradients differ at the far end: FillGradientLines
 * reaches its second colour, GradientRect stops one step short of it.
 */
#include "main/controls/combo/FaceWork.h"

namespace qz::combo {

std::uint32_t SystemRgb(int index)
{
    std::uint32_t rgb = 0;
    paint::SystemColor(index, rgb);
    return rgb;
}

// raster and input are kept as references and must outlive the object. listBorderBefore stays in
// listBorder unless a painter sets another colour.
FaceWork::FaceWork(paint::Raster& raster, const ComboFaceInput& input, std::uint32_t listBorderBefore)
    : r(raster), in(input), W(input.w), H(input.h), listBorder(listBorderBefore)
{
    // The control redraws twice on every resize, so the rectangle a paint starts from is the
    // one the size gives.
    left = N(W - 18);
    top = 2;
    right = N(W - 2);
    bottom = N(H - 2);
}

void FaceWork::Path(std::initializer_list<std::pair<int, int>> points, std::uint32_t c)
{
    const std::pair<int, int>* prev = nullptr;
    for (const auto& p : points) {
        if (prev) r.Line(prev->first, prev->second, p.first, p.second, c);
        prev = &p;
    }
}

void FaceWork::PaintRect(int x, int y, int w, int h, std::uint32_t c, bool frameOnly)
{
    if (frameOnly) r.FrameRect(x, y, x + w, y + h, c);
    else r.FillRect(x, y, x + w, y + h, c);
}

void FaceWork::DrawEdge(int l, int t, int rr, int b, int edge)
{
    struct Pair {
        int lt, rb;
    };
    auto ring = [&](int inset, Pair p) {
        const int x1 = l + inset, y1 = t + inset, x2 = rr - inset, y2 = b - inset;
        const std::uint32_t lt = SystemRgb(p.lt), rb = SystemRgb(p.rb);
        r.Line(x1, y1, x2, y1, lt);
        r.Line(x1, y1, x1, y2, lt);
        // Bottom and right come last, so they own the corners shared with the left and top lines.
        r.Line(x1, y2 - 1, x2, y2 - 1, rb);
        r.Line(x2 - 1, y1, x2 - 1, y2, rb);
    };
    if (edge & kRaisedOuter) ring(0, {kLight, kDarkShadow});
    else if (edge & kSunkenOuter) ring(0, {kBtnShadow, kBtnHighlight});
    if (edge & kRaisedInner) ring(1, {kBtnHighlight, kBtnShadow});
    else if (edge & kSunkenInner) ring(1, {kDarkShadow, kLight});
}

void FaceWork::DrawArrow(int l, int t, int rr, int b, std::uint32_t c, int shift)
{
    const int x = N((rr - l) / 2.0 + l + shift);
    const int y = N((b - t) / 2.0 + t);
    Path({{x - 3, y - 1}, {x + 1, y - 1}, {x, y}, {x - 2, y}, {x, y + 2}}, c);
}

void FaceWork::FillGradientLines(std::uint32_t c1, std::uint32_t c2, int x1, int y1, int x2, int rows)
{
    if (rows <= 0) return;
    const paint::Rgb a = paint::SplitRgb(c1), b = paint::SplitRgb(c2);
    // Channels and steps in single precision, each row's channel rounded half to even.
    const float dr = static_cast<float>(b.r - a.r) / static_cast<float>(rows);
    const float dg = static_cast<float>(b.g - a.g) / static_cast<float>(rows);
    const float db = static_cast<float>(b.b - a.b) / static_cast<float>(rows);
    // Each row is worked out from c0 again, so rounding errors do not add up: 0 to 5 over 2 rows
    // gives 2.5 in the middle, rounded to 2.
    auto at = [](int c0, float d, int i) { return N(static_cast<float>(c0) + d * static_cast<float>(i)); };
    for (int i = 0; i <= rows; ++i)
        r.Line(x1, y1 + i, x2, y1 + i, paint::MakeRgb({at(a.r, dr, i), at(a.g, dg, i), at(a.b, db, i)}));
}

void FaceWork::GradientRect(int x1, int y1, int x2, int y2, std::uint32_t c1, std::uint32_t c2, bool vertical)
{
    if (x2 <= x1 || y2 <= y1) return;
    const paint::Rgb a = paint::SplitRgb(c1), b = paint::SplitRgb(c2);
    // 16-bit channels interpolated over the rectangle's rows (or columns), the far edge excluded.
    const int n = vertical ? y2 - y1 : x2 - x1;
    // With p = 255, q = 0 and n = 4 the steps are 255, 191, 127 and 63. The int products hold for
    // n up to 32896.
    auto mix = [n](int p, int q, int i) { return (p * 256 * (n - i) + q * 256 * i) / n >> 8; };
    for (int i = 0; i < n; ++i) {
        const std::uint32_t c = paint::MakeRgb({mix(a.r, b.r, i), mix(a.g, b.g, i), mix(a.b, b.b, i)});
        if (vertical) r.FillRect(x1, y1 + i, x2, y1 + i + 1, c);
        else r.FillRect(x1 + i, y1, x1 + i + 1, y2, c);
    }
}

// The inner outline has the same size, moved one pixel right and down, so the frame takes w + 1 by
// h + 1 pixels. (x, y + h) and (x + w, y) lie on neither outline and get corner; the two points
// where the outlines cross get the average.
void FaceWork::EtchedFrame(int x, int y, int w, int h, std::uint32_t outer, std::uint32_t inner, std::uint32_t corner)
{
    r.Outline(x, y, w - 1, h - 1, outer);
    r.Outline(x + 1, y + 1, w - 1, h - 1, inner);
    r.SetPixel(x, y + h, corner);
    r.SetPixel(x + w, y, corner);
    const std::uint32_t mid = paint::AverageColor(inner, outer);
    r.SetPixel(x + 1, y + h - 1, mid);
    r.SetPixel(x + w - 1, y + 1, mid);
}

// End points are not drawn, so the arms meet at (g - 1, l + 2) and reach four columns to either
// side of it, g - 5 to g + 3.
void FaceWork::XpChevron(int g, int l, std::uint32_t c)
{
    r.Line(g - 5, l - 2, g, l + 3, c);
    r.Line(g - 4, l - 2, g, l + 2, c);
    r.Line(g - 4, l - 3, g, l + 1, c);
    r.Line(g + 3, l - 2, g - 2, l + 3, c);
    r.Line(g + 2, l - 2, g - 2, l + 2, c);
    r.Line(g + 2, l - 3, g - 2, l + 1, c);
}

} // namespace qz::combo
