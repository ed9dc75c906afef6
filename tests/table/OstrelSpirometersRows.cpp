// Ostrel's serial members of one family, the spirometers and fixed block series (0150, 1150, 3120,
// 0720, 2250, 0230).
// Each fixture is the instrument's reception of two samples as the receive routine takes it, and
// each row a mutant with what the member's reading makes of it.
#include "tests/table/MemberTable.h"

namespace qz::table {

const Family& OstrelSpirometersFamily()
{
    static const Family family = [] {
        Family f;
        return f;
    }();
    return family;
}

} // namespace qz::table
