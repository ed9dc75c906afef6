// Ostrel's serial members of one family, the quiet-time block receivers that end a reception at a pause
// of seconds (1350, 1560, 1800, 1930, 1980, 2400, 2430).
// Each fixture is the instrument's reception of two samples as the receive routine takes it, and
// each row a mutant with what the member's reading makes of it.
#include "tests/table/MemberTable.h"

namespace qz::table {

const Family& OstrelQuietTimeFamily()
{
    static const Family family = [] {
        Family f;
        return f;
    }();
    return family;
}

} // namespace qz::table
