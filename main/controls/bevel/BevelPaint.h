#pragma once
// The bevel and outline shape: a raised or sunken box, an etched line along one side, a dotted,
// etched or plain frame, an ellipse, a rounded rectangle or a focus rectangle, drawn over the whole
// control. With `transparent` everything not drawn stays fully transparent (alpha 0), to the eye
// and, through the widget's mask, to the mouse.
#include <QImage>

#include <cstdint>

namespace qz::controls {

struct BevelFace {
    int w = 0, h = 0;                      // pixels
    int style = 0;                         // 0 sunken, 1 raised, others: black edges
    int shape = 0;                         // 0..12; others draw nothing
    std::uint32_t outlineColor = 0;        // OLE colours
    std::uint32_t backColor = 0x8000000F;
    bool transparent = true;
    int lineStyle = 0;                     // 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 none, 6 solid
};

QImage PaintBevel(const BevelFace& in);

// A drawing surface with its current position, as GuiLineTo draws on it.
struct LineDc {
    QImage* image = nullptr;
    int x = 0, y = 0;
};

// A line in a new pen of style `bStyle` (as BevelFace::lineStyle), width `LnWidth` (0 or 1: one
// pixel) and plain colour `LineColor` (&H00BBGGRR): from (X1, Y1), or from the current position
// when X1 is negative, to (X2, Y2), the end point not drawn; (X2, Y2) becomes the current position.
void GuiLineTo(LineDc& hDC, int X1, int Y1, int X2, int Y2, int LnWidth, std::uint32_t LineColor, int bStyle);

} // namespace qz::controls
