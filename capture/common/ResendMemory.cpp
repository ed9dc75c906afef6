#include "capture/common/ResendMemory.h"

#include "base/foundation/AtomicFile.h"
#include "base/foundation/Sha256.h"
#include "capture/common/CaptureContext.h"
#include "capture/common/LineEscape.h"
#include "capture/common/SafeName.h"

#include <charconv>
#include <system_error>

namespace qz::capture {

namespace {

// One line a kept identity: "<seconds kept>\t<patient>\t<identity>", each text escaped.
std::string Line(std::int64_t keptAt, std::string_view patient, std::string_view identity)
{
    return std::to_string(keptAt) + "\t" + EscapedLine(patient) + "\t" + EscapedLine(identity) + "\n";
}

} // namespace

ResendMemory::ResendMemory(std::filesystem::path file, Clock clock, std::int64_t retrySeconds)
    : file_(std::move(file)), clock_(std::move(clock)), retrySeconds_(retrySeconds)
{
    // A file that cannot be read is as good as none: the memory starts empty and the next
    // Remember() writes it anew (a resend of a message kept before is then kept once more, which
    // loses nothing). A line of another shape (an older file, a line cut short) has no time and is
    // past its retry time.
    std::string bytes;
    if (!qz::ReadFileBytes(file_, bytes)) return;
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t end = bytes.find('\n', at);
        if (end == std::string::npos) end = bytes.size();
        const std::string_view line = std::string_view(bytes).substr(at, end - at);
        at = end + 1;
        const std::size_t tab1 = line.find('\t');
        const std::size_t tab2 = tab1 == std::string_view::npos ? tab1 : line.find('\t', tab1 + 1);
        if (tab2 == std::string_view::npos) continue;
        std::int64_t keptAt = 0;
        const auto [ptr, ec] = std::from_chars(line.data(), line.data() + tab1, keptAt);
        if (ec != std::errc() || ptr != line.data() + tab1) continue;
        std::string identity = UnescapedLine(line.substr(tab2 + 1));
        if (identity.empty()) continue;
        Entry& entry = kept_[identity];
        entry.keptAt = keptAt;
        entry.patient = UnescapedLine(line.substr(tab1 + 1, tab2 - tab1 - 1));
        order_.push_back(std::move(identity));
    }
    DropExpired(Now());
}

std::int64_t ResendMemory::Now() const
{
    return clock_ ? clock_() : LocalTime::Now().Seconds();
}

void ResendMemory::DropExpired(std::int64_t now)
{
    while (!order_.empty()) {
        const auto it = kept_.find(order_.front());
        const bool gone = it == kept_.end();
        if (!gone && now - it->second.keptAt <= retrySeconds_ && kept_.size() <= kResendMemoryBound) break;
        if (!gone) kept_.erase(it);
        order_.pop_front();
    }
}

bool ResendMemory::Kept(std::string_view identity) const
{
    if (identity.empty()) return false;
    std::lock_guard lock(mutex_);
    const auto it = kept_.find(identity);
    // A clock put back (a corrected time) counts as no time gone by.
    return it != kept_.end() && Now() - it->second.keptAt <= retrySeconds_;
}

std::string ResendMemory::Patient(std::string_view identity) const
{
    std::lock_guard lock(mutex_);
    const auto it = kept_.find(identity);
    return it == kept_.end() ? std::string() : it->second.patient;
}

bool ResendMemory::Remember(std::string_view identity, std::string_view patient)
{
    return RememberAll({std::string(identity)}, patient);
}

bool ResendMemory::RememberAll(const std::vector<std::string>& identities, std::string_view patient)
{
    std::lock_guard lock(mutex_);
    const std::int64_t now = Now();
    bool any = false;
    for (const std::string& identity : identities) {
        if (identity.empty()) continue;
        any = true;
        Entry& entry = kept_[identity];
        entry.keptAt = now;
        entry.patient = std::string(patient);
        order_.push_back(identity);  // a later time: the older place in the order is passed over
    }
    if (!any) return false;
    DropExpired(now);
    return Write(true);
}

void ResendMemory::Settle(const std::vector<std::string>& identities)
{
    std::lock_guard lock(mutex_);
    bool any = false;
    for (const std::string& identity : identities) any = kept_.erase(identity) != 0 || any;
    if (any) Write(false);
}

void ResendMemory::SettleAndNote(const std::vector<std::string>& settled, std::string_view noted,
                                 std::string_view patient)
{
    std::lock_guard lock(mutex_);
    for (const std::string& identity : settled) kept_.erase(identity);
    const std::int64_t now = Now();
    if (!noted.empty()) {
        Entry& entry = kept_[std::string(noted)];
        entry.keptAt = now;
        entry.patient = std::string(patient);
        order_.emplace_back(noted);
    }
    DropExpired(now);
    Write(false);
}

const std::filesystem::path& ResendMemory::File() const
{
    return file_;
}

bool ResendMemory::Write(bool durable) const
{
    std::error_code ec;
    if (!file_.parent_path().empty()) std::filesystem::create_directories(file_.parent_path(), ec);
    std::string bytes;
    // Each identity once, at its latest place in the order.
    std::map<std::string_view, std::size_t> latest;
    for (std::size_t i = 0; i < order_.size(); ++i) latest[order_[i]] = i;
    for (std::size_t i = 0; i < order_.size(); ++i) {
        const auto it = kept_.find(order_[i]);
        if (it == kept_.end() || latest[order_[i]] != i) continue;
        bytes += Line(it->second.keptAt, it->second.patient, it->first);
    }
    return qz::WriteFileAtomic(file_, bytes, nullptr, durable ? qz::FileSync::Durable : qz::FileSync::ReaderSafeOnly);
}

std::filesystem::path ResendMemoryFile(const CaptureContext& ctx)
{
    return std::filesystem::path(ctx.baseFolder) / "Resend" /
           (SafeNamePart(ctx.Code4()) + "_" + SafeNamePart(ctx.slot) + ".txt");
}

ResendMemory& SlotMemory(const CaptureContext& ctx)
{
    CaptureProcess& process = ctx.Process();
    const std::filesystem::path file = ResendMemoryFile(ctx);
    std::lock_guard lock(process.resendMemories.mutex);
    std::shared_ptr<ResendMemory>& memory = process.resendMemories.bySlot[file.string()];
    if (!memory)
        memory = std::make_shared<ResendMemory>(file, [&process] { return process.now().Seconds(); });
    return *memory;
}

std::string MessageIdentity(std::string_view protocolId, std::string_view content)
{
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
