#include "capture/common/ProcessNames.h"

#include "capture/common/SafeName.h"
#include "base/foundation/Files.h"

namespace qz::capture {

namespace {

constexpr std::string_view kSlotMark = "{s}";

std::string WithSlotAt(std::string_view name, std::size_t at, std::string_view slot)
{
    return std::string(name.substr(0, at)) + std::string(slot) + std::string(name.substr(at));
}

} // namespace

std::string ProcessName(const CaptureContext& ctx, Kept kind, std::string_view name)
{
    const std::string slot = SafeNamePart(kind == Kept::RawCopy ? ZeroPad(ctx.slot, 2) : ctx.slot);
    if (kind == Kept::ResultFile || kind == Kept::HandOverNote)
        return (kind == Kept::HandOverNote ? "~" : "") + SafeNamePart(ctx.mcd) + "-" + slot + "-" + std::string(name);
    if (const std::size_t mark = name.find(kSlotMark); mark != std::string_view::npos) {
        std::string out(name);
        return out.replace(mark, kSlotMark.size(), slot);
    }
    if (slot.empty())
        return std::string(name);
    switch (kind) {
    case Kept::BlockFolder:
        return std::string(name) + "_" + slot;
    case Kept::WorkFile: {
        const std::size_t dot = name.rfind('.');
        return WithSlotAt(name, dot == std::string_view::npos ? name.size() : dot, "_" + slot);
    }
    case Kept::RawCopy: {
        const std::size_t dash = name.find('-');
        return dash == std::string_view::npos ? std::string(name) + "-" + slot
                                              : WithSlotAt(name, dash + 1, slot + "-");
    }
    case Kept::ResultFile:
    case Kept::HandOverNote:
        break;  // named above
    }
    return std::string(name);
}

std::filesystem::path QuarantineFolder(const CaptureContext& ctx)
{
    return std::filesystem::path(ctx.baseFolder) / "Quarantine" / ProcessName(ctx, Kept::BlockFolder, ctx.Code4());
}

std::error_code SetAsideInQuarantine(const CaptureContext& ctx, const std::filesystem::path& file,
                                     std::filesystem::path& target, const std::filesystem::path& name)
{
    std::error_code ec;
    const std::filesystem::path folder = QuarantineFolder(ctx);
    if (ctx.baseFolder.empty() || (std::filesystem::create_directories(folder, ec), ec))
        return ec ? ec : std::make_error_code(std::errc::no_such_file_or_directory);
    return qz::MoveToFreeName(file, folder, target, name);
}

} // namespace qz::capture
