/*
 * Turns the stored position texts into a WindowPlace and moves a window there or to the middle of
 * its screen.
 */
#include "main/detail/WindowPlace.h"

#include "base/foundation/Settings.h"
#include "base/foundation/Text.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace qz::detail {

namespace {

// Gives empty rather than 0 for text that is no number, so PlaceWindow can tell a missing
// coordinate from a real 0.
std::optional<int> Pixels(std::string_view text)
{
    if (!qz::IsNumeric(text)) return std::nullopt;
    return static_cast<int>(qz::Val(text));
}

QPoint Centred(const QWidget* window)
{
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return window->pos();
    const QRect g = screen->availableGeometry();
    // An 800 by 600 window in a free area of 1920 by 1040 at the origin goes to (560, 220).
    return {g.x() + (g.width() - window->width()) / 2, g.y() + (g.height() - window->height()) / 2};
}

} // namespace

WindowPlace WindowPlaceOf(std::string_view dispPos, std::string_view dispX, std::string_view dispY)
{
    return {dispPos == "1", Pixels(dispX), Pixels(dispY)};
}

WindowPlace ReadWindowPlace(const qz::Settings& s)
{
    return WindowPlaceOf(s.Get("User", "DispPos"), s.Get("User", "DispX"), s.Get("User", "DispY"));
}

void PlaceWindow(QWidget* window, const WindowPlace& place)
{
    if (!place.fixed) {
        window->move(Centred(window));
        return;
    }
    if (!place.x && !place.y) return;
    // WA_Moved also covers a window that was moved while still hidden.
    const bool placed = window->isVisible() || window->testAttribute(Qt::WA_Moved);
    const QPoint own = placed ? window->pos() : Centred(window);
    window->move(place.x.value_or(own.x()), place.y.value_or(own.y()));
}

} // namespace qz::detail
