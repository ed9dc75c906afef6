#pragma once
// Types Enter into every box of a window as a user who never touches the mouse: each visible,
// enabled box that Tab can reach gets the focus in turn and then the Return key. Enter in a box
// does what the box's own key handling does (a look-up, a move to the next box, nothing) and
// never presses a button, closes the window or accepts it. A message box or window that a box's
// key handling opens is closed again with its Cancel answer and named in `opened`. SweepEscape
// does the same with Esc, for the windows that close only by their menu and their close box.
#include "tests/support/MessageBoxAnswer.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

namespace qz::test {

struct EnterSweep {
    int boxes = 0;                     // boxes that had Enter typed in them
    std::vector<std::string> faults;   // a pressed button or a closed window, with the box
    std::vector<std::string> opened;   // message boxes and windows that Enter opened
};

namespace enter_detail {

inline std::string Name(const QWidget* w)
{
    QString n = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) n += " \"" + b->text() + "\"";
    if (auto* e = qobject_cast<const QLineEdit*>(w)) n += " at " + QString::number(e->mapTo(e->window(), QPoint()).x()) +
                                                          "," + QString::number(e->mapTo(e->window(), QPoint()).y());
    return n.toStdString();
}

inline bool IsBox(const QWidget* w)
{
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QComboBox*>(w);
}

inline EnterSweep SweepKey(QWidget& window, Qt::Key key, const std::string& keyName,
                           const std::vector<const QAbstractButton*>& pressedByKey)
{
    EnterSweep out;
    window.show();
    window.activateWindow();
    (void)QTest::qWaitForWindowActive(&window);

    std::vector<std::string> pressed;
    std::vector<QMetaObject::Connection> spies;
    for (QAbstractButton* b : window.findChildren<QAbstractButton*>()) {
        if (std::find(pressedByKey.begin(), pressedByKey.end(), b) != pressedByKey.end()) continue;
        spies.push_back(QObject::connect(b, &QAbstractButton::clicked, [&pressed, b] { pressed.push_back(Name(b)); }));
    }
    ModalCloser closer(&window);

    std::vector<QPointer<QWidget>> boxes;
    for (QWidget* w : window.findChildren<QWidget*>())
        if (IsBox(w) && w->window() == &window) boxes.emplace_back(w);
    for (const QPointer<QWidget>& box : boxes) {
        if (!box || !box->isVisible() || !box->isEnabled() || !(box->focusPolicy() & Qt::TabFocus)) continue;
        // The boxes inside another box (a spin box's or a combo box's own editor) have the key
        // typed through their owner.
        if (box->focusProxy()) continue;
        box->setFocus(Qt::TabFocusReason);
        QWidget* focused = QApplication::focusWidget();
        if (!focused) continue;
        const std::string name = Name(box);
        ++out.boxes;
        QTest::keyClick(focused, key);
        for (const std::string& b : pressed) out.faults.push_back(keyName + " in " + name + " pressed " + b);
        pressed.clear();
        if (!window.isVisible()) {
            out.faults.push_back(keyName + " in " + name + " closed the window");
            break;
        }
        if (auto* dialog = qobject_cast<QDialog*>(&window); dialog && dialog->result() != 0)
            out.faults.push_back(keyName + " in " + name + " accepted the window");
    }
    out.opened = closer.opened;
    for (const auto& c : spies) QObject::disconnect(c);
    return out;
}

} // namespace enter_detail

// `pressedByEnter`: buttons whose click a box's Enter runs as its window gives it.
inline EnterSweep SweepEnter(QWidget& window, const std::vector<const QAbstractButton*>& pressedByEnter = {})
{
    return enter_detail::SweepKey(window, Qt::Key_Return, "Enter", pressedByEnter);
}

inline EnterSweep SweepEscape(QWidget& window)
{
    return enter_detail::SweepKey(window, Qt::Key_Escape, "Esc", {});
}

} // namespace qz::test
