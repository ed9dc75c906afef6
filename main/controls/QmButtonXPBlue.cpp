#include "main/controls/QmButtonXPBlue.h"

namespace qz {

QmButtonXPBlue::QmButtonXPBlue(QWidget* parent) : XPButton(button::Style::Blue, parent) {}

} // namespace qz
