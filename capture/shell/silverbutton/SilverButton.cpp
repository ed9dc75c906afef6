#include "capture/shell/silverbutton/SilverButton.h"

namespace qz::shell {

SilverButton::SilverButton(QWidget* parent) : XPButton(button::Style::Silver, parent)
{
    SetBackColor(silver::kDefaultBackColor);
}

} // namespace qz::shell
