#include "main/controls/combo/ComboDrop.h"

#include <algorithm>
#include <cstdlib>

namespace qz::controls {

RowHighlight HighlightBoxes(int r, int rows, int listCount, bool scrollVisible, int W, int H, int SW, int SH)
{
    const int y = 295 * r + 67;   // the row's reference line
    const bool last = r == rows - 1 && listCount > 1;
    RowHighlight h;
    if (scrollVisible) h.fill = {3, y - 45, W - 260, y + 245};
    else if (last) h.fill = {3, y - 45, W, y + std::abs(H - (y + 20))};
    else h.fill = {3, y - 45, W, y + 255};

    if (r == 0 && listCount > 1) h.frame = {3, y - 65, W - 15, y + 255};
    else if (last) h.frame = {3, y - 45, W - 15, y + std::abs(H - (y + 20))};
    else if (listCount == 1) h.frame = {0, 0, SW - 8, SH - 8};
    else h.frame = {3, y - 45, W - 15, y + std::min(std::abs(H - (y + 21)), 255)};
    return h;
}

void ComboDrop::Open(ComboList& list)
{
    const int n = list.NumberItemsToShow();
    const int count = list.ListCount();
    const int selected = list.ListIndex();
    itemCount_ = count;
    hotItem_ = -1;
    keyCursor_ = selected;
    trackHot_ = false;
    scrollMax_ = std::max(list.MaxListLength() - n, 0);
    if (selected < scrollMax_ && count > n && selected > 1)
        scrollValue_ = n < selected - 1 ? std::abs(scrollMax_ - n) : 1;
    else
        scrollValue_ = selected > scrollMax_ ? scrollMax_ : 0;
    rows_ = count > n ? n : count;
    heightPx_ = count == 0 ? 16 : rows_ * kComboRowPx;   // an empty list is a 240-twip box
    scrollVisible_ = n < list.MaxListLength();
}

void ComboDrop::SetScrollValue(int v)
{
    scrollValue_ = std::clamp(v, 0, scrollMax_);
    trackHot_ = true;
    hotItem_ = keyCursor_ >= 1 ? keyCursor_ - 1 : -1;
}

int ComboDrop::ItemAt(int r, const ComboList& list) const
{
    const int m = scrollValue_ + 1 + r;
    return r >= -1 && m <= list.ListCount() ? m : 0;
}

bool ComboDrop::Highlighted(int r, const ComboList& list, const std::string& editText) const
{
    const int m = ItemAt(r, list);
    const ComboItem* it = list.Item(m);
    if (!it || !it->enabled) return false;
    if (!trackHot_) return !editText.empty() && list.ListIndex() == m && it->text == editText;
    return hotItem_ == m - 1;
}

bool ComboDrop::MouseMove(int y, const ComboList& list)
{
    trackHot_ = true;
    const int row = y / kComboRowPx;
    const int m = scrollValue_ + row + 1;
    if (y < 0 || m > list.MaxListLength() || m > list.ListCount()) return false;
    keyCursor_ = m;
    if (!list.Item(m)->enabled) {
        hotItem_ = -1;   // the last highlight stays on screen until the next paint
        return false;
    }
    hotItem_ = m - 1;
    return true;
}

int ComboDrop::Click(const ComboList& list) const
{
    const ComboItem* it = list.Item(hotItem_ + 1);
    return it && it->enabled ? hotItem_ + 1 : 0;
}

void ComboDrop::TypedExactly(int item, ComboList& list)
{
    keyCursor_ = item;
    SetScrollValue(item > list.NumberItemsToShow() ? scrollMax_ : 0);
}

ComboDrop::KeyResult ComboDrop::KeyDown(Key k, ComboList& list)
{
    const int nits = list.NumberItemsToShow();
    const int count = list.ListCount();
    switch (k) {
    case Key::Enter: return KeyResult::Close;
    case Key::F4: return KeyResult::Toggle;
    case Key::Other: return KeyResult::None;
    case Key::Down:
        if (keyCursor_ >= count) return KeyResult::None;
        keyCursor_ = keyCursor_ < 1 ? 1 : keyCursor_ + 1;
        if (scrollValue_ < scrollMax_ && keyCursor_ > nits) ++scrollValue_;
        break;
    case Key::Up:
        if (keyCursor_ <= 1) return KeyResult::None;   // the cursor never leaves the items
        --keyCursor_;
        if (scrollValue_ > 0 && keyCursor_ - nits < nits) --scrollValue_;
        break;
    case Key::Home:
        keyCursor_ = 1;
        scrollValue_ = 0;
        break;
    case Key::End:
        keyCursor_ = count;
        scrollValue_ = scrollMax_;
        break;
    case Key::PageUp:
        if (keyCursor_ > nits) {
            keyCursor_ = std::max(keyCursor_ - nits - 1, 1);
            scrollValue_ = std::max(scrollValue_ - nits - 1, 0);
        } else {
            keyCursor_ = 1;
            scrollValue_ = 0;
        }
        break;
    case Key::PageDown:
        if (keyCursor_ < count) {
            keyCursor_ = std::min(std::max(keyCursor_, 0) + nits - 1, count);
            scrollValue_ = std::min(scrollValue_ + nits - 1, scrollMax_);
        } else {
            keyCursor_ = count;
            scrollValue_ = scrollMax_;
        }
        break;
    }
    if (count == 0) keyCursor_ = -1;
    SetScrollValue(scrollValue_);
    return KeyResult::Moved;
}

} // namespace qz::controls
