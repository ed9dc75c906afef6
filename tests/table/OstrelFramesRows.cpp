// Ostrel's serial members of one family, the framed block receivers (1210, 1380, 1541, 1580, 1690,
// 1840, 2040, 2060, 0320, 2570, 2590).
// Each fixture is the instrument's reception of two samples as the receive routine takes it, and
// each row a mutant with what the member's reading makes of it.
#include "tests/table/MemberTable.h"

namespace qz::table {

const Family& OstrelFramesFamily()
{
    static const Family family = [] {
        Family f;
        return f;
    }();
    return family;
}

} // namespace qz::table
