#include "capture/common/CommentFile.h"

#include <system_error>

#include "capture/common/CaptureLog.h"
#include "capture/common/ProcessNames.h"
#include "capture/common/SafeName.h"
#include "charcode/MorvikLib.h"
#include "base/foundation/AtomicFile.h"

namespace fs = std::filesystem;

namespace qz::capture {

std::string DecodeDetected(std::string_view bytes) {
    const morvik::Bytes b(bytes.begin(), bytes.end());
    const morvik::MorvikClass lib;
    const std::string code = lib.GetCodeName(b);
    morvik::Text text;
    if (code == "JIS") text = lib.JIS_To_VbUnicode(b);
    else if (code == "EUC") text = lib.EUC_To_VbUnicode(b);
    else if (code == "UNICODE") text = lib.UNICODE_To_VbUnicode(b);
    else if (code == "UTF7") text = lib.UTF7_To_VbUnicode(b);
    else if (code == "UTF8") text = lib.UTF8_To_VbUnicode(b);
    else text = lib.SJIS_To_VbUnicode(b);
    return morvik::ToUtf8(text);
}

std::optional<std::string> CommentFileRead(const CaptureContext& ctx, std::string_view code,
                                           std::string_view slot, int n) {
    // The block folder of that slot's receive routine, its blocks named by the code.
    const std::string c = SafeNamePart(code);
    CaptureContext of = ctx;
    of.slot = std::string(slot);
    const fs::path path = fs::path(ctx.baseFolder) / ProcessName(of, Kept::BlockFolder, "c" + c) /
                          ("c" + c + "_" + std::to_string(n) + ".txt");
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        LogMessage(ctx, "コメントファイルが存在していません。 -- ");
        return std::nullopt;
    }
    std::string bytes;
    if (!qz::ReadFileBytes(path, bytes) || bytes.empty()) {
        LogMessage(ctx, "コメントファイル Size=0 -- ");
        return std::nullopt;
    }
    return DecodeDetected(bytes);
}

} // namespace qz::capture
