// MEDICOM: 256-byte records of five items under the institution or mapped company code, in a file
// named after that code; a send without a record leaves no file.
#include <algorithm>
#include <system_error>

#include "base/foundation/Text.h"
#include "main/send/fileout/FileOutWriters.h"
#include "main/send/frame/FiveItemRecord.h"
#include "main/send/frame/FixedRecordValues.h"
#include "main/send/frame/WriterFrame.h"
#include "main/send/values/VbText.h"
#include "main/send/values/Widths.h"

namespace fs = std::filesystem;

namespace qz::send {

SendResultCode MedicomEdit(SendContext& ctx)
{
    WriterFrame f(ctx, {"MedicomEdit", "MEDICOM", 'M'});
    const std::string slot = SlotSection(ctx, ctx.kikiCd);
    if (auto c = f.LoadHeader()) return c;
    const ResultHeader& h = f.header();
    std::string id10;
    if (auto c = f.Fit(id10, "患者ID", h.kanjyaId, 10, Align::Left)) return c;
    std::string hour = PadField(qz::Left(h.kensaHm, 2), 2, " ");
    const std::string outMode = slot.empty() ? std::string() : ctx.Setting(slot, "OutMode");
    if (outMode.empty() || outMode == "0") hour = f.Setting("TimeOutPut") == "1" ? "  " : "00";
    const std::string sex = h.sex == "1" || h.sex == "2" ? h.sex : "1";
    if (auto c = f.LoadItems()) return c;
    if (auto c = f.CheckFolder()) return c;

    // A company mapping may give the results of one company its own code and folder.
    std::string code = f.Setting("Kensa");
    fs::path folder = f.folder();
    if (const long mappings = CellInt(f.Setting("KaisyaCnt")); mappings >= 1) {
        const ResultItem& first = f.items().front();
        code = first.kaisyaNull ? "HVM" : qz::Trim(first.kaisya).empty() ? "HVE" : qz::Trim(first.kaisya);
        for (long i = 1; i <= std::min(mappings, 10L); ++i) {
            const std::string n = std::to_string(i);
            if (f.Setting("KaisyaIn" + n) != code) continue;
            code = f.Setting("KaisyaOut" + n);
            if (const std::string mapped = f.Setting("KaisyaPath" + n); !mapped.empty()) folder = mapped;
            break;
        }
    }
    std::string code6;
    if (auto c = f.Fit(code6, "施設コード", code, 6, Align::Left)) return c;
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return f.FailBecause(code::NoFolder, "会社別の出力フォルダなし " + folder.string());
    GeneratedName name(ctx.env);
    name.Outside(qz::Trim(code6)).Fixed("-");
    if (const std::string file = f.Setting("File"); !file.empty()) name.Fixed(file);
    else name.Clock().Fixed("-").Counter(ctx.env.counters.sendFileSeq, 8).Fixed("-").Outside(qz::Trim(ctx.env.computerName)).Fixed(".txt");
    auto path = PathInside(folder, name.Text());
    if (!path) return f.Fail(code::NoFolder);

    const std::string ymd8 = PadField(h.kensaYmd, 8, " ");
    const std::string head = "A1" + code6 + id10 + "2" + std::string(29, ' ') + f.FitWord("患者カナ", f.patient().kana, 20) +
                             "E" + std::string(9, ' ');
    FiveItemRecords records(32, [&] { return head; }, MarkedTail(ymd8 + hour));
    PipelineOptions opt = DefaultOptions(ctx, sex);
    opt.skipNoOutputItems = true;
    opt.storedFlag = false;
    opt.storedBounds = false;
    if (auto c = AddMarkedItems(f, opt, f.items(), kShortTextRewrites, Align::Left, records)) return c;
    return f.DeliverRecords(*path, records.Finish());
}

} // namespace qz::send
