// The reader of order link 2's order files (a row of the link table in OrderReaders.cpp).
#include "base/orders/LinkReading.h"

namespace qz::orders::links {

Outcome ReadIppo(Context& c)
{
    struct Row { std::string code, mcd; };
    std::vector<Row> table;
    for (int n : LinkSlots(*c.setup, "2")) {
        const std::string& m = c.setup->slotTable[n].mcd;
        table.push_back({m == "1321" ? "0020" : m == "0760" ? "0180" : m, m});
    }
    struct Order { std::string no, id, ymd; std::vector<bool> marks; };
    std::vector<Order> orders;
    for (const std::string& line : EachLine(c.text)) {
        FixedLine f(line);
        if (f.Kind() == "O1") {
            orders.push_back({f.Field(9, 28), f.Field(70, 84), "20" + f.Field(132, 137),
                              std::vector<bool>(table.size(), false)});
        } else if (f.Kind() == "O2" && !orders.empty()) {
            for (int g = 0; g < 9; ++g) {
                std::string code = f.Field(29 + 25 * g, 32 + 25 * g);
                if (code.empty()) continue;
                for (std::size_t r = 0; r < table.size(); ++r)
                    if (table[r].code == code) {
                        orders.back().marks[r] = true;
                        break;
                    }
            }
        }
    }
    Outcome out;
    for (const Order& o : orders)
        for (std::size_t r = 0; r < table.size(); ++r)
            if (o.marks[r]) {
                Header(c, o.no, o.id, o.ymd, table[r].mcd, SlotName(*c.setup, table[r].mcd));
                ++out.stored;
            }
    // Every file read is archived and removed, also one that names none of the instruments: a
    // file left behind would hold the folder, and with it every other IPPO folder of the link.
    if (out.stored > 0) out.status = kUpdating;
    return out;
}

} // namespace qz::orders::links
