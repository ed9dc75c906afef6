#include "main/controls/tab/TabModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qz::tab {
namespace {

// Records every hook call as text, so one comparison shows order and arguments.
struct Recorder {
    std::vector<std::string> log;
    bool cancel = false;
    TabSwitchHooks Hooks(TabModel& m)
    {
        return {
            .before = [this](int n, bool& c) {
                log.push_back("before " + std::to_string(n));
                if (cancel) c = true;
            },
            .change = [this, &m](int n) {
                log.push_back("change " + std::to_string(n) + " active " + std::to_string(m.ActiveTab()));
            },
            .after = [this](int last) { log.push_back("after " + std::to_string(last)); },
            .accessKeysChanged = [this] { log.push_back("keys"); },
        };
    }
};

// Five tabs of 40 pixels (the last ends at 199), strip height 20, inactive tabs two pixels lower.
TabModel FiveTabs(int active = 0)
{
    TabModel m;
    m.Load({.tabCount = 5, .activeTab = active});
    for (int i = 0; i < 5; ++i) m.SetTabRects(i, {i * 40, i == active ? 0 : 2, i == 4 ? 199 : i * 40 + 40, 20}, {});
    return m;
}

TEST(TabModel, NewControlHasThreeEnabledTabs)
{
    TabModel m;
    ASSERT_EQ(m.TabCount(), 3);
    EXPECT_EQ(m.TabCaption(0), U"Tab 0");
    EXPECT_EQ(m.TabCaption(2), U"Tab 2");
    EXPECT_TRUE(m.TabEnabled(1));
    EXPECT_EQ(m.ActiveTab(), 0);
    EXPECT_EQ(m.LastActiveTab(), 0);
    EXPECT_EQ(m.AccessKeys(), U"");
}

TEST(TabModel, SwitchRaisesBeforeThenChangesThenAfter)
{
    struct Case {
        int from, request;
        bool cancel;
        std::vector<std::string> log;
        int active, last;
    };
    const Case cases[] = {
        {2, 0, false, {"before 0", "change 0 active 0", "after 2"}, 0, 2},
        {0, 3, false, {"before 3", "change 3 active 3", "after 0"}, 3, 0},
        {2, -1, false, {"before 0", "change 0 active 0", "after 2"}, 0, 2},    // out of range: tab 0
        {2, 5, false, {"before 0", "change 0 active 0", "after 2"}, 0, 2},
        {2, 1000, false, {"before 0", "change 0 active 0", "after 2"}, 0, 2},
        {0, 1000, false, {}, 0, 0},                                             // tab 0 already
        {3, 3, false, {}, 3, 0},                                                // same index: nothing
        {2, 4, true, {"before 4"}, 2, 0},                                       // cancelled
    };
    for (const Case& c : cases) {
        TabModel m = FiveTabs(c.from);
        Recorder r;
        m.SetHooks(r.Hooks(m));
        r.cancel = c.cancel;
        m.SetActiveTab(c.request);
        EXPECT_EQ(r.log, c.log) << c.from << " -> " << c.request;
        EXPECT_EQ(m.ActiveTab(), c.active) << c.from << " -> " << c.request;
        EXPECT_EQ(m.LastActiveTab(), c.last) << c.from << " -> " << c.request;
        EXPECT_EQ(m.HotTab(), c.active) << c.from << " -> " << c.request;
    }
}

TEST(TabModel, ProgramMayChooseDisabledTab)
{
    TabModel m = FiveTabs();
    m.SetTabEnabled(3, false);
    EXPECT_TRUE(m.SetActiveTab(3));
    EXPECT_EQ(m.ActiveTab(), 3);
    EXPECT_EQ(m.SetTabEnabled(5, false), TabError::OutOfRange);
    EXPECT_FALSE(m.TabEnabled(5));
}

TEST(TabModel, HandlerSwitchRunsWholeBeforeTheOuterSwitch)
{
    // The handler of the switch to 1 sets tab 4; the handler of the switch to 4 cancels or not.
    // Both switches share one cancel flag, so a cancelled inner switch cancels the outer one too.
    struct Case {
        bool innerCancels;
        std::vector<std::string> log;
        int active, last;
    };
    const Case cases[] = {
        {false, {"before 1", "before 4", "change 4", "after 0", "change 1", "after 4"}, 1, 4},
        {true, {"before 1", "before 4"}, 0, 0},
    };
    for (const Case& c : cases) {
        TabModel m = FiveTabs();
        std::vector<std::string> log;
        m.SetHooks({.before = [&](int n, bool& cancel) {
                        log.push_back("before " + std::to_string(n));
                        if (n == 1) m.SetActiveTab(4);
                        if (n == 4 && c.innerCancels) cancel = true;
                    },
                    .change = [&](int n) { log.push_back("change " + std::to_string(n)); },
                    .after = [&](int last) { log.push_back("after " + std::to_string(last)); }});
        m.SetActiveTab(1);
        EXPECT_EQ(log, c.log) << c.innerCancels;
        EXPECT_EQ(m.ActiveTab(), c.active) << c.innerCancels;
        EXPECT_EQ(m.LastActiveTab(), c.last) << c.innerCancels;
        EXPECT_EQ(m.HotTab(), c.active) << c.innerCancels;
    }
}

TEST(TabModel, TeardownRaisesNothing)
{
    TabModel m = FiveTabs(2);
    Recorder r;
    m.SetHooks(r.Hooks(m));
    m.BeginTeardown();
    EXPECT_FALSE(m.SetActiveTab(0));
    EXPECT_FALSE(m.KeyDown(TabKey::Right, false));
    EXPECT_TRUE(r.log.empty());
    EXPECT_EQ(m.ActiveTab(), 2);
}

TEST(TabModel, CountChanges)
{
    TabModel m;
    Recorder r;
    m.SetHooks(r.Hooks(m));
    EXPECT_EQ(m.SetTabCount(0), TabError::InvalidValue);
    EXPECT_EQ(m.SetTabCount(-3), TabError::InvalidValue);
    EXPECT_EQ(m.TabCount(), 3);
    EXPECT_TRUE(r.log.empty());

    ASSERT_EQ(m.SetTabCount(5), TabError::None);
    EXPECT_EQ(m.TabCaption(3), U"Tab 3");
    EXPECT_EQ(m.TabCaption(4), U"Tab 4");
    EXPECT_TRUE(m.TabEnabled(4));

    m.SetActiveTab(4);
    r.log.clear();
    ASSERT_EQ(m.SetTabCount(3), TabError::None);
    EXPECT_EQ(m.ActiveTab(), 2);  // corrected without a switch
    EXPECT_EQ(r.log, (std::vector<std::string>{"keys"}));
    EXPECT_EQ(m.TabCaption(3), U"");

    ASSERT_EQ(m.SetTabCount(1), TabError::None);
    EXPECT_EQ(m.ActiveTab(), 0);
}

TEST(TabModel, AccessKeysOfCaptions)
{
    const std::pair<std::u32string, char32_t> cases[] = {
        {U"&File", U'F'},
        {U"&file", U'F'},
        {U"Save && quit", 0},        // doubled: literal
        {U"a&b c&d", U'D'},           // the last single "&" wins
        {U"&&&x", U'X'},              // "&&" then "&x"
        {U"Total&", 0},               // trailing single "&": literal, no key
        {U"A&&", 0},
        {U"検査&1", U'1'},
        {U"&検査", U'検'},
        {U"", 0},
    };
    for (const auto& [caption, key] : cases) EXPECT_EQ(AccessKeyOf(caption), key) << std::string(caption.begin(), caption.end());
}

TEST(TabModel, AccessKeyMapFollowsEveryCaption)
{
    TabModel m = FiveTabs();
    EXPECT_EQ(m.SetTabCaption(5, U"&X"), TabError::OutOfRange);
    EXPECT_EQ(m.SetTabCaption(-1, U"&X"), TabError::OutOfRange);
    m.SetTabCaption(1, U"&Alpha");
    m.SetTabCaption(3, U"&apple");
    m.SetTabCaption(4, U"&Beta");
    EXPECT_EQ(m.AccessKeys(), U"AB");
    // Two tabs shared A: renaming one keeps the other's key.
    m.SetTabCaption(1, U"Gamma");
    EXPECT_EQ(m.AccessKeys(), U"AB");
    m.SetTabCaption(3, U"Total&");  // a trailing "&" is stored and gives no key
    EXPECT_EQ(m.TabCaption(3), U"Total&");
    EXPECT_EQ(m.AccessKeys(), U"B");
}

TEST(TabModel, AccessKeyPressChoosesLowestEnabledOtherTab)
{
    TabModel m = FiveTabs();
    m.SetTabCaption(0, U"&Same");
    m.SetTabCaption(2, U"&sum");
    m.SetTabCaption(3, U"&Sigma");
    m.SetTabCaption(4, U"&Quiet");
    m.SetTabEnabled(4, false);

    EXPECT_TRUE(m.AccessKeyPress(U's'));  // lower case counts as its capital
    EXPECT_EQ(m.ActiveTab(), 2);          // tab 0 is active, so tab 2 is the lowest other
    EXPECT_TRUE(m.AccessKeyPress(U'S'));
    EXPECT_EQ(m.ActiveTab(), 0);
    EXPECT_FALSE(m.AccessKeyPress(U'Q'));  // disabled tab only
    EXPECT_FALSE(m.AccessKeyPress(U'Z'));
    EXPECT_EQ(m.ActiveTab(), 0);
}

TEST(TabModel, SwitchingKeys)
{
    struct Case {
        const char* name;
        int count, active;
        std::vector<int> disabled;
        TabKey key;
        bool ctrl;
        int expected;
    };
    const Case cases[] = {
        {"right", 5, 1, {}, TabKey::Right, false, 2},
        {"ctrl+right", 5, 1, {}, TabKey::Right, true, 2},
        {"right wraps", 5, 4, {}, TabKey::Right, false, 0},
        {"right wrap blocked", 5, 4, {0}, TabKey::Right, false, 4},
        {"right blocked, no skip", 5, 1, {2}, TabKey::Right, false, 1},
        {"left", 5, 3, {}, TabKey::Left, false, 2},
        {"left wraps", 5, 0, {}, TabKey::Left, false, 4},
        {"left wrap blocked", 5, 0, {4}, TabKey::Left, false, 0},
        {"left blocked", 5, 3, {2}, TabKey::Left, false, 3},
        {"page down needs ctrl", 5, 1, {}, TabKey::PageDown, false, 1},
        {"ctrl+page down", 5, 1, {}, TabKey::PageDown, true, 2},
        {"ctrl+page down wraps", 5, 4, {}, TabKey::PageDown, true, 0},
        {"page up needs ctrl", 5, 1, {}, TabKey::PageUp, false, 1},
        {"ctrl+page up", 5, 1, {}, TabKey::PageUp, true, 0},
        {"one tab right", 1, 0, {}, TabKey::Right, false, 0},
        {"one tab left", 1, 0, {}, TabKey::Left, false, 0},
    };
    for (const Case& c : cases) {
        TabModel m;
        m.Load({.tabCount = c.count, .activeTab = c.active});
        for (int d : c.disabled) m.SetTabEnabled(d, false);
        Recorder r;
        m.SetHooks(r.Hooks(m));
        m.KeyDown(c.key, c.ctrl);
        EXPECT_EQ(m.ActiveTab(), c.expected) << c.name;
        EXPECT_EQ(r.log.empty(), c.expected == c.active) << c.name;
    }
}

TEST(TabModel, MouseHitTest)
{
    TabModel m = FiveTabs(1);
    m.SetTabEnabled(3, false);
    struct Case {
        int x, y, hit;
    };
    const Case cases[] = {
        {10, 10, 0},   {40, 10, 0},   // the shared column belongs to the left tab
        {41, 10, 1},   {80, 20, 1},   // right column and bottom row included
        {10, 21, -1},                 // below the strip
        {50, 0, 1},    {90, 1, -1},   // above an inactive tab's top
        {130, 10, -1},                // disabled
        {199, 20, 4},  {200, 10, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(m.HitTest(c.x, c.y, 20), c.hit) << c.x << "," << c.y;

    Recorder r;
    m.SetHooks(r.Hooks(m));
    EXPECT_FALSE(m.MouseDown(50, 10, 20));  // the active tab
    EXPECT_FALSE(m.MouseDown(130, 10, 20)); // disabled
    EXPECT_TRUE(r.log.empty());
    EXPECT_TRUE(m.MouseDown(170, 5, 20));
    EXPECT_EQ(m.ActiveTab(), 4);
}

TEST(TabModel, HoverTarget)
{
    TabModel m = FiveTabs(1);
    m.SetTabEnabled(3, false);
    struct Case {
        int hovered, x, y, expected;
    };
    const Case cases[] = {
        {-1, 10, 10, 0},    // an inactive enabled tab
        {-1, 10, 0, 0},     // columns only while within the strip
        {-1, 50, 10, -1},   // the active tab never
        {-1, 130, 10, -1},  // nor a disabled one
        {-1, 10, 21, -1},   // below the strip
        {0, 40, 20, 0},     // kept on its right column and bottom row
        {0, 41, 10, -1},    // moved onto the active tab: the mark ends
        {0, 10, 21, -1},    // left the tab downwards
        {0, 90, 10, 2},     // moved to another tab
        {2, 90, 1, 2},      // above its top the mark ends, and the column test starts it again
    };
    for (const Case& c : cases)
        EXPECT_EQ(m.HoverAfterMove(c.hovered, c.x, c.y, 20), c.expected) << c.hovered << " " << c.x << "," << c.y;
}

TEST(TabModel, Wheel)
{
    TabModel m = FiveTabs(4);
    EXPECT_TRUE(m.Wheel(true));
    EXPECT_EQ(m.ActiveTab(), 0);  // forward from the last tab wraps
    EXPECT_FALSE(m.Wheel(false)); // no wrap backwards
    EXPECT_TRUE(m.Wheel(true));
    EXPECT_EQ(m.ActiveTab(), 1);
    m.SetTabEnabled(1, false);
    EXPECT_FALSE(m.Wheel(true));  // the active tab is disabled
    EXPECT_EQ(m.ActiveTab(), 1);
}

TEST(TabModel, LoadCorrectsWhatCannotBeUsed)
{
    struct Case {
        TabSettings saved;
        int count, active;
    };
    const Case cases[] = {
        {{.tabCount = 0, .activeTab = 0}, 1, 0},
        {{.tabCount = -2, .activeTab = 3}, 1, 0},
        {{.tabCount = 4, .activeTab = 4}, 4, 0},
        {{.tabCount = 4, .activeTab = -1}, 4, 0},
        {{.tabCount = 4, .activeTab = 3}, 4, 3},
    };
    for (const Case& c : cases) {
        TabModel m;
        Recorder r;
        m.SetHooks(r.Hooks(m));
        m.Load(c.saved);
        EXPECT_EQ(m.TabCount(), c.count);
        EXPECT_EQ(m.ActiveTab(), c.active);
        EXPECT_EQ(r.log, (std::vector<std::string>{"keys"}));  // no switch events
    }
    TabModel m;
    m.Load({.tabCount = 3, .captions = {U"&One"}, .enabled = {true, false}});
    EXPECT_EQ(m.TabCaption(0), U"&One");
    EXPECT_EQ(m.TabCaption(1), U"Tab1");  // the saved-state default has no blank
    EXPECT_FALSE(m.TabEnabled(1));
    EXPECT_EQ(m.AccessKeys(), U"O");
}

} // namespace
} // namespace qz::tab
