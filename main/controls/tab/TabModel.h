#pragma once
// The tab control's collection and its rules, without Qt: the tab records, the active tab and the
// switch with its cancellable "before" step, the tab count, captions with their access keys, the
// switching keys, the mouse hit test and the hover target. The widget (ucXTab.h) owns one model,
// lays the tabs out through the strip painter, writes the rectangles back here and turns Qt's
// events into the calls below.
//
// Captions are kept as UTF-32 so that access keys are whole characters. Indexes run from 0 (the
// leftmost tab).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qz::tab {

// (left, top, right, bottom) in pixels of the control's surface.
struct TabRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const TabRect&) const = default;
    // Bounds included: the tab control's own hit tests count the right column and bottom row in.
    bool ContainsInclusive(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
    // The platform rule: right column and bottom row outside (close boxes).
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

struct TabRecord {
    TabRect controlBoxRect;
    std::u32string caption;  // access-key marks ("&", "&&") included
    TabRect tabRect;
    bool enabled = true;
    char32_t accessKey = 0;  // upper-cased access character, 0 when the caption has none
};

// Refusals of the collection's setters; nothing is changed when one is returned.
enum class TabError {
    None,
    OutOfRange,    // a tab index outside 0 .. TabCount - 1
    InvalidValue,  // a tab count below 1
};

// The access key of a caption: the character after the last single "&", upper-cased; "&&" is a
// literal ampersand, and so is a single "&" at the very end. 0 when there is none.
char32_t AccessKeyOf(std::u32string_view caption);

// The default caption of a tab added by a count change: "Tab 3" for index 3.
std::u32string DefaultCaption(int index);

// What the model asks of its owner during a switch. `before` gets the switch's cancel flag, false on
// entry, and sets it to cancel; `change` shows the new tab (page and strip) while ActiveTab already
// holds it; `after` gets the previous index.
struct TabSwitchHooks {
    std::function<void(int newIndex, bool& cancel)> before;
    std::function<void(int newIndex)> change;
    std::function<void(int lastIndex)> after;
    // The set of access keys changed (captions, count, load).
    std::function<void()> accessKeysChanged;
};

// Settings a window keeps for its tab control; Load corrects what cannot be used.
struct TabSettings {
    int tabCount = 3;
    int activeTab = 0;
    std::vector<std::u32string> captions;  // missing entries read "Tab0", "Tab1", ...
    std::vector<bool> enabled;             // missing entries are enabled
    std::vector<char32_t> accessKeys;      // missing entries: the caption's own access key
};

enum class TabKey { Left, Right, PageUp, PageDown };

class TabModel {
public:
    // A new control: three enabled tabs "Tab 0", "Tab 1", "Tab 2", tab 0 active.
    TabModel();

    void SetHooks(TabSwitchHooks hooks) { hooks_ = std::move(hooks); }

    // Rebuilds the collection from saved settings without raising anything: a count below 1 becomes
    // 1, an active tab outside the range becomes 0.
    void Load(const TabSettings& settings);

    int TabCount() const { return static_cast<int>(tabs_.size()); }
    // Below 1 refused. Growing adds enabled tabs "Tab n"; shrinking past the active tab makes the
    // last one active, without events.
    TabError SetTabCount(int count);

    int ActiveTab() const { return active_; }
    int LastActiveTab() const { return lastActive_; }
    int HotTab() const { return hot_; }
    void SetHotTab(int index) { hot_ = index; }
    // The switch: an index outside the range means tab 0; the active index again does nothing;
    // otherwise `before` may cancel, else the tab changes and `after` gets the old index. A disabled
    // tab may be chosen here. Returns true when the active tab changed. A handler of `before` that
    // sets the active tab runs a whole switch of its own first. Refused while the control is being
    // destroyed.
    bool SetActiveTab(int index);

    std::u32string TabCaption(int index) const;  // empty outside the range
    TabError SetTabCaption(int index, std::u32string caption);
    bool TabEnabled(int index) const;  // false outside the range
    TabError SetTabEnabled(int index, bool enabled);
    const TabRecord& Tab(int index) const { return tabs_.at(static_cast<std::size_t>(index)); }

    // Rectangles of the last layout, for the hit tests.
    void SetTabRects(int index, const TabRect& tabRect, const TabRect& controlBoxRect);

    // Every distinct access key, in tab order.
    std::u32string AccessKeys() const;
    // An access key pressed: the lowest enabled tab with that key other than the active one becomes
    // active. A lower-case ASCII letter counts as its capital. Returns true when a tab was chosen.
    bool AccessKeyPress(char32_t key);

    // Right (any modifiers) or Ctrl+Page Down: the next tab, from the last one tab 0; Left or
    // Ctrl+Page Up: the previous one, from tab 0 the last. A disabled neighbour blocks the move.
    bool KeyDown(TabKey key, bool ctrl);

    // The enabled tab whose rectangle holds the point (bounds included, the lower index where two
    // tabs share a column), or -1; nothing below the strip (y > stripHeight).
    int HitTest(int x, int y, int stripHeight) const;
    // A left press: switches to the tab hit unless it is the active one.
    bool MouseDown(int x, int y, int stripHeight);

    // The tab the hover mark belongs on after the mouse moved to (x, y), or -1: a marked tab keeps
    // the mark while the point stays inside its rectangle (bounds included); otherwise the first
    // enabled tab whose columns hold x, within the strip height, unless that is the active tab.
    int HoverAfterMove(int hovered, int x, int y, int stripHeight) const;

    // The wheel: towards the user the next tab (from the last, tab 0), away the previous one (none
    // before tab 0). Only while the active tab is enabled.
    bool Wheel(bool towardsUser);

    // The control is going away: no switch and no event from now on.
    void BeginTeardown() { tearingDown_ = true; }

private:
    bool Valid(int index) const { return index >= 0 && index < TabCount(); }
    void KeysChanged();

    std::vector<TabRecord> tabs_;
    int active_ = 0;
    int lastActive_ = 0;
    int hot_ = 0;
    bool cancel_ = false;  // one flag for a switch and the switches its handlers start
    bool tearingDown_ = false;
    TabSwitchHooks hooks_;
};

} // namespace qz::tab
