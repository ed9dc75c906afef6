#pragma once
// The Enter walk of a health-check form as data: for each box, where Enter takes the focus, and the
// box's input settings. EnterWalkDriver (EnterWalkDriver.h) runs a form's table on its widgets.
#include <span>
#include <string_view>

namespace qz::healthcheck {

enum class InputMode { Any, Hiragana, HalfKatakana, HalfAlnum };

struct WalkStep {
    std::string_view from;  // the box Enter is pressed in
    std::string_view to;    // where the focus goes ("" moves no focus); a text box gets its text selected
    int tab = -1;           // tab page made current first (-1: the page of `to`, when it has one)
    int maxLength = 0;      // characters the box takes (0: no limit)
    InputMode mode = InputMode::Any;
};

using WalkTable = std::span<const WalkStep>;

} // namespace qz::healthcheck
