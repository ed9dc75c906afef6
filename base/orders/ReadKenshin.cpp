// The reader of order link 5's order files (a row of the link table in OrderReaders.cpp).
#include "base/orders/LinkReading.h"

#include "base/database/Kanjya.h"
#include "base/foundation/Dates.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace qz::orders::links {

namespace {

std::string HandOverField(std::string_view s) { return qz::ReplaceAll(s, ",", "，"); }

} // namespace

Outcome ReadKenshin(Context& c)
{
    // The health-check rows go to the instruments of the slots whose first order link it is, also
    // for a file read through a second link (the patients and the hand-over are made all the same).
    const std::vector<int> slotTable = LinkSlots(*c.setup, "5", false);
    std::vector<std::string> handOver;
    OrderWriter writer(*c.results);
    Outcome out;
    int lineNo = 0;
    for (const std::string& line : EachLine(c.text)) {
        ++lineNo;
        std::vector<std::string> f = qz::Split(line, ',');
        if (f.size() < 7) {
            if (!qz::Trim(line).empty())
                c.log("健診オーダの項目数が不足のため読み飛ばし :" + c.file.filename().string() + ":" +
                      std::to_string(lineNo));
            continue;
        }
        for (auto& v : f) v = qz::Trim(v);
        for (int n : slotTable) {
            OrderRow row;
            row.ymd = f[0], row.renban = "0000", row.kikiCd = c.setup->slotTable[n].mcd, row.orderCd = f[1];
            row.hm = "000000", row.name = f[4], row.kana = f[3], row.kanjyaId = f[2], row.sex = f[5];
            row.nyou = c.link;
            writer.Save(row);
            if (c.setup->barOrderOut) c.labels.push_back({f[2], "", ""});
            ++out.stored;
            out.status = kUpdating;
        }
        qz::db::KanjyaSave(*c.results, f[2], f[4], f[3], f[5], f[6], "");
        if (c.setup->kanjaFile.empty()) continue;
        std::string birth;
        qz::DateEdit(f[6], birth, "1");
        handOver.push_back(qz::ToCp932(HandOverField(f[2]) + "," + HandOverField(f[3]) + "," + HandOverField(f[4]) +
                                       "," + birth + ",," + SexWord(f[5])));
    }
    const fs::path& kanja = c.setup->kanjaFile;
    std::error_code ec;
    // Without the hand-over folder no line is written (the folder is not made); the orders and
    // the patients are stored all the same.
    if (!kanja.empty() && !handOver.empty() && fs::is_directory(kanja.parent_path(), ec)) {
        // Appended once the file's rows are committed: a file read again adds no line twice.
        std::string bytes;
        for (const std::string& l : handOver) bytes += l + "\r\n";
        c.writes.push_back({kanja, bytes, true, false});
    }
    return out;
}

} // namespace qz::orders::links
