#pragma once
// Picks an item of an owner-drawn list as the operator does: a press on the box opens the list,
// and the mouse moves to the row and clicks it, so SelectionMade comes as from a real pick.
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

// Picks item `item` (counted from 1) in whichever row of the open list shows it; false when no
// row shows it.
inline bool PickInList(SComboBox& box, int item)
{
    SendMouse(&box, QEvent::MouseButtonPress, QPoint(box.width() - 5, box.height() / 2));
    int row = 0;
    while (row < box.Drop().Rows() && box.Drop().ItemAt(row, box.Model()) != item) ++row;
    if (row == box.Drop().Rows()) return false;
    QWidget* list = box.ListWindow();
    const QPoint at(10, row * controls::kComboRowPx + 10);
    SendMouse(list, QEvent::MouseMove, at);
    SendMouse(list, QEvent::MouseButtonPress, at);
    SendMouse(list, QEvent::MouseButtonRelease, at);
    return true;
}

} // namespace qz::test
