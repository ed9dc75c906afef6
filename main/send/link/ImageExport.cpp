// The image instruments' results are pictures (the refractometer's also a PDF): each item names a
// file that the capture side left in the second hand-over folder, and each such file is copied into
// the linked product's attachment folder under the product's naming rule.
#include <filesystem>

#include "base/foundation/Sqlite.h"
#include "base/foundation/Text.h"
#include "main/database/PendingSends.h"
#include "main/send/frame/WriterFrame.h"
#include "main/send/link/LinkWriters.h"
#include "main/send/link/QZBFileCopy.h"
#include "main/send/values/VbText.h"

namespace qz::send {

namespace {

// A send that failed at one file (missing, or the copy failed) is made again by hand once the
// cause is mended; each copy already made went to the product under a name of its own, so a file
// the product has is marked with the record and given once. The marks go with the record's other
// delivered marks: once the whole send went through, or when its values change.
class CopiesMade {
public:
    explicit CopiesMade(SendContext& ctx) : ctx_(ctx) {}
    bool Has(const ResultItem& item) const
    {
        try {
            return qz::db::TargetDelivered(ctx_.env.db, ctx_.keyNo, Key(item));
        } catch (const qz::sql::SqliteError&) {
            return false; // no marks kept: the file is given again rather than not at all
        }
    }
    void Made(const ResultItem& item) const
    {
        try {
            qz::db::MarkTargetDelivered(ctx_.env.db, ctx_.keyNo, Key(item));
        } catch (const qz::sql::SqliteError&) {
        }
    }

private:
    static std::string Key(const ResultItem& item) { return "QZ_BASE(2675)EDIT#" + item.renban + "#" + item.value; }
    SendContext& ctx_;
};

} // namespace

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
    const CopiesMade made(ctx);
    for (const ResultItem& item : f.items()) {
        const std::string name = StripCrLf(item.value);
        if (name.empty()) continue;
        if (made.Has(item)) {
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
            // A copy that reached the product's folder is the product's, whether or not its page
            // answered this time: the page takes every file there when it is called next.
            if (!out.destination.empty()) made.Made(item);
        }
        // The slot's sound follows every named file, as the staff count the files by it.
        PlaySlotSound(ctx, slot);
    }
    return result;
}

} // namespace qz::send
