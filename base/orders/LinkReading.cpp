/*
 * Turns the records of fixed-column order files into waiting headers, one per order and
 * instrument, and holds the slot lookups the link readers share. RegisterFixed first gathers the
 * orders from all records, then writes the headers through Header.
 */
#include "base/orders/LinkReading.h"

#include "base/database/KensaHead.h"

#include <algorithm>

namespace qz::orders::links {

std::string SlotName(const OrderSetup& s, std::string_view mcd)
{
    for (int n = 1; n <= 10; ++n)
        if (s.slotTable[n].mcd == mcd) return s.slotTable[n].name;
    return "";
}

bool SlotHas(const OrderSetup& s, std::string_view mcd)
{
    // Asked apart from SlotName, whose empty result may also mean a configured slot without a
    // name.
    for (int n = 1; n <= 10; ++n)
        if (s.slotTable[n].mcd == mcd) return true;
    return false;
}

// Slots whose first (or, with `second`, also second) order link is `kind`, with an instrument code.
std::vector<int> LinkSlots(const OrderSetup& s, std::string_view kind, bool second)
{
    std::vector<int> out;
    for (int n = 1; n <= 10; ++n)
        if ((s.slotTable[n].orderPt == kind || (second && s.slotTable[n].orderPt2 == kind)) &&
            !s.slotTable[n].mcd.empty())
            out.push_back(n);
    return out;
}

std::string SexWord(std::string_view code)
{
    if (code == "1") return "男性";
    if (code == "2") return "女性";
    return "";
}

// A new waiting header; `ownKey`: the header is its own order number.
void Header(Context& c, const std::string& orderNo, std::string kanjyaId, const std::string& ymd,
            const std::string& kikiCd, const std::string& kikiName, bool ownKey)
{
    std::string keyNo = qz::db::KeyNoNew(*c.results);
    OrderHeadOpen(*c.results, keyNo, ownKey ? keyNo : orderNo, kanjyaId, ymd, kikiCd, kikiName, c.link,
                  "", c.setup->barOrderOut ? &c.labels : nullptr);
}

Outcome RegisterFixed(Context& c, const std::vector<FixedLine>& records, const FixedLayout& lay, const CodeMap& map)
{
    struct Order { std::string no, id, ymd; std::vector<std::string> kiki; };
    std::vector<Order> orders;
    for (const FixedLine& f : records) {
        if (f.Kind() == "O1") {
            std::string d = f.Field(132, 137);
            // "261217" becomes "20261217". Without a date the order number's characters 9 to 16
            // serve if the layout says so, else the bare "20" stays.
            std::string ymd = !d.empty() ? "20" + d : lay.dateFromOrderNo ? f.Field(9, 16) : "20";
            // An O2 record belongs to the last O1 before it; one that comes before the first O1 is
            // dropped.
            orders.push_back({f.Field(9, 28), f.Field(lay.patientFrom, lay.patientTo), ymd, {}});
        } else if (f.Kind() == "O2" && !orders.empty()) {
            for (int k = 0; k < lay.codeCount; ++k) {
                // Code fields are 15 characters wide and codeStep apart: with a step of 20, k = 1
                // reads 49 to 63.
                std::string code = f.Field(29 + lay.codeStep * k, 43 + lay.codeStep * k);
                if (code.empty()) continue;
                auto& list = orders.back().kiki;
                // A test code may stand in several rows. The first instrument not yet in this
                // order is taken, so a code repeated in the order moves on to the next row's
                // instrument, and no instrument gets two headers.
                for (int r = map.Find(code); r != 0; r = map.Find(code, r + 1)) {
                    const std::string kiki = map.Field(r, 0);
                    if (kiki.empty() || std::find(list.begin(), list.end(), kiki) != list.end()) continue;
                    list.push_back(kiki);
                    break;
                }
            }
        }
    }
    Outcome out;
    for (const Order& o : orders) {
        // Counted before the slots are looked at, so an order without a configured instrument
        // counts as well.
        ++out.stored;
        out.status = kUpdating;
        for (const std::string& kiki : o.kiki)
            if (SlotHas(*c.setup, kiki)) Header(c, o.no, o.id, o.ymd, kiki, SlotName(*c.setup, kiki));
    }
    return out;
}

std::vector<FixedLine> LineRecords(const std::string& text)
{
    std::vector<FixedLine> out;
    for (const std::string& l : Lines(text)) out.emplace_back(l);
    return out;
}

} // namespace qz::orders::links
