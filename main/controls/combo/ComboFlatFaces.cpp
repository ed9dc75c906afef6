// The flat and gradient looks of the combo box face: each picks its colours by state, paints the
// button, frames the control and the button and draws the arrow.
#include "main/controls/combo/FaceWork.h"

#include <cmath>

namespace qz::combo {

void PaintFaceFlat(FaceWork& f, int mode)
{
    const ComboColors& c = f.in.colors;
    const int w = N(f.W), h = N(f.H);
    if (mode == 1) {
        int amount = 0;
        f.border = f.ByState(c.normalBorder, c.highlightBorder, c.selectBorder, Tint(c.normalBorder, 41));
        if (f.in.state == kHot) amount = 185;
        if (f.in.state == kPressed) {
            amount = 125;
            f.listBorder = c.selectBorder;
        }
        // Boxes with both corners included.
        f.Outline(0, 0, w - 1, h - 1, f.border);
        if (f.in.state == kHot || f.in.state == kPressed) f.FillRect(w - 14, 1, w - 1, h - 1, Tint(f.border, amount));
        else f.FillRect(w - 13, 2, w - 2, h - 2, f.border);
        f.Outline(0, 0, w - 15, h - 1, f.border);
        // The arrow is the font glyph of a solid down triangle: 7, 5, 3 and 1 pixels in an
        // 11-pixel cell at (W - 13, Int(H / 2) - 6), its colour by the Enabled property.
        const std::uint32_t arrow = f.in.enabled ? c.arrow : Tint(c.arrow, 123);
        const int x = w - 13, y = static_cast<int>(std::floor(f.H / 2)) - 6;
        for (int row = 0; row < 4; ++row) f.Line(x + 2 + row, y + 4 + row, x + 9 - row, y + 4 + row, arrow);
        return;
    }
    f.border = f.ByState(c.normalBorder, Tint(c.highlightBorder, 176), Tint(c.selectBorder, 176), Tint(c.normalBorder, 193));
    if (f.in.state == kPressed) f.listBorder = f.border;
    if (f.in.state == kNormal) f.PaintRect(N(f.W - 13), 1, 12, N(f.H - 2), Tint(f.border, 175), false);
    else if (f.in.state == kDisabled) f.PaintRect(N(f.W - 18), 1, 17, N(f.H - 2), Tint(f.border, 175), false);
    else {
        f.DrawEdge(0, 0, w, h, kSunkenOuter);
        f.left += 4;
        f.FillRect(f.left, f.top, f.right, f.bottom, f.border);
        f.left -= 1;
        f.Outline(1, 1, N(f.W - 3), N(f.H - 3), f.border);
        f.Line(f.left, f.top, f.left, f.bottom, f.border);
        f.DrawEdge(f.left, f.top, f.right, f.bottom, f.in.state == kHot ? kRaisedInner : kSunkenOuter);
        f.left -= 3;
    }
    f.left += 4;
    f.DrawArrow(f.left, f.top, f.right, f.bottom, f.Dis(Tint(c.arrow, 196), c.arrow), 1);
}

namespace {

// Frames of the whole control and of the button, then the arrow: the end of several looks.
void FrameButtonAndArrow(FaceWork& f, std::uint32_t disabledArrow)
{
    f.PaintRect(0, 0, N(f.W), N(f.H), f.border, true);
    f.PaintRect(N(f.W - 18), 2, 16, N(f.H - 4), f.border, true);
    f.DrawArrow(f.left, f.top, f.right, f.bottom, f.Dis(disabledArrow, f.in.colors.arrow), 1);
}

} // namespace

void PaintFaceQuadGradient(FaceWork& f)
{
    const ComboColors& c = f.in.colors;
    f.border = f.ByState<std::uint32_t>(c.normalBorder, c.highlightBorder, c.selectBorder, 0x00C0C0C0);
    f.face1 = f.ByState(Sys(Tint(c.gradient1, 63)), Sys(Tint(c.gradient1, 127)), Sys(c.gradient1), 0x00FFFFFFu);
    f.face2 = f.ByState(Sys(Tint(c.gradient2, 63)), Sys(Tint(c.gradient2, 127)), Sys(c.gradient2), Tint(0x00C0C0C0, 45));
    f.listBorder = f.border;
    const int l = f.left, t = f.top, r = f.right, b = f.bottom;
    f.GradientRect(l, t, r - 8, b - 8, f.face2, f.face1, true);
    f.GradientRect(l + 8, t + 8, r, b, f.face1, f.face2, true);
    f.GradientRect(l + 8, t, r, b - 8, f.face2, f.face1, true);
    f.GradientRect(l, t + 8, r - 8, b, f.face1, f.face2, true);
    FrameButtonAndArrow(f, Tint(0x00404040, 166));
}

void PaintFaceSoft(FaceWork& f)
{
    // The face is cleared to its own back colour (a lighter one when disabled, which also
    // clears the inner frame).
    if (!f.Disabled()) f.PaintRect(1, 1, N(f.W - 2), N(f.H - 2), 0x00EAF3F7, true);
    const std::uint32_t base = 0x00B6BFC3;
    f.face1 = f.ByState(Tint(base, 91), Tint(base, 31), Tint(base, 21), Tint(base, 84));
    f.face2 = f.ByState<std::uint32_t>(0x00EAF3F7, 0x00DCEBF1, 0x00CEE3EC, Tint(0x00EAF3F7, 123));
    f.border = f.ByState(Tint(base, 162), Tint(base, 132), Tint(base, 112), Tint(base, 132));
    if (f.in.state == kPressed) f.listBorder = Tint(base, 21);
    const std::uint32_t back = f.Disabled() ? Tint(0x00EAF3F7, 124) : Tint(0x00DEEAF0, 184);
    f.work1 = back;
    f.PaintRect(0, 0, N(f.W), N(f.H), f.face1, true);
    if (f.Disabled()) f.PaintRect(1, 1, N(f.W - 2), N(f.H - 2), f.work1, true);
    f.PaintRect(N(f.W - 18), 2, 16, N(f.H - 4), f.face2, false);
    f.PaintRect(N(f.W - 18), 2, 16, N(f.H - 4), f.border, true);
    f.Pixel(N(f.W - 18), 2, back);
    f.Pixel(N(f.W - 3), 2, back);
    f.Pixel(N(f.W - 18), f.bottom - 1, back);
    f.Pixel(f.right - 1, N(f.H - 3), back);
    f.DrawArrow(f.left, f.top, f.right, f.bottom, f.Dis(Tint(0x00404040, 196), f.in.colors.arrow), 1);
}

void PaintFaceBlueGradient(FaceWork& f, bool vertical)
{
    const std::uint32_t blue = 0x00C56A31;
    f.border = f.ByState(Tint(blue, 133), Tint(blue, 113), Tint(blue, 93), Tint(0, 176));
    f.face1 = Sys(f.Disabled() ? 0x00C0C0C0 : 0x00FFFFFF);
    f.face2 = Sys(f.ByState<std::uint32_t>(0x00D8CEC5, 0x00D6BEB5, 0x00B3A29B, 0x00FFFFFF));
    if (f.in.state == kPressed) f.listBorder = f.border;
    f.GradientRect(f.left, f.top, f.right, f.bottom, f.face1, f.face2, vertical);
    FrameButtonAndArrow(f, Tint(0x00404040, 166));
}

void PaintFaceUpDown(FaceWork& f)
{
    const std::uint32_t frame = 0x00A69182;
    f.face1 = Sys(0x00FFFFFF);
    f.face2 = f.ByState(Sys(0x00A87057), Sys(0x00CFA090), Sys(0x00A87057), Tint(Sys(0x00A87057), 176));
    f.border = f.ByState<std::uint32_t>(frame, 0x00AF9080, frame, Tint(frame, 146));
    if (f.in.state == kNormal || f.in.state == kPressed) f.listBorder = frame;
    f.GradientRect(f.left + 1, f.top - 1, f.right + 1, f.bottom + 1, f.face1, f.face2, true);
    f.PaintRect(0, 0, N(f.W), N(f.H), f.border, true);
    if (f.in.state == kHot) {
        f.PaintRect(N(f.W - 17), 0, 17, N(f.H), 0x0053969F, true);
        f.PaintRect(N(f.W - 16), 1, 15, N(f.H - 2), 0x0092C4D8, true);
        f.border = 0x003EB4DE;
    } else if (!f.Disabled()) {
        // 19 wide: the right side falls outside and the control's own border stays.
        f.PaintRect(N(f.W - 17), 0, 19, N(f.H), Tint(f.border, 5), true);
        f.border = f.in.colors.arrow;
    }
    const std::uint32_t g = f.Dis(Tint(0x00C0C0C0, 97), f.border);
    const double half = (f.right - f.left) / 2.0 + f.left;
    const int x = N(half + 2), y = N((f.bottom - f.top) / 2.0 + f.top + 2);
    f.Path({{x - 3, y - 1}, {x + 1, y - 1}, {x, y}, {x - 2, y}, {x, y + 2}}, g);
    const int u = N(half + 3);
    // The up glyph's pen path ends with a shallow step from (u - 3, y - 4) towards (u - 1, y - 3);
    // its middle pixel belongs to row y - 4 so that the rows hold 5, 3 and 1 pixels.
    f.Path({{u - 4, y - 3}, {u, y - 3}, {u - 2, y - 5}, {u - 3, y - 4}}, g);
    f.Line(u - 3, y - 4, u - 1, y - 4, g);
}

void PaintFaceChevron(FaceWork& f)
{
    const ComboColors& c = f.in.colors;
    f.face1 = Sys(f.ByState(c.gradient1, Tint(c.gradient1, 65), c.gradient1, Tint(c.gradient1, 176)));
    f.face2 = Sys(f.ByState(c.gradient2, Tint(c.gradient2, 65), c.gradient2, Tint(c.gradient2, 176)));
    f.border = f.ByState(c.normalBorder, c.highlightBorder, c.selectBorder, Tint(c.disabled, 156));
    if (f.in.state == kPressed) f.listBorder = c.selectBorder;
    f.FillGradientLines(f.face1, f.face2, f.left + 1, f.top - 1, f.right + 1, f.bottom + 1);
    f.PaintRect(0, 0, N(f.W), N(f.H), f.border, true);
    f.PaintRect(N(f.W - 18), 0, 19, N(f.H), Tint(f.border, 5), true);
    const int y0 = N(f.H / 2 - 2);
    f.work1 = static_cast<std::uint32_t>(y0);
    const std::uint32_t a = f.Dis(Tint(c.arrow, 166), c.arrow);
    const double xb = f.Xb(), w = f.W;
    struct Row {
        int dy;
        double x1, x2;  // offsets from Xb and from W
    };
    static constexpr Row kRows[] = {{-1, 2, -12}, {-1, 10, -4}, {0, 3, -10}, {0, 8, -5}, {1, 4, -6}, {2, 4, -6},
                                    {3, 5, -7},   {4, 5, -7},   {5, 6, -8},  {6, 6, -8}};
    for (const Row& row : kRows) f.Line(N(xb + row.x1), y0 + row.dy, N(w + row.x2), y0 + row.dy, a);
}

} // namespace qz::combo
