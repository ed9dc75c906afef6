#pragma once
// Where the program's windows open: at the position the site fixes (User/DispPos "1", DispX and
// DispY in pixels), else centred on the screen.
#include <optional>
#include <string_view>

class QWidget;

namespace qz { class Settings; }

namespace qz::detail {

struct WindowPlace {
    bool fixed = false;       // DispPos "1"
    std::optional<int> x, y;  // pixels; empty when the key holds no number
};

// From the three texts as stored; a coordinate that is no number stays empty.
WindowPlace WindowPlaceOf(std::string_view dispPos, std::string_view dispX, std::string_view dispY);
// From section User of the settings.
WindowPlace ReadWindowPlace(const qz::Settings& settings);

// Puts the window where `place` says. At a fixed place a coordinate without a number keeps the
// position the system gives the window: a window already placed keeps its own, one never placed
// takes the centred one (where a dialog opens by itself), and with neither coordinate a number
// the window is left alone. Otherwise the window is centred on the screen.
void PlaceWindow(QWidget* window, const WindowPlace& place);

} // namespace qz::detail
