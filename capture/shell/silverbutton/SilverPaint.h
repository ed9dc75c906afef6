#pragma once
// The silver push button's face: the XP button face in its silver style and colours.
#include "capture/shell/silverbutton/SilverColors.h"

namespace qz::silver {

using enum button::State;
using button::Layout;
using button::LayoutFace;

struct FaceInput : button::FaceInput {
    FaceInput()
    {
        style = button::Style::Silver;
        colors = SetColors(kDefaultBackColor, 0);
    }
};

inline QImage PaintFace(const FaceInput& in) { return button::PaintFace(in); }

} // namespace qz::silver
