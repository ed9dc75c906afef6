// The reader of order link 3's order files (a row of the link table in OrderReaders.cpp).
#include "base/orders/LinkReading.h"

#include "base/foundation/Text.h"

namespace qz::orders::links {

Outcome ReadQZBase(Context& c)
{
    const std::vector<int> slotTable = LinkSlots(*c.setup, "3");
    // Every header of a call is dated the day the call began, also past midnight.
    const std::string today = c.callStamp.substr(0, 8);
    Outcome out;
    for (const std::string& line : EachLine(c.text)) {
        std::vector<std::string> f = qz::Split(line, ',');
        if (f.size() < 6) continue;
        for (int n : slotTable)
            if (c.setup->slotTable[n].mcd == f[5]) {
                Header(c, "", f[0], today, f[5], c.setup->slotTable[n].name, true);
                ++out.stored;
                break;
            }
    }
    if (out.stored == 0) out = {0, true, "オーダ対象の装置がないため残す", ""};
    else out.status = kUpdating;
    return out;
}

} // namespace qz::orders::links
