#include "main/controls/combo/ComboFace.h"
#include "main/controls/combo/FaceWork.h"
#include "main/controls/OleColor.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace qz::combo {
namespace {

std::uint32_t At(const QImage& img, int x, int y) { return controls::OleValue(QColor(img.pixel(x, y))); }

ComboFaceInput Face(int appearance, int state, int w = 89, int h = 21)
{
    ComboFaceInput in;
    in.w = w;
    in.h = h;
    in.appearance = appearance;
    in.state = state;
    in.enabled = state != kDisabled;
    in.colors.back = 0x00F5F9FA;
    return in;
}

struct Probe {
    int appearance, state;
    int x, y;
    std::uint32_t colour;
};

void ExpectProbes(const std::vector<Probe>& probes, int w = 89, int h = 21)
{
    for (const Probe& p : probes) {
        const QImage img = PaintComboFace(Face(p.appearance, p.state, w, h));
        EXPECT_EQ(At(img, p.x, p.y), p.colour)
            << "appearance " << p.appearance << " state " << p.state << " at (" << p.x << ", " << p.y << ")";
    }
}

// Circle button on 89 x 21: centre (78, 10), the rings at radius 8 and 7, a white double chevron on
// rows 7 to 14, the control framed in the state's border colour.
TEST(ComboFace, CircleButtonByState)
{
    ExpectProbes({
        {12, kNormal, 0, 0, 0x00A07F7F},     {12, kNormal, 88, 20, 0x00A07F7F},
        {12, kNormal, 40, 10, 0x00F5F9FA},   {12, kNormal, 69, 10, 0x00F5F9FA},
        {12, kNormal, 70, 10, 0x00A07F7F},   {12, kNormal, 71, 10, 0x00FFFFFF},
        {12, kNormal, 72, 10, 0x00CF989F},   {12, kNormal, 78, 2, 0x00A07F7F},
        {12, kNormal, 78, 18, 0x00A07F7F},   {12, kNormal, 78, 6, 0x00CF989F},
        {12, kNormal, 75, 7, 0x00FFFFFF},    {12, kNormal, 81, 7, 0x00FFFFFF},
        {12, kNormal, 78, 10, 0x00FFFFFF},   {12, kNormal, 78, 14, 0x00FFFFFF},
        {12, kNormal, 79, 11, 0x00CF989F},   {12, kNormal, 78, 15, 0x00CF989F},
        {12, kHot, 0, 0, 0x00AF572F},        {12, kHot, 72, 10, 0x009F3000},
        {12, kHot, 78, 10, 0x00FFFFFF},      {12, kPressed, 72, 10, 0x009F3000},
        {12, kPressed, 70, 10, 0x00AF572F},  {12, kDisabled, 0, 0, 0x00BCBCBC},
        {12, kDisabled, 72, 10, 0x00FFF8FF}, {12, kDisabled, 78, 10, 0x00BCBCBC},
    });
}

TEST(ComboFace, CircleButtonChevronRows)
{
    const QImage img = PaintComboFace(Face(12, kNormal));
    // White pixels inside the fill (within radius 6 of the centre) are the glyph's.
    std::vector<int> rows;
    for (int y = 0; y < 21; ++y)
        for (int x = 72; x <= 84; ++x)
            if ((x - 78) * (x - 78) + (y - 10) * (y - 10) <= 42 && At(img, x, y) == 0x00FFFFFF) {
                rows.push_back(y);
                break;
            }
    EXPECT_EQ(rows, (std::vector<int>{7, 8, 9, 10, 11, 12, 13, 14}));
}

TEST(ComboFace, MinimumSizeAndLayout)
{
    EXPECT_EQ(ComboMinimumSize(12), QSize(38, 21));
    EXPECT_EQ(ComboMinimumSize(7), QSize(38, 20));
    EXPECT_EQ(ComboMinimumSize(25), QSize(38, 20));

    ComboFaceInput in = Face(12, kNormal);
    ComboFaceLayout l = LayoutComboFace(in);
    EXPECT_EQ(l.button, QRect(71, 2, 16, 17));
    EXPECT_EQ(l.textLeft, 8);
    EXPECT_EQ(l.editBox.left(), 8);
    EXPECT_EQ(l.editBox.width(), 61);
    EXPECT_EQ(l.editText, 0x00C56A31u);

    in.hasSelection = true;
    in.picture = QImage(16, 16, QImage::Format_ARGB32);
    in.picture.fill(Qt::red);
    l = LayoutComboFace(in);
    EXPECT_EQ(l.textLeft, 27);
    EXPECT_EQ(l.editBox.width(), 41);

    // A disabled control: the edit text is the disabled colour tinted again.
    in.enabled = false;
    EXPECT_EQ(LayoutComboFace(in).editText, 0x00E5E5E5u);
}

TEST(ComboFace, RoundedRegionCutsTheCorners)
{
    const ComboFaceInput rounded = Face(7, kNormal, 100, 21);
    const QImage img = PaintComboFace(rounded);
    for (QPoint p : {QPoint(0, 0), QPoint(99, 0), QPoint(99, 20), QPoint(0, 20)}) {
        EXPECT_EQ(qAlpha(img.pixel(p)), 0) << p.x() << "," << p.y();
        EXPECT_FALSE(ComboFaceRegion(rounded).contains(p));
    }
    EXPECT_EQ(qAlpha(img.pixel(50, 10)), 255);
    EXPECT_TRUE(ComboFaceRegion(rounded).contains(QPoint(50, 10)));

    // Every other appearance has the whole rectangle back.
    const ComboFaceInput plain = Face(12, kNormal, 100, 21);
    EXPECT_EQ(qAlpha(PaintComboFace(plain).pixel(0, 20)), 255);
    EXPECT_EQ(ComboFaceRegion(plain), QRegion(0, 0, 100, 21));
}

TEST(ComboFace, ListBorderKeptOrSetByTheLook)
{
    EXPECT_EQ(ComboListBorder(Face(12, kNormal), 0x123456), 0x00AF542Du);
    EXPECT_EQ(ComboListBorder(Face(20, kNormal), 0x123456), 0x123456u);
    EXPECT_EQ(ComboListBorder(Face(20, kPressed), 0x123456), 0x00C56A31u);
    EXPECT_EQ(ComboListBorder(Face(25, kPressed), 0x123456), 0x123456u);
}

// An appearance without a look of its own paints the plain background.
TEST(ComboFace, UnknownAppearanceIsPlain)
{
    const QImage img = PaintComboFace(Face(25, kHot));
    for (QPoint p : {QPoint(0, 0), QPoint(78, 10), QPoint(88, 20)}) EXPECT_EQ(At(img, p.x(), p.y()), 0x00F5F9FAu);
}

// List-only text starts at x 8, or at 27 after the selected item's picture square at x 5.
TEST(ComboFace, ListOnlyTextAndPicturePlaces)
{
    ComboFaceInput in = Face(25, kNormal);
    in.listOnly = true;
    in.text = "Wg";
    in.colors.normalText = 0x00000000;
    auto inkLeft = [](const QImage& img) {
        for (int x = 0; x < 60; ++x)
            for (int y = 0; y < img.height(); ++y)
                if (At(img, x, y) != 0x00F5F9FA) return x;
        return -1;
    };
    EXPECT_GE(inkLeft(PaintComboFace(in)), 8);
    EXPECT_LE(inkLeft(PaintComboFace(in)), 10);

    // An ampersand is no glyph of its own: it underlines the next character; two draw one.
    auto inkRight = [](const QImage& img) {
        for (int x = img.width() - 20; x >= 0; --x)
            for (int y = 0; y < img.height(); ++y)
                if (At(img, x, y) != 0x00F5F9FA) return x;
        return -1;
    };
    const QImage plain = PaintComboFace(in);
    in.text = "&Wg";
    const QImage marked = PaintComboFace(in);
    EXPECT_EQ(inkLeft(marked), inkLeft(plain));
    EXPECT_EQ(inkRight(marked), inkRight(plain));
    EXPECT_NE(marked, plain);
    in.text = "&&";
    const QImage one = PaintComboFace(in);
    in.text = "&&&&";
    EXPECT_LT(inkRight(one), inkRight(PaintComboFace(in)));
    in.text = "Wg";

    in.hasSelection = true;
    in.picture = QImage(16, 16, QImage::Format_ARGB32);
    in.picture.fill(QColor(255, 0, 0));
    const QImage img = PaintComboFace(in);
    EXPECT_EQ(inkLeft(img), 5);
    EXPECT_EQ(At(img, 5, 3), 0x000000FFu);   // the picture square: x 5..20, y |Int(21 / 2) - 7| = 3
    EXPECT_EQ(At(img, 20, 18), 0x000000FFu);
    EXPECT_EQ(At(img, 21, 10), 0x00F5F9FAu);
    for (int y = 0; y < 21; ++y)
        for (int x = 21; x < 27; ++x) EXPECT_EQ(At(img, x, y), 0x00F5F9FAu) << x << "," << y;

    // The flat look (1) prints the text at 8 points whatever the font's size.
    ComboFaceInput flat = Face(1, kNormal, 200, 40);
    flat.listOnly = true;
    flat.text = "WWWW";
    flat.colors.normalText = 0x00000000;
    flat.font.setPointSize(20);
    ComboFaceInput small = flat;
    small.font.setPointSize(8);
    ComboFaceInput other = flat;
    other.appearance = 25;
    auto inkWidth = [](const QImage& img) {
        int right = -1;
        for (int x = 0; x < 150; ++x)
            for (int y = 0; y < img.height(); ++y)
                if (At(img, x, y) == 0x00000000) right = x;
        return right;
    };
    EXPECT_EQ(inkWidth(PaintComboFace(flat)), inkWidth(PaintComboFace(small)));
    EXPECT_GT(inkWidth(PaintComboFace(other)), inkWidth(PaintComboFace(flat)) + 20);
}

} // namespace
} // namespace qz::combo

namespace qz::combo {
namespace {

// One row per look and state that matters, on 89 x 21 with the default colours (back F5F9FA,
// container D8E9EC): the arrow button is (71, 2)-(87, 19).
TEST(ComboFace, EveryLookByState)
{
    ExpectProbes({
        // classic 3-D: sunken frame in the system shadow, button face, arrow centred at (80, 10)
        {2, kNormal, 0, 0, 0x0099A8AC}, {2, kNormal, 75, 12, 0x00D8E9EC}, {2, kNormal, 80, 10, 0x00C56A31},
        // XP frame and button, scheme 1; disabled: flat pale button and grey chevron
        {3, kNormal, 0, 0, 0x00B99D7F}, {3, kNormal, 1, 1, 0x00FFFFFF}, {3, kNormal, 79, 12, 0x0085614D},
        {3, kNormal, 71, 2, 0x00F5F9FA}, {3, kDisabled, 0, 0, 0x00DEE7E7}, {3, kDisabled, 74, 14, 0x00E5ECEC},
        {3, kDisabled, 79, 12, 0x00C2C9C9},
        // thin 3-D: arrow not shifted (x 79)
        {5, kNormal, 0, 0, 0x0099A8AC}, {5, kNormal, 75, 12, 0x00F2F7F8}, {5, kNormal, 79, 10, 0x00C56A31},
        // etched: the button brightens when hot
        {8, kNormal, 75, 12, 0x00DEEDEF}, {8, kHot, 75, 12, 0x00E4F0F2}, {8, kNormal, 80, 10, 0x00C56A31},
        // light blue
        {11, kNormal, 0, 0, 0x00E5BDA4}, {11, kNormal, 80, 15, 0x00E8DACF}, {11, kHot, 0, 0, 0x00DEAC8C},
        {11, kDisabled, 0, 0, 0x00B0B0B0}, {11, kNormal, 81, 10, 0x00C56A31},
        // gradient with shaft arrow: head row 14 is one pixel
        {16, kNormal, 0, 0, 0x00DEEDEF}, {16, kNormal, 80, 14, 0x00C56A31}, {16, kDisabled, 0, 0, 0x00B0B0B0},
        // average colour of the gradient colours, tinted by 24
        {20, kNormal, 75, 10, 0x00E2BEFF}, {20, kNormal, 0, 0, 0x00DEEDEF},
        // flat: the hot block is the highlight border tinted by 185
        {1, kNormal, 0, 0, 0x00DEEDEF}, {1, kNormal, 80, 3, 0x00DEEDEF}, {1, kHot, 80, 3, 0x00EFD6C6},
        // borderless until hot
        {4, kNormal, 0, 0, 0x00F5F9FA}, {4, kNormal, 77, 3, 0x00F4F9F9}, {4, kHot, 0, 0, 0x0099A8AC},
        // quad gradient: grey frame when disabled
        {6, kNormal, 0, 0, 0x00DEEDEF}, {6, kDisabled, 0, 0, 0x00C0C0C0},
        // soft grey: its own back colour, lighter when disabled
        {9, kNormal, 0, 0, 0x00D0D5D8}, {9, kNormal, 1, 1, 0x00EAF3F7}, {9, kNormal, 75, 12, 0x00EAF3F7},
        {9, kNormal, 40, 10, 0x00F5F9FA}, {9, kDisabled, 1, 1, 0x00F4F8FA}, {9, kDisabled, 40, 10, 0x00F4F8FA},
        // blue gradient
        {13, kNormal, 0, 0, 0x00E3B79C}, {14, kNormal, 0, 0, 0x00E3B79C}, {13, kDisabled, 0, 0, 0x00B0B0B0},
        // up and down glyphs: orange when hot whatever the arrow colour; no button frame when disabled
        {15, kNormal, 0, 0, 0x00A69182}, {15, kNormal, 80, 13, 0x00C56A31}, {15, kNormal, 80, 7, 0x00C56A31},
        {15, kHot, 80, 13, 0x003EB4DE}, {15, kHot, 80, 8, 0x003EB4DE}, {15, kHot, 78, 9, 0x003EB4DE}, {15, kHot, 72, 0, 0x0053969F}, {15, kHot, 73, 1, 0x0092C4D8},
        {15, kDisabled, 80, 13, 0x00D7D7D7}, {15, kDisabled, 0, 0, 0x00D8CFC9},
        // chamfered: outlined in the arrow colour tinted by 143; the control's right corners cut
        {18, kNormal, 0, 0, 0x00E5BDA4}, {18, kNormal, 84, 0, 0x00E5BDA4}, {18, kNormal, 85, 0, 0x00D8E9EC},
        {18, kNormal, 88, 20, 0x00D8E9EC},
        // shaded: the highlight along the top of the text area
        {19, kNormal, 0, 0, 0x00DEEDEF}, {19, kNormal, 40, 1, 0x00F3F8F9},
    });
}

TEST(ComboFace, BlueGradientDirections)
{
    const QImage v = PaintComboFace(Face(13, kNormal)), h = PaintComboFace(Face(14, kNormal));
    EXPECT_NE(At(v, 75, 3), At(v, 75, 17));
    EXPECT_EQ(At(v, 73, 10), At(v, 84, 10));
    EXPECT_EQ(At(h, 75, 3), At(h, 75, 17));
    EXPECT_NE(At(h, 73, 10), At(h, 84, 10));
}

// Rounded look on 89 x 20: the two blends cover rows 1-8 and 7-16 (the second over rows 7 and 8),
// the glyph is centred on row 9 at x 79 (W - 10), the grey end columns give way to the container
// when disabled.
TEST(ComboFace, RoundedLook)
{
    ExpectProbes(
        {
            {7, kNormal, 75, 7, 0x00DE8B44},  {7, kNormal, 75, 16, 0x00FDF2C5},  {7, kHot, 75, 7, 0x00E8B081},
            {7, kHot, 75, 16, 0x00FDF6D7},    {7, kDisabled, 75, 7, 0x00C3C3C3}, {7, kDisabled, 75, 16, 0x00E1E1E1},
            {7, kNormal, 40, 0, 0x00A1A1A1},  {7, kNormal, 40, 17, 0x00747474},  {7, kNormal, 40, 18, 0x00A1A1A1},
            {7, kNormal, 40, 19, 0x00DDDDDD}, {7, kNormal, 0, 10, 0x00A0A0A0},   {7, kDisabled, 0, 10, 0x00D8E9EC},
            {7, kNormal, 79, 10, 0x00000000}, {7, kNormal, 76, 7, 0x00000000},   {7, kNormal, 78, 14, 0x00000000},
            {7, kNormal, 78, 4, 0x00000000},  {7, kDisabled, 79, 10, 0x00B0B0B0},
            // the corner pixels inside the region: top right, then bottom right
            {7, kNormal, 85, 0, 0x00A76E4A},  {7, kDisabled, 85, 0, 0x009B9B9B},  {7, kNormal, 84, 1, 0x00BA8A63},
            {7, kNormal, 85, 1, 0x00A55629},  {7, kNormal, 85, 2, 0x00BA8A63},   {7, kNormal, 86, 3, 0x00A55629},
            {7, kNormal, 87, 1, 0x00B3A49D},  {7, kDisabled, 87, 1, 0x00D8E9EC}, {7, kNormal, 85, 16, 0x00CCA77F},
            {7, kNormal, 86, 16, 0x00998E86}, {7, kNormal, 86, 15, 0x00E2A772},  {7, kNormal, 87, 15, 0x00998E86},
            {7, kNormal, 87, 14, 0x00BA8A63}, {7, kNormal, 84, 16, 0x00E3D59C},  {7, kNormal, 85, 15, 0x00FFDA99},
        },
        89, 20);
}

TEST(ComboFace, RoundedPaletteByState)
{
    const std::uint32_t container = 0x00123456;
    const std::array<std::uint32_t, 17> normal = {0x00FDF2C5, 0x00DF8F4B, 0x00DE8B44, 0x00B54009, 0x00E9BF99, 0x00BBB4AF,
                                                  0x00998E86, 0x00A55629, 0x00BA8A63, 0x00E0BE8A, 0x00FFBC7B, 0x00E3D59C,
                                                  0x00FFDA99, 0x00E2A772, 0x00CCA77F, 0x00E0E0E0, 0x00D1D1D1};
    const std::array<std::uint32_t, 17> hot = {0x00FDF6D7, 0x00E9B385, 0x00E8B081, 0x00D08663, 0x00F2D9C2, 0x00D6D2D0,
                                               0x00C2BCB7, 0x00C99A80, 0x00D6B9A2, 0x00ECD8B9, 0x00FFD7B1, 0x00EEE6C4,
                                               0x00FFE9C2, 0x00EDCAAB, 0x00E1CAB3, 0x00ECECEC, 0x00E4E4E4};
    const std::array<std::uint32_t, 17> pressed = {0x00FDF2C6, 0x00DF914F, 0x00DF8E49, 0x00B7450F, 0x00EAC09C, 0x00BDB6B1,
                                                   0x009C9089, 0x00A75A2F, 0x00BC8D67, 0x00E0BF8D, 0x00FFBE7F, 0x00E4D69F,
                                                   0x00FFDB9C, 0x00E2A975, 0x00CEA982, 0x00E0E0E0, 0x00D2D2D2};
    const std::array<std::uint32_t, 19> disabled = {0x00E1E1E1, 0x00C3C3C3, 0x00C3C3C3, 0x00828282, 0x00E1E1E1, container,
                                                    container,  0x00A0A0A0, container,  0x00828282, 0x00828282, 0x00828282,
                                                    0x00828282, 0x00828282, 0x00828282, container,  container,  container,
                                                    container};
    struct Row {
        int state;
        const std::array<std::uint32_t, 17>& want;
    };
    for (const Row& row : {Row{kNormal, normal}, Row{kHot, hot}, Row{kPressed, pressed}}) {
        const auto got = RoundedPalette(row.state, container);
        for (std::size_t i = 0; i < 17; ++i) EXPECT_EQ(got[i], row.want[i]) << "state " << row.state << " P" << i + 1;
        EXPECT_EQ(got[17], 0x00A0A0A0u);
        EXPECT_EQ(got[18], 0x00BBBBBBu);
    }
    const auto got = RoundedPalette(kDisabled, container);
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], disabled[i]) << "disabled " << i;
}

TEST(ComboFace, XpSchemeOutOfRangeIsBlack)
{
    ComboFaceInput in = Face(3, kNormal);
    in.xpAppearance = 9;
    const QImage img = PaintComboFace(in);
    EXPECT_EQ(At(img, 75, 10), 0x00000000u);
    EXPECT_EQ(At(img, 72, 2), 0x00000000u);
    EXPECT_EQ(ComboListBorder(in, 0x123456), 0x123456u);
    in.xpAppearance = 7;
    in.state = kDisabled;
    EXPECT_EQ(At(PaintComboFace(in), 0, 0), 0x00DEE7E7u);
}

// The chevron look on a 20-pixel face: y0 = 8, the V covers rows 7 to 14.
TEST(ComboFace, ChevronRows)
{
    const QImage img = PaintComboFace(Face(17, kNormal, 89, 20));
    std::vector<int> rows;
    for (int y = 0; y < 20; ++y)
        for (int x = 73; x < 87; ++x)
            if (At(img, x, y) == 0x00C56A31) {
                rows.push_back(y);
                break;
            }
    EXPECT_EQ(rows, (std::vector<int>{7, 8, 9, 10, 11, 12, 13, 14}));
}

// The button glyphs drawn line by line, counted per row in the arrow colour on 89 x 21 (bw 16).
TEST(ComboFace, LineByLineGlyphRows)
{
    auto rows = [](int appearance, int from, int to) {
        const QImage img = PaintComboFace(Face(appearance, kNormal));
        std::vector<int> n;
        for (int y = from; y <= to; ++y) {
            int k = 0;
            for (int x = 60; x < 89; ++x) k += At(img, x, y) == 0x00C56A31;
            n.push_back(k);
        }
        return n;
    };
    // Shaft arrow, c = 12: a 3-pixel shaft from row 8, the head 5, 3 and 1 pixels on rows 12 to 14.
    EXPECT_EQ(rows(16, 7, 15), (std::vector<int>{0, 3, 3, 3, 3, 5, 3, 1, 0}));
    // Double arrow, m = 12: rows 8 to 15.
    EXPECT_EQ(rows(20, 7, 16), (std::vector<int>{0, 10, 8, 6, 10, 8, 6, 4, 2, 0}));
}

// On 89 x 21. Flat (1): the button block W - 13 .. W - 3 by 2 .. H - 3 in the border colour, one
// pixel larger on each side and tinted (185 hot, 125 pressed) when hot or pressed, left of it the
// text area's border at W - 15. Borderless (4): a block 12 wide from W - 13, 17 wide from W - 18 when
// disabled. Up and down glyphs (15): centre (81, 12), down rows 11 to 13 and up rows 9 to 7, each
// 5, 3 and 1 pixels.
TEST(ComboFace, FlatBlocksAndUpDownGlyphRows)
{
    const std::uint32_t normal = 0x00DEEDEF, select = 0x00C56A31;
    ExpectProbes({
        {1, kNormal, 76, 2, normal}, {1, kNormal, 86, 18, normal}, {1, kNormal, 87, 10, 0x00F5F9FA},
        {1, kNormal, 76, 1, 0x00F5F9FA}, {1, kNormal, 75, 10, 0x00F5F9FA}, {1, kNormal, 74, 10, normal},
        {1, kHot, 75, 1, Tint(select, 185)}, {1, kHot, 87, 19, Tint(select, 185)}, {1, kHot, 74, 10, select},
        {1, kPressed, 75, 1, Tint(select, 125)}, {1, kPressed, 87, 19, Tint(select, 125)},
    });
    const QImage flat = PaintComboFace(Face(4, kNormal)), off = PaintComboFace(Face(4, kDisabled));
    EXPECT_NE(At(flat, 75, 10), At(flat, 76, 10));
    EXPECT_EQ(At(flat, 76, 10), At(flat, 87, 1));
    EXPECT_NE(At(off, 70, 10), At(off, 71, 10));
    EXPECT_EQ(At(off, 71, 1), At(off, 87, 19));

    for (const auto& [state, glyph] : {std::pair{kNormal, 0x00C56A31u}, std::pair{kHot, 0x003EB4DEu},
                                       std::pair{kDisabled, 0x00D7D7D7u}}) {
        const QImage img = PaintComboFace(Face(15, state));
        std::vector<int> n;
        for (int y = 6; y <= 14; ++y) {
            int k = 0;
            for (int x = 70; x < 89; ++x) k += At(img, x, y) == glyph;
            n.push_back(k);
        }
        EXPECT_EQ(n, (std::vector<int>{0, 1, 3, 5, 0, 5, 3, 1, 0})) << state;
        EXPECT_EQ(At(img, 78, 9), glyph) << state;
        EXPECT_EQ(At(img, 82, 11), glyph) << state;
    }
}

// The button corners: the XP button's four corner pixels and the light blue button's cut top left
// corner take the back colour; the slanted border runs from (72, 4) up to (75, 1).
// The chamfered button also has its bottom left corner cut.
TEST(ComboFace, ButtonCorners)
{
    ExpectProbes({
        {3, kNormal, 71, 2, 0x00F5F9FA},  {3, kNormal, 86, 2, 0x00F5F9FA},  {3, kNormal, 71, 18, 0x00F5F9FA},
        {3, kNormal, 86, 18, 0x00F5F9FA}, {11, kNormal, 72, 1, 0x00F5F9FA}, {11, kNormal, 74, 1, 0x00F5F9FA},
        {11, kNormal, 73, 2, 0x00F5F9FA}, {11, kNormal, 72, 3, 0x00F5F9FA}, {11, kNormal, 75, 1, 0x00E5BDA4},
        {11, kNormal, 74, 2, 0x00E5BDA4}, {11, kNormal, 73, 3, 0x00E5BDA4}, {11, kNormal, 72, 4, 0x00E5BDA4},
        // below the cut and on the right the button's own frame, the border tinted by 5
        {11, kNormal, 72, 5, 0x00E5BEA5}, {11, kNormal, 88, 0, 0x00E5BEA5}, {11, kNormal, 0, 0, 0x00E5BDA4},
        // chamfered: both left corners of the button cut, the diagonal in the border, the arrow one right
        {18, kNormal, 72, 1, 0x00F5F9FA}, {18, kNormal, 75, 1, 0x00E5BDA4}, {18, kNormal, 72, 4, 0x00E5BDA4},
        {18, kNormal, 72, 17, 0x00F5F9FA}, {18, kNormal, 72, 19, 0x00F5F9FA}, {18, kNormal, 74, 19, 0x00F5F9FA},
        {18, kNormal, 73, 17, 0x00E5BDA4}, {18, kNormal, 75, 19, 0x00E5BDA4}, {18, kNormal, 80, 10, 0x00C56A31},
        {18, kNormal, 81, 9, 0x00C56A31}, {18, kNormal, 82, 9, 0x00E3EFF1},  // the face: the normal border tinted by 25, twice
    });
}

// Shaded look on 89 x 21 (narrower than 144): the highlight along the top of the text area runs
// from x 70 to the left edge; the button's top edge shades the gradient colour by 178 - 5(i - 1) at
// x = W - 1 - i, its bottom edge grey 646464 by 10 + 5(i - 1); the button's side columns paint over
// the ends.
TEST(ComboFace, ShadedEdges)
{
    ExpectProbes({
        {19, kNormal, 0, 1, 0x00F3F8F9},  {19, kNormal, 70, 1, 0x00F3F8F9},  {19, kNormal, 71, 1, 0x00DEEDEF},
        {19, kNormal, 0, 19, 0x00F3F8F9}, {19, kNormal, 86, 1, 0x00FFDBFF},  {19, kNormal, 73, 1, 0x00FFBFFF},
        {19, kNormal, 72, 1, 0x00FFC7FF}, {19, kNormal, 87, 1, 0x008E8E8E},  {19, kNormal, 86, 19, 0x006D6D6D},
        {19, kNormal, 73, 19, 0x00949494},
    });
}

// The shared drawing routines on a bare surface.
// A system colour resolves by its index; any other value comes back as it is, a high byte below
// 0x80 included.
TEST(ComboFace, SystemColoursResolveAndOtherValuesStay)
{
    EXPECT_EQ(Sys(0x8000000F), SystemRgb(kBtnFace));
    EXPECT_EQ(Sys(0x80000010), SystemRgb(kBtnShadow));
    EXPECT_EQ(Sys(0x800000FF), 0u);
    for (std::uint32_t c : {0x00123456u, 0x01123456u, 0x7FFFFFFFu, 0x40000000u}) EXPECT_EQ(Sys(c), c) << c;
}

TEST(ComboFace, DrawingRoutines)
{
    paint::Raster r(100, 21, 0x00FFFFFF);
    const ComboFaceInput in = Face(1, kNormal, 100, 21);
    FaceWork f(r, in, 0);

    f.DrawArrow(71, 2, 87, 19, 0x000000FF, 1);
    auto rowCount = [&](int y, std::uint32_t c) {
        int n = 0;
        for (int x = 0; x < 100; ++x) n += r.Pixel(x, y) == c;
        return n;
    };
    EXPECT_EQ(rowCount(9, 0x000000FF), 5);
    EXPECT_EQ(rowCount(10, 0x000000FF), 3);
    EXPECT_EQ(rowCount(11, 0x000000FF), 1);
    EXPECT_EQ(r.Pixel(80, 10), 0x000000FFu);
    EXPECT_EQ(r.Pixel(79, 11), 0x000000FFu);

    f.FillGradientLines(0x00000000, 0x00FF0000, 0, 12, 10, 0);
    EXPECT_EQ(rowCount(12, 0x00000000), 0);
    f.FillGradientLines(0x00000000, 0x00FF0000, 0, 12, 10, 4);
    EXPECT_EQ(rowCount(12, 0x00000000), 10);
    EXPECT_EQ(rowCount(16, 0x00FF0000), 10);
    EXPECT_EQ(r.Pixel(0, 14), 0x00800000u);  // 127.5 -> 128
    EXPECT_EQ(r.Pixel(10, 14), 0x00FFFFFFu);
    EXPECT_EQ(r.Pixel(0, 17), 0x00FFFFFFu);

    // Gradient rectangles leave out their right and bottom edges.
    f.GradientRect(20, 0, 30, 4, 0x00000000, 0x0000FF00, true);
    EXPECT_EQ(r.Pixel(20, 0), 0x00000000u);
    EXPECT_EQ(r.Pixel(29, 3), 0x0000BF00u);
    EXPECT_EQ(r.Pixel(30, 3), 0x00FFFFFFu);
    EXPECT_EQ(r.Pixel(20, 4), 0x00FFFFFFu);
}

} // namespace
} // namespace qz::combo

namespace qz::combo {
namespace {

// Every look in every state paints a face of the asked size, down to sizes no control keeps.
TEST(ComboFace, AnySizePaints)
{
    for (QSize size : {QSize(0, 0), QSize(1, 1), QSize(5, 3), QSize(38, 20), QSize(400, 60)})
        for (int appearance = 0; appearance <= 21; ++appearance)
            for (int state : {kNormal, kHot, kPressed, kDisabled}) {
                const QImage img = PaintComboFace(Face(appearance, state, size.width(), size.height()));
                EXPECT_EQ(img.size(), size) << appearance << " " << state;
            }
}

// The user-picture look: the right 19 pixels in the container's colour, the state's picture as the
// button at (W - 18, |Int(H / 2) - 11|), 17 x 18, and no arrow.
TEST(ComboFace, UserPictureIsTheButton)
{
    auto solid = [](QColor c) {
        QImage img(17, 18, QImage::Format_ARGB32);
        img.fill(c);
        return img;
    };
    ComboFaceInput in = Face(10, kNormal);
    in.normalPicture = solid(QColor(255, 0, 0));
    in.hotPicture = solid(QColor(0, 255, 0));
    QImage img = PaintComboFace(in);
    EXPECT_EQ(At(img, 70, 10), 0x00D8E9EC);  // container
    EXPECT_EQ(At(img, 71, 1), 0x000000FFu);  // picture rows 1..18
    EXPECT_EQ(At(img, 87, 18), 0x000000FFu);
    EXPECT_EQ(At(img, 88, 10), 0x00D8E9EC);
    EXPECT_EQ(At(img, 0, 0), 0x00DEEDEFu);   // frame of the text part
    in.state = kHot;
    img = PaintComboFace(in);
    EXPECT_EQ(At(img, 80, 10), 0x0000FF00u);
    EXPECT_EQ(At(img, 0, 0), 0x00C56A31u);
    in.state = kPressed;  // no focus picture: the square stays the container's colour
    EXPECT_EQ(At(PaintComboFace(in), 80, 10), 0x00D8E9EC);
}

} // namespace
} // namespace qz::combo
