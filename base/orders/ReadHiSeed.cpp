// The reader of order link 7's order files (a row of the link table in OrderReaders.cpp).
#include "base/orders/LinkReading.h"

#include "base/foundation/Text.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace qz::orders::links {

Outcome ReadHiSeed(Context& c)
{
    std::u32string all = qz::ToU32(c.text);
    std::vector<FixedLine> records;
    for (std::size_t start = 0; start < all.size(); start += 256)
        records.emplace_back(all.substr(start, 255));
    Outcome out = RegisterFixed(c, records, {85, 99, 31, 7, false},
                                CodeMap(c.setup->hitachi, qz::table_rules::OrderHitachi()));
    // The control file of the data file: its name with ".dat" made ".ctl". The replacement keeps
    // the case, so the control file of "X.DAT" is not found and stays, as the ordering system
    // expects; it is looked for beside the data file only.
    fs::path data = c.file;
    c.afterDelete.push_back([data] {
        std::error_code ec;
        const std::string name = data.filename().string();
        const std::string ctl = qz::ReplaceAll(name, ".dat", ".ctl");
        if (ctl != name) fs::remove(data.parent_path() / ctl, ec);
    });
    return out;
}

} // namespace qz::orders::links
