#pragma once
// The silver XP-style push button of the main program's windows ("更　新", "閉じる" and their
// kin): the XP button in its silver style, the twin of the capture programs' silver button. Hosts
// set its caption (setCaption or the push button's setText) and handle Click (or clicked).
#include "base/ui/button/XPButton.h"

namespace qz {

class QmButtonXPSilver : public button::XPButton {
    Q_OBJECT
public:
    explicit QmButtonXPSilver(QWidget* parent = nullptr);

    void setCaption(const QString& caption) { SetCaption(caption); }

    // The two face colours the windows give their silver buttons (SetBackColor; OLE colours, red
    // in the lowest byte).
    static constexpr std::uint32_t LightGreen = 0x0080FF80;   // RGB(128, 255, 128)
    static constexpr std::uint32_t LightOrange = 0x0080C0FF;  // RGB(255, 192, 128)
};

} // namespace qz
