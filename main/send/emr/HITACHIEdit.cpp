// HITACHI: per five items a result record (codes, values, high/low marks) and a reference record
// (ranges and units), 256 bytes each without line ends, numbered; then an empty control file tells
// the target that the data file is complete.
#include <optional>

#include "base/foundation/AtomicFile.h"
#include "base/foundation/Text.h"
#include "main/send/emr/EmrWriters.h"
#include "main/send/frame/FiveItemRecord.h"
#include "main/send/frame/FixedRecordValues.h"
#include "main/send/frame/ItemPipeline.h"
#include "main/send/frame/WriterFrame.h"
#include "main/send/values/Widths.h"

namespace fs = std::filesystem;

namespace qz::send {

namespace {

// The control file: the data file's name with every ".dat" (as written) made ".ctl"; a data file
// whose name holds no ".dat" has no control file.
std::optional<fs::path> ControlFile(const fs::path& data)
{
    const std::string name = data.filename().string();
    if (name.find(".dat") == std::string::npos) return std::nullopt;
    return data.parent_path() / qz::ReplaceAll(name, ".dat", ".ctl");
}

} // namespace

SendResultCode HITACHIEdit(SendContext& ctx)
{
    WriterFrame f(ctx, {"HITACHIEdit", "HITACHI", 'M'});
    if (auto c = f.LoadHeader()) return c;
    const ResultHeader& h = f.header();
    const std::string order = qz::Trim(h.komoku04);
    if (order.empty()) return f.Fail(code::NoOrderNo);
    if (auto c = f.LoadItems()) return c;
    if (auto c = f.CheckFolder()) return c;
    std::string order20;
    if (auto c = f.Fit(order20, "オーダ番号", order, 20, Align::Left)) return c;
    std::string kensa;
    if (auto c = f.FitKensa(kensa)) return c;
    std::string record;
    if (auto c = f.FitRecordKind(record)) return c;
    GeneratedName name(ctx.env);
    if (f.Setting("File").empty())
        name.Fixed("KEKKA").Clock().Fixed("_").Counter(ctx.env.counters.exportFileCounter, 8).Fixed(".dat");
    auto path = f.OutputFile(name);
    if (!path) return f.Fail(code::NoFolder);

    const std::string lead = kensa + order20 + std::string(20, ' ') +
                             f.FitWord("患者カナ", f.patient().kana, 20);
    const std::string date = PadFieldB(h.kensaYmd, 8, " ") + "  ";
    FiveItemRecords records(
        32, [&] { return record + lead + "E" + std::string(9, ' '); },
        [&](const std::vector<std::string>& marks) { return date + AbnormalAndSlotMarks(marks); });
    records.WithPair(37, [&] { return "S1" + lead; }, [](const std::vector<std::string>&) { return std::string(" "); })
        .NumberedWithoutLineEnds();
    // The range slot: "-" when the item has a limit, the upper limit before the lower one, the unit.
    auto range = [&](const PipelineItem& p, std::string& slot) -> SendResultCode {
        std::string high, low;
        if (auto c = f.Fit(high, "項目 " + p.code + " 上限", p.j.high, 8, Align::Left)) return c;
        if (auto c = f.Fit(low, "項目 " + p.code + " 下限", p.j.low, 8, Align::Left)) return c;
        slot = std::string(p.j.low.empty() && p.j.high.empty() ? " " : "-") + high + low + f.FitWord("項目 " + p.code + " 単位", p.unit, 12) +
               std::string(8, ' ');
        return code::Ok;
    };
    PipelineOptions opt = DefaultOptions(ctx, NormalisedSex(h.sex));
    opt.storedBounds = false;
    opt.taniSend = false;
    if (auto c = AddMarkedItems(f, opt, f.items(), kShortTextRewrites, Align::Right, records, {}, range)) return c;
    if (auto c = f.Write(*path, records.Finish(), WriteMode::Append)) return c;
    f.Archive(*path, "txt");
    // Made only now, so the target never sees the marker of a file still being written.
    const auto ctl = ControlFile(*path);
    if (!ctl) return code::Ok;
    std::error_code ec;
    if (fs::exists(*ctl, ec)) return code::Ok;
    return f.Write(*ctl, "", WriteMode::Replace);
}

} // namespace qz::send
