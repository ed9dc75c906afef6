#pragma once
// The silver push button (and two-state check button) of the capture programs' windows: the XP
// button in its silver style.
#include "capture/shell/silverbutton/SilverPaint.h"
#include "base/ui/button/XPButton.h"

namespace qz::shell {

class SilverButton : public button::XPButton {
    Q_OBJECT
public:
    explicit SilverButton(QWidget* parent = nullptr);
};

} // namespace qz::shell
