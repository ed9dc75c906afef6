#pragma once
// The blue XP-style push button of the main program's windows (the XP button in its blue style:
// white-to-face gradient, flat pressed face with bands). Hosts set its caption (setCaption or the
// push button's setText) and handle Click (or clicked).
#include "base/ui/button/XPButton.h"

namespace qz {

class QmButtonXPBlue : public button::XPButton {
    Q_OBJECT
public:
    explicit QmButtonXPBlue(QWidget* parent = nullptr);

    void setCaption(const QString& caption) { SetCaption(caption); }
};

} // namespace qz
