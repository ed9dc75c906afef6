// The reader of order link 9's order files (a row of the link table in OrderReaders.cpp).
#include "base/orders/LinkReading.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace qz::orders::links {

// The link's records are registered first, and the file copy is queued only after that.
Outcome ReadYuyama(Context& c)
{
    Outcome out = RegisterFixed(c, LineRecords(c.text), {85, 99, 25, 9, true},
                                CodeMap(c.setup->yuyama, qz::table_rules::OrderYuyama()));
    // The loop stops at the first of slots 1 to 10 that matches, so one call queues at most one
    // copy. With no match the registration outcome is returned unchanged.
    for (int n = 1; n <= 10; ++n) {
        const OrderSlot& s = c.setup->slotTable[n];
        if (s.mcd != "2190" || s.orderXs != "1") continue;
        std::error_code ec;
        if (s.orderPathRosyu.empty() || !fs::is_directory(s.orderPathRosyu, ec))
            return {0, true, "連携フォルダが存在しないため残す", "連携フォルダが存在してません。"};
        std::string bytes;
        // Each line gets CR LF, the last included.
        for (const std::string& l : Lines(c.bytes)) bytes += l + "\r\n";
        c.writes.push_back({fs::path(s.orderPathRosyu) / ("RECEIPT" + c.stamp + ".DAT"), bytes, true, false});
        break;
    }
    return out;
}

} // namespace qz::orders::links
