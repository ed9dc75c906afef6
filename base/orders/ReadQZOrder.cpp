// The reader of order link 8's order files (a row of the link table in OrderReaders.cpp).
#include "base/orders/LinkReading.h"

#include "base/foundation/Text.h"

namespace qz::orders::links {

namespace {

std::string SexCode(const std::string& v)
{
    static const char* male[] = {"男性", "男", "m", "M", "イヌ", "犬", "オス", "雄"};
    static const char* female[] = {"女性", "女", "f", "F", "ネコ", "猫", "メス", "雌"};
    for (const char* m : male)
        if (v == m) return "1";
    for (const char* f : female)
        if (v == f) return "2";
    return v;
}

} // namespace

Outcome ReadQZOrder(Context& c)
{
    std::vector<std::string> lines = Lines(c.text);
    if (lines.empty()) return {0, true, "オーダの内容がないため残す", ""};
    const std::string first = qz::Trim(lines[0]);
    if (first.size() > 5 && first.compare(first.size() - 5, 5, ".stop") == 0 && first.find(',') == std::string::npos) {
        std::string orderNo = qz::Trim(first.substr(0, first.size() - 5));
        OrderDelete(*c.orders, orderNo);
        return {};
    }
    std::vector<std::string> h = qz::Split(lines[0], ',');
    // Only the key text goes: the order product's values are stored as it wrote them.
    auto field = [&](std::size_t i, const char* key) {
        return i < h.size() ? qz::ReplaceAll(h[i], key, "") : std::string();
    };
    OrderRow row;
    row.ymd = qz::ReplaceAll(field(0, "Date:"), "/", "");
    row.renban = "0001", row.hm = "000000";
    row.info = field(1, "barcode:");
    row.orderCd = field(2, "orderNo:");
    row.kanjyaId = field(3, "ID:");
    row.kana = field(4, "よみ:");
    row.name = field(5, "名前:");
    row.sex = SexCode(field(6, "sex:"));
    row.age = field(7, "Age:");
    row.nyou = c.link;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        std::vector<std::string> f = qz::Split(lines[i], ',');
        row.items.push_back(f[0]);
        // The last line that has an eighth field names the instrument, an empty one too.
        if (f.size() > 7) row.kikiCd = f[7];
    }
    // No instrument to file it under (none named, or the last one named empty): it can never be
    // stored, and left in the folder it would keep the next order-product slot from being read.
    if (row.kikiCd.empty()) return {0, true, "装置コードがないオーダのため取込まない", "", true};
    row.count = static_cast<std::int64_t>(row.items.size());
    OrderSave(*c.orders, row);
    if (c.setup->barOrderOut) c.labels.push_back({row.kanjyaId, "", ""});
    // The order table's own list shows the order; the main lists are not refreshed for it.
    return {};
}

} // namespace qz::orders::links
