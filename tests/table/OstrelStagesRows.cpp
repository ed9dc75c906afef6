// Ostrel's serial members of one family, the window receivers read in stages (eye, hearing and
// vital-sign instruments and their kin).
// Each fixture is the instrument's reception of two samples as the receive routine takes it, and
// each row a mutant with what the member's reading makes of it.
#include "tests/table/MemberTable.h"

namespace qz::table {

const Family& OstrelStagesFamily()
{
    static const Family family = [] {
        Family f;
        return f;
    }();
    return family;
}

} // namespace qz::table
