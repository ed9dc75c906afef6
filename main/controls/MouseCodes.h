#pragma once
// The mouse and key arguments the owner-drawn controls pass with their events: a button as 1 left,
// 2 right, 4 middle; the shift state as 1 Shift, 2 Ctrl, 4 Alt; positions in twips (15 to a pixel).
#include <QMouseEvent>
#include <QPixmap>
#include <QWidget>

namespace qz::controls {

inline int MouseButtonCode(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton: return 1;
    case Qt::RightButton: return 2;
    case Qt::MiddleButton: return 4;
    default: return 0;
    }
}

// The first held button, for moves.
inline int HeldButtonCode(Qt::MouseButtons held)
{
    for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton})
        if (held & b) return MouseButtonCode(b);
    return 0;
}

inline int ShiftCode(Qt::KeyboardModifiers m)
{
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}

// The pointer of a MousePointer code: 0 the default, 1 arrow, 2 cross, 3 I-beam, 5 size all,
// 6-9 the sizing arrows, 10 up arrow, 11 hourglass, 12 no drop, 13 arrow and hourglass, 14 arrow
// and question mark, 15 size all; 99 is the control's own icon (the caller's). Other codes: the default.
inline Qt::CursorShape PointerShape(int code)
{
    static constexpr Qt::CursorShape kShapes[] = {
        Qt::ArrowCursor,   Qt::ArrowCursor,     Qt::CrossCursor,   Qt::IBeamCursor,     Qt::ArrowCursor,
        Qt::SizeAllCursor, Qt::SizeBDiagCursor, Qt::SizeVerCursor, Qt::SizeFDiagCursor, Qt::SizeHorCursor,
        Qt::UpArrowCursor, Qt::WaitCursor,      Qt::ForbiddenCursor, Qt::BusyCursor,    Qt::WhatsThisCursor,
        Qt::SizeAllCursor};
    return code >= 0 && code <= 15 ? kShapes[code] : Qt::ArrowCursor;
}

// Gives `w` the pointer of `code`: the default for 0 (and for 99 without an icon), `icon` for 99.
inline void ApplyPointer(QWidget& w, int code, const QPixmap& icon)
{
    if (code == 0 || (code == 99 && icon.isNull())) w.unsetCursor();
    else if (code == 99) w.setCursor(QCursor(icon));
    else w.setCursor(PointerShape(code));
}

inline float TwipsX(const QMouseEvent* e) { return static_cast<float>(e->position().x()) * 15.0f; }
inline float TwipsY(const QMouseEvent* e) { return static_cast<float>(e->position().y()) * 15.0f; }

// Raises a control's (button, shift, x, y) mouse event for `e`, the position in twips.
template <typename Control, typename Event>
void RaiseMouse(Control* control, Event event, int button, const QMouseEvent* e)
{
    (control->*event)(button, ShiftCode(e->modifiers()), TwipsX(e), TwipsY(e));
}

} // namespace qz::controls
