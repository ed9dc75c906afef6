#pragma once
// The item list and selection of the owner-drawn combo box, without Qt: what SComboBox holds,
// how AddItem/Clear/RemoveItem/OrderList move the selection, the text search and the typing
// rules. Items are numbered from 1; ListIndex -1 means nothing is selected.
//
// Where the old control left a stale number behind, this one keeps selection and list in step:
// Clear drops the selection, RemoveItem shifts it (or drops it with the removed item), writing -1
// clears it, ListCount is 0 for an empty list, and a number outside the list changes nothing.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qz::controls {

// A picture as 32-bit ARGB pixels, rows top to bottom (the widget converts to and from QImage).
struct ItemPicture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> argb;
};
using PictureRef = std::shared_ptr<const ItemPicture>;

inline constexpr std::uint32_t kComboItemColor = 0x00C56A31;   // OLE &H00C56A31
inline constexpr std::uint32_t kComboDisabledColor = 0x00808080;

struct ComboItem {
    std::uint32_t colorText = kComboItemColor;   // OLE colour of the text in the list
    bool enabled = true;
    PictureRef image;
    int index = 0;                               // identifying number (its position unless given)
    PictureRef mouseIcon;
    bool separatorLine = false;                  // a line under the item in the list
    std::string itemTag;
    std::string text;
    std::string toolTipText;
};

// The optional arguments of AddItem and ChangeItem, with their defaults.
struct ItemOptions {
    std::uint32_t colorText = kComboItemColor;
    PictureRef image;
    bool enabled = true;
    std::string toolTipText;
    int index = -1;
    std::string itemTag;
    PictureRef mouseIcon;
    bool separatorLine = false;
};

// FindItemText comparisons.
enum class FindMode { Contains = 0, EqualNoCase = 1, Exact = 2 };

// The platform-style upper-casing used by the searches: ASCII, Latin-1 and full-width Latin letters.
std::string UpperText(std::string_view s);

class ComboList {
public:
    // --- items ---
    void AddItem(std::string text, const ItemOptions& o = {});
    // Overwrites item i (1-based); false when there is no such item.
    bool ChangeItem(int i, std::string text, const ItemOptions& o = {});
    void Clear();
    // Removes item i; the selection follows its item (dropped when it is the one removed).
    // A number outside the list changes nothing and gives false.
    bool RemoveItem(int i);
    bool ItemEnabled(int i, bool enabled);
    // 1 ascending, 2 descending (by code unit); any other value does nothing. The selection stays
    // with its item.
    void OrderList(int order);
    // First matching item (1-based) or -1; an empty text or an unknown mode gives -1.
    int FindItemText(std::string_view text, int compare = 0) const;

    int ListCount() const { return static_cast<int>(items_.size()); }
    int NewIndex() const { return items_.empty() ? -1 : ListCount(); }
    const ComboItem* Item(int i) const;   // nullptr outside 1..ListCount
    const std::vector<ComboItem>& Items() const { return items_; }
    const std::string& LongestText() const { return longest_; }
    bool HasImages() const { return hasImages_; }
    std::string ItemTag(int i) const;

    // --- selection and text ---
    int ListIndex() const { return listIndex_; }
    // 1..ListCount selects that item and shows its text; -1 clears selection and text; any other
    // value changes nothing. Returns whether something changed.
    bool SetListIndex(int i);
    // Reads item i's text and selects it (the old List method); "" and no change outside the list.
    std::string List(int i);
    // What the box shows: the picked item's text, what the host wrote or what the user typed.
    const std::string& Text() const { return text_; }
    // A host write: shows the text, leaves the selection.
    void SetText(std::string t) { text_ = std::move(t); }

    // The user typed into the edit part (edit text now `typed`). Without autocompletion an exact
    // item text selects it; with it, the first item that starts with the typed text (case
    // ignored) completes it. `backspace`: the last key erased, so nothing is completed.
    struct Typed {
        std::string text;               // the edit text afterwards
        std::size_t completedFrom = 0;  // the completed tail starts here (== text.size(): none)
        int exact = 0;                  // without autocompletion: the enabled item typed exactly
    };
    Typed TextTyped(std::string typed, bool autoComplete, bool backspace);

    // --- list sizes ---
    // Rows shown at most; -1 stored means "follow the item count" (AddItem keeps it at the count).
    int MaxListLength() const { return maxListLength_ >= 0 ? maxListLength_ : ListCount(); }
    void SetMaxListLength(int v);
    // Fixed by its first read on a filled list: the list height in rows (7 for long lists).
    int NumberItemsToShow();
    void SetNumberItemsToShow(int v);

    // The disabled-text colour as painted (the stored one tinted by 94).
    std::uint32_t DisabledColor() const;
    std::uint32_t StoredDisabledColor() const { return disabledColor_; }
    void SetDisabledColor(std::uint32_t ole);

private:
    int SlotCount() const { return items_.empty() ? 0 : ListCount() + 1; }
    bool IndexInUse(int n) const;
    void Fill(ComboItem& it, std::string text, const ItemOptions& o);

    std::vector<ComboItem> items_;   // item i is items_[i - 1]
    std::string longest_;
    bool hasImages_ = false;
    int listIndex_ = -1;
    std::string text_;
    int maxListLength_ = -1;
    int numberItemsToShow_ = -1;
    std::uint32_t disabledColor_ = kComboDisabledColor;
};

} // namespace qz::controls
