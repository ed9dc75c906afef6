// The reader of order link 10's order files (a row of the link table in OrderReaders.cpp).
#include "base/orders/LinkReading.h"

#include "base/foundation/Text.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace qz::orders::links {

Outcome ReadDynamics(Context& c)
{
    struct Group { OrderRow order; std::vector<std::pair<std::string, std::string>> items; };
    std::vector<Group> groups;
    std::vector<std::string> passOn;
    const CodeMap map(c.setup->dyna, qz::table_rules::OrderDyna());
    std::vector<std::string> rawLines = Lines(c.bytes);
    std::vector<std::string> lines = Lines(c.text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::vector<std::string> f = qz::Split(lines[i], ',');
        auto field = [&](std::size_t k) { return k < f.size() ? qz::Trim(f[k]) : std::string(); };
        const std::string raw = i < rawLines.size() ? rawLines[i] : std::string();
        if (f[0] == "SRJ") {
            passOn.push_back(raw);
        } else if (f[0] == "KJJ") {
            passOn.push_back(raw);
            OrderRow o;
            o.orderCd = field(1), o.kanjyaId = field(2), o.ymd = qz::ReplaceAll(field(4), "/", "");
            o.hm = qz::ReplaceAll(field(5), ":", "") + "00";
            o.name = field(6), o.kana = field(7), o.sex = SexWord(field(8)), o.age = field(9), o.doctor = field(11);
            o.renban = "000001", o.nyou = c.link;
            groups.push_back({o, {}});
        } else if (f[0] == "KSJ") {
            const std::string code = field(1);
            const int hit = map.Find(code);
            if (!hit) passOn.push_back(raw);
            else if (groups.empty()) c.log("受付情報の前の検査のため読み飛ばし :" + c.file.filename().string() + ":" + code);
            else groups.back().items.push_back({map.Field(hit, 0), map.Field(hit, 2)});
        }
    }
    std::set<std::string> deleted;
    for (const Group& g : groups)
        if (deleted.insert(g.order.orderCd).second) OrderDelete(*c.orders, g.order.orderCd);
    // Every file read counts as an update of the orders, whatever it held.
    Outcome out{1, false, "", ""};
    for (const Group& g : groups) {
        for (const auto& [kiki, item] : g.items) {
            OrderRow r = g.order;
            r.kikiCd = kiki;
            r.items = {item};
            if (OrderSaveDyna(*c.orders, r) > kItemColumns)
                c.log("検査項目が40を超えたため項目列なし :" + g.order.orderCd + ":" + kiki + ":" + item);
        }
        const OrderSetup* s = c.setup;
        OrderKeyNoGet(*c.orders, *c.results, g.order.ymd, "000001", g.order.orderCd, c.link,
                      [s](std::string_view k) { return SlotName(*s, k); }, s->barOrderOut ? &c.labels : nullptr);
    }
    std::error_code ec;
    const fs::path& outPath = c.setup->dynaOutPath;
    if (!outPath.empty() && fs::is_directory(outPath, ec)) {
        std::string bytes;
        for (const std::string& l : passOn) bytes += l + "\r\n";
        c.writes.push_back({outPath / c.file.filename(), bytes, false, false});
    }
    return out;
}

} // namespace qz::orders::links
