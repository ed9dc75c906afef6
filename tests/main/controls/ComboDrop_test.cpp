#include "main/controls/combo/ComboDrop.h"

#include <gtest/gtest.h>

namespace qz::controls {
namespace {

ComboList Numbered(int n, int rows = -1)
{
    ComboList l;
    for (int i = 1; i <= n; ++i) l.AddItem("item" + std::to_string(i));
    if (rows > 0) l.SetNumberItemsToShow(rows);
    return l;
}

TEST(ComboDrop, OpeningScrollsByTheSelection)
{
    struct Case {
        int items, rows, selected, value, first, height;
        bool scrollBar;
    };
    const Case cases[] = {
        {20, 8, 10, 4, 5, 160, true},
        {20, 8, 15, 12, 13, 160, true},
        {20, 8, 12, 0, 1, 160, true},   // equal to Max: the selection is out of view, as before
        {20, 8, 2, 1, 2, 160, true},
        {3, 7, -1, 0, 1, 60, false},
        {0, 7, -1, 0, 0, 16, false},    // an empty list is only its outline
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.items << " items, selected " << c.selected);
        ComboList l = Numbered(c.items, c.rows);
        l.SetListIndex(c.selected);
        ComboDrop d;
        d.Open(l);
        EXPECT_EQ(d.ScrollValue(), c.value);
        EXPECT_EQ(d.ItemAt(0, l), c.first);
        EXPECT_EQ(d.HeightPx(), c.height);
        EXPECT_EQ(d.ScrollVisible(), c.scrollBar);
    }
}

TEST(ComboDrop, SelectedRowIsHighlightedOnlyWhileTheBoxShowsItsText)
{
    ComboList l = Numbered(5);
    l.SetListIndex(2);
    ComboDrop d;
    d.Open(l);
    EXPECT_TRUE(d.Highlighted(1, l, "item2"));
    EXPECT_FALSE(d.Highlighted(1, l, "item"));   // typed something else
    d.Painted(l);
    EXPECT_FALSE(d.Highlighted(1, l, "item2")) << "after the first paint the mouse highlight counts";
    EXPECT_TRUE(d.MouseMove(3 * 20 + 5, l));
    EXPECT_TRUE(d.Highlighted(3, l, ""));
    EXPECT_EQ(d.Click(l), 4);
}

TEST(ComboDrop, DisabledRowsAreNeverHotOrPicked)
{
    ComboList l = Numbered(3);
    l.ItemEnabled(2, false);
    ComboDrop d;
    d.Open(l);
    EXPECT_EQ(d.Click(l), 0) << "nothing hot yet";
    EXPECT_FALSE(d.MouseMove(25, l));
    EXPECT_EQ(d.HotItem(), -1);
    EXPECT_EQ(d.Click(l), 0);
    EXPECT_FALSE(d.MouseMove(200, l)) << "below the last item";
}

TEST(ComboDrop, KeysMoveTheHighlightAndKeepItInView)
{
    ComboList l = Numbered(20, 8);
    ComboDrop d;
    d.Open(l);
    using K = ComboDrop::Key;
    EXPECT_EQ(d.KeyDown(K::Down, l), ComboDrop::KeyResult::Moved);
    EXPECT_EQ(d.KeyCursor(), 1) << "from no selection to the first item";
    EXPECT_EQ(d.HotItem(), 0);
    d.KeyDown(K::End, l);
    EXPECT_EQ(d.KeyCursor(), 20);
    EXPECT_EQ(d.ScrollValue(), 12);
    EXPECT_EQ(d.KeyDown(K::Down, l), ComboDrop::KeyResult::None);
    d.KeyDown(K::PageUp, l);
    EXPECT_EQ(d.KeyCursor(), 11);
    EXPECT_LE(d.ScrollValue() + 1, 11);
    EXPECT_GE(d.ScrollValue() + 8, 11);
    d.KeyDown(K::Home, l);
    EXPECT_EQ(d.KeyCursor(), 1);
    EXPECT_EQ(d.KeyDown(K::Up, l), ComboDrop::KeyResult::None);
    d.KeyDown(K::PageDown, l);
    EXPECT_EQ(d.KeyCursor(), 8);
    EXPECT_EQ(d.KeyDown(K::Enter, l), ComboDrop::KeyResult::Close);
    EXPECT_EQ(d.KeyDown(K::F4, l), ComboDrop::KeyResult::Toggle);
    EXPECT_EQ(l.ListIndex(), -1) << "keys never pick";
}

TEST(ComboDrop, KeysScrollOnlyByTheirOwnRules)
{
    // 20 items, 8 rows, Max 12. The mouse puts the cursor on item 2, the scroll bar then goes to
    // the end: Down moves the cursor to 3 and leaves the list where it is (it scrolls only while
    // the cursor is past the rows shown and the bar is below Max).
    ComboList l = Numbered(20, 8);
    ComboDrop d;
    d.Open(l);
    ASSERT_TRUE(d.MouseMove(25, l));
    d.SetScrollValue(12);
    using K = ComboDrop::Key;
    d.KeyDown(K::Down, l);
    EXPECT_EQ(d.KeyCursor(), 3);
    EXPECT_EQ(d.HotItem(), 2);
    EXPECT_EQ(d.ScrollValue(), 12);
    d.SetScrollValue(4);
    d.KeyDown(K::Up, l);   // cursor 2: 2 - 8 < 8, so the bar goes up one
    EXPECT_EQ(d.ScrollValue(), 3);
    d.KeyDown(K::PageDown, l);   // cursor 2 + 7, bar 3 + 7
    EXPECT_EQ(d.KeyCursor(), 9);
    EXPECT_EQ(d.ScrollValue(), 10);
}

TEST(ComboDrop, AnExactlyTypedItemTakesTheCursor)
{
    struct Case {
        int item, value;
    };
    for (const Case& c : {Case{15, 12}, Case{9, 12}, Case{8, 0}, Case{3, 0}}) {
        ComboList l = Numbered(20, 8);
        ComboDrop d;
        d.Open(l);
        d.TypedExactly(c.item, l);
        EXPECT_EQ(d.KeyCursor(), c.item) << c.item;
        EXPECT_EQ(d.HotItem(), c.item - 1) << c.item;
        EXPECT_EQ(d.ScrollValue(), c.value) << c.item;
    }
    // The first exact match fixes the rows shown, as opening the list would.
    ComboList five = Numbered(5);
    ComboDrop d;
    EXPECT_EQ(five.TextTyped("item2", false, false).exact, 2);
    d.TypedExactly(2, five);
    five.AddItem("item6");
    EXPECT_EQ(five.NumberItemsToShow(), 5);
    EXPECT_EQ(five.TextTyped("item", false, false).exact, 0);
    EXPECT_EQ(five.ListIndex(), -1);
}

TEST(ComboDrop, HighlightBoxesInTwips)
{
    // Eight rows, no scroll bar, H = 2400: row 2 at y = 657.
    RowHighlight h = HighlightBoxes(2, 8, 8, false, 1800, 2400, 1800, 2400);
    EXPECT_EQ(h.fill, (TwipsBox{3, 612, 1800, 912}));
    EXPECT_EQ(h.frame, (TwipsBox{3, 612, 1785, 912}));
    h = HighlightBoxes(0, 8, 20, true, 1800, 2400, 1800, 2400);
    EXPECT_EQ(h.fill, (TwipsBox{3, 22, 1540, 312}));   // stops short of the scroll bar
    EXPECT_EQ(h.frame, (TwipsBox{3, 2, 1785, 322}));
    h = HighlightBoxes(0, 1, 1, false, 1800, 300, 1800, 300);
    EXPECT_EQ(h.frame, (TwipsBox{0, 0, 1792, 292}));
    h = HighlightBoxes(7, 8, 8, false, 1800, 2400, 1800, 2400);   // last row runs to the bottom
    EXPECT_EQ(h.fill, (TwipsBox{3, 2087, 1800, 2132 + 248}));
}

} // namespace
} // namespace qz::controls
