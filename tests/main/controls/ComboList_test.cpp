/*
 * Exercises a combo box's item list without a window: adding, changing, removing, sorting,
 * searching, selecting and typing. Most tests fill a fresh list, apply one or more calls, then
 * read back positions, selection and text. Positions count from 1, and -1 stands for no selection
 * or no match. The selection has to follow its item when the list is rearranged, and what one call
 * stores, such as the length or the fixed row count, affects later reads, so the order of calls
 * within a test matters.
 */
#include "main/controls/combo/ComboList.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace qz::controls {
namespace {

// Adds with default options in argument order, so the first text sits at position 1 and nothing is
// selected.
ComboList Filled(std::initializer_list<const char*> texts)
{
    ComboList l;
    for (const char* t : texts) l.AddItem(t);
    return l;
}

// A comma follows each text, including the last, so an empty list gives an empty string and the
// expected values below end in a comma.
std::string Texts(const ComboList& l)
{
    std::string s;
    for (const ComboItem& it : l.Items()) s += it.text + ",";
    return s;
}

TEST(ComboList, EmptyListCountsZeroAndAddItemTakesDefaults)
{
    ComboList l;
    EXPECT_EQ(l.ListCount(), 0);
    EXPECT_EQ(l.NewIndex(), -1);
    EXPECT_EQ(l.ListIndex(), -1);
    l.AddItem("2回目");
    EXPECT_EQ(l.ListCount(), 1);
    EXPECT_EQ(l.NewIndex(), 1);
    EXPECT_EQ(l.MaxListLength(), 1);
    const ComboItem& it = *l.Item(1);
    EXPECT_EQ(it.colorText, 0x00C56A31u);
    EXPECT_TRUE(it.enabled);
    EXPECT_EQ(it.index, 1);
    EXPECT_FALSE(it.separatorLine);
    EXPECT_EQ(l.Item(0), nullptr);
    EXPECT_EQ(l.Item(2), nullptr);
    EXPECT_EQ(l.ListIndex(), -1) << "adding never selects";
}

TEST(ComboList, DisabledItemsTakeTheTintedDisabledColour)
{
    ComboList l;
    ItemOptions off;
    off.enabled = false;
    l.AddItem("a", off);
    EXPECT_EQ(l.DisabledColor(), 0x00AEAEAEu);
    EXPECT_EQ(l.Item(1)->colorText, 0x00AEAEAEu);
    // The tint starts from the colour already dimmed, not from the plain one. The division
    // truncates: 79*174/255 is 53.9, taken as 53, and rounding would give 230 instead of 229.
    l.ChangeItem(1, "b", off);   // tinted once more by 176: 176 + 79*174/255 = 229
    EXPECT_EQ(l.Item(1)->colorText, 0x00E5E5E5u);
    EXPECT_FALSE(l.ChangeItem(2, "x"));
}

TEST(ComboList, IndexNumbersKeepFreeRequestedValues)
{
    ComboList l = Filled({"a", "b", "c", "d"});
    ItemOptions o;
    // Both requests here ask for a number already taken, so each item falls back to its own
    // position: the fifth gets 5, and in the second list the second gets 2.
    o.index = 2;
    l.AddItem("e", o);   // 2 is held by item 2
    EXPECT_EQ(l.Item(5)->index, 5);
    ComboList m;
    o.index = 1;
    m.AddItem("a");
    m.AddItem("b", o);   // 1 in use
    EXPECT_EQ(m.Item(2)->index, 2);
}

TEST(ComboList, SelectionFollowsTheListThroughEveryChange)
{
    // One row is a starting selection, one change, and the selection, text and order expected
    // afterwards.
    struct Case {
        const char* name;
        int select;
        // A plain function pointer is enough because the lambdas capture nothing; a row can act
        // only on the list it is given.
        void (*change)(ComboList&);
        int listIndex;
        const char* text;
        const char* items;
    };
    // With C selected at 3, removing position 1 leaves C selected at 2. Sorting downwards moves A
    // from 1 to 4 and the selection goes with it.
    const Case cases[] = {
        {"clear drops it", 3, [](ComboList& l) { l.Clear(); }, -1, "", ""},
        {"minus one clears", 3, [](ComboList& l) { l.SetListIndex(-1); }, -1, "", "A,B,C,D,"},
        {"zero changes nothing", 3, [](ComboList& l) { l.SetListIndex(0); }, 3, "C", "A,B,C,D,"},
        {"beyond the list changes nothing", 3, [](ComboList& l) { l.SetListIndex(5); }, 3, "C", "A,B,C,D,"},
        {"removing above shifts", 3, [](ComboList& l) { l.RemoveItem(1); }, 2, "C", "B,C,D,"},
        {"removing below keeps", 3, [](ComboList& l) { l.RemoveItem(4); }, 3, "C", "A,B,C,"},
        {"removing the selected drops it", 3, [](ComboList& l) { l.RemoveItem(3); }, -1, "", "A,B,D,"},
        {"removing outside changes nothing", 3, [](ComboList& l) { EXPECT_FALSE(l.RemoveItem(9)); }, 3, "C", "A,B,C,D,"},
        {"sorting keeps the item", 1, [](ComboList& l) { l.OrderList(2); }, 4, "A", "D,C,B,A,"},
        {"unknown order does nothing", 1, [](ComboList& l) { l.OrderList(3); }, 1, "A", "A,B,C,D,"},
        {"List selects", -1, [](ComboList& l) { EXPECT_EQ(l.List(2), "B"); }, 2, "B", "A,B,C,D,"},
        {"List outside", 2, [](ComboList& l) { EXPECT_EQ(l.List(7), ""); }, 2, "B", "A,B,C,D,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new list for each row keeps one change from affecting the next.
        ComboList l = Filled({"A", "B", "C", "D"});
        l.SetListIndex(c.select);
        c.change(l);
        EXPECT_EQ(l.ListIndex(), c.listIndex);
        EXPECT_EQ(l.Text(), c.text);
        EXPECT_EQ(Texts(l), c.items);
    }
}

TEST(ComboList, ClearThenRefillNeverReadsAStaleSelection)
{
    ComboList l = Filled({"1", "2", "3", "4", "5"});
    // Selects the last position, 5, which lies beyond the two items added after Clear; a selection
    // left over would point outside the list.
    l.SetListIndex(5);
    l.Clear();
    EXPECT_EQ(l.MaxListLength(), 5) << "Clear keeps the length";
    l.AddItem("x");
    // The length is taken afresh from the count at each add, so it drops from 5 to 1 rather than
    // staying at the larger value.
    EXPECT_EQ(l.MaxListLength(), 1);
    l.AddItem("y");
    EXPECT_EQ(l.ListIndex(), -1);
    EXPECT_EQ(l.ListCount(), 2);
    EXPECT_EQ(l.MaxListLength(), 2);
    EXPECT_FALSE(l.HasImages());
}

TEST(ComboList, RemoveRenumbersAndKeepsFields)
{
    ComboList l;
    ItemOptions tagged;
    tagged.itemTag = "tag-c";
    tagged.separatorLine = true;
    tagged.image = std::make_shared<ItemPicture>();
    l.AddItem("A");
    l.AddItem("B");
    l.AddItem("C", tagged);
    EXPECT_EQ(l.MaxListLength(), 3);
    // C moves from position 3 to 2 and its number changes with it, while tag, separator and image
    // travel along.
    l.RemoveItem(2);
    EXPECT_EQ(Texts(l), "A,C,");
    EXPECT_EQ(l.Item(2)->index, 2);
    EXPECT_EQ(l.ItemTag(2), "tag-c");
    EXPECT_TRUE(l.Item(2)->separatorLine);
    EXPECT_TRUE(l.Item(2)->image);
    EXPECT_EQ(l.MaxListLength(), 2);
    l.RemoveItem(1);
    EXPECT_EQ(l.MaxListLength(), 1);
    l.RemoveItem(1);
    EXPECT_EQ(l.ListCount(), 0);
    EXPECT_EQ(l.MaxListLength(), 1) << "the last item gone, the length stays";
    EXPECT_FALSE(l.RemoveItem(1));
    EXPECT_EQ(l.ItemTag(1), "");
}

TEST(ComboList, FindAndOrderByCodeUnits)
{
    ComboList l = Filled({"XABY", "AB", "ab"});
    // The second argument picks the kind of match, not a starting position. 0 ignores case and
    // accepts a match inside the text, so XABY is found; 1 still ignores case but passes over
    // XABY; 2 respects case and finds only the third item; 3 finds nothing.
    EXPECT_EQ(l.FindItemText("ab", 0), 1);
    EXPECT_EQ(l.FindItemText("ab", 1), 2);
    EXPECT_EQ(l.FindItemText("ab", 2), 3);
    EXPECT_EQ(l.FindItemText("", 0), -1);
    EXPECT_EQ(l.FindItemText("ab", 3), -1);
    EXPECT_EQ(l.FindItemText("zz", 0), -1);
    EXPECT_EQ(Filled({"ａｂ"}).FindItemText("ＡＢ", 1), 1);   // full-width letters have case too

    ComboList o = Filled({"b", "A", "a"});
    o.OrderList(1);
    EXPECT_EQ(Texts(o), "A,a,b,");
    o.OrderList(2);
    EXPECT_EQ(Texts(o), "b,a,A,");
    EXPECT_EQ(o.Item(1)->index, 1) << "numbers stay with positions";

    // Equal texts keep no fixed order: b1 b2 a becomes a b2 b1 (a swaps with b1 first).
    ComboList e;
    // The tags tell the two equal texts apart. A stable sort would leave tag 1 before tag 2 and
    // fail the checks below.
    for (const char* tag : {"1", "2"}) {
        ItemOptions t;
        t.itemTag = tag;
        e.AddItem("b", t);
    }
    e.AddItem("a");
    e.OrderList(1);
    EXPECT_EQ(Texts(e), "a,b,b,");
    EXPECT_EQ(e.ItemTag(2), "2");
    EXPECT_EQ(e.ItemTag(3), "1");
}

TEST(ComboList, LongestTextKeepsTheFirstOfEqualLength)
{
    ComboList l = Filled({"ab", "cd", "検査者"});
    EXPECT_EQ(l.LongestText(), "検査者");   // three characters beat two, whatever their bytes
    // On a tie the earlier text stays, so a later one has to be strictly longer to replace it.
    ComboList m = Filled({"ab", "cd"});
    EXPECT_EQ(m.LongestText(), "ab");
}

TEST(ComboList, TypingSelectsExactTextsOnly)
{
    ComboList l = Filled({"2回目", "3回目"});
    ItemOptions off;
    off.enabled = false;
    l.AddItem("4回目", off);
    // The two flags are autocompletion and backspace; with both off, only the match against the
    // items is tested.
    l.TextTyped("3回目", false, false);
    EXPECT_EQ(l.ListIndex(), 2);
    EXPECT_EQ(l.Text(), "3回目");
    l.TextTyped("4回目", false, false);   // disabled: selection unchanged
    EXPECT_EQ(l.ListIndex(), 2);
    l.TextTyped("3回", false, false);
    EXPECT_EQ(l.ListIndex(), -1);
    EXPECT_EQ(l.Text(), "3回") << "the text is what was typed";
}

TEST(ComboList, AutocompletionMatchesPrefixesOnly)
{
    struct Case {
        const char* typed;
        bool backspace;
        const char* text;
        // Where the completed part begins: 2 for "Ma" grown to "Main". With nothing added it
        // equals the typed length, as with 3 for "Mai".
        std::size_t from;
        int listIndex;
    };
    // "ma" becomes "main", which differs in case from the item "Main", so nothing is selected even
    // though the text was completed.
    const Case cases[] = {
        {"Ma", false, "Main", 2, 2},         // "Domain" contains "ma" but does not start with it
        {"ma", false, "main", 2, -1},        // case-blind completion keeps what was typed
        {"Mai", true, "Mai", 3, -1},         // a backspace never completes
        {"Zo", false, "Zo", 2, -1},
        {"Sub", false, "Sub", 3, 3},         // an exact text selects
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        ComboList l = Filled({"Domain", "Main", "Sub"});
        const ComboList::Typed t = l.TextTyped(c.typed, true, c.backspace);
        EXPECT_EQ(t.text, c.text);
        EXPECT_EQ(t.completedFrom, c.from);
        EXPECT_EQ(l.Text(), c.text);
        EXPECT_EQ(l.ListIndex(), c.listIndex);
    }
}

TEST(ComboList, ListSizesFollowTheCountUntilFixed)
{
    ComboList l;
    EXPECT_EQ(l.NumberItemsToShow(), 0) << "an empty list does not fix the row count";
    for (int i = 0; i < 12; ++i) l.AddItem(std::to_string(i));
    EXPECT_EQ(l.MaxListLength(), 12);
    // The first read with items present fixes the row count, at most 7 here: twelve items give 7.
    EXPECT_EQ(l.NumberItemsToShow(), 7);
    l.AddItem("x");
    EXPECT_EQ(l.NumberItemsToShow(), 7);

    // Needs its own list, since the count above is already fixed. Five items fix it at 5, and a
    // sixth does not raise it.
    ComboList five;
    for (int i = 0; i < 5; ++i) five.AddItem(std::to_string(i));
    EXPECT_EQ(five.NumberItemsToShow(), 5);
    five.AddItem("more");
    EXPECT_EQ(five.NumberItemsToShow(), 5);

    ComboList ten;
    for (int i = 0; i < 10; ++i) ten.AddItem(std::to_string(i));
    // A request above the item count is not cut down to that count: with ten items, 12 gives 2, as
    // does 1, while 9 is kept.
    ten.SetNumberItemsToShow(12);
    EXPECT_EQ(ten.NumberItemsToShow(), 2);
    ten.SetNumberItemsToShow(1);
    EXPECT_EQ(ten.NumberItemsToShow(), 2);
    ten.SetNumberItemsToShow(9);
    EXPECT_EQ(ten.NumberItemsToShow(), 9);
}

} // namespace
} // namespace qz::controls
