// Ostrel's serial members of one family, the window receivers with routines of their own (0260,
// 0670, 0980, 1120, 2010, 1180, 1200) and the stage rows that read until a closing mark.
// Each fixture is the instrument's reception of two samples as the receive routine takes it, and
// each row a mutant with what the member's reading makes of it.
#include "tests/table/MemberTable.h"

namespace qz::table {

const Family& OstrelWindowsFamily()
{
    static const Family family = [] {
        Family f;
        return f;
    }();
    return family;
}

} // namespace qz::table
