#pragma once
// The pixel surface every owner-drawn control paints its face on, with the drawing rules of the
// desktop the controls were designed on, so that a face comes out pixel for pixel the same on
// every machine and can be checked pixel by pixel in a test.
//
// Use:
//   paint::Raster r(w, h);                      // owns w x h opaque black pixels
//   r.FillRect(0, 0, w, h, face);               // right and bottom edge exclusive
//   r.Line(0, 3, 10, 3, line);                  // columns 0..9: the end point is not drawn
//   r.EdgeLine(2, 1, w - 3, 1, band);           // both end points of a straight line drawn
//   r.Gradient(top, bottom, 50, 0, 0, -1, -1);  // GradientRows, one row at a time
//   r.ClipTo(paint::Region::RoundRect(0, 0, w + 1, h + 1, 5, 5));  // outside: transparent
// On the Qt side main/controls/RasterImage.h turns it into a QImage (or paints straight into
// one: Raster::Over) and a Region into the widget's mask.
//
// Colour arguments are colour values 0x00BBGGRR (red in the low byte); a system colour
// 0x800000nn is resolved through OleToRgb first, as the desktop's drawing helpers did. Pixels are
// stored as 0xAARRGGBB, the layout of a 32-bit QImage, so the Qt side can share the memory.
// Everything is clipped to the surface; nothing here fails.
#include "base/paint/ColorMath.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace qz::paint {

class Region;

class Raster {
public:
    // An owned surface of w x h pixels (negative sizes are taken as 0) filled with `colour`.
    explicit Raster(int w = 0, int h = 0, std::uint32_t colour = 0);
    // A view onto someone else's 0xAARRGGBB pixels (`stride` in pixels, at least w); the memory
    // must outlive the view.
    static Raster Over(std::uint32_t* argb, int w, int h, int stride);

    Raster(Raster&&) noexcept;
    Raster& operator=(Raster&&) noexcept;
    Raster(const Raster&) = delete;
    Raster& operator=(const Raster&) = delete;

    int Width() const { return w_; }
    int Height() const { return h_; }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < w_ && y < h_; }

    // The colour (0x00BBGGRR) at (x, y); 0 outside the surface.
    std::uint32_t Pixel(int x, int y) const;
    // The stored 0xAARRGGBB value; 0 outside the surface or where ClipTo left it transparent.
    std::uint32_t Argb(int x, int y) const;
    bool Transparent(int x, int y) const { return (Argb(x, y) >> 24) == 0; }

    void SetPixel(int x, int y, std::uint32_t colour);
    void Fill(std::uint32_t colour);
    // Columns left..right-1, rows top..bottom-1 (an empty or inverted rectangle paints nothing).
    void FillRect(int left, int top, int right, int bottom, std::uint32_t colour);
    // The one-pixel border of the rectangle filled by FillRect with the same arguments.
    void FrameRect(int left, int top, int right, int bottom, std::uint32_t colour);
    // A pen line from (x1, y1) to (x2, y2) without its end point: (0, 3)-(10, 3) paints columns
    // 0..9, a line to its own start paints nothing. Slanted lines step one pixel along the longer
    // axis (exact for 45 degrees).
    void Line(int x1, int y1, int x2, int y2, std::uint32_t colour);
    // The closed outline through (x, y), (x + w, y), (x + w, y + h), (x, y + h): columns x..x+w
    // and rows y..y+h, all four corners drawn.
    void Outline(int x, int y, int w, int h, std::uint32_t colour);
    // A line that keeps both ends of a straight line: a vertical line's end moves one row down,
    // then a line whose start row equals its end row moves its end one column right, then the
    // pen line is drawn. A single point sets one pixel; a slanted line still loses its end.
    void EdgeLine(int x1, int y1, int x2, int y2, std::uint32_t colour);
    // The rows y1..y2 of GradientRows (c1 through the mean colour to c2, `percent` placing the
    // split), each drawn as EdgeLine from x1 to x2. x2 / y2 of -1 mean the last column / row;
    // x2 below x1 (or y2 below y1) becomes x1 (y1).
    void Gradient(std::uint32_t c1, std::uint32_t c2, int percent, int x1, int y1, int x2, int y2);
    // Makes every pixel outside the region transparent (0x00000000).
    void ClipTo(const Region& region);

    std::uint32_t* Bits() { return data_; }
    const std::uint32_t* Bits() const { return data_; }
    int Stride() const { return stride_; }

private:
    std::vector<std::uint32_t> own_;
    std::uint32_t* data_ = nullptr;
    int w_ = 0, h_ = 0, stride_ = 0;

    void Put(int x, int y, std::uint32_t argb)
    {
        if (Contains(x, y)) data_[static_cast<std::size_t>(y) * stride_ + x] = argb;
    }
    void HLine(int x1, int x2, int y, std::uint32_t argb);  // x1..x2 inclusive, clipped
};

// The 0xAARRGGBB value of an opaque colour value (0x00BBGGRR, system colours resolved) and back.
std::uint32_t ToArgb(std::uint32_t colour);
std::uint32_t FromArgb(std::uint32_t argb);

// A window region as a pixel mask of a given size (the face's): which pixels belong to the
// window. The constructors take the arguments of the desktop's region calls and reproduce their
// pixels.
class Region {
public:
    explicit Region(int w = 0, int h = 0, bool all = false);

    // Columns left..right-1, rows top..bottom-1, clipped to w x h.
    static Region Rect(int w, int h, int left, int top, int right, int bottom);
    // A rectangle with rounded corners whose ellipse is ew x eh pixels. As on the desktop the
    // region ends one pixel before right and bottom (columns left..right-2), so a w x h face
    // passes (0, 0, w + 1, h + 1). An ellipse of 5 x 5 cuts three pixels at each corner.
    static Region RoundRect(int w, int h, int left, int top, int right, int bottom, int ew, int eh);
    // The polygon through the points, filled by the alternate (even-odd) rule, a pixel belonging
    // to it when its centre lies inside: the polygon (0,0), (w,0), (w,h), (0,h) is the whole face.
    static Region Polygon(int w, int h, const std::vector<std::pair<int, int>>& points);

    int Width() const { return w_; }
    int Height() const { return h_; }
    bool Contains(int x, int y) const;
    // Adds the other region's pixels (the union; sizes may differ, the result keeps this size).
    Region& Add(const Region& other);
    bool operator==(const Region&) const = default;

private:
    int w_ = 0, h_ = 0;
    std::vector<std::uint8_t> in_;
    void Set(int x, int y)
    {
        if (x >= 0 && y >= 0 && x < w_ && y < h_) in_[static_cast<std::size_t>(y) * w_ + x] = 1;
    }
};

} // namespace qz::paint
