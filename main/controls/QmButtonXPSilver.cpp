#include "main/controls/QmButtonXPSilver.h"

namespace qz {

QmButtonXPSilver::QmButtonXPSilver(QWidget* parent) : XPButton(button::Style::Silver, parent) {}

} // namespace qz
