#pragma once
// The open drop-down list of the combo box, without Qt: where it scrolls to when it opens, how tall
// it is, which row is highlighted, what the keys and the mouse do in it and which item a click
// picks. Rows are 20 pixels; the highlight boxes are worked out in twips (15 to a pixel).
#include "main/controls/combo/ComboList.h"

namespace qz::controls {

inline constexpr int kComboRowPx = 20;

struct TwipsBox {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool operator==(const TwipsBox&) const = default;
};

// The fill and the frame of highlighted row r (0 = first visible) of a list of `rows` rows;
// W, H the list's outer and SW, SH its inner size in twips.
struct RowHighlight {
    TwipsBox fill, frame;
};
RowHighlight HighlightBoxes(int r, int rows, int listCount, bool scrollVisible, int W, int H, int SW, int SH);

class ComboDrop {
public:
    // Opens over the list: scroll range and start, rows shown, height. The selected item is
    // highlighted until the mouse or a key moves the highlight.
    void Open(ComboList& list);

    int ScrollMax() const { return scrollMax_; }
    int ScrollValue() const { return scrollValue_; }
    void SetScrollValue(int v);   // the scroll bar moved: highlight follows the key cursor
    int Rows() const { return rows_; }             // rows the window has room for
    int HeightPx() const { return heightPx_; }
    bool ScrollVisible() const { return scrollVisible_; }

    // Item shown in row r, or 0 when the row is empty. Row -1 lies just above the window: it holds
    // the item scrolled out last (0 when nothing is scrolled out).
    int ItemAt(int r, const ComboList& list) const;
    // Whether row r is drawn highlighted; `editText` is what the box shows.
    bool Highlighted(int r, const ComboList& list, const std::string& editText) const;
    // The list was painted: from now on the mouse/key highlight counts.
    void Painted(const ComboList& list) { if (list.ListCount() > 0) trackHot_ = true; }

    // The mouse moved to y (pixels in the list); true when the list must be repainted.
    bool MouseMove(int y, const ComboList& list);
    // The item a click picks (1-based), or 0 when the click picks nothing (no hot row, disabled).
    int Click(const ComboList& list) const;

    enum class KeyResult { None, Moved, Close, Toggle };
    enum class Key { Enter, F4, Down, Up, Home, End, PageUp, PageDown, Other };
    KeyResult KeyDown(Key k, ComboList& list);

    int HotItem() const { return hotItem_; }   // 0-based, -1 none
    int KeyCursor() const { return keyCursor_; }

    // The edit text became exactly the text of enabled item `item` (typed, no autocompletion): the
    // key cursor goes to it and the list scrolls to its end when the item lies past the rows shown,
    // else to its top.
    void TypedExactly(int item, ComboList& list);

private:
    int scrollMax_ = 0, scrollValue_ = 0;
    int rows_ = 0, heightPx_ = 0;
    bool scrollVisible_ = false;
    int hotItem_ = -1, keyCursor_ = -1;
    bool trackHot_ = false;
    int itemCount_ = 0;
};

} // namespace qz::controls
