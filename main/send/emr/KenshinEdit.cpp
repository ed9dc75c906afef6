// Kenshin: one CSV line per result for the health-check system, by reception number.
#include <cmath>
#include <map>

#include "base/orders/OrderRows.h"
#include "main/send/emr/EmrWriters.h"
#include "main/send/frame/ItemPipeline.h"
#include "main/send/frame/WriterFrame.h"
#include "main/send/values/VbText.h"
#include "main/send/values/Widths.h"
#include "base/foundation/Text.h"

namespace qz::send {

namespace {

struct KenshinTarget {
    const char* folderKey;
    const char* prefix;
    std::vector<int> columns;
};

const std::map<std::string, KenshinTarget>& Targets()
{
    static const std::map<std::string, KenshinTarget> t = {
        {"1040", {"Path1040", "GNA", {1, 2}}},
        {"1720", {"Path1721", "SUP", {1, 2, 3, 4, 5}}},
        {"1721", {"Path1721", "SUP", {1, 2, 3, 4, 5}}},
        {"2390", {"Path2390", "KTM", {3, 1, 4, 2}}},
        {"2650", {"Path2650", "KUS", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}},
    };
    return t;
}

const std::map<std::string, int>& ValueColumns()
{
    static const std::map<std::string, int> c = {
        {"1720110", 1}, {"1040010", 1}, {"2330020", 1}, {"2650010", 1}, {"1720130", 2}, {"1040050", 2},
        {"2330270", 2}, {"2650020", 2}, {"1720200", 3}, {"2330280", 3}, {"2650030", 3}, {"1720230", 4},
        {"2330290", 4}, {"2650050", 4}, {"1720260", 5}, {"2650060", 5}, {"2650070", 6}, {"2650120", 7},
        {"2650130", 8}, {"2650140", 9}, {"2650160", 10}, {"2650170", 11}, {"2650180", 12}};
    return c;
}

// A number written with at least `digits` digits; other texts only made safe for a file name.
std::string NumberPart(const std::string& s, size_t digits) { return SafeNamePart(ZeroFilledId(s, digits)); }

} // namespace

SendResultCode KenshinEdit(SendContext& ctx)
{
    WriterFrame f(ctx, {"KenshinEdit", "Kenshin", 'R'});
    if (ctx.kikiCd == "1722" || ctx.kikiCd == "9070") return code::Ok;
    auto target = Targets().find(ctx.kikiCd);
    // Not this target's instrument: logged, and the send counts it as not run.
    if (target == Targets().end()) return f.Fail(code::NotServed);
    if (auto c = f.LoadHeader()) return c;
    const ResultHeader& h = f.header();
    if (qz::Trim(h.komoku04).empty()) return f.Fail(code::NoReceptionNo);
    // A look-up that cannot run answers "there is a head": the order may live where this program
    // cannot read it, and the export is not held back for that.
    if (qz::orders::OrderHeadGet(ctx.env.db, h.kensaYmd, h.komoku04, ctx.kikiCd)) return f.Fail(code::ReceptionNoNotFound);
    if (auto c = f.LoadItems()) return c;

    std::vector<std::string> columns(13);
    PipelineOptions opt = DefaultOptions(ctx, "");
    opt.judge = JudgeKind::None;
    for (const ResultItem& item : f.items()) {
        PipelineItem p = RunItem(ctx, opt, item);
        if (p.leftOut) continue;
        auto col = ValueColumns().find(p.code);
        if (col == ValueColumns().end()) continue;
        std::string v = p.value;
        if (p.code == "1720130") {
            if (auto n = ToNumber(v)) v = DoubleText(std::trunc(*n) == 0 ? 0.0 : std::trunc(*n));
        }
        columns[static_cast<size_t>(col->second)] = v;
    }

    const std::string folder = f.Setting(target->second.folderKey);
    if (folder.empty()) return f.Fail(code::NoFolderSetting);
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) return f.Fail(code::NoFolder);
    auto path = PathInside(folder, std::string(target->second.prefix) + NumberPart(h.kensaYmd, 8) +
                                       NumberPart(h.komoku04, 4) + ".csv");
    if (!path) return f.Fail(code::NoFolder);
    std::string line = CsvField(h.kensaYmd) + "," + CsvField(h.komoku04);
    for (int c : target->second.columns) line += "," + CsvField(columns[static_cast<size_t>(c)]);
    if (auto c = f.Write(*path, line + "\r\n", WriteMode::Replace)) return c;
    f.Archive(*path, "txt");
    return code::Ok;
}

} // namespace qz::send
