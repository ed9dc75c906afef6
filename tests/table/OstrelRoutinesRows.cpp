// Ostrel's serial members of one family, the receivers with routines of their own (1330, 2900, 0160,
// 0740, 2290, 2220, 2090).
// Each fixture is the instrument's reception of two samples as the receive routine takes it, and
// each row a mutant with what the member's reading makes of it.
#include "tests/table/MemberTable.h"

namespace qz::table {

const Family& OstrelRoutinesFamily()
{
    static const Family family = [] {
        Family f;
        return f;
    }();
    return family;
}

} // namespace qz::table
