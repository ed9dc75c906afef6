/*
 * Paints opaque pixels into owned or borrowed memory and builds pixel masks that cut the result to
 * a window shape. The paint calls convert their colour with ToArgb and end in Put or HLine, which
 * clip before they write. Line leaves out its end point; Outline and EdgeLine are built around
 * that, and Gradient draws its rows through EdgeLine. ClipTo belongs after the painting, because a
 * later paint call makes the pixels it touches opaque again.
 */
#include "base/paint/Raster.h"

#include <algorithm>
#include <cstdlib>

namespace qz::paint {
namespace {

// a / b rounded down (b > 0).
int FloorDiv(long long a, long long b) { return static_cast<int>(a >= 0 ? a / b : -((-a + b - 1) / b)); }

} // namespace

// Red and blue change places and green stays: red, 0x000000FF, is stored as 0xFFFF0000.
std::uint32_t ToArgb(std::uint32_t colour)
{
    const std::uint32_t c = OleToRgb(colour);
    return 0xFF000000u | (c & 0xFFu) << 16 | (c & 0xFF00u) | (c >> 16 & 0xFFu);
}

// The alpha byte is dropped, so a transparent pixel reads back as black.
std::uint32_t FromArgb(std::uint32_t argb) { return (argb >> 16 & 0xFFu) | (argb & 0xFF00u) | (argb & 0xFFu) << 16; }

// stride_ is initialised from w_, which relies on w_ being declared before it in the class.
Raster::Raster(int w, int h, std::uint32_t colour) : w_(std::max(w, 0)), h_(std::max(h, 0)), stride_(w_)
{
    own_.assign(static_cast<std::size_t>(w_) * h_, ToArgb(colour));
    data_ = own_.data();
}

Raster Raster::Over(std::uint32_t* argb, int w, int h, int stride)
{
    Raster r;
    r.w_ = std::max(w, 0);
    r.h_ = std::max(h, 0);
    // A stride below the width would make rows overlap, so it is raised to the width.
    r.stride_ = std::max(stride, r.w_);
    r.data_ = argb;
    // A null pointer becomes an empty surface; with no width or height the clipping rejects every
    // access.
    if (!argb) r.w_ = r.h_ = 0;
    return r;
}

// The member defaults give an empty object first, which the assignment then fills.
Raster::Raster(Raster&& o) noexcept { *this = std::move(o); }

Raster& Raster::operator=(Raster&& o) noexcept
{
    if (this == &o) return *this;
    // Must be found out before the vector is moved, since the move empties o.own_. An owned
    // surface then points at its own vector, while a view keeps the outside pointer.
    const bool owned = o.data_ == o.own_.data();
    own_ = std::move(o.own_);
    data_ = owned ? own_.data() : o.data_;
    w_ = o.w_;
    h_ = o.h_;
    stride_ = o.stride_;
    // The source is left as a surface of size 0, so drawing on it does nothing instead of reaching
    // the moved pixels.
    o.own_.clear();
    o.data_ = nullptr;
    o.w_ = o.h_ = o.stride_ = 0;
    return *this;
}

std::uint32_t Raster::Argb(int x, int y) const
{
    return Contains(x, y) ? data_[static_cast<std::size_t>(y) * stride_ + x] : 0;
}

std::uint32_t Raster::Pixel(int x, int y) const { return FromArgb(Argb(x, y)); }

void Raster::SetPixel(int x, int y, std::uint32_t colour) { Put(x, y, ToArgb(colour)); }

// Clips once and then writes without a check per pixel. A span wholly outside ends with x1 > x2,
// and the loop does not run.
void Raster::HLine(int x1, int x2, int y, std::uint32_t argb)
{
    if (y < 0 || y >= h_) return;
    x1 = std::max(x1, 0);
    x2 = std::min(x2, w_ - 1);
    std::uint32_t* row = data_ + static_cast<std::size_t>(y) * stride_;
    for (int x = x1; x <= x2; ++x) row[x] = argb;
}

void Raster::Fill(std::uint32_t colour) { FillRect(0, 0, w_, h_, colour); }

void Raster::FillRect(int left, int top, int right, int bottom, std::uint32_t colour)
{
    const std::uint32_t argb = ToArgb(colour);
    // HLine includes its last column, hence right - 1 for an exclusive edge.
    for (int y = std::max(top, 0); y < std::min(bottom, h_); ++y) HLine(left, right - 1, y, argb);
}

void Raster::FrameRect(int left, int top, int right, int bottom, std::uint32_t colour)
{
    // Without this test an empty rectangle would still get side pixels or rows.
    if (right <= left || bottom <= top) return;
    const std::uint32_t argb = ToArgb(colour);
    HLine(left, right - 1, top, argb);
    HLine(left, right - 1, bottom - 1, argb);
    // The sides skip the top and bottom rows, which are already drawn; a rectangle one or two rows
    // high needs no side pixels.
    for (int y = top + 1; y < bottom - 1; ++y) {
        Put(left, y, argb);
        Put(right - 1, y, argb);
    }
}

void Raster::Line(int x1, int y1, int x2, int y2, std::uint32_t colour)
{
    const std::uint32_t argb = ToArgb(colour);
    const long long dx = x2 - x1, dy = y2 - y1;
    const long long n = std::max(std::llabs(dx), std::llabs(dy));
    if (n == 0) return;
    if (dy == 0) {
        // The end point stays out in both directions: from 0 to 10 paints 0..9, from 10 to 0
        // paints 10 down to 1, which is x2 + 1..x1.
        if (dx > 0) HLine(x1, x2 - 1, y1, argb);
        else HLine(x2 + 1, x1, y1, argb);
        return;
    }
    // Each position is floor(i * d / n + 1/2) in whole numbers. From (0, 0) to (4, 2), n is 4 and
    // columns 0..3 get rows 0, 1, 1, 2. FloorDiv is needed for negative slopes, where plain
    // division would round towards zero.
    for (long long i = 0; i < n; ++i)
        Put(x1 + FloorDiv(2 * i * dx + n, 2 * n), y1 + FloorDiv(2 * i * dy + n, 2 * n), argb);
}

void Raster::Outline(int x, int y, int w, int h, std::uint32_t colour)
{
    // Each side starts on the corner the previous one left out, so the sides must run round in
    // this order and direction to close the outline.
    Line(x, y, x + w, y, colour);
    Line(x + w, y, x + w, y + h, colour);
    Line(x + w, y + h, x, y + h, colour);
    Line(x, y + h, x, y, colour);
}

void Raster::EdgeLine(int x1, int y1, int x2, int y2, std::uint32_t colour)
{
    // For a single point this makes the line one row long; the next test then fails, and exactly
    // one pixel is drawn.
    if (x1 == x2) ++y2;
    if (y1 == y2) ++x2;
    Line(x1, y1, x2, y2, colour);
}

void Raster::Gradient(std::uint32_t c1, std::uint32_t c2, int percent, int x1, int y1, int x2, int y2)
{
    // The -1 defaults are resolved before x2 is raised to x1; the other way round, -1 would be
    // lost.
    if (x2 == -1) x2 = w_ - 1;
    if (y2 == -1) y2 = h_ - 1;
    x2 = std::max(x2, x1);
    // GradientRows takes plain channels, so system colours are resolved here.
    const RampRows ramp = GradientRows(SplitRgb(OleToRgb(c1)), SplitRgb(OleToRgb(c2)), percent, y1, y2);
    for (std::size_t i = 0; i < ramp.rows.size(); ++i) {
        const int y = y1 + static_cast<int>(i);
        EdgeLine(x1, y, x2, y, MakeRgb(ramp.rows[i]));
    }
}

void Raster::ClipTo(const Region& region)
{
    // Region::Contains is false beyond the mask's own size, so a mask smaller than the surface
    // clears the remainder as well.
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x)
            if (!region.Contains(x, y)) Put(x, y, 0);
}

Region::Region(int w, int h, bool all)
    : w_(std::max(w, 0)), h_(std::max(h, 0)), in_(static_cast<std::size_t>(w_) * h_, all ? 1 : 0)
{
}

bool Region::Contains(int x, int y) const
{
    return x >= 0 && y >= 0 && x < w_ && y < h_ && in_[static_cast<std::size_t>(y) * w_ + x] != 0;
}

Region& Region::Add(const Region& other)
{
    // Only the area common to both masks is visited; pixels of the other mask beyond this size are
    // dropped.
    for (int y = 0; y < std::min(h_, other.h_); ++y)
        for (int x = 0; x < std::min(w_, other.w_); ++x)
            if (other.Contains(x, y)) Set(x, y);
    return *this;
}

Region Region::Rect(int w, int h, int left, int top, int right, int bottom)
{
    Region r(w, h);
    for (int y = std::max(top, 0); y < std::min(bottom, r.h_); ++y)
        for (int x = std::max(left, 0); x < std::min(right, r.w_); ++x) r.Set(x, y);
    return r;
}

Region Region::RoundRect(int w, int h, int left, int top, int right, int bottom, int ew, int eh)
{
    Region r(w, h);
    const int last = right - 2, lastRow = bottom - 2;  // the region's own last column and row
    if (last < left || lastRow < top) return r;
    // Corner ellipses through the pixel centres: radius (e - 1) / 2, no wider than the rectangle.
    const double rx = std::clamp((ew - 1) / 2.0, 0.0, (last - left) / 2.0);
    const double ry = std::clamp((eh - 1) / 2.0, 0.0, (lastRow - top) / 2.0);
    auto inside = [&](int x, int y) {
        // A zero radius means square corners, and returning here also avoids dividing by zero
        // below.
        if (rx <= 0 || ry <= 0) return true;
        double cx = 0, cy = 0;
        // Only a pixel beyond a corner centre in both directions is tested against the ellipse.
        // With a 5 x 5 ellipse at (0, 0) the radius is 2 and the centre (2, 2): (0, 0), (1, 0) and
        // (0, 1) give 2, 1.25 and 1.25 and are cut, (1, 1) gives 0.5 and stays.
        if (x < left + rx) cx = left + rx;
        else if (x > last - rx) cx = last - rx;
        else return true;
        if (y < top + ry) cy = top + ry;
        else if (y > lastRow - ry) cy = lastRow - ry;
        else return true;
        const double u = (x - cx) / rx, v = (y - cy) / ry;
        // The small allowance keeps pixels lying exactly on the ellipse from being lost to
        // floating-point error.
        return u * u + v * v <= 1.0 + 1e-9;
    };
    // The loops run over the unclipped rectangle; Set discards what falls outside the mask.
    for (int y = top; y <= lastRow; ++y)
        for (int x = left; x <= last; ++x)
            if (inside(x, y)) r.Set(x, y);
    return r;
}

Region Region::Polygon(int w, int h, const std::vector<std::pair<int, int>>& points)
{
    Region r(w, h);
    const std::size_t n = points.size();
    if (n < 3) return r;
    std::vector<double> cross;
    for (int y = 0; y < r.h_; ++y) {
        // Corners are whole numbers, so a row centre never meets one and each crossing is counted
        // once.
        const double py = y + 0.5;
        cross.clear();
        for (std::size_t i = 0; i < n; ++i) {
            const auto [ax, ay] = points[i];
            // The modulo joins the last point to the first, so the caller need not repeat it.
            const auto [bx, by] = points[(i + 1) % n];
            // Horizontal edges are skipped here too, which keeps by - ay from being zero in the
            // division.
            if ((ay <= py) == (by <= py)) continue;  // edge does not span this row's centre
            cross.push_back(ax + (py - ay) * (bx - ax) / static_cast<double>(by - ay));
        }
        // A closed outline crosses a row an even number of times; sorted, the crossings pair up as
        // entry and exit. For (0,0), (4,0), (4,3), (0,3) each row crosses at 0 and 4, and columns
        // 0..3 are set.
        std::sort(cross.begin(), cross.end());
        for (std::size_t i = 0; i + 1 < cross.size(); i += 2)
            for (int x = 0; x < r.w_; ++x)
                if (x + 0.5 > cross[i] && x + 0.5 < cross[i + 1]) r.Set(x, y);
    }
    return r;
}

} // namespace qz::paint
