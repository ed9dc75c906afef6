/*
 * Keeps the combo box's items, the selected position and the current text, and finds, sorts and
 * completes items by text. Positions run from 1, with -1 for no selection, while the items sit in
 * a zero-based vector. An item's index field is a number stored with it and need not equal its
 * position. Adding and removing items also updates the maximum list length, from which the number
 * of visible rows is derived.
 */
#include "main/controls/combo/ComboList.h"

#include "base/paint/ColorMath.h"

#include <algorithm>

namespace qz::controls {

namespace {

// Counts UTF-8 characters by skipping continuation bytes, those of the form 10xxxxxx. An e with an
// acute accent is two bytes but counts once.
std::size_t CharCount(std::string_view s)
{
    return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

} // namespace

std::string UpperText(std::string_view s)
{
    // Each mapped letter keeps its byte length, so offsets into the upper-cased text are offsets
    // into the original.
    std::string out(s);
    for (std::size_t i = 0; i < out.size(); ++i) {
        auto b = [&](std::size_t k) { return static_cast<unsigned char>(out[k]); };
        // ASCII, Latin-1 and full-width letters are mapped; everything else stays as it is. The
        // division sign, second byte 0xB7, sits among the Latin-1 letters but has no capital, so
        // it is left out.
        if (b(i) >= 'a' && b(i) <= 'z') {
            out[i] = static_cast<char>(b(i) - 0x20);
        } else if (b(i) == 0xC3 && i + 1 < out.size() && b(i + 1) >= 0xA0 && b(i + 1) <= 0xBE && b(i + 1) != 0xB7) {
            out[i + 1] = static_cast<char>(b(i + 1) - 0x20);   // Latin-1 letters U+00E0..U+00FE
            ++i;
        } else if (b(i) == 0xEF && i + 2 < out.size() && b(i + 1) == 0xBD && b(i + 2) >= 0x81 && b(i + 2) <= 0x9A) {
            out[i + 1] = static_cast<char>(0xBC);               // full-width a-z: U+FF41 -> U+FF21
            // U+FF41 is EF BD 81 and becomes EF BC A1, so both trailing bytes change.
            out[i + 2] = static_cast<char>(b(i + 2) + 0x20);
            i += 2;
        }
    }
    return out;
}

bool ComboList::IndexInUse(int n) const
{
    return std::any_of(items_.begin(), items_.end(), [n](const ComboItem& it) { return it.index == n; });
}

void ComboList::Fill(ComboItem& it, std::string text, const ItemOptions& o)
{
    it.text = std::move(text);
    it.enabled = o.enabled;
    it.toolTipText = o.toolTipText;
    it.itemTag = o.itemTag;
    it.mouseIcon = o.mouseIcon;
    it.separatorLine = o.separatorLine;
    it.image = o.image;
    // Replacing or removing the item with the image does not lower this flag again; Clear does.
    if (o.image) hasImages_ = true;
}

void ComboList::AddItem(std::string text, const ItemOptions& o)
{
    const int count = ListCount() + 1;
    ComboItem it;
    // A requested number is taken only if it is free and below the new count. With items numbered
    // 1 to 3, asking for 2 gives 4. Either way the item is appended at the end.
    it.index = (!IndexInUse(o.index) && o.index > 0 && o.index < count) ? o.index : count;
    it.colorText = o.enabled ? o.colorText : DisabledColor();
    // Must come before Fill, which moves the text away.
    if (CharCount(text) > CharCount(longest_)) longest_ = text;
    Fill(it, std::move(text), o);
    items_.push_back(std::move(it));
    // Called after the push so that ListCount already includes the new item.
    SetMaxListLength(count);
}

bool ComboList::ChangeItem(int i, std::string text, const ItemOptions& o)
{
    if (i < 1 || i > ListCount()) return false;
    ComboItem& it = items_[i - 1];
    // A changed disabled item is drawn lighter than an added one: tinted once more.
    it.colorText = o.enabled ? o.colorText : paint::TintColor(DisabledColor(), 176);
    if (!IndexInUse(o.index) && o.index > 0 && o.index < ListCount()) it.index = o.index;
    Fill(it, std::move(text), o);
    return true;
}

void ComboList::Clear()
{
    items_.clear();
    hasImages_ = false;
    listIndex_ = -1;
    text_.clear();
}

bool ComboList::RemoveItem(int i)
{
    if (i < 1 || i > ListCount()) return false;
    items_.erase(items_.begin() + (i - 1));
    // Numbers are reassigned from 1, so any that differed from the position are lost.
    for (std::size_t k = 0; k < items_.size(); ++k) items_[k].index = static_cast<int>(k) + 1;
    if (listIndex_ == i) {
        listIndex_ = -1;
        text_.clear();
    } else if (listIndex_ > i) {
        // The same item stays selected, one place lower: with 5 selected, removing 3 leaves 4, and
        // text_ is still right.
        --listIndex_;
    }
    // The last item gone: the length stays what it was.
    if (!items_.empty()) SetMaxListLength(std::abs(MaxListLength() - 1));
    return true;
}

bool ComboList::ItemEnabled(int i, bool enabled)
{
    if (i < 1 || i > ListCount()) return false;
    items_[i - 1].enabled = enabled;
    return true;
}

void ComboList::OrderList(int order)
{
    if (order != 1 && order != 2) return;
    // The selection is followed by address, so items with equal text are not confused. The pointer
    // is valid only until items_ is replaced below; after that it is just tested for null.
    const ComboItem* selected = Item(listIndex_);
    std::vector<std::size_t> pos(items_.size());
    for (std::size_t k = 0; k < pos.size(); ++k) pos[k] = k;
    // An exchange sort: each place in turn takes every later item that sorts before it. Items of
    // equal text are never exchanged with each other, though one may pass another on the way.
    for (std::size_t i = 0; i < pos.size(); ++i)
        for (std::size_t j = i + 1; j < pos.size(); ++j) {
            const std::string& a = items_[pos[i]].text;
            const std::string& b = items_[pos[j]].text;
            // Order 1 ascends and 2 descends, comparing bytes, so Z sorts before a. Equal items
            // can change order: b1, b2, a, with b1 and b2 of equal text, ends as a, b2, b1, which
            // a stable sort would not give.
            if (order == 1 ? b < a : b > a) std::swap(pos[i], pos[j]);
        }
    std::vector<ComboItem> sorted;
    sorted.reserve(items_.size());
    int newSelected = -1;
    for (std::size_t k = 0; k < pos.size(); ++k) {
        if (selected == &items_[pos[k]]) newSelected = static_cast<int>(k) + 1;
        sorted.push_back(items_[pos[k]]);
        sorted.back().index = items_[k].index;   // the number stays with the position
    }
    items_ = std::move(sorted);
    if (selected) listIndex_ = newSelected;
}

int ComboList::FindItemText(std::string_view text, int compare) const
{
    if (text.empty() || compare < 0 || compare > 2) return -1;
    const std::string upper = compare == 2 ? std::string() : UpperText(text);
    for (std::size_t k = 0; k < items_.size(); ++k) {
        const std::string& t = items_[k].text;
        // Mode 0 looks for the text anywhere and mode 1 for the whole text, both ignoring case as
        // far as UpperText maps it; mode 2 needs identical bytes. The first hit wins.
        const bool hit = compare == 0   ? UpperText(t).find(upper) != std::string::npos
                         : compare == 1 ? UpperText(t) == upper
                                        : t == text;
        if (hit) return static_cast<int>(k) + 1;
    }
    return -1;
}

const ComboItem* ComboList::Item(int i) const
{
    // The pointer refers into the vector, so adding, removing or sorting items can invalidate it.
    return i >= 1 && i <= ListCount() ? &items_[i - 1] : nullptr;
}

std::string ComboList::ItemTag(int i) const
{
    const ComboItem* it = Item(i);
    return it ? it->itemTag : std::string();
}

bool ComboList::SetListIndex(int i)
{
    if (i == -1) {
        // False here means there was nothing to clear.
        if (listIndex_ == -1 && text_.empty()) return false;
        listIndex_ = -1;
        text_.clear();
        return true;
    }
    const ComboItem* it = Item(i);
    // An invalid position leaves the old selection and text in place.
    if (!it) return false;
    listIndex_ = i;
    text_ = it->text;
    return true;
}

std::string ComboList::List(int i)
{
    if (!Item(i)) return {};
    // Reading an item also selects it and replaces the current text.
    SetListIndex(i);
    return text_;
}

ComboList::Typed ComboList::TextTyped(std::string typed, bool autoComplete, bool backspace)
{
    text_ = std::move(typed);
    if (!autoComplete) {
        const int i = FindItemText(text_, 2);
        // Text that matches a disabled item is kept, but the selection does not move.
        if (i > 0 && !items_[i - 1].enabled) return {text_, text_.size()};
        listIndex_ = i > 0 ? i : -1;
        return {text_, text_.size(), i > 0 ? i : 0};
    }
    // Completing after a backspace would put back the tail the user has just deleted.
    if (backspace) return {text_, text_.size()};
    // The first item that begins with the typed text (case ignored) lends its tail.
    const std::string upper = UpperText(text_);
    int found = -1;
    // Every text begins with an empty one, so the loop is skipped when nothing was typed.
    for (std::size_t k = 0; k < items_.size() && !upper.empty(); ++k) {
        if (UpperText(items_[k].text).rfind(upper, 0) == 0) {
            found = static_cast<int>(k) + 1;
            break;
        }
    }
    if (found < 0) {
        listIndex_ = -1;
        return {text_, text_.size()};
    }
    const std::size_t typedLen = text_.size();
    const std::string& full = items_[found - 1].text;
    // Upper-casing keeps byte lengths for the letters it maps, so the tail starts at typedLen.
    if (full.size() > typedLen) text_ += full.substr(typedLen);
    // The typed letters keep their case, and this search is exact. With an item Apple, typing Ap
    // gives Apple and selects it; typing ap gives apple, which matches no item unless one is
    // spelled that way.
    const int j = FindItemText(text_, 2);
    if (j > 0) {
        if (items_[j - 1].enabled) listIndex_ = j;
    } else {
        listIndex_ = -1;
    }
    return {text_, typedLen};
}

void ComboList::SetMaxListLength(int v)
{
    // A value out of range falls back to the item count, or to -1 for an empty list.
    maxListLength_ = (v > 0 && v < SlotCount()) ? v : (items_.empty() ? -1 : ListCount());
}

int ComboList::NumberItemsToShow()
{
    if (numberItemsToShow_ >= 0) return numberItemsToShow_;
    const int m = MaxListLength();
    // The first read fixes the result: a length of 12 gives 7 rows, a length of 5 gives 5, and
    // later additions do not change it.
    const int n = m > 8 ? 7 : m;
    if (n > 0) numberItemsToShow_ = n;   // an empty list does not fix it at 0 rows
    return n;
}

void ComboList::SetNumberItemsToShow(int v)
{
    const int m = MaxListLength();
    // Accepts 2 up to m - 1. Otherwise a length of 12 gives 4 rows and a short list shows all its
    // items; -1 makes NumberItemsToShow work it out afresh.
    if (v > 1 && v < m) numberItemsToShow_ = v;
    else numberItemsToShow_ = m > 8 ? m - 8 : (ListCount() > 0 ? ListCount() : -1);
}

std::uint32_t ComboList::DisabledColor() const
{
    // The tint is applied on reading, so the stored colour stays untinted and repeated reads do
    // not add up.
    return paint::TintColor(disabledColor_, 94);
}

void ComboList::SetDisabledColor(std::uint32_t ole)
{
    disabledColor_ = paint::OleToRgb(ole);
}

} // namespace qz::controls
