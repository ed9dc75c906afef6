#include "base/paint/Raster.h"

#include <gtest/gtest.h>

#include <string>

namespace qz::paint {
namespace {

constexpr std::uint32_t kInk = 0x0000FF;  // red
constexpr std::uint32_t kPaper = 0xFFFFFF;

// The painted pixels of one row as a string: '#' for ink, '.' for anything else.
std::string Row(const Raster& r, int y)
{
    std::string s;
    for (int x = 0; x < r.Width(); ++x) s += r.Pixel(x, y) == kInk ? '#' : '.';
    return s;
}

int Inked(const Raster& r)
{
    int n = 0;
    for (int y = 0; y < r.Height(); ++y)
        for (int x = 0; x < r.Width(); ++x) n += r.Pixel(x, y) == kInk;
    return n;
}

TEST(Raster, FillsLeaveTheRightColumnAndBottomRowOut)
{
    Raster r(12, 7, kPaper);
    r.FillRect(0, 0, 10, 5, kInk);
    EXPECT_EQ(Row(r, 0), "##########..");
    EXPECT_EQ(Row(r, 4), "##########..");
    EXPECT_EQ(Row(r, 5), "............");
    EXPECT_EQ(Inked(r), 50);

    Raster empty(12, 7, kPaper);
    empty.FillRect(3, 3, 3, 6, kInk);   // width 0
    empty.FillRect(3, 3, 8, 3, kInk);   // height 0
    empty.FillRect(8, 3, 3, 6, kInk);   // inverted
    EXPECT_EQ(Inked(empty), 0);

}

TEST(Raster, LinesStopBeforeTheirEndPoint)
{
    struct Case {
        const char* what;
        int x1, y1, x2, y2;
        const char* row3;
        int inked;
    } cases[] = {
        {"left to right", 0, 3, 10, 3, "##########..", 10},
        {"right to left", 10, 3, 0, 3, ".##########.", 10},
        {"to itself", 5, 3, 5, 3, "............", 0},
        {"downwards", 4, 0, 4, 3, "............", 3},
        {"clipped at the edges", -5, 3, 50, 3, "############", 12},
    };
    for (const Case& c : cases) {
        Raster r(12, 6, kPaper);
        r.Line(c.x1, c.y1, c.x2, c.y2, kInk);
        EXPECT_EQ(Row(r, 3), c.row3) << c.what;
        EXPECT_EQ(Inked(r), c.inked) << c.what;
    }
}

TEST(Raster, PenPathOfTheSmallDownArrow)
{
    // The combo's arrow centred at (5, 3): a 5-3-1 triangle from one pen path with 45-degree steps.
    Raster r(9, 6, kPaper);
    const int x = 5, y = 3;
    r.Line(x - 3, y - 1, x + 1, y - 1, kInk);
    r.Line(x + 1, y - 1, x, y, kInk);
    r.Line(x, y, x - 2, y, kInk);
    r.Line(x - 2, y, x, y + 2, kInk);
    EXPECT_EQ(Row(r, 2), "..#####..");
    EXPECT_EQ(Row(r, 3), "...###...");
    EXPECT_EQ(Row(r, 4), "....#....");
    EXPECT_EQ(Inked(r), 9);
}

TEST(Raster, EdgeLinesKeepBothEndsOfStraightLines)
{
    Raster r(8, 8, kPaper);
    r.EdgeLine(1, 1, 5, 1, kInk);
    EXPECT_EQ(Row(r, 1), ".#####..");
    r.EdgeLine(7, 2, 7, 4, kInk);
    EXPECT_EQ(Row(r, 4), ".......#");
    EXPECT_EQ(Row(r, 5), "........");
    r.EdgeLine(3, 6, 3, 6, kInk);
    EXPECT_EQ(Row(r, 6), "...#....");
    EXPECT_EQ(Inked(r), 5 + 3 + 1);
}

TEST(Raster, BordersDrawAllFourCorners)
{
    // A frame stops before right and bottom like a fill; an outline runs to x + w and y + h.
    Raster frame(6, 5, kPaper), outline(6, 5, kPaper);
    frame.FrameRect(1, 1, 5, 4, kInk);
    outline.Outline(1, 1, 3, 2, kInk);
    for (const Raster* r : {&frame, &outline}) {
        EXPECT_EQ(Row(*r, 0), "......");
        EXPECT_EQ(Row(*r, 1), ".####.");
        EXPECT_EQ(Row(*r, 2), ".#..#.");
        EXPECT_EQ(Row(*r, 3), ".####.");
        EXPECT_EQ(Row(*r, 4), "......");
    }
}

TEST(Raster, GradientRowsOfAButtonFace)
{
    // 25 rows from white to the face colour through the mean colour (split at row 11.5).
    Raster r(4, 25);
    r.Gradient(0xFFFFFF, 0xE6EBEC, 50, 0, 0, -1, -1);
    EXPECT_EQ(r.Pixel(0, 0), 0xFFFFFFu);
    EXPECT_EQ(r.Pixel(3, 12), 0xF2F5F6u);
    EXPECT_EQ(r.Pixel(3, 24), 0xE6EBECu);

    Raster column(4, 6, kPaper);  // one column wide: x2 == x1
    column.Gradient(kInk, kInk, 50, 2, 1, 2, 4);
    EXPECT_EQ(Row(column, 1), "..#.");
    EXPECT_EQ(Row(column, 4), "..#.");
    EXPECT_EQ(Inked(column), 4);
}

TEST(Raster, ColoursAreResolvedAndStoredOpaque)
{
    Raster r(2, 1);
    r.SetPixel(0, 0, 0x8000000F);  // button face
    r.SetPixel(1, 0, 0x00563412);
    EXPECT_EQ(r.Pixel(0, 0), 0xD8E9ECu);
    EXPECT_EQ(r.Argb(1, 0), 0xFF123456u);
    EXPECT_EQ(r.Pixel(5, 5), 0u);
}

TEST(Raster, DrawsIntoBorrowedMemory)
{
    std::uint32_t mem[3 * 4] = {};  // 2 x 3 pixels, stride 4
    Raster r = Raster::Over(mem, 2, 3, 4);
    r.Fill(0xFFFFFF);
    EXPECT_EQ(mem[0], 0xFFFFFFFFu);
    EXPECT_EQ(mem[1 * 4 + 1], 0xFFFFFFFFu);
    EXPECT_EQ(mem[2], 0u);  // beyond the width
    Raster moved = std::move(r);
    moved.SetPixel(0, 2, kInk);
    EXPECT_EQ(mem[2 * 4], 0xFFFF0000u);
}

TEST(Region, RoundRectCutsThreePixelsAtEachCorner)
{
    const int w = 20, h = 10;
    const Region round = Region::RoundRect(w, h, 0, 0, w + 1, h + 1, 5, 5);
    // Per corner: the corner pixel and its two neighbours on the edges are outside.
    for (auto [cx, cy, dx, dy] : {std::tuple{0, 0, 1, 1}, std::tuple{w - 1, 0, -1, 1}, std::tuple{0, h - 1, 1, -1},
                                  std::tuple{w - 1, h - 1, -1, -1}}) {
        EXPECT_FALSE(round.Contains(cx, cy));
        EXPECT_FALSE(round.Contains(cx + dx, cy));
        EXPECT_FALSE(round.Contains(cx, cy + dy));
        EXPECT_TRUE(round.Contains(cx + 2 * dx, cy));
        EXPECT_TRUE(round.Contains(cx + dx, cy + dy));
        EXPECT_TRUE(round.Contains(cx, cy + 2 * dy));
    }
    EXPECT_FALSE(round.Contains(w, 5));  // ends one pixel before right and bottom

    // A square half added: that side keeps its corners.
    Region left = Region::RoundRect(w, h, 0, 0, w + 1, h + 1, 5, 5);
    left.Add(Region::Rect(w, h, 0, 0, 10, h + 1));
    EXPECT_TRUE(left.Contains(0, 0));
    EXPECT_TRUE(left.Contains(0, h - 1));
    EXPECT_FALSE(left.Contains(w - 1, 0));

    Raster r(w, h, kPaper);
    r.ClipTo(round);
    EXPECT_TRUE(r.Transparent(0, 0));
    EXPECT_FALSE(r.Transparent(2, 0));
}

TEST(Region, PolygonKeepsPixelsWhoseCentreIsInside)
{
    EXPECT_EQ(Region::Polygon(7, 4, {{0, 0}, {7, 0}, {7, 4}, {0, 4}}), Region(7, 4, true));
    // The combo's eight-point face outline on 100 x 21.
    const Region face =
        Region::Polygon(100, 21, {{0, 2}, {2, 0}, {98, 0}, {100, 2}, {100, 16}, {94, 21}, {3, 21}, {0, 18}});
    EXPECT_FALSE(face.Contains(0, 0));
    EXPECT_TRUE(face.Contains(1, 1));
    EXPECT_TRUE(face.Contains(2, 0));
    EXPECT_FALSE(face.Contains(99, 0));
    EXPECT_TRUE(face.Contains(50, 10));
    EXPECT_FALSE(face.Contains(99, 20));
    EXPECT_FALSE(face.Contains(0, 20));
    EXPECT_TRUE(face.Contains(3, 20));
    EXPECT_EQ(Region::Polygon(5, 5, {{0, 0}, {4, 4}}), Region(5, 5));
}

} // namespace
} // namespace qz::paint
