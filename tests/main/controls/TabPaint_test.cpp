/*
 * Checks the geometry and the exact pixels of the painted tab strip, from single gradient rows and
 * tab rectangles up to whole images. The image tests start from a StripInput made by TwoTabs or
 * ThreePages, change a few fields, paint it with PaintTabStrip and read pixels back through Px.
 * Colours are 24-bit numbers with red in the low byte, so 0x0000FF is pure red. Hover and focus
 * marks are laid over the picture by exclusive or, so several tests paint once without and once
 * with a mark and compare the two. The probe coordinates rest on the default tab heights of 20 and
 * 18 pixels.
 */
#include "main/controls/tab/TabPaint.h"

#include "base/paint/ColorMath.h"

#include <gtest/gtest.h>

#include <QFontMetrics>

namespace qz::tab {
namespace {

// Rebuilds the pixel through MakeRgb because QRgb holds red in its high colour byte and the
// expected values hold it in the low one. Alpha is dropped, so results compare directly with
// six-digit constants.
std::uint32_t Px(const QImage& img, int x, int y)
{
    const QRgb q = img.pixel(x, y);
    return paint::MakeRgb({qRed(q), qGreen(q), qBlue(q)});
}

// A pixel the painting must have given a colour, and why.
struct Probe {
    int x, y;
    std::uint32_t want;
    const char* what;
};

// Takes the array by reference so that its length is deduced; a probe list can grow without a
// count to keep in step.
template <std::size_t N>
void ExpectProbes(const QImage& img, const Probe (&probes)[N])
{
    for (const Probe& p : probes) EXPECT_EQ(Px(img, p.x, p.y), p.want) << p.what << " at " << p.x << "," << p.y;
}

// One channel per row is enough to show the rounding, as the gradients given to it differ only in
// red.
std::vector<int> Reds(const std::vector<Span>& rows)
{
    std::vector<int> out;
    for (const Span& s : rows) out.push_back(paint::SplitRgb(s.rgb).r);
    return out;
}

TEST(TabCurvedRows, GradientStepsInSinglePrecisionAndRoundsHalfToEven)
{
    // Bottom is inclusive, so 0 to 4 gives five rows and four steps of 255 / 4 = 63.75. Row 2 is
    // 127.5, a tie that goes to the even 128; row 3 is 191.25 and gives 191.
    EXPECT_EQ(Reds(CurvedRows({0, 0, 10, 4}, 0x000000, 0x0000FF, -1, true, true)), (std::vector<int>{0, 64, 128, 191, 255}));
    // Steps of 2.5 hit two ties: 2.5 goes down to 2 and 7.5 goes up to 8. Rounding halves upwards
    // would give 3 for the first, so this line tells the two rules apart.
    EXPECT_EQ(Reds(CurvedRows({0, 0, 10, 4}, 0x000000, 0x00000A, -1, false, false)), (std::vector<int>{0, 2, 5, 8, 10}));
    // One row is the top colour (no step to divide by); bottom above top is nothing.
    EXPECT_EQ(CurvedRows({0, 7, 10, 7}, 0x123456, 0xABCDEF, 4, true, true), (std::vector<Span>{{7, 5, 6, 0x123456}}));
    EXPECT_TRUE(CurvedRows({0, 7, 10, 6}, 0x123456, 0xABCDEF, -1, true, true).empty());
}

// With the left flag, row i starts at left + 1 + max(radius - i, 0); without it, at left. The
// right end is right - max(radius - i, 0). Radius 2 on 0 to 20 gives 3 to 18, 2 to 19, then 1 to
// 20. The extra column on the left remains below the corner, and only a negative radius removes it
// while the flag is set.
TEST(TabCurvedRows, CornersAreCutAlongTheDiagonal)
{
    struct Case {
        const char* what;
        int radius;
        bool left, right;
        std::vector<std::pair<int, int>> spans;  // x1, x2 (exclusive) of rows 0..3
    } cases[] = {
        {"radius 2 both corners", 2, true, true, {{3, 18}, {2, 19}, {1, 20}, {1, 20}}},
        {"radius 4 both corners", 4, true, true, {{5, 16}, {4, 17}, {3, 18}, {2, 19}}},
        {"left only", 2, true, false, {{3, 20}, {2, 20}, {1, 20}, {1, 20}}},
        {"right only", 3, false, true, {{0, 17}, {0, 18}, {0, 19}, {0, 20}}},
        {"no flag cuts the right", 3, false, false, {{0, 17}, {0, 18}, {0, 19}, {0, 20}}},
        {"no corners", -1, true, true, {{0, 20}, {0, 20}, {0, 20}, {0, 20}}},
    };
    for (const Case& c : cases) {
        // Equal start and end colours keep the gradient out of this test; only the row positions
        // and spans are compared.
        const std::vector<Span> rows = CurvedRows({0, 0, 20, 3}, 0xFFFFFF, 0xFFFFFF, c.radius, c.left, c.right);
        ASSERT_EQ(rows.size(), 4u) << c.what;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].y, static_cast<int>(i)) << c.what;
            EXPECT_EQ(std::make_pair(rows[i].x1, rows[i].x2), c.spans[i]) << c.what << " row " << i;
        }
    }
}

TEST(TabLayout, EqualWidthsSharedColumnsAndTheLastTabTakesTheRest)
{
    struct Case {
        int width, count;
        std::vector<std::pair<int, int>> spans;
    } cases[] = {
        {962, 5, {{0, 192}, {192, 384}, {384, 576}, {576, 768}, {768, 961}}},
        {101, 2, {{0, 50}, {50, 100}}},
        {103, 2, {{0, 52}, {52, 102}}},
        {300, 1, {{0, 299}}},
    };
    for (const Case& c : cases) {
        const std::vector<TabBoxes> boxes = LayoutTabbedDialog(c.width, c.count, 0, 25, 25);
        ASSERT_EQ(boxes.size(), c.spans.size()) << c.width;
        for (std::size_t i = 0; i < boxes.size(); ++i)
            EXPECT_EQ(std::make_pair(boxes[i].tab.left, boxes[i].tab.right), c.spans[i]) << c.width << "/" << c.count << " tab " << i;
    }
    // A count of zero must give an empty list rather than divide by it.
    EXPECT_TRUE(LayoutTabbedDialog(100, 0, 0, 20, 18).empty());
}

TEST(TabLayout, ActiveTabStandsTallerAndCarriesItsCloseBox)
{
    const std::vector<TabBoxes> boxes = LayoutTabbedDialog(200, 2, 0, 20, 18);
    // Both tabs end at row 20, so the 18-pixel inactive one starts at 20 - 18 = 2. Each close box
    // is 10 pixels square, ends 3 pixels before the tab's right and starts 6 below its top: 100 -
    // 3 = 97 and 0 + 6 = 6 for the first, 199 - 3 = 196 and 2 + 6 = 8 for the second.
    EXPECT_EQ(boxes, (std::vector<TabBoxes>{{{0, 0, 100, 20}, {87, 6, 97, 16}}, {{100, 2, 199, 20}, {186, 8, 196, 18}}}));
    const std::vector<TabBoxes> second = LayoutTabbedDialog(200, 2, 1, 20, 18);
    EXPECT_EQ(second[0].tab, (TabRect{0, 2, 100, 20}));
    EXPECT_EQ(second[1].tab, (TabRect{100, 0, 199, 20}));
}

TEST(TabLayout, CaptionIsCentredByRectangle)
{
    // The result is 2 pixels wider and 1 higher than the measured text. Both cases fit left +
    // (width - text) / 2 + 0.5 and top + (height - text) / 2 + 1.5, rounded half to even: here
    // 75.5 + 0.5 = 76, and 5 + 1.5 = 6.5, which becomes 6.
    EXPECT_EQ(CentreCaption({0, 0, 192, 25}, 41, 15), (TabRect{76, 6, 119, 22}));
    EXPECT_EQ(CentreCaption({0, 2, 100, 20}, 40, 14), (TabRect{30, 6, 72, 21}));  // 30.5 -> 30, 5.5 -> 6
}

TEST(TabLook, ThemesWriteTheirSchemesAndOthersKeepTheColours)
{
    TabLook look;
    const TabLook fresh = look;
    // A theme without a scheme of its own still has its number stored, but the colours stay as
    // they were and HasThemeMarks turns false.
    ApplyTheme(look, 2);
    EXPECT_EQ(look.tabTheme, 2);
    EXPECT_EQ(look.activeStart, fresh.activeStart);
    EXPECT_FALSE(look.HasThemeMarks());

    ApplyTheme(look, 1);
    EXPECT_TRUE(look.HasThemeMarks());
    EXPECT_EQ(look.activeStart, 0xFBFDFBu);
    EXPECT_EQ(look.inactiveStart, 0xFFFFFFu);
    EXPECT_EQ(look.inactiveEnd, 0xEAF0F0u);
    // The look keeps this colour as an unresolved reference; it has to go through OleToRgb before
    // it can be compared with a painted pixel.
    EXPECT_EQ(look.disabledBack, 0x8000000Fu);
    EXPECT_EQ(look.disabledFore, 0xA0A0A0u);
    EXPECT_EQ(look.outerBorder, 0x9B9C91u);
    EXPECT_EQ(look.hover, 0x3BC7FFu);
    EXPECT_EQ(look.focused, 0xEE8269u);
    EXPECT_EQ(look.pictureMask, 0xC0C0C0u);  // theme 1 leaves the picture switches
    EXPECT_EQ(look.stripBack, fresh.stripBack);

    // Applied on top of theme 1 without a reset, so a value that theme 4 failed to write would
    // still show theme 1's colour here.
    ApplyTheme(look, 4);
    EXPECT_EQ(look.activeStart, 0xE7F8FBu);
    EXPECT_EQ(look.activeEnd, 0xDCEDF0u);
    EXPECT_EQ(look.inactiveEnd, 0xCBDCDFu);
    EXPECT_EQ(look.outerBorder, 0xA8B9BCu);
    EXPECT_EQ(look.pictureMask, 0xFF00FFu);
    // Inactive caption (122, 150, 223) plus and minus 16 per channel.
    EXPECT_EQ(look.hover, paint::MakeRgb({138, 166, 239}));
    EXPECT_EQ(look.focused, paint::MakeRgb({106, 134, 207}));
}

// Tab 0 is active and covers (0, 0, 100, 20); tab 1 covers (100, 2, 199, 20). Theme 1 also paints
// the focus mark on the active tab's top rows even though the control has no input focus; a test
// that needs a bare face must set look.focused to look.activeStart.
StripInput TwoTabs()
{
    StripInput in;
    in.width = 200;
    in.height = 100;
    ApplyTheme(in.look, 1);
    in.tabs = {TabItem{}, TabItem{}};
    return in;
}

TEST(TabPaint, TabbedDialogOutlinesStripAndOpenActiveTab)
{
    const StripInput in = TwoTabs();
    const QImage img = PaintTabStrip(in);
    ASSERT_EQ(img.size(), QSize(200, 100));
    const std::uint32_t border = 0x9B9C91, client = 0xFBFDFB, strip = paint::OleToRgb(0x8000000F);
    // Row 21 is the line between the strip and the page: border everywhere except under the active
    // tab, where columns 1 to 99 take the page colour. The corner of tab 1 runs along x + y = 106,
    // from (100, 6) up to (104, 2). Probes on the active face stay below the focus mark, which
    // reaches down to row 4.
    const Probe probes[] = {
        {0, 21, border, "frame's left edge ends the joining row"},
        {1, 21, client, "active tab opens into the page"},
        {99, 21, client, "active tab opens up to its right column"},
        {100, 21, border, "inactive tab closes the page"},
        {199, 21, border, "right end of the joining row"},
        {0, 60, border, "left frame"},
        {199, 60, border, "right frame"},
        {120, 99, border, "bottom frame"},
        {100, 60, client, "client area"},
        {150, 0, strip, "strip above the shorter tab"},
        {103, 2, strip, "cut corner shows the strip"},
        {100, 6, border, "corner diagonal"},
        {101, 5, border, "corner diagonal"},
        {102, 4, border, "corner diagonal"},
        {103, 3, border, "corner diagonal"},
        {104, 2, border, "top edge starts"},
        {194, 2, border, "top edge ends"},
        {150, 20, 0xEAF0F0, "inactive face ends in its end colour"},
        {50, 20, client, "active face"},
        {0, 0, strip, "active tab's cut corner"},
        {100, 10, border, "shared side column"},
    };
    ExpectProbes(img, probes);
}

TEST(TabPaint, DisabledAndZeroHeightTabs)
{
    StripInput in = TwoTabs();
    in.tabs[0].enabled = false;
    const std::uint32_t face = paint::OleToRgb(0x8000000F);
    QImage img = PaintTabStrip(in);
    EXPECT_EQ(Px(img, 100, 60), face);  // a disabled active tab greys the page too
    EXPECT_EQ(Px(img, 50, 21), face);
    EXPECT_EQ(Px(img, 50, 10), face);

    // Inactive tabs without height: no face and no outline, but the page keeps its top edge.
    in = TwoTabs();
    // The top of the inactive tab becomes 20 - 0 = 20, level with its bottom. Row 19 is then still
    // strip, row 20 already shows the page colour, and row 21 carries the border as under a tab of
    // normal height.
    in.look.inactiveHeight = 0;
    img = PaintTabStrip(in);
    EXPECT_EQ(Px(img, 150, 19), paint::OleToRgb(in.look.stripBack));
    EXPECT_EQ(Px(img, 150, 20), 0xFBFDFBu);
    EXPECT_EQ(Px(img, 150, 21), 0x9B9C91u);
    EXPECT_EQ(Px(img, 50, 21), 0xFBFDFBu);
}

TEST(TabPaint, FocusAndHoverMarksFollowTheState)
{
    // Hides the outer Probe inside this test; these probes need no text, since the case name is
    // printed instead.
    struct Probe {
        int x, y;
        std::uint32_t want;
    };
    // The mark's lines can be worked out from its colour. The focus band is 0xEE8269 and its top
    // line is 21 less per channel, 0xD96D54. The lower edge adds 21 to the mask instead: 0xEE8269
    // ^ 0xFBFDFB = 0x157F92, plus 21 is 0x2A94A7, and 0xFBFDFB ^ 0x2A94A7 = 0xD1695C. On a white
    // face both ways give the same 0x26B2EA, as inverting white subtracts. Channels stop at 255,
    // hence 0x43CFFF for 8 more than 0x3BC7FF.
    struct Case {
        const char* what;
        // A plain function pointer, so the setup lambdas must not capture anything. They run after
        // TwoTabs has applied theme 1; setting tabTheme to 0 there changes the number only and
        // leaves theme 1's colours in place.
        void (*setup)(StripInput&);
        std::vector<Probe> probes;
    } cases[] = {
        {"focus mark on the active tab",
         [](StripInput&) {},
         {{50, 1, 0xEE8269}, {50, 4, 0xD1695C}, {50, 0, 0xD96D54}, {5, 1, 0xF68A71}, {4, 0, 0xB4B5AD}, {150, 2, 0x9B9C91}}},
        {"hover mark on a white inactive tab",
         [](StripInput& in) { in.hovered = 1; in.look.inactiveEnd = in.look.inactiveStart; },
         {{150, 3, 0x3BC7FF}, {150, 4, 0x3BC7FF}, {150, 2, 0x26B2EA}, {105, 3, 0x43CFFF}, {150, 5, 0x26B2EA},
          {105, 2, 0x39C5FD}, {104, 2, 0xCDCEC8}, {50, 1, 0xEE8269}}},
        {"no hover mark outside themes 1 and 4",
         [](StripInput& in) { in.hovered = 1; in.look.tabTheme = 0; },
         {{150, 2, 0x9B9C91}, {50, 1, 0xEE8269}}},
        {"no hover mark on a disabled tab",
         [](StripInput& in) { in.hovered = 1; in.tabs[1].enabled = false; },
         {{150, 3, paint::OleToRgb(0x8000000F)}}},
        {"no hover mark in the inactive start colour",
         [](StripInput& in) { in.hovered = 1; in.look.hover = 0xFFFFFF; },
         {{150, 2, 0x9B9C91}, {104, 2, 0x9B9C91}}},
        {"no focus mark in the active start colour",
         [](StripInput& in) { in.look.focused = 0xFBFDFB; },
         {{50, 1, 0xFBFDFB}, {50, 0, 0x9B9C91}}},
        {"without the focused colour the active tab takes the hover colour, three rows deep",
         [](StripInput& in) { in.look.useFocusedColor = false; },
         {{50, 1, 0x3BC7FF}, {50, 2, 0x3BC7FF}, {50, 3, 0xFBFDFB ^ paint::OffsetColor(0x3BC7FF ^ 0xFBFDFB, 21)}, {50, 4, 0xFBFDFB}}},
    };
    for (const Case& c : cases) {
        StripInput in = TwoTabs();
        c.setup(in);
        const QImage img = PaintTabStrip(in);
        for (const Probe& p : c.probes) EXPECT_EQ(Px(img, p.x, p.y), p.want) << c.what << " at " << p.x << "," << p.y;
    }
}

// Where the mark's lower edge crosses the outline and the strip, its exclusive-or adds up with the
// others on the same pixel: the hover mark's (L, T + 3) on the strip and (L + 1, T + 3) on the
// outline, the focus mark's (L, T + 4) on the outline.
TEST(TabPaint, MarkStrokesAddUpWhereTheyCross)
{
    using paint::OffsetColor;
    StripInput plain = TwoTabs();
    // A mark in the same colour as the face it lies on is not painted, which gives a reference
    // picture that differs in nothing else.
    plain.look.focused = plain.look.activeStart;   // no mark at all
    const QImage before = PaintTabStrip(plain);
    const std::uint32_t B = paint::OleToRgb(plain.look.outerBorder);

    StripInput hover = plain;
    hover.hovered = 1;
    const QImage hovered = PaintTabStrip(hover);
    const std::uint32_t C = paint::OleToRgb(hover.look.hover), K = C ^ paint::OleToRgb(hover.look.inactiveStart);
    const int L = 100, T = 2;   // tab 1, 18 pixels high under a 20-pixel strip
    ASSERT_EQ(Px(before, L + 1, T + 3), B);
    EXPECT_EQ(Px(hovered, L, T + 3), Px(before, L, T + 3) ^ OffsetColor(K, 21) ^ K);
    // Three masks meet here: the lower edge, the band, and the one that would turn the outline B
    // into the hover colour less 32. B cancels out, leaving 0x1D7515 ^ 0x1BA7DF = 0x06D2CA.
    // Painting any of them as a plain colour, or leaving one out, gives another result.
    EXPECT_EQ(Px(hovered, L + 1, T + 3), B ^ OffsetColor(K, 21) ^ K ^ B ^ OffsetColor(C, -32));

    const QImage focused = PaintTabStrip(TwoTabs());
    const std::uint32_t Cf = 0xEE8269, Kf = Cf ^ 0xFBFDFB;
    ASSERT_EQ(Px(before, 0, 4), B);
    // The focus mark is one row deeper than the hover mark, so its lower edge meets the outline at
    // row 4 and not at T + 3.
    EXPECT_EQ(Px(focused, 0, 4), B ^ OffsetColor(Kf, 21) ^ Kf);
}

// The band is an exclusive-or too: on a face whose rows are not the start colour (a gradient from
// another end colour) each band pixel turns by K = C ^ S, not into C.
TEST(TabPaint, TheBandTurnsAGradientFaceByTheMarksMask)
{
    StripInput plain = TwoTabs();
    plain.look.inactiveEnd = 0x808080;
    const QImage before = PaintTabStrip(plain);
    StripInput hover = plain;
    hover.hovered = 1;
    const QImage hovered = PaintTabStrip(hover);
    const std::uint32_t K = paint::OleToRgb(hover.look.hover) ^ paint::OleToRgb(hover.look.inactiveStart);
    const int T = 2;   // tab 1, columns 100 to 199
    for (int y : {T + 1, T + 2})   // the band above its lower edge, away from its corners
        for (int x : {110, 150, 190}) {
            // If the face still had the start colour S, S ^ K would be exactly C and the next
            // check could not tell exclusive or from a plain fill. A face pixel of 0xF8F8F8, for
            // example, must become 0x3CC0F8 and not 0x3BC7FF.
            ASSERT_NE(Px(before, x, y), paint::OleToRgb(plain.look.inactiveStart)) << x << "," << y;
            EXPECT_EQ(Px(hovered, x, y), Px(before, x, y) ^ K) << x << "," << y;
        }
}

// The boxes are (87, 6, 97, 16) and (186, 8, 196, 18), right and bottom excluded, so the first
// frame is drawn on columns 87 and 96 and rows 6 and 15. The black probes lie on the strokes of
// the cross. The dark shade is the active face less 48 per channel: 0xFB - 0x30 = 0xCB. boxState
// applies to boxTab alone; the pressed case checks that the other box stays light.
TEST(TabPaint, CloseBoxesByStateOnlyUnderThemesOneAndFour)
{
    struct Case {
        const char* what;
        int theme, boxTab, boxState;
        std::vector<std::pair<QPoint, std::uint32_t>> probes;
    } cases[] = {
        {"normal boxes", 1, -1, kBoxNormal,
         {{{89, 8}, 0xFBFDFB}, {{89, 14}, 0xFBFDFB}, {{90, 9}, 0x000000}, {{93, 12}, 0x000000}, {{87, 10}, 0x9B9C91},
          {{92, 6}, 0x9B9C91}, {{96, 10}, 0x9B9C91}, {{92, 15}, 0x9B9C91}, {{190, 13}, 0x000000}}},
        {"hovered box darkens towards its bottom", 1, 0, kBoxHover, {{{89, 7}, 0xFBFDFB}, {{89, 14}, 0xCBCDCB}}},
        {"pressed box is dark throughout", 1, 1, kBoxPressed, {{{188, 9}, 0xCBCDCB}, {{188, 16}, 0xCBCDCB}, {{89, 8}, 0xFBFDFB}}},
        {"no boxes in theme 0", 0, -1, kBoxNormal, {{{90, 9}, 0xFBFDFB}, {{87, 10}, 0xFBFDFB}}},
    };
    for (const Case& c : cases) {
        StripInput in = TwoTabs();
        // Changes only the theme number, so the theme 0 case shows that useControlBox alone does
        // not bring up the boxes.
        in.look.tabTheme = c.theme;
        in.look.useControlBox = true;
        in.boxTab = c.boxTab;
        in.boxState = c.boxState;
        const QImage img = PaintTabStrip(in);
        for (const auto& [pt, want] : c.probes) EXPECT_EQ(Px(img, pt.x(), pt.y()), want) << c.what << " at " << pt.x() << "," << pt.y();
    }
}

TEST(TabPaint, FocusRectangleOnlyForAFocusedRunningControl)
{
    struct Case {
        bool focused, runMode, show, drawn;
    } cases[] = {{true, true, true, true}, {false, true, true, false}, {true, false, true, false}, {true, true, false, false}};
    for (const Case& c : cases) {
        StripInput in = TwoTabs();
        in.tabs[0].caption = QStringLiteral("Results");
        in.focused = c.focused;
        in.runMode = c.runMode;
        in.look.showFocusRect = c.show;
        const QImage img = PaintTabStrip(in);
        // Asks the layout for the text rectangle instead of fixing it, because the caption's width
        // depends on the font installed.
        const TabRect x = PlaceCaption(in.tabs[0].caption, in.activeFont, LayoutStrip(in)[0].tab).text;
        // The right column of the rectangle lies past the text: dotted, every other pixel inverted.
        const int col = x.right - 1, row = (x.top + x.bottom) / 2;
        // Picks a row where column plus row is even, the half of the dots that is inverted:
        // 0xFFFFFF ^ 0xFBFDFB = 0x040204. The row below has an odd sum and must keep the face
        // colour even when the rectangle is drawn.
        const int even = (col + row) % 2 == 0 ? row : row + 1;
        EXPECT_EQ(Px(img, col, even), c.drawn ? 0x040204u : 0xFBFDFBu) << c.focused << c.runMode << c.show;
        EXPECT_EQ(Px(img, col, even + 1), 0xFBFDFBu);
    }
}

// Stretching doubles each source pixel, so image column x comes from picture column (x - 4) / 2
// and row y from (y - 3) / 2. (5, 12) reads picture pixel (0, 4), which is red; (12, 10) reads (4,
// 3), inside the grey square; (20, 12) is the first column past the picture.
TEST(TabPaint, PicturesKeepTheFaceUnderTheirMaskColour)
{
    QImage pic(8, 8, QImage::Format_RGB32);
    pic.fill(QColor(255, 0, 0));
    for (int y = 2; y < 6; ++y)
        for (int x = 2; x < 6; ++x) pic.setPixel(x, y, qRgb(0xC0, 0xC0, 0xC0));
    for (bool mask : {true, false}) {
        StripInput in = TwoTabs();
        in.tabs[0].picture = pic;  // stretched to 16 x 16 at (4, 3) on the active tab
        in.look.useMaskColor = mask;
        const QImage img = PaintTabStrip(in);
        EXPECT_EQ(Px(img, 5, 12), 0x0000FFu) << mask;
        EXPECT_EQ(Px(img, 12, 10), mask ? 0xFBFDFBu : 0xC0C0C0u) << mask;
        EXPECT_EQ(Px(img, 20, 12), 0xFBFDFBu) << mask;
    }
}

// With tab 1 active the tabs cover (2, 2, 15, 20), (15, 0, 29, 20) and (29, 2, 43, 20), right
// columns excluded. Many probes below rely on these numbers, so a caption, picture or close box
// added here would shift them.
StripInput ThreePages(int active)
{
    StripInput in = TwoTabs();
    in.look.tabStyle = kPropertyPages;
    in.tabs = {TabItem{}, TabItem{}, TabItem{}};  // empty captions: 14 pixels each
    in.active = active;
    return in;
}

// A first tab that is not active starts at 2, an active one at 0. The tab before the active one
// ends a pixel early, 2 + 14 = 16 cut to 15, so that both touch; two inactive neighbours keep one
// free column, 28 to 29. Close boxes widen an inactive tab from 14 to 29 pixels and the active one
// from 14 to 35.
TEST(TabPropertyPages, CaptionSizedTabsWithGapsExceptAroundTheActiveOne)
{
    struct Case {
        int active;
        bool boxes;
        std::vector<std::pair<int, int>> spans;
    } cases[] = {
        {1, false, {{2, 15}, {15, 29}, {29, 43}}},
        {0, false, {{0, 14}, {14, 28}, {29, 43}}},
        {1, true, {{2, 30}, {30, 65}, {65, 94}}},
    };
    for (const Case& c : cases) {
        StripInput in = ThreePages(c.active);
        in.look.useControlBox = c.boxes;
        const std::vector<TabBoxes> boxes = LayoutStrip(in);
        ASSERT_EQ(boxes.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(std::make_pair(boxes[i].tab.left, boxes[i].tab.right), c.spans[i]) << c.active << c.boxes << " tab " << i;
            EXPECT_EQ(boxes[i].tab.top, static_cast<int>(i) == c.active ? 0 : 2);
            // The box rectangle is filled in for each tab even when close boxes are switched off,
            // so a non-empty box does not mean that one is shown.
            EXPECT_EQ(boxes[i].controlBox, ControlBoxOf(boxes[i].tab));
        }
    }
    // Widths follow the caption measured in the inactive font: "&&" counts once, a remaining "&" drops the last character.
    StripInput in = ThreePages(0);
    in.tabs[1].caption = QStringLiteral("A&&B");
    // The caption goes from "A&&B" to "A&B", and the "&" still in it then costs the last
    // character, leaving "A&" to be measured. The 14 pixels are the width of a tab with an empty
    // caption.
    const int w = QFontMetrics(in.inactiveFont).horizontalAdvance(QStringLiteral("A&")) + 14;
    const std::vector<TabBoxes> boxes = LayoutStrip(in);
    EXPECT_EQ(boxes[1].tab.right - boxes[1].tab.left, w);
}

TEST(TabPropertyPages, NeighboursOfAStandingOutTabOpenTowardsIt)
{
    const std::uint32_t border = 0x9B9C91, strip = paint::OleToRgb(0x8000000F);
    StripInput pages = ThreePages(1);
    pages.look.focused = pages.look.activeStart;  // no focus band over the outline
    QImage img = PaintTabStrip(pages);
    const Probe probes[] = {
        {1, 20, border, "page border joins the frame to the first tab"},
        {10, 20, border, "inactive tab's bottom is the page border"},
        {20, 20, 0xFBFDFB, "active tab opens into the page"},
        {35, 20, border, "right neighbour's bottom"},
        {120, 20, border, "page border right of the tabs"},
        {15, 0, strip, "active tab's cut corner"},
        {17, 0, border, "active tab's corner meets its top"},
        {26, 0, border, "active tab's top"},
        {27, 1, border, "active tab's right corner"},
        {28, 10, border, "active tab's right side"},
        {15, 10, border, "active tab's left side"},
        {14, 2, border, "left neighbour's top runs on to the active tab"},
        {29, 2, border, "right neighbour's top starts at the active tab"},
    };
    ExpectProbes(img, probes);
    // Compares within one row because the face changes colour from row to row; a pixel of the same
    // row shows the face without its exact shade being known.
    EXPECT_EQ(Px(img, 14, 10), Px(img, 10, 10)) << "no right side on the left neighbour";
    EXPECT_EQ(Px(img, 29, 10), Px(img, 35, 10)) << "no left side on the right neighbour";

    StripInput level = ThreePages(1);
    // With equal heights the active tab no longer stands out, and its neighbours get back the side
    // lines that were left open towards it.
    level.look.activeHeight = level.look.inactiveHeight = 25;
    img = PaintTabStrip(level);
    EXPECT_EQ(Px(img, 14, 10), border) << "complete left neighbour";
    EXPECT_EQ(Px(img, 29, 10), border) << "complete right neighbour";
}

// Pictures stand P = min(H - 2, 16) square in the caption rectangle (l + 2, t + 4, r - 2, b), their
// top centred in it (halves to even) and drawn after the tab's lines; fills by the tab's place.
TEST(TabPropertyPages, PicturesFillsAndTheFocusRectangle)
{
    // Already 16 pixels square, so nothing is stretched and the red block's corners can be probed
    // exactly.
    QImage red(16, 16, QImage::Format_RGB32);
    red.fill(qRgb(255, 0, 0));
    const std::uint32_t R = 0x0000FF;
    struct Case {
        const char* what;
        int active, pictureTab, align;
        std::vector<QPoint> in, out;
    } cases[] = {
        // Inactive tab 0 (2, 2, 32, 20): text (4, 6, 30, 20), top 6 + round(-1) = 5, x 6; the picture
        // covers the page border row 20.
        {"inactive, left", 1, 0, 0, {{6, 5}, {21, 20}, {10, 20}}, {{5, 5}, {22, 12}, {6, 4}}},
        {"inactive, right", 1, 0, 1, {{12, 5}, {27, 20}}, {{11, 10}, {28, 10}}},
        {"align 3 as 1", 1, 0, 3, {{12, 5}, {27, 20}}, {{11, 10}}},
        // Active tab 1 (15, 0, 46, 20): text (17, 4, 44, 20), top 4, x 19.
        {"active, left", 1, 1, 2, {{19, 4}, {34, 19}}, {{18, 10}, {35, 10}, {19, 3}}},
        {"no picture outside 0 to 3", 1, 1, 4, {}, {{19, 4}, {25, 10}, {34, 19}}},
    };
    for (const Case& c : cases) {
        StripInput in = ThreePages(c.active);
        in.look.focused = in.look.activeStart;
        in.look.pictureAlign = c.align;
        in.tabs[static_cast<std::size_t>(c.pictureTab)].picture = red;
        const QImage img = PaintTabStrip(in);
        for (const QPoint& q : c.in) EXPECT_EQ(Px(img, q.x(), q.y()), R) << c.what << " at " << q.x() << "," << q.y();
        for (const QPoint& q : c.out) EXPECT_NE(Px(img, q.x(), q.y()), R) << c.what << " at " << q.x() << "," << q.y();
    }

    // Four tabs, tab 0 active: a disabled right neighbour (14, 2, 28) is solid, a disabled tab apart
    // (44, 2, 58) fades from the disabled colour to the inactive end colour.
    StripInput in = ThreePages(0);
    // The fourth tab is needed because tab 1 touches the active tab; only a disabled tab further
    // away shows the fade.
    in.tabs.push_back(TabItem{});
    in.tabs[1].enabled = in.tabs[3].enabled = false;
    in.look.focused = in.look.activeStart;
    const QImage img = PaintTabStrip(in);
    const std::uint32_t disabled = paint::OleToRgb(in.look.disabledBack);
    EXPECT_EQ(Px(img, 20, 5), disabled);
    EXPECT_EQ(Px(img, 20, 19), disabled);
    EXPECT_NE(Px(img, 50, 5), Px(img, 50, 18)) << "fades";
    EXPECT_NE(Px(img, 50, 19), disabled);

    // The focus rectangle (l + 2, t + 4, r - 2, b) of the active tab, every other pixel of its
    // border inverted: (15, 0, 29, 20), or (30, 0, 65, 20) with close boxes, not moved by them.
    for (bool boxes : {false, true}) {
        StripInput plain = ThreePages(1);
        plain.look.focused = plain.look.activeStart;
        plain.look.useControlBox = boxes;
        StripInput focused = plain;
        focused.focused = true;
        const QImage a = PaintTabStrip(plain), b = PaintTabStrip(focused);
        const int l = boxes ? 30 : 15, r = boxes ? 65 : 29;
        // The dots follow image coordinates, not the rectangle's own corner. For the tab at 15 the
        // corner (17, 4) has an odd sum and stays, while (18, 4) is inverted. Comparing with the
        // unfocused painting makes the check independent of the face colour, and the mask after ~
        // drops the bits above the 24 colour bits.
        auto expect = [&](int x, int y, bool onRect) {
            const bool inverted = onRect && (x + y) % 2 == 0;
            EXPECT_EQ(Px(b, x, y), inverted ? ~Px(a, x, y) & 0xFFFFFFu : Px(a, x, y)) << boxes << " at " << x << "," << y;
        };
        for (int x = l + 2; x < r - 2; ++x) {
            expect(x, 4, true);
            expect(x, 19, true);
            // Rows 3 and 20, like the columns l + 1 and r - 2 below, lie just outside the
            // rectangle and must not change. Its bottom and right are excluded, so the last dotted
            // row is 19 and the last dotted column r - 3.
            expect(x, 3, false);
            expect(x, 20, false);
        }
        for (int y = 5; y < 19; ++y) {
            expect(l + 2, y, true);
            expect(r - 3, y, true);
            expect(l + 1, y, false);
            expect(r - 2, y, false);
        }
    }
}

TEST(TabPropertyPages, MarksCombineOnceIntoTheFreshPainting)
{
    // Focus band on the active tab (15, 0, 29, 20): band pixels of the start colour take the mark colour.
    QImage img = PaintTabStrip(ThreePages(1));
    EXPECT_EQ(Px(img, 22, 1), 0xEE8269u);
    EXPECT_EQ(Px(img, 20, 0), 0xD96D54u);

    // Hover marks: the tab apart from the active one gets both corners, the left neighbour only its
    // outer one; everything else stays as painted without the mark.
    struct Case {
        int active, hovered;
        std::vector<QPoint> topEdge, untouched;
    } cases[] = {
        {0, 2, {{35, 2}}, {{29, 10}, {42, 2}, {20, 3}}},
        {1, 0, {{14, 2}, {6, 2}}, {{3, 2}, {40, 3}}},
    };
    for (const Case& c : cases) {
        StripInput plain = ThreePages(c.active), hovered = ThreePages(c.active);
        hovered.hovered = c.hovered;
        const QImage before = PaintTabStrip(plain), after = PaintTabStrip(hovered);
        for (const QPoint& q : c.topEdge) EXPECT_EQ(Px(after, q.x(), q.y()), 0x26B2EAu) << c.hovered << " at " << q.x();
        for (const QPoint& q : c.untouched)
            EXPECT_EQ(Px(after, q.x(), q.y()), Px(before, q.x(), q.y())) << c.hovered << " at " << q.x() << "," << q.y();
        const TabRect r = LayoutStrip(hovered)[static_cast<std::size_t>(c.hovered)].tab;
        const int mid = (r.left + r.right) / 2;
        // One row below the top the face has already left the start colour, so the test looks for
        // the mask 0xC43800 between the two pictures and not for the hover colour itself.
        EXPECT_EQ(Px(after, mid, r.top + 1), Px(before, mid, r.top + 1) ^ (0x3BC7FFu ^ 0xFFFFFFu)) << c.hovered;
    }
    // Outside themes 1 and 4 no hover mark.
    StripInput off = ThreePages(0);
    off.hovered = 2;
    off.look.tabTheme = 0;
    EXPECT_EQ(Px(PaintTabStrip(off), 35, 2), 0x9B9C91u);
}

// Every pixel of the property-pages mark is the painting without it combined by exclusive or with
// the values of the mark's operations (theme 1: hover 0x3BC7FF over 0xFFFFFF gives K = 0xC43800,
// V1 = 0xBD2E7B, V2 = 0x780800, V3 = 0x1D7515, V4 = 0xA2596C, V5 = 0x803B4E, V6 = 0x8D3E4B (-37),
// V7 = 0x565259; the focus band 0xEE8269 over 0xFBFDFB gives K = 0x157F92, V1 = 0x42F1C5, V6 =
// 0x57FCD6 (-34)).
TEST(TabPropertyPages, MarkPixelsByVariant)
{
    const std::uint32_t P = paint::OleToRgb(0x8000000F);
    const std::uint32_t hoverV8 = P ^ paint::MixColors(paint::OffsetColor(0x3BC7FF, -32), P, 50);
    const std::uint32_t focusV8 = P ^ paint::MixColors(paint::OffsetColor(0xEE8269, -32), P, 50);
    // Each mask is the old colour combined with the wanted one. V1 turns the outline 0x9B9C91 into
    // the hover colour less 21, 0x26B2EA; V5 does so with 32 less and V6 with 37 less. V2 lifts a
    // band pixel by 8, from 0x3BC7FF to 0x43CFFF. V3 is K ^ (K + 21 per channel), 0xC43800 ^
    // 0xD94D15 = 0x1D7515, and so changes band into lower edge.
    const std::uint32_t K = 0xC43800, V1 = 0xBD2E7B, V2 = 0x780800, V3 = 0x1D7515, V4 = 0xA2596C, V5 = 0x803B4E,
                        V6 = 0x8D3E4B, V7 = 0x565259;
    struct Case {
        const char* what;
        int active, hovered;  // hovered -1: the focus band, against a painting without it
        int x, y;
        std::uint32_t mask;
    } cases[] = {
        // Apart: tab 2 (29, 2, 43) with tab 0 active.
        {"apart: band", 0, 2, 36, 3, K},
        {"apart: band and V2", 0, 2, 34, 3, K ^ V2},
        {"apart: lowest band row and V3", 0, 2, 36, 5, K ^ V3},
        {"apart: top line", 0, 2, 36, 2, V1},
        {"apart: V4 and V8 on the top row", 0, 2, 32, 2, V4 ^ hoverV8},
        {"apart: V7", 0, 2, 31, 2, V7},
        {"apart: corner pixel V1", 0, 2, 30, 3, V1},
        {"apart: band and V8", 0, 2, 31, 3, K ^ hoverV8},
        {"apart: V5", 0, 2, 29, 4, V5},
        {"apart: V5 right", 0, 2, 42, 4, V5},
        {"apart: band and V6", 0, 2, 29, 5, K ^ V6},
        {"apart: untouched left of L", 0, 2, 28, 5, 0},
        {"apart: untouched right of R - 1", 0, 2, 43, 5, 0},
        {"apart: untouched row T + 4", 0, 2, 36, 6, 0},
        {"apart: untouched (L + 1, T)", 0, 2, 30, 2, 0},
        // Before: tab 0 (2, 2, 15) with tab 1 active: open to the right.
        {"before: band to R - 1", 1, 0, 14, 3, K},
        {"before: no right corner pixel", 1, 0, 13, 3, K},
        {"before: top line to R - 1", 1, 0, 14, 2, V1},
        {"before: no V4 on the right", 1, 0, 11, 2, V1},
        {"before: lowest row at R - 1 without V3 or V6", 1, 0, 14, 5, K},
        {"before: left V6", 1, 0, 2, 5, K ^ V6},
        // After: tab 2 (29, 2, 43) with tab 1 active: open to the left, the band from L - 1.
        {"after: band from L - 1", 1, 2, 28, 3, K},
        {"after: top line from L", 1, 2, 29, 2, V1},
        {"after: no V5 on the left", 1, 2, 29, 4, K},
        {"after: lowest row at L without V3", 1, 2, 29, 5, K},
        {"after: V3 from L + 1", 1, 2, 30, 5, K ^ V3},
        {"after: right of the top line", 1, 2, 41, 2, 0},
        // Active: tab 1 (15, 0, 29).
        {"active: band", 1, -1, 22, 1, 0x157F92},
        {"active: lowest row's ends", 1, -1, 15, 3, 0x42F1C5 ^ 0x57FCD6},
        {"active: V8 at (L + 1, T)", 1, -1, 16, 0, focusV8},
    };
    for (const Case& c : cases) {
        StripInput before = ThreePages(c.active), after = ThreePages(c.active);
        // In the hover cases both pictures carry the active tab's focus band, which cancels in the
        // comparison. For -1 only the first picture loses it, so the difference is the band
        // itself.
        if (c.hovered >= 0) after.hovered = c.hovered;
        else before.look.focused = before.look.activeStart;
        const QImage a = PaintTabStrip(before), b = PaintTabStrip(after);
        // Taking the exclusive or of both pictures yields the combined mask at that pixel whatever
        // lay beneath; 0 means that the mark did not touch it.
        EXPECT_EQ(Px(b, c.x, c.y) ^ Px(a, c.x, c.y), c.mask) << c.what;
    }
}

TEST(TabCaption, AccessKeysAndEllipsis)
{
    // QFont and QFontMetrics need an existing QGuiApplication. The default font varies between
    // systems, so the expected places are measured with the same font and not written as numbers.
    QFont font;
    const TabRect tab{0, 0, 192, 25};
    // The underline is an index into the shown text, -1 for none. In "A&b&c" both signs are
    // removed and the last one wins, giving "Abc" with c at index 2. A doubled sign shows as one
    // and marks nothing, and a sign at the very end stays visible.
    struct Case {
        const char* caption;
        const char* shown;
        int underline;
    } cases[] = {
        {"&File", "File", 0},
        {"Save && Quit", "Save & Quit", -1},
        {"A&b&c", "Abc", 2},
        {"Ends &", "Ends &", -1},
    };
    for (const Case& c : cases) {
        const CaptionPlace cap = PlaceCaption(QString::fromUtf8(c.caption), font, tab);
        EXPECT_EQ(cap.shown, QString::fromUtf8(c.shown)) << c.caption;
        EXPECT_EQ(cap.underline, c.underline) << c.caption;
        const int tw = QFontMetrics(font).horizontalAdvance(cap.shown);
        EXPECT_EQ(cap.text, CentreCaption(tab, tw, QFontMetrics(font).height())) << c.caption;
    }

    const TabRect narrow{0, 0, 60, 25};
    const CaptionPlace cap = PlaceCaption(QStringLiteral("&Laboratory results of the day"), font, narrow);
    EXPECT_TRUE(cap.shown.endsWith(QStringLiteral("..."))) << cap.shown.toStdString();
    EXPECT_TRUE(cap.shown.startsWith(QStringLiteral("L"))) << cap.shown.toStdString();
    // Shortening leaves at least 5 pixels of the tab free, so the text with its dots may take 55
    // of the 60. The marked L is the first character and outlives the cut, so the underline stays
    // at 0.
    EXPECT_LE(QFontMetrics(font).horizontalAdvance(cap.shown), 60 - 5);
    EXPECT_EQ(cap.underline, 0);
}

} // namespace
} // namespace qz::tab
