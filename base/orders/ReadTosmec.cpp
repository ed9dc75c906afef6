// The reader of order link 6's order files (a row of the link table in OrderReaders.cpp).
#include "base/orders/LinkReading.h"

namespace qz::orders::links {

Outcome ReadTosmec(Context& c)
{
    return RegisterFixed(c, LineRecords(c.text), {70, 84, 25, 9, false},
                         CodeMap(c.setup->toshiba, qz::table_rules::OrderToshiba()));
}

} // namespace qz::orders::links
