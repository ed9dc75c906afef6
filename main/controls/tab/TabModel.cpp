/*
 * Keeps the tab records and the active, hot and last active indexes, and decides what keys, clicks
 * and the wheel do to them. User input ends in SetActiveTab, which runs the before, change and
 * after hooks and may be cancelled by the first. Load and SetTabCount set the indexes directly,
 * without those three hooks. Mouse tests read the rectangles last stored by SetTabRects, so layout
 * has to run before they mean anything.
 */
#include "main/controls/tab/TabModel.h"

#include <string>

namespace qz::tab {

namespace {

// Folds ASCII letters only; other characters are compared as they are.
char32_t Upper(char32_t c) { return c >= U'a' && c <= U'z' ? c - 32 : c; }

std::u32string Digits(int n)
{
    std::string s = std::to_string(n);
    return std::u32string(s.begin(), s.end());
}

} // namespace

char32_t AccessKeyOf(std::u32string_view caption)
{
    char32_t key = 0;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] != U'&') continue;
        if (i + 1 >= caption.size()) break;  // a single "&" at the end is a literal
        if (caption[i + 1] == U'&') {
            ++i;  // "&&": a literal ampersand
            continue;
        }
        // The scan goes on, so the last marker wins: "&File &Edit" gives E, while "A && B" gives
        // 0.
        key = Upper(caption[i + 1]);
    }
    return key;
}

std::u32string DefaultCaption(int index) { return U"Tab " + Digits(index); }

TabModel::TabModel()
{
    for (int i = 0; i < 3; ++i) tabs_.push_back(TabRecord{.caption = DefaultCaption(i)});
}

void TabModel::Load(const TabSettings& settings)
{
    int count = settings.tabCount < 1 ? 1 : settings.tabCount;
    // Fresh records drop the old rectangles too, so SetTabRects is needed again after a load.
    tabs_.assign(static_cast<std::size_t>(count), TabRecord{});
    for (int i = 0; i < count; ++i) {
        auto n = static_cast<std::size_t>(i);
        TabRecord& t = tabs_[n];
        t.caption = n < settings.captions.size() ? settings.captions[n] : U"Tab" + Digits(i);
        t.enabled = n < settings.enabled.size() ? settings.enabled[n] : true;
        // A stored key takes precedence over the one marked in the caption.
        t.accessKey = n < settings.accessKeys.size() ? settings.accessKeys[n] : AccessKeyOf(t.caption);
    }
    // Valid depends on the tab count, so this must follow the resizing of tabs_.
    active_ = Valid(settings.activeTab) ? settings.activeTab : 0;
    hot_ = active_;
    lastActive_ = 0;
    KeysChanged();
}

TabError TabModel::SetTabCount(int count)
{
    if (count < 1) return TabError::InvalidValue;
    int old = TabCount();
    tabs_.resize(static_cast<std::size_t>(count));
    for (int i = old; i < count; ++i) tabs_[static_cast<std::size_t>(i)] = TabRecord{.caption = DefaultCaption(i)};
    // active_ is pulled into range first because the other two fall back to it: going from 5 tabs
    // to 3 with tab 4 active leaves 2.
    if (active_ >= count) active_ = count - 1;
    if (hot_ >= count) hot_ = active_;
    if (lastActive_ >= count) lastActive_ = active_;
    KeysChanged();
    return TabError::None;
}

bool TabModel::SetActiveTab(int index)
{
    if (tearingDown_) return false;
    // Any index out of range means tab 0, which Wheel relies on to wrap past the last tab.
    if (!Valid(index)) index = 0;
    if (index == active_) return false;
    // A handler may set the active tab itself: that switch runs whole, on the same cancel flag,
    // before this one goes on from the tab it left active.
    cancel_ = false;
    if (hooks_.before) hooks_.before(index, cancel_);
    if (cancel_ || tearingDown_) return false;
    // Read only after the before hook: if tab 0 is active and the handler for a switch to 2 moves
    // to 1, the tab recorded here is 1.
    lastActive_ = active_;
    active_ = index;
    hot_ = index;
    if (hooks_.change) hooks_.change(index);
    // The change hook may begin the teardown, so the flag is tested once more.
    if (hooks_.after && !tearingDown_) hooks_.after(lastActive_);
    return true;
}

std::u32string TabModel::TabCaption(int index) const
{
    return Valid(index) ? tabs_[static_cast<std::size_t>(index)].caption : std::u32string();
}

TabError TabModel::SetTabCaption(int index, std::u32string caption)
{
    if (!Valid(index)) return TabError::OutOfRange;
    TabRecord& t = tabs_[static_cast<std::size_t>(index)];
    // The key is read before the next line moves the caption away.
    t.accessKey = AccessKeyOf(caption);
    t.caption = std::move(caption);
    KeysChanged();
    return TabError::None;
}

bool TabModel::TabEnabled(int index) const { return Valid(index) && tabs_[static_cast<std::size_t>(index)].enabled; }

TabError TabModel::SetTabEnabled(int index, bool enabled)
{
    if (!Valid(index)) return TabError::OutOfRange;
    tabs_[static_cast<std::size_t>(index)].enabled = enabled;
    return TabError::None;
}

void TabModel::SetTabRects(int index, const TabRect& tabRect, const TabRect& controlBoxRect)
{
    if (!Valid(index)) return;
    tabs_[static_cast<std::size_t>(index)].tabRect = tabRect;
    tabs_[static_cast<std::size_t>(index)].controlBoxRect = controlBoxRect;
}

std::u32string TabModel::AccessKeys() const
{
    std::u32string keys;
    for (const TabRecord& t : tabs_)
        if (t.accessKey != 0 && keys.find(t.accessKey) == std::u32string::npos) keys += t.accessKey;
    return keys;
}

void TabModel::KeysChanged()
{
    if (hooks_.accessKeysChanged) hooks_.accessKeysChanged();
}

bool TabModel::AccessKeyPress(char32_t key)
{
    key = Upper(key);
    for (int i = 0; i < TabCount(); ++i) {
        const TabRecord& t = tabs_[static_cast<std::size_t>(i)];
        // Skipping the active tab lets two enabled tabs with the same key take turns.
        if (t.accessKey == key && i != active_ && t.enabled) return SetActiveTab(i);
    }
    return false;
}

bool TabModel::KeyDown(TabKey key, bool ctrl)
{
    int last = TabCount() - 1;
    if (key == TabKey::Right || (key == TabKey::PageDown && ctrl)) {
        int next = active_ < last ? active_ + 1 : 0;
        // A disabled neighbour blocks the move; it is not skipped in favour of the tab beyond it.
        return TabEnabled(next) && SetActiveTab(next);
    }
    if (key == TabKey::Left || (key == TabKey::PageUp && ctrl)) {
        if (last < 1) return false;
        int previous = active_ > 0 ? active_ - 1 : last;
        return TabEnabled(previous) && SetActiveTab(previous);
    }
    return false;
}

int TabModel::HitTest(int x, int y, int stripHeight) const
{
    if (y > stripHeight) return -1;
    for (int i = 0; i < TabCount(); ++i) {
        const TabRecord& t = tabs_[static_cast<std::size_t>(i)];
        // Neighbours may share a boundary column, where the lower index wins unless that tab is
        // disabled.
        if (t.tabRect.ContainsInclusive(x, y) && t.enabled) return i;
    }
    return -1;
}

bool TabModel::MouseDown(int x, int y, int stripHeight)
{
    int hit = HitTest(x, y, stripHeight);
    return hit >= 0 && hit != active_ && SetActiveTab(hit);
}

int TabModel::HoverAfterMove(int hovered, int x, int y, int stripHeight) const
{
    // The hovered tab keeps its mark while the pointer is inside it, so a shared boundary column
    // does not hand the mark to its neighbour.
    if (Valid(hovered) && hovered != active_ && tabs_[static_cast<std::size_t>(hovered)].tabRect.ContainsInclusive(x, y))
        return hovered;
    if (y > stripHeight) return -1;
    for (int i = 0; i < TabCount(); ++i) {
        const TabRecord& t = tabs_[static_cast<std::size_t>(i)];
        // Only columns are compared here, so a pointer above a shorter inactive tab still hovers
        // it. The active tab gives -1, as it takes no hover mark.
        if (x >= t.tabRect.left && x <= t.tabRect.right && t.enabled) return i == active_ ? -1 : i;
    }
    return -1;
}

bool TabModel::Wheel(bool towardsUser)
{
    if (!TabEnabled(active_)) return false;
    // The wheel does nothing while the active tab is disabled. Towards the user it wraps to tab 0,
    // but the other way it stops there.
    if (towardsUser) return SetActiveTab(active_ + 1);  // past the last tab: tab 0
    return active_ > 0 && SetActiveTab(active_ - 1);
}

} // namespace qz::tab
