// Ostrel's serial members of one family, the quiet-time line receivers that end a reception at a short
// pause (1890, 2080, 1900, 1920, 1780, 2680, 2440).
// Each fixture is the instrument's reception of two samples as the receive routine takes it, and
// each row a mutant with what the member's reading makes of it.
#include "tests/table/MemberTable.h"

namespace qz::table {

const Family& OstrelQuietLinesFamily()
{
    static const Family family = [] {
        Family f;
        return f;
    }();
    return family;
}

} // namespace qz::table
