#pragma once
// Option buttons chosen by the arrow keys, as on the platform these windows copy: an arrow moves to
// the next (Right, Down) or previous (Left, Up) enabled, visible option of the group, wrapping
// round, and selects it. Qt moves the focus alone while no option of the group is selected, so a
// keyboard user would leave such a group (a patient's sex not yet known) with nothing chosen.
#include <vector>

class QAbstractButton;

namespace qz {

// The buttons in their order; the filter lives as long as the first of them.
void SelectOptionsByArrows(const std::vector<QAbstractButton*>& group);

} // namespace qz
