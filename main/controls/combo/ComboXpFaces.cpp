// The XP button, the rounded glossy, the chamfered and the shaded looks of the combo box face.
#include "main/controls/combo/FaceWork.h"

#include <array>

namespace qz::combo {

namespace {

// Filled by position, so the member order must match the columns in XpSchemes(). There is no
// disabled pair: PaintXpButton covers the gradient with fixed colours in that state.
struct XpScheme {
    std::uint32_t arrow, outline, list;
    std::uint32_t normalTop, normalBottom, hotTop, hotBottom, pressedTop, pressedBottom;
};

// Schemes 1 to 6 of the XP button.
const std::array<XpScheme, 6>& XpSchemes()
{
    static const std::array<XpScheme, 6> k = {{
        {0x0085614D, 0x00B99D7F, 0x00C56A31, 0x00FFFFFF, 0x00F5C8B3, 0x00FFFFFF, Tint(0x00F5C8B3, 58), 0x00FFFFFF, 0x00F9A477},
        {0x00FFFFFF, 0x0094CCBC, 0x00668C7D, 0x00FFFFFF, 0x008BB4A4, 0x00FFFFFF, 0x00A7D7CA, 0x00FFFFFF, 0x0080AA98},
        {0x0048483E, 0x00A29594, 0x00A29594, 0x00FFFFFF, 0x00DACCCB, 0x00FFFFFF, Tint(0x00DACCCB, 58), 0x00FFFFFF, 0x00E5D1CF},
        {Tint(0x00703F00, 58), 0x00F09F5F, 0x00F09F5F, 0x00FFE7CF, 0x00F0AF70, 0x00FFEFD0, Tint(0x00F0BF80, 58), 0x00FFEFD0, 0x00F09F5F},
        {Tint(0x006F5820, 45), 0x00BFE7F0, 0x00BFE7F0, 0x00BFF0FF, Tint(0x00CFFFFF, 54), Tint(0x00CFFFFF, 58), 0x00BFEFFF, 0x00BFE8FF, 0x00CFFFFF},
        {0x006F5820, Tint(0x00A0672F, 123), Tint(0x00A0672F, 123), 0x00F0F7F0, 0x00EFF0F0, 0x00F0F7F0, 0x00F0F8FF, 0x00EEC2B4, 0x00F1946E},
    }};
    return k;
}

} // namespace

void PaintXpButton(FaceWork& f)
{
    const ComboColors& c = f.in.colors;
    const int l = f.left, t = f.top, r = f.right, b = f.bottom;
    // XpChevron puts its point one column left of g, hence the + 1: l = 82 and r = 98 give g = 91
    // and a point on column 90, the middle. Halves go to the even neighbour: t = 2 and b = 19 give
    // 10.5, so mid is 10.
    const int g = N((r - l) / 2.0 + l + 1), mid = N((b - t) / 2.0 + t);
    const int scheme = f.in.xpAppearance;
    std::uint32_t arrow = 0, outline = 0, top = 0, bottom = 0;
    // A number outside 1 to 7 takes neither branch: the gradient and outline colours stay 0, which
    // is black, and f.listBorder keeps the value it came with.
    if (scheme >= 1 && scheme <= 6) {
        const XpScheme& s = XpSchemes()[static_cast<std::size_t>(scheme - 1)];
        arrow = s.arrow;
        outline = s.outline;
        f.listBorder = s.list;
        // The type is spelled out because the literal 0 is an int and would clash with the
        // unsigned colours in deduction. That 0 is the disabled entry, painted over further down.
        top = f.ByState<std::uint32_t>(s.normalTop, s.hotTop, s.pressedTop, 0);
        bottom = f.ByState<std::uint32_t>(s.normalBottom, s.hotBottom, s.pressedBottom, 0);
    } else if (scheme == 7) {
        arrow = c.arrow;
        outline = f.ByState<std::uint32_t>(c.normalBorder, c.highlightBorder, c.selectBorder, 0);
        f.listBorder = c.selectBorder;
        top = f.Dis(0, 0x00FFFFFF);
        bottom = outline;
    }
    f.GradientRect(l, t, r, b, top, bottom, true);
    auto corners = [&](std::uint32_t colour) {
        f.Pixel(l, t, colour);
        f.Pixel(r - 1, t, colour);
        f.Pixel(r - 1, b - 1, colour);
        f.Pixel(l, b - 1, colour);
    };
    f.Outline(l, t, r - l - 1, b - t - 1, outline);
    corners(Tint(outline, 32));
    if (f.Disabled()) {
        const float d = static_cast<float>(b - t);
        // y runs from d up to 3. As top is 2, d equals b - 2, so these are the rows inside the
        // outline: with b = 22, rows 20 to 3. They hide the black gradient laid down before.
        for (float w = 3; w <= d; w += 1) {
            const int y = N(d - w + 3);
            f.Line(l + 1, y, r - 1, y, 0x00E5ECEC);
        }
        f.Outline(l, t, r - l - 1, b - t - 1, 0x00E5ECEC);
        corners(Tint(0x00EED2C1, 32));
    }
    f.XpChevron(g, mid, f.Dis(0x00C2C9C9, arrow));
}

namespace {

// The palette of the rounded face: base colour, tint group (0 none, 1 A, 2 B, 3 C) and the
// disabled colour (kContainer: the container's back colour).
constexpr std::uint32_t kContainer = 0xFFFFFFFF;
struct RoundColour {
    std::uint32_t base;
    int group;
    std::uint32_t disabled;
};
// Positions in RoundPalette() and in the array RoundedPalette returns, so the order must stay the
// same there. P1 is 0, which leaves negative numbers free to mean the fixed greys in
// PaintFaceRounded.
enum { P1, P2, P3, P4, P5, P6, P7, P8, P9, P10, P11, P12, P13, P14, P15, P16, P17, K, G, kPaletteSize };

const std::array<RoundColour, kPaletteSize>& RoundPalette()
{
    const std::uint32_t grey = 0x00808080;
    static const std::array<RoundColour, kPaletteSize> k = {{
        {0x00FDF2C3, 1, Tint(grey, 195)}, {0x00DE8B45, 1, Tint(grey, 135)}, {0x00DD873E, 1, Tint(grey, 135)},
        {0x00B33A01, 2, Tint(grey, 5)},   {0x00E9BD96, 3, Tint(grey, 195)}, {0x00B9B2AD, 3, kContainer},
        {0x00968A82, 3, kContainer},      {0x00A25022, 3, Tint(grey, 65)},  {0x00B8865E, 3, kContainer},
        {0x00DFBC86, 3, Tint(grey, 5)},   {0x00FFBA77, 3, Tint(grey, 5)},   {0x00E3D499, 3, Tint(grey, 5)},
        {0x00FFD996, 3, Tint(grey, 5)},   {0x00E1A46D, 3, Tint(grey, 5)},   {0x00CBA47B, 3, Tint(grey, 5)},
        {0x00DFDFDF, 3, kContainer},      {0x00D0D0D0, 3, kContainer},      {0x00A0A0A0, 0, kContainer},
        {0x00BBBBBB, 0, kContainer},
    }};
    return k;
}

} // namespace

std::array<std::uint32_t, 19> RoundedPalette(int state, std::uint32_t container)
{
    std::array<std::uint32_t, 19> out{};
    for (std::size_t i = 0; i < out.size(); ++i) {
        const RoundColour& p = RoundPalette()[i];
        int amount = 0;
        if (state == kNormal) amount = 9;
        else if (state == kPressed) amount = 15;
        else if (state == kHot) amount = p.group == 1 ? 89 : p.group == 2 ? 99 : 109;
        if (state != kNormal && state != kHot && state != kPressed) out[i] = p.disabled == kContainer ? container : p.disabled;
        else out[i] = p.group == 0 ? p.base : Tint(p.base, amount);
    }
    return out;
}

void PaintFaceRounded(FaceWork& f)
{
    const auto p = RoundedPalette(f.in.state, f.in.colors.container);
    const double W = f.W, H = f.H;
    const int w = N(W), h = N(H);
    // The button is four pixels wider in this look: with W = 100, l7 is 78 and the button part
    // starts at column 80. The glyph is centred on the widened rectangle, and the last line of the
    // method puts the edge back.
    f.left -= 4;
    const int l7 = f.left;
    const int xb7 = N(W - f.right + l7);
    f.listBorder = SystemRgb(kBtnShadow);
    const int third = N(H / 3), lower = N(2 * H / 3 - 4);
    // The last argument is a row count, not a bottom edge, and one line more than that is drawn.
    // With H = 24, third is 8 and lower is 12: rows 1 to 9, then 8 to 20, the second call
    // repainting the shared rows.
    f.FillGradientLines(p[P1], p[P2], xb7, 1, w - 1, third);
    f.FillGradientLines(p[P3], p[P1], xb7, third, w - 1, lower);
    f.Line(2, 0, w - 3, 0, 0x00A1A1A1);
    f.Line(1, 0, 1, h - 3, 0x00A1A1A1);
    f.FillGradientLines(p[P16], p[G], 0, 0, 1, 3);
    f.FillGradientLines(p[G], p[K], 0, 4, 1, N(H / 2 - 4));
    f.FillGradientLines(p[K], p[G], 0, N(H / 2), 1, N(H / 2 - 5));
    f.FillGradientLines(p[G], p[P16], 0, h - 5, 1, 2);
    f.Line(1, h - 3, w - 2, h - 3, 0x00747474);
    f.Line(1, h - 2, w - 3, h - 2, 0x00A1A1A1);
    f.Line(2, h - 1, w - 4, h - 1, 0x00DDDDDD);
    f.FillGradientLines(p[P10], p[P3], xb7, 1, xb7 + 1, third);
    f.FillGradientLines(p[P3], p[P10], xb7, third, xb7 + 1, lower);
    f.Line(xb7, 0, w - 3, 0, p[P4]);
    f.Line(xb7 + 1, 1, w - 4, 1, p[P5]);
    f.FillGradientLines(p[P16], p[P17], w - 1, 2, w, 3);
    f.FillGradientLines(p[P17], p[K], w - 1, 3, w, N(H / 2 - 6));
    f.FillGradientLines(p[K], p[P17], w - 1, N(H / 2 - 2), w, N(H / 2 - 6));
    f.FillGradientLines(p[P17], p[P16], w - 1, h - 8, w, 3);
    f.FillGradientLines(p[P4], p[P3], w - 2, 2, w - 1, h - 7);
    f.FillGradientLines(p[P4], p[P11], w - 3, 1, w - 2, h - 6);
    // Offsets count back from (w, h): {4, 4, P15} with w = 100 and h = 24 is pixel (96, 20). These
    // pixels replace parts of the lines and gradients above, so they come after them.
    const struct {
        int dx, dy, colour;
    } kBottomRight[] = {{4, 4, P15}, {3, 4, P7}, {3, 5, P14}, {2, 5, P7}, {2, 6, P9}, {2, 4, P6},
                        {3, 3, P6},  {4, 2, -1}, {5, 2, -2}, {6, 1, -3}, {5, 4, P12}, {4, 5, P13}};
    for (const auto& px : kBottomRight) {
        const std::uint32_t c = px.colour >= 0 ? p[static_cast<std::size_t>(px.colour)]
                                : px.colour == -1 ? 0x00CACACA
                                : px.colour == -2 ? 0x00BFBFBF
                                                  : 0x00E4E4E4;
        f.Pixel(w - px.dx, h - px.dy, c);
    }
    f.Pixel(w - 4, 0, f.Dis(Tint(0x00808080, 55), 0x00A76E4A));
    f.Pixel(w - 3, 0, p[P6]);
    f.Pixel(w - 3, 1, p[P8]);
    f.Pixel(w - 2, 1, f.Dis(f.in.colors.container, 0x00B3A49D));
    f.Pixel(w - 5, 1, p[P9]);
    f.Pixel(w - 4, 1, p[P8]);
    f.Pixel(w - 4, 2, p[P9]);
    f.Pixel(w - 3, 3, p[P8]);
    const std::uint32_t glyph = f.Dis(Tint(0, 176), 0);
    const int u = N((f.right - l7) / 2.0 + l7 + 2), v = N((f.bottom - f.top) / 2.0 + f.top - 1);
    // Each segment omits its end point, so the rows v + 1 to v + 5 are 5, 3, 3, 1 and 1 pixels
    // wide. The next path mirrors this upwards from v - 2 to v - 6, leaving rows v - 1 and v empty
    // between the arrows.
    f.Path({{u - 3, v + 1}, {u + 1, v + 1}, {u, v + 2}, {u - 2, v + 2}, {u - 2, v + 3}, {u, v + 3}, {u - 1, v + 4}, {u - 1, v + 6}}, glyph);
    f.Path({{u - 3, v - 2}, {u + 1, v - 2}, {u, v - 3}, {u - 2, v - 3}, {u - 2, v - 4}, {u, v - 4}, {u - 1, v - 5}, {u - 1, v - 7}}, glyph);
    f.left += 4;
}

void PaintFaceChamfered(FaceWork& f)
{
    const ComboColors& c = f.in.colors;
    const std::uint32_t first = f.ByState(Tint(c.normalBorder, 25), Tint(c.highlightBorder, 25), Tint(c.selectBorder, 25), Tint(0, 237));
    const std::uint32_t b = f.ByState(Tint(c.arrow, 143), Tint(c.arrow, 113), Tint(c.arrow, 113), Tint(0, 176));
    f.border = b;
    // In the other states listBorder keeps the colour it was constructed with.
    if (f.in.state == kHot || f.in.state == kPressed) f.listBorder = b;
    const std::uint32_t bc = c.back, cb = c.container;
    // Xb() follows f.left, so it has to be read before the left edge moves for the arrow.
    const double W = f.W, H = f.H, xb = f.Xb();
    f.PaintRect(N(W - 17), 1, 16, N(H - 2), Tint(first, 25), false);
    f.PaintRect(0, 0, N(W), N(H), b, true);
    f.PaintRect(N(W - 17), 0, 17, N(H), Tint(b, 5), true);
    // Cuts the button's top left corner: with W = 100, xb is 84 and row 1 fills columns 83 to 86,
    // row 4 column 83 alone. The next loop puts a border pixel on the last column of each row as
    // the slanted edge.
    for (int k = 1; k <= 4; ++k) f.Line(N(xb - 1), k, N(W - 12 - k), k, bc);
    for (int k = 4; k >= 1; --k) f.Line(N(xb + 3 - k), k, N(W - 12 - k), k, b);
    for (int k = 3; k >= 1; --k) f.Line(N(xb - 1), N(H - k - 1), N(W - 13 - k), N(H - k - 1), bc);
    for (int k = 1; k <= 3; ++k) f.Line(N(xb + 3 - k), N(H - k - 1), N(W - 12 - k), N(H - k - 1), b);
    // Drawn right to left from beyond the face, stopping before W - 6 + k: with W = 100, row 0 is
    // cleared from column 95 on. The next loop paints the border on that same column, so it must
    // follow.
    for (int k = 5; k >= 0; --k) f.Line(N(xb + 17 + k), k, N(W - 6 + k), k, cb);
    for (int k = 5; k >= 0; --k) f.Line(N(xb + 11 + k), k, N(W - 6 + k), k, b);
    for (int k = 0; k <= 3; ++k) f.Line(N(xb + 19), N(H - 1 - k), N(W - 5 + k), N(H - 1 - k), cb);
    for (int k = 3; k >= 0; --k) f.Line(N(xb + 12 + k), N(H - 2 - k), N(W - 5 + k), N(H - 2 - k), b);
    f.left += 1;
    f.DrawArrow(f.left, f.top, f.right, f.bottom, f.Dis(Tint(0x00404040, 166), c.arrow), 1);
}

void PaintFaceShaded(FaceWork& f)
{
    const ComboColors& c = f.in.colors;
    const bool dis = f.Disabled();
    // Untinted gradient colours may still carry bit 31, and FillGradientLines splits its arguments
    // into channels, so they are resolved first.
    f.face1 = Sys(f.ByState(c.gradient1, Tint(c.gradient1, 65), c.gradient1, Tint(c.gradient1, 176)));
    f.face2 = Sys(f.ByState(c.gradient2, Tint(c.gradient2, 65), c.gradient2, Tint(c.gradient2, 176)));
    const std::uint32_t b = f.ByState(c.normalBorder, c.highlightBorder, c.selectBorder, c.disabled);
    f.border = b;
    if (f.in.state == kPressed) f.listBorder = c.selectBorder;
    const std::uint32_t d = dis ? Tint(c.disabled, 198) : Tint(b, 168);
    auto e = [dis](int a, int bb) { return Tint(0x00646464, dis ? a : bb); };
    auto fa = [&c](int a) { return Tint(c.gradient1, a); };
    const double W = f.W, H = f.H, xb = f.Xb();
    // The last argument counts rows: with H = 24 the blend covers rows 1 to 24, over the bottom
    // border, so the frames have to follow.
    f.FillGradientLines(f.face1, f.face2, f.left + 1, f.top - 1, f.right + 1, f.bottom + 1);
    f.PaintRect(0, 0, N(W), N(H), b, true);
    f.PaintRect(N(W - 18), 0, 19, N(H), Tint(b, 5), true);
    f.Line(N(xb - 3), 1, N(W - 144), 1, d);
    f.XpChevron(N((f.right - f.left) / 2.0 + f.left + 1), N((f.bottom - f.top + 1) / 2.0 + f.top), f.Dis(0x00C2C9C9, c.arrow));
    // Each call draws one pixel, at column W - 1 - i, so the tint changes pixel by pixel from
    // right to left: a falls from 178 to 103 while bb rises from 10 to 85.
    for (int i = 1; i <= 16; ++i) {
        const int a = 178 - 5 * (i - 1), bb = 10 + 5 * (i - 1);
        f.Line(N(xb + 15 - i), 1, N(W - i), 1, fa(a));
        f.Line(N(xb + 15 - i), N(H - 2), N(W - i), N(H - 2), e(a, bb));
    }
    const int b2 = f.bottom - 11;
    // Each line starts a row lower and covers the previous one except its first pixel. With H =
    // 24, rows 1 to 12 keep steps 0 to 11 and the last step fills rows 13 to 21.
    for (int j = 0; j <= 12; ++j) {
        const int a = 128 + 5 * j, bb = 70 - 5 * j;
        f.Line(f.left + 1, f.top - 1 + j, f.left + 1, b2 - 1 + j, fa(a));
        f.Line(N(W - 2), f.top - 1 + j, N(W - 2), b2 - 1 + j, e(a, bb));
    }
    f.Line(N(xb - 3), N(H - 2), N(W - 144), N(H - 2), d);
}

} // namespace qz::combo
