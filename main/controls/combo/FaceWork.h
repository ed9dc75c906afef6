#pragma once
// One paint of the combo box face: the surface, the face's measures and the working colours the
// appearance painters set, with the small drawing routines they share. Internal to combo/.
#include "main/controls/combo/ComboFace.h"
#include "base/paint/ColorMath.h"
#include "base/paint/Raster.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <utility>

namespace qz::combo {

// Nearest integer, a half to the even neighbour (the conversion of every computed coordinate).
inline int N(double v) { return paint::RoundHalfEven(v); }
inline std::uint32_t Tint(std::uint32_t c, int amount) { return paint::TintColor(c, amount); }
std::uint32_t SystemRgb(int index);
// With bit 31 set, the system colour of the other bits (black for no such colour); any other value
// unchanged, whatever its high byte.
inline std::uint32_t Sys(std::uint32_t c)
{
    return (c & 0x80000000u) ? SystemRgb(static_cast<int>(c & 0x7FFFFFFFu)) : c;
}

enum SystemIndex { kBtnFace = 15, kBtnShadow = 16, kBtnHighlight = 20, kDarkShadow = 21, kLight = 22, kWindow = 5 };

// Edges of the 3-D frame routine: outer and inner border kinds.
enum Edge { kRaisedOuter = 1, kSunkenOuter = 2, kRaisedInner = 4, kSunkenInner = 8, kEdgeRaised = 5, kEdgeSunken = 10 };

struct FaceWork {
    FaceWork(paint::Raster& raster, const ComboFaceInput& input, std::uint32_t listBorderBefore);

    paint::Raster& r;
    const ComboFaceInput& in;
    double W, H;
    // The arrow button rectangle (right and bottom exclusive): (W - 18, 2, W - 2, H - 2).
    int left, top, right, bottom;
    std::uint32_t face1 = 0, face2 = 0, border = 0, listBorder = 0;
    std::uint32_t work1 = 0;

    bool Disabled() const { return in.state == kDisabled; }
    int Bw() const { return right - left; }
    // Xb: the left edge of a button-wide area at the right end of the face.
    double Xb() const { return W - Bw(); }
    // `a` when the face is disabled, else `b`.
    std::uint32_t Dis(std::uint32_t a, std::uint32_t b) const { return Disabled() ? a : b; }
    // The state's entry of a (normal, hot, pressed, disabled) row.
    template <class T> T ByState(T normal, T hot, T pressed, T disabled) const
    {
        switch (in.state) {
        case kNormal: return normal;
        case kHot: return hot;
        case kPressed: return pressed;
        default: return disabled;
        }
    }

    void Pixel(int x, int y, std::uint32_t c) { r.SetPixel(x, y, c); }
    // A pen line without its end point.
    void Line(int x1, int y1, int x2, int y2, std::uint32_t c) { r.Line(x1, y1, x2, y2, c); }
    // A pen path through the points, each segment without its end point but the next one's start.
    void Path(std::initializer_list<std::pair<int, int>> points, std::uint32_t c);
    // The closed outline from (x, y) to (x + w, y + h), all corners drawn.
    void Outline(int x, int y, int w, int h, std::uint32_t c) { r.Outline(x, y, w, h, c); }
    // The rectangle (x, y) to (x + w, y + h), right and bottom exclusive: framed or filled.
    void PaintRect(int x, int y, int w, int h, std::uint32_t c, bool frameOnly);
    void FillRect(int l, int t, int rr, int b, std::uint32_t c) { r.FillRect(l, t, rr, b, c); }
    // The 3-D frame of the rectangle: the outer border on its edge, the inner one a pixel inside.
    void DrawEdge(int l, int t, int rr, int b, int edge);
    // The 5-3-1 down arrow centred in the rectangle, shifted right by `shift`.
    void DrawArrow(int l, int t, int rr, int b, std::uint32_t c, int shift);
    // rows + 1 lines from (x1, y1 + i) to (x2, y1 + i) blending c1 into c2; rows <= 0 draws nothing.
    void FillGradientLines(std::uint32_t c1, std::uint32_t c2, int x1, int y1, int x2, int rows);
    // (x1, y1) to (x2, y2), right and bottom exclusive, c1 to c2 top to bottom (vertical) or
    // left to right.
    void GradientRect(int x1, int y1, int x2, int y2, std::uint32_t c1, std::uint32_t c2, bool vertical);
    // A two-tone 1-pixel frame.
    void EtchedFrame(int x, int y, int w, int h, std::uint32_t outer, std::uint32_t inner, std::uint32_t corner);
    // The three-pixel-thick V of the XP button around (g, l).
    void XpChevron(int g, int l, std::uint32_t c);
};

// The appearance painters: each paints the frame and the arrow button of its look.
void PaintFaceFlat(FaceWork& f, int mode);
void PaintFaceQuadGradient(FaceWork& f);
void PaintFaceSoft(FaceWork& f);
void PaintFaceBlueGradient(FaceWork& f, bool vertical);
void PaintFaceUpDown(FaceWork& f);
void PaintFaceChevron(FaceWork& f);
void PaintXpButton(FaceWork& f);
void PaintFaceRounded(FaceWork& f);
void PaintFaceChamfered(FaceWork& f);
void PaintFaceShaded(FaceWork& f);

// The 17 colours of the rounded look and its two greys (K, G), for a face state: the base colours
// tinted by state and group; disabled takes fixed greys and the container's back colour.
std::array<std::uint32_t, 19> RoundedPalette(int state, std::uint32_t container);

} // namespace qz::combo
