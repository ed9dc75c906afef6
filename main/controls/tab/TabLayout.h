#pragma once
// Geometry of the tab strip: where each tab and its close box lie, and the row-by-row fills with cut
// upper corners every tab face is made of. Plain C++ (no Qt), so hit testing and tests use it as is.
//
// A rectangle is (left, top, right, bottom) with both ends inclusive, as the painters and the hit
// test read it; the fill spans below are right-exclusive.
#include "main/controls/tab/TabModel.h"

#include <cstdint>
#include <vector>

namespace qz::tab {

struct TabBoxes {
    TabRect tab;
    TabRect controlBox;  // 10 x 10 near the tab's upper right corner, whether boxes are shown or not
    bool operator==(const TabBoxes&) const = default;
};

// The 10 x 10 close box of a tab.
TabRect ControlBoxOf(const TabRect& tab);

// Tabbed-dialog layout: `count` tabs of equal width (width / count, halves to even) side by side,
// neighbours sharing their boundary column, the last one ending at width - 1. The active tab is
// `activeHeight` tall, the others `inactiveHeight`; all stand on row max(heights). An empty list for
// count < 1.
std::vector<TabBoxes> LayoutTabbedDialog(int width, int count, int active, int activeHeight, int inactiveHeight);

// The rectangle a caption of tw x th pixels is drawn into on a tabbed-dialog tab: centred on the tab,
// halves to even, with one spare column each side and a spare row below.
TabRect CentreCaption(const TabRect& tab, int tw, int th);

// One horizontal run of a fill: columns x1 .. x2 - 1 of row y.
struct Span {
    int y = 0, x1 = 0, x2 = 0;
    std::uint32_t rgb = 0;
    bool operator==(const Span&) const = default;
};

// The rows of a vertical gradient from `topRgb` (row r.top) to `bottomRgb` (row r.bottom), each row
// running from r.left to r.right (exclusive) with its upper corners cut along a 45-degree diagonal
// of `radius` pixels (-1: no corners, the flags unused). Both flags cut both corners, the left flag
// alone the left one, otherwise the right one. Channels step in single precision and round half to
// even. A rectangle one row high gives that row in the top colour; bottom above top gives nothing.
std::vector<Span> CurvedRows(const TabRect& r, std::uint32_t topRgb, std::uint32_t bottomRgb, int radius,
                             bool leftCorner, bool rightCorner);

} // namespace qz::tab
