// The reader of order link 11's order files (a row of the link table in OrderReaders.cpp).
#include "base/orders/LinkReading.h"

#include "base/database/PatientId.h"

#include <cstdio>

namespace qz::orders::links {

// One file's orders are collected; they are stored for the whole call at once (StoreRacco), so
// that an order number sent in two files of one call is deleted once, before any of its rows are
// saved, and neither file's rows remove the other's.
Outcome ReadRacco(Context& c)
{
    const CodeMap map(c.setup->racco, qz::table_rules::OrderRacco());
    for (const std::string& line : EachLine(c.text)) {
        FixedLine f(line);
        if (f.Kind() == "O1") {
            RaccoOrder o;
            o.orderNo = f.Field(9, 28);
            o.doctor = f.Field(60, 69);
            std::string id = f.Field(85, 99);
            o.kanjyaId = id.empty() ? "0" : qz::db::PatientIdNumberForm(id);
            o.kana = f.Field(100, 119);
            o.sex = SexWord(f.Field(120, 120));
            o.age = f.Field(122, 124);
            o.ymd = "20" + f.Field(132, 137);
            o.hm = f.Field(138, 141) + "00";
            char renban[16];
            std::snprintf(renban, sizeof renban, "%04d", ++c.raccoRenban);
            o.renban = renban;
            c.raccoOrders.push_back(o);
            c.raccoHadItems.push_back(false);
        } else if (f.Kind() == "O2" && !c.raccoOrders.empty()) {
            c.raccoHadItems.back() = true;
            for (int k = 0; k < 9; ++k) {
                std::string code = f.Field(29 + 25 * k, 45 + 25 * k);
                if (code.empty()) continue;
                if (const int hit = map.Find(code))  // a code not in the map is dropped
                    c.raccoOrders.back().items.push_back(
                        {map.Field(hit, 0), map.Field(hit, 2), map.Field(hit, 3), map.Field(hit, 5)});
            }
        }
    }
    return {};
}

Outcome StoreRacco(Context& c)
{
    std::vector<RaccoOrder> withItems;
    for (std::size_t i = 0; i < c.raccoOrders.size(); ++i)
        if (c.raccoHadItems[i]) {
            OrderDelete(*c.orders, c.raccoOrders[i].orderNo);
            withItems.push_back(c.raccoOrders[i]);
        }
    static const qz::SettingsTable kEmpty;
    OrderKensaSave(*c.orders, *c.results, withItems, c.link, c.setup->racco ? *c.setup->racco : kEmpty,
                   c.setup->barOrderOut ? &c.labels : nullptr, [&c](const RaccoOrder& o, const RaccoItem& i) {
                       c.log("検査項目が40を超えたため項目列なし :" + o.orderNo + ":" + i.kikiCd + ":" + i.itemCd);
                   });
    // The call updates the orders whatever its files held.
    return {1, false, "", ""};
}

} // namespace qz::orders::links
