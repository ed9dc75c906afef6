// The reader of order link 1's order files (a row of the link table in OrderReaders.cpp).
#include "base/orders/LinkReading.h"

namespace qz::orders::links {

Outcome ReadQualis(Context& c)
{
    struct Order { std::string no, id, ymd, kiki; };
    std::vector<Order> orders;
    for (const std::string& line : EachLine(c.text)) {
        FixedLine f(line);
        if (f.Kind() == "O1") orders.push_back({f.Field(9, 28), f.Field(85, 99), "20" + f.Field(132, 137), ""});
        else if (f.Kind() == "O2" && !orders.empty() && f.Field(29, 43) == "0000301") orders.back().kiki = "0040";
    }
    Outcome out;
    const OrderSlot& slot = c.setup->slotTable[c.slot];
    for (const Order& o : orders) {
        if (o.kiki.empty() || o.kiki != slot.mcd) continue;
        Header(c, o.no, o.id, o.ymd, o.kiki, slot.name);
        ++out.stored;
    }
    if (out.stored == 0) out = {0, true, "オーダ対象の装置がないため残す", ""};
    else out.status = kUpdating;
    return out;
}

} // namespace qz::orders::links
