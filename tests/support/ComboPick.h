#pragma once
// Picks an entry of an owner-drawn choice list the way the operator does: a click on the box opens
// its list, the pointer moves over the entry's row and a click there picks it.
#include "main/controls/combo/SComboBox.h"

#include <QApplication>
#include <QMouseEvent>

namespace qz::test {

inline void SendMouse(QWidget* w, QEvent::Type type, QPoint pos)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// True when entry `index` (from 1) was picked and the list closed again.
inline bool PickEntry(qz::SComboBox& box, int index)
{
    SendMouse(&box, QEvent::MouseButtonPress, QPoint(box.width() - 6, box.height() / 2));
    if (!box.IsDropped()) return false;
    QWidget* list = box.ListWindow();
    for (int r = 0; r < box.Drop().Rows(); ++r) {
        if (box.Drop().ItemAt(r, box.Model()) != index) continue;
        const QPoint at(10, r * qz::controls::kComboRowPx + 10);
        SendMouse(list, QEvent::MouseMove, at);
        SendMouse(list, QEvent::MouseButtonPress, at);
        SendMouse(list, QEvent::MouseButtonRelease, at);
        return !box.IsDropped() && box.ListIndex() == index;
    }
    box.HideList();
    return false;
}

} // namespace qz::test
