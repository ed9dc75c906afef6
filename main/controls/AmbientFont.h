#pragma once
// The font a control's container gives it: its parent's font, or the application's for a control
// without a parent. Controls whose captions do not follow a font set on the control itself draw
// with this one.
#include <QApplication>
#include <QFont>
#include <QWidget>

namespace qz::controls {

inline QFont AmbientFont(const QWidget& control)
{
    return control.parentWidget() ? control.parentWidget()->font() : QApplication::font();
}

} // namespace qz::controls
