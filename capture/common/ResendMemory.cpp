#include "capture/common/ResendMemory.h"

#include "base/foundation/AtomicFile.h"
#include "base/foundation/Sha256.h"
#include "capture/common/CaptureContext.h"
#include "capture/common/LineEscape.h"
#include "capture/common/SafeName.h"

#include <system_error>

namespace qz::capture {

ResendMemory::ResendMemory(std::filesystem::path file, std::size_t capacity)
    : file_(std::move(file)), capacity_(capacity == 0 ? 1 : capacity) {
    // A file that cannot be read is as good as none: the memory starts empty and the next
    // Remember() writes it anew (a resend of a message kept before is then kept once more, which
    // loses nothing).
    std::string bytes;
    if (!qz::ReadFileBytes(file_, bytes)) return;
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t end = bytes.find('\n', at);
        if (end == std::string::npos) end = bytes.size();  // a last line without its end: a file of an older write
        std::string identity = UnescapedLine(std::string_view(bytes).substr(at, end - at));
        at = end + 1;
        if (identity.empty() || kept_.count(identity)) continue;
        kept_.insert(identity);
        order_.push_back(std::move(identity));
    }
    while (order_.size() > capacity_) {
        kept_.erase(order_.front());
        order_.pop_front();
    }
}

bool ResendMemory::Kept(std::string_view identity) const {
    return !identity.empty() && kept_.count(std::string(identity)) != 0;
}

bool ResendMemory::Remember(std::string_view identity) {
    if (identity.empty()) return false;
    if (Kept(identity)) return true;
    std::string dropped;
    const bool full = order_.size() >= capacity_;
    if (full) {
        dropped = std::move(order_.front());
        order_.pop_front();
        kept_.erase(dropped);
    }
    order_.emplace_back(identity);
    kept_.insert(order_.back());
    if (Write(nullptr)) return true;
    // Not on disk: the memory stays as it was, so that Kept() never says more than a restart would.
    kept_.erase(order_.back());
    order_.pop_back();
    if (full) {
        kept_.insert(dropped);
        order_.push_front(std::move(dropped));
    }
    return false;
}

const std::filesystem::path& ResendMemory::File() const {
    return file_;
}

bool ResendMemory::Write(std::string* error) const {
    std::error_code ec;
    if (!file_.parent_path().empty()) std::filesystem::create_directories(file_.parent_path(), ec);
    std::string bytes;
    for (const std::string& identity : order_) bytes += EscapedLine(identity) + "\n";
    return qz::WriteFileAtomic(file_, bytes, error, qz::FileSync::Durable);
}

std::filesystem::path ResendMemoryFile(const CaptureContext& ctx) {
    return std::filesystem::path(ctx.baseFolder) / "Resend" /
           (SafeNamePart(ctx.Code4()) + "_" + SafeNamePart(ctx.slot) + ".txt");
}

std::string MessageIdentity(std::string_view protocolId, std::string_view content) {
    // CR LF, a lone CR and LF all count as one line end: one instrument's resend over another
    // line discipline, or a copy whose ends were converted on the way, is the same message.
    std::string normalised;
    normalised.reserve(content.size());
    for (std::size_t i = 0; i < content.size(); ++i) {
        if (content[i] == '\r') {
            normalised += '\n';
            if (i + 1 < content.size() && content[i + 1] == '\n') ++i;
        } else {
            normalised += content[i];
        }
    }
    return std::string(protocolId) + "#" + qz::Sha256Hex(normalised);
}

} // namespace qz::capture
