// Ostrel's serial members of one family, the standard ASTM receivers and their neighbours (1695, 2870,
// 3070, 3170, 0070, 1670, 1680, 0601, 1270).
// Each fixture is the instrument's reception of two samples as the receive routine takes it, and
// each row a mutant with what the member's reading makes of it.
#include "tests/table/MemberTable.h"

namespace qz::table {

const Family& OstrelStandardFamily()
{
    static const Family family = [] {
        Family f;
        return f;
    }();
    return family;
}

} // namespace qz::table
