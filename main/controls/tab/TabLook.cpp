/*
 * Writes the built-in colour schemes into a TabLook that the caller owns. ApplyTheme sets both the
 * theme number and the scheme's values, while DetectTheme changes the number alone, so the two can
 * leave a theme number paired with another scheme's colours.
 */
#include "main/controls/tab/TabLook.h"

#include "base/paint/ColorMath.h"

namespace qz::tab {

void ApplyTheme(TabLook& look, int theme)
{
    look.tabTheme = theme;
    // This scheme writes colours only; the picture mask, picture size and switches keep whatever
    // an earlier scheme set.
    if (theme == 1) {
        look.activeStart = 0xFBFDFB;
        look.activeEnd = 0xFBFDFB;
        look.activeFore = 0x80000012;
        look.inactiveStart = 0xFFFFFF;
        look.inactiveEnd = 0xEAF0F0;
        look.inactiveFore = 0x80000012;
        look.disabledBack = 0x8000000F;
        look.disabledFore = 0xA0A0A0;
        look.outerBorder = 0x9B9C91;
        look.hover = 0x3BC7FF;
        look.focused = 0xEE8269;
    } else if (theme == 4) {
        look.activeEnd = 0xDCEDF0;
        look.activeStart = 0xE7F8FB;
        look.activeFore = 0x80000012;
        look.bottomRightInner = 0x80000010;
        look.disabledBack = 0x8000000F;
        look.disabledFore = 0xA0A0A0;
        // Worked out now from the inactive-caption colour; they do not follow it later.
        look.focused = paint::OffsetColor(0x80000003, -16);
        look.hover = paint::OffsetColor(0x80000003, 16);
        look.inactiveEnd = 0xCBDCDF;
        look.inactiveStart = 0xDCEDF0;
        look.inactiveFore = 0x80000012;
        look.outerBorder = 0xA8B9BC;
        look.pictureMask = 0xFF00FF;
        look.pictureSize = 0;
        look.topLeftInner = 0x80000014;
        look.useFocusedColor = true;
        look.useMaskColor = true;
        // Left on, detection would make the next DetectTheme call replace theme 4 with 1.
        look.useThemeDetection = false;
    }
}

void DetectTheme(TabLook& look)
{
    if (look.useThemeDetection) look.tabTheme = 1;
}

} // namespace qz::tab
