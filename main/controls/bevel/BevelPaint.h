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

} // namespace qz::controls
