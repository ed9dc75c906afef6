#include "capturesocket/core/ComLog.h"

#include <cstdio>

#include "capture/common/CaptureLog.h"

namespace fs = std::filesystem;

namespace qz::socketcap {

namespace {

constexpr std::size_t kSourceBytes = 36;

bool IsCp932Lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

} // namespace

std::string ComLogRecord(LogMode mode, std::string_view hhnnss, std::string_view source, std::string_view text) {
    std::string src;
    for (std::size_t i = 0; i < source.size();) {
        const std::size_t len = IsCp932Lead(static_cast<unsigned char>(source[i])) && i + 1 < source.size() ? 2 : 1;
        if (src.size() + len > kSourceBytes) break;
        src.append(source.substr(i, len));
        i += len;
    }
    src.resize(kSourceBytes, ' ');
    return std::string(1, static_cast<char>(mode)) + " " + std::string(hhnnss) + "[" + src + "] " + std::string(text);
}

void ComLog::Write(LogMode mode, std::string_view source, std::string_view text) const {
    if (path_.empty()) return;
    const capture::LocalTime now = ctx_.Now();
    char hms[16];
    std::snprintf(hms, sizeof hms, "%02d:%02d:%02d", now.hour, now.minute, now.second);
    const std::string record = ComLogRecord(mode, hms, source, text) + "\r\n";

    // Same rule as the capture log: above the limit the lines move to the day's copy; and its
    // records, all of them said for what the peer sends, count against the slot's flood budget.
    const fs::path copy = path_.parent_path() / (path_.stem().string() + " " + now.DashedYmd() + ".LOG");
    capture::AppendInputLine(ctx_, path_, copy, record);
}

fs::path ComLogPathFor(const capture::CaptureContext& ctx, std::string_view stem) {
    if (ctx.baseFolder.empty()) return {};
    return fs::path(ctx.baseFolder) / (std::string(stem) + ".LOG");
}

} // namespace qz::socketcap
