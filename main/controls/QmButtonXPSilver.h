#pragma once
// The silver XP-style push button of the main program's windows ("更　新", "閉じる" and their
// kin): the XP button in its silver style, the twin of the capture programs' silver button. Hosts
// set its caption (setCaption or the push button's setText) and handle Click (or clicked).
#include "main/controls/button/XPButton.h"

namespace qz {

class QmButtonXPSilver : public button::XPButton {
    Q_OBJECT
public:
    explicit QmButtonXPSilver(QWidget* parent = nullptr);

    void setCaption(const QString& caption) { SetCaption(caption); }
};

} // namespace qz
