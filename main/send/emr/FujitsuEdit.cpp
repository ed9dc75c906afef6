// Fujitsu: five-item records of 256 (or 286) characters, placed in the folder in one of four ways.
#include <cerrno>
#include <filesystem>

#include "base/foundation/AppendOnce.h"
#include "base/foundation/AtomicFile.h"
#include "main/send/emr/EmrWriters.h"
#include "main/send/frame/FixedRecordValues.h"
#include "main/send/frame/FiveItemRecord.h"
#include "main/send/frame/ItemPipeline.h"
#include "main/send/frame/WriterFrame.h"
#include "main/send/values/VbText.h"
#include "main/send/values/Widths.h"
#include "base/foundation/Text.h"

namespace fs = std::filesystem;

namespace qz::send {

namespace {

std::string Counter(SendContext& ctx)
{
    // The counter lives in the shared environment and moves on with every call. A send that goes
    // through the temporary name calls this twice, so its work file and final file carry different
    // numbers, such as 000041 and 000042.
    ++ctx.env.counters.exportFileCounter;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06d", ctx.env.counters.exportFileCounter);
    return buf;
}

} // namespace

SendResultCode FujitsuEdit(SendContext& ctx)
{
    // 14 digits and 6 spaces make the 20 characters that the header layouts below count on.
    const std::string time20 = LocalTime(ctx.env, "%Y%m%d%H%M%S") + std::string(6, ' ');
    WriterFrame f(ctx, {"FujitsuEdit", "FUJITSU", 'F'});
    std::string format = f.Setting("Format");
    if (format.empty()) format = "0";
    const std::string filePt = f.Setting("FilePT");
    const bool outPtn = f.Setting("OutPtn") == "1";
    if (auto c = f.StandardChecks()) return c;
    const ResultHeader& h = f.header();
    // The ID is the record's patient key, filled with zeros on the left.
    std::string idKey;
    // With width 10 the ID 123 becomes 0000000123. The width must match the layout chosen for mid
    // below, since OutPtn uses a 20-character ID.
    if (auto c = f.Fit(idKey, "患者ID", h.kanjyaId, outPtn ? 20 : 10, Align::Right, '0')) return c;
    std::string kensa;
    if (auto c = f.FitKensa(kensa)) return c;
    std::string record;
    if (auto c = f.FitRecordKind(record)) return c;

    // Where the records are written, and where they go afterwards.
    const std::string file = f.Setting("File");
    // finalName stays empty when the records are written straight to their place, and also, until
    // after the write, on the route through a temporary name.
    std::optional<fs::path> target, finalName;
    bool viaTemp = false;
    // FilePT 5 is tested first and therefore wins over FileAddYmd.
    if (filePt == "5") {
        target = f.FileInFolder(LocalTime(ctx.env, "%Y%m%d%H%M%S") + ".txt");
    } else if (f.Setting("FileAddYmd") == "1") {
        if (file.empty()) return f.Fail(code::NoFolderSetting);
        // The name holds the date but no time, so all sends of a day with the same File setting
        // append to one file.
        target = PathInside(f.folder(), LocalTime(ctx.env, "%Y%m%d") + file);
    } else {
        std::string work = f.User("KarteWKPath");
        std::error_code ec;
        if (work.empty()) return f.Fail(code::NoFolderSetting);
        if (!fs::is_directory(work, ec)) return f.Fail(code::NoFolder);
        target = PathInside(work, Counter(ctx) + "_" + LocalTime(ctx.env, "%Y%m%d%H%M%S") + ".txt");
        viaTemp = filePt == "1" || filePt == "3";
        if (!viaTemp) finalName = f.FileInFolder(LocalTime(ctx.env, "%H%M%S") + ".txt");
    }
    // A missing finalName is an error only on the route that moves the work file once; the other
    // routes either need none or build it later.
    if (!target || (!viaTemp && f.Setting("FileAddYmd") != "1" && filePt != "5" && !finalName))
        return f.Fail(code::NoFolder);

    const std::string& id10 = idKey;
    const std::string ymd8 = PadField(h.kensaYmd, 8, " ");
    std::string mid;
    // Each of the five layouts is exactly 41 characters, for example 20 + 20 + 1 here and 10 + 8 +
    // 2 + 20 + 1 in the last. The split at 40 below relies on this: it puts the kana name before
    // the final character. A layout of another length would shift every field after it.
    if (outPtn) mid = idKey + time20 + " ";
    else if (filePt == "1" || filePt == "5") mid = id10 + ymd8 + "  " + ymd8 + id10 + "  " + " ";
    else if (filePt == "2") mid = id10 + ymd8 + "BM" + "  " + ymd8 + id10 + "E";
    else if (filePt == "3") mid = ymd8 + id10 + "  " + ymd8 + id10 + "  " + " ";
    else mid = id10 + ymd8 + "  " + time20 + " ";
    const std::string head = record + kensa + mid.substr(0, 40) + f.FitWord("患者カナ", f.patient().kana, 20) + mid.substr(40) +
                             std::string(9, ' ');

    const bool aligned = format == "0" || format == "1";
    // An item is 17 + 8 + 1 + 6 = 32 characters, or 38 with a 14-character value. These sums must
    // agree with the item size given to FiveItemRecords.
    const size_t width = format == "1" ? 14 : 8;
    FiveItemRecords records(format == "1" ? 38 : 32, [&] { return head; }, BlankTail, aligned);
    // Anything other than 1 or 2, text included, becomes 1 before NormalisedSex sees it, so the
    // pipeline always gets 1 or 2.
    std::string sex = h.sex;
    if (auto v = ToNumber(sex); !v || (*v != 1 && *v != 2)) sex = "1";
    PipelineOptions opt = DefaultOptions(ctx, NormalisedSex(sex));
    opt.skipNoOutputItems = true;
    opt.storedFlag = false;
    opt.storedBounds = false;
    opt.formatMask = true;
    // The item is copied because its value is cleaned in place; the loaded items stay as they
    // were.
    for (ResultItem item : f.items()) {
        item.value = CleanFixedValue(item.value, kHalfWidthSignRewrites);
        PipelineItem p = RunItem(ctx, opt, item);
        if (p.leftOut) continue;
        // Converted first, then fitted; with another Format the value has no fixed field.
        std::string code17, value = p.value;
        if (aligned) {
            if (auto c = FitCodeAndValue(f, p.code, p.value, width, Align::Right, code17, value)) return c;
        } else if (auto c = f.Fit(code17, "項目コード", p.code, 17, Align::Left)) {
            return c;
        }
        const std::string mark = MarkOrStored(p, item);
        // An empty mark still takes one space, which keeps the item at its fixed length.
        records.Add(code17 + value + (mark.empty() ? " " : mark) + std::string(6, ' '));
    }
    if (auto c = f.Write(*target, records.Finish(), WriteMode::Append)) return c;
    // Archived before the moves below, while the file is still under the target name.
    f.Archive(*target, "txt");

    // The file enters the folder under a leading underscore, rests 100 ms, and then only changes
    // its name within that folder. Both names share one stem, so Counter and the clock are read
    // once for the pair.
    if (viaTemp) {
        const std::string stem = f.Setting("FilePTFix") + Counter(ctx) + "_" + LocalTime(ctx.env, "%Y%m%d%H%M%S") + ".txt";
        auto temp = PathInside(f.folder(), "_" + stem);
        finalName = PathInside(f.folder(), stem);
        if (!temp || !finalName || !f.MoveKeeping(*target, *temp)) return f.Fail(code::NoFolder);
        ctx.env.Sleep(std::chrono::milliseconds(100));
        if (!f.MoveKeeping(*temp, *finalName)) return f.Fail(code::NoFolder);
    } else if (finalName && !f.MoveKeeping(*target, *finalName)) {
        return f.Fail(code::NoFolder);
    }
    return code::Ok;
}

} // namespace qz::send
