#pragma once
// What the tab control looks like, apart from its captions and pictures: colours (OLE values, see
// main/controls/paint/ColorMath.h), heights, switches and the built-in colour schemes. Plain C++.
#include <cstdint>

namespace qz::tab {

enum TabStyleKind { kTabbedDialog = 0, kPropertyPages = 1 };

struct TabLook {
    int tabStyle = kTabbedDialog;  // other values draw no tabs
    int tabTheme = 0;              // 1 and 4 are schemes with hover marks and close boxes
    int activeHeight = 20;
    int inactiveHeight = 18;

    std::uint32_t activeStart = 0x8000000F, activeEnd = 0x8000000F, activeFore = 0x80000012;
    std::uint32_t inactiveStart = 0x8000000F, inactiveEnd = 0x8000000F, inactiveFore = 0x80000012;
    std::uint32_t disabledBack = 0x80000010, disabledFore = 0x80000014;
    std::uint32_t outerBorder = 0x80000015;
    std::uint32_t stripBack = 0x8000000F;  // the container's background
    std::uint32_t hover = 0x3BC7FF, focused = 0xEE8269;
    std::uint32_t topLeftInner = 0x80000014, bottomRightInner = 0x80000010;  // kept, never drawn
    std::uint32_t pictureMask = 0xC0C0C0;

    bool useFocusedColor = true;
    bool useMaskColor = true;
    bool useControlBox = false;
    bool useThemeDetection = false;  // every refresh then selects theme 1 (the colours stay)
    bool showFocusRect = true;
    int pictureAlign = 0;  // 0 left, 1 right, 2 left of the caption, 3 right of the caption
    int pictureSize = 0;   // 0 small icons (16), else large (32)

    // Themes 1 and 4 give hover marks, close boxes and the focus toggle.
    bool HasThemeMarks() const { return tabTheme == 1 || tabTheme == 4; }
    int PictureEdge() const { return pictureSize == 0 ? 16 : 32; }
    int StripHeight() const { return activeHeight > inactiveHeight ? activeHeight : inactiveHeight; }
};

// Sets `tabTheme` and, for themes 1 and 4, writes that scheme's colours and switches; any other
// theme keeps the colours. The strip colour is never touched.
void ApplyTheme(TabLook& look, int theme);
// The refresh's rule: with theme detection on, the theme is 1 (its colours are not written).
void DetectTheme(TabLook& look);

} // namespace qz::tab
