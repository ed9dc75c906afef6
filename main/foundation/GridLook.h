#pragma once
// The look of the program's fixed grids (the measurement summary, the time series): no focus
// frame around the current cell, and the selection highlighted alike whether or not the grid has
// the focus.
class QTableView;

namespace qz {

void UseGridLook(QTableView& grid);

} // namespace qz
