// The image instruments' results are pictures (the refractometer's also a PDF): each item names a
// file that the capture side left in the second hand-over folder, and each such file is copied into
// the linked product's attachment folder under the product's naming rule.
#include <filesystem>

#include "base/foundation/Text.h"
#include "main/send/frame/WriterFrame.h"
#include "main/send/link/LinkWriters.h"
#include "main/send/link/PartsGiven.h"
#include "main/send/link/QZBFileCopy.h"
#include "main/send/values/VbText.h"

namespace qz::send {

SendResultCode QZ_BASEEDIT2675(SendContext& ctx)
{
    WriterFrame f(ctx, {"QZ_BASE(2675)EDIT", "QZ_Base", 'R'});
    const std::string slot = SlotSection(ctx, ctx.kikiCd);
    const std::string outPtn = slot.empty() ? std::string() : ctx.Setting(slot, "OutPtn");
    const char* byOutPtn = ctx.kikiCd == "2675" && outPtn.empty() ? "pdf" : "jpg";
    // The capture side keeps a listed file's own extension (a JPEG stays .jpg whatever the slot
    // says), and the copy must name what it is, or the product opens a picture as a document.
    auto typeOf = [&](const std::string& name) -> const char* {
        if (ctx.kikiCd != "2675") return byOutPtn;
        const std::string ext = qz::AsciiLower(std::filesystem::path(name).extension().string());
        return ext == ".pdf" ? "pdf" : ext == ".jpg" ? "jpg" : byOutPtn;
    };
    // The same number test as every writer's check on an ID; the ID itself names the copies as it
    // stands.
    if (!qz::IsNumeric(ctx.patientIdText, kWriterNumbers)) return f.FailWith(code::PatientIdNotNumeric, "IDが数字でない(S5)");
    if (auto c = f.LoadItems()) return c;
    if (!LinkedServerUp(ctx)) return f.Fail(code::WebServerDown);

    const std::string folder = qz::Trim(f.User("JyusinDataPath2"));
    SendResultCode result = code::Ok;
    auto failed = [&](SendResultCode c, const std::string& why) {
        f.FailBecause(c, why);
        if (result == code::Ok) result = c;
    };
    // Each copy the product has is given once: a send made again after a missing file gives it
    // only the files it lacks.
    const PartsGiven made(ctx, "QZ_BASE(2675)EDIT");
    for (const ResultItem& item : f.items()) {
        const std::string name = StripCrLf(item.value);
        if (name.empty()) continue;
        const std::string part = item.renban + "#" + item.value;
        if (made.Has(part)) {
            PlaySlotSound(ctx, slot);
            continue;
        }
        // The name comes from the instrument: it may only name a file of the hand-over folder.
        // A file that is not copied is reported (the record is not sent), and the others still go.
        auto source = folder.empty() ? std::nullopt : PathInside(folder, name);
        if (!source) {
            failed(code::NoFolder, "受信フォルダのファイル名ではありません " + name);
        } else {
            FileCopyOutcome out = QZBFileCopy(ctx, ctx.dateText, ctx.patientIdText, source->string(), "", typeOf(name));
            if (out.code) failed(out.code, out.problem);
            else if (!out.problem.empty()) LogLine(ctx.env, out.problem + " -- QZ_BASE(2675)EDIT ");
            // Given once copied and taken in; a copy whose page did not answer is made again with
            // its page call, as the product may not have taken it.
            if (!out.code && !out.destination.empty()) made.Made(part);
        }
        // The slot's sound follows every named file, as the staff count the files by it.
        PlaySlotSound(ctx, slot);
    }
    return result;
}

} // namespace qz::send
