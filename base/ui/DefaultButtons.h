#pragma once
// Enter in a box of a window does what that box's own key handling does, and presses no button.
// Qt makes every push button of a dialog an auto-default one: the first of them becomes the
// dialog's default, and Enter in any box presses it (the store question of a record window,
// typed half-way). Each program's main calls this once, right after its application object; from
// then on a window's buttons are pressed by Enter only where the window makes one its default
// button (setDefault(true)). The standard dialogs (message boxes, file, print and input dialogs)
// keep their own default buttons: Enter answers a message box with its first button.
class QApplication;

namespace qz {

void PressOnlyDefaultButtonsOnEnter(QApplication& app);

} // namespace qz
