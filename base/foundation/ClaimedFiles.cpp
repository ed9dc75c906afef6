#include "base/foundation/ClaimedFiles.h"

#include "base/foundation/AtomicFile.h"
#include "base/foundation/ReadyFiles.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <set>
#include <sys/random.h>
#include <unistd.h>

namespace qz {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kHiddenHead = ".";
constexpr std::string_view kClaimedTail = ".claimed";

// A hold lasts the quiet time after the file's last change: another reader's claim left this long
// is a gone reader's.
constexpr std::int64_t kLeftClaimSeconds = 600;

bool OwnerChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_'; }

// The name and owner a claimed name holds; false when it is no such name.
bool SplitClaimedName(std::string_view name, std::string& file, std::string& owner)
{
    if (name.size() <= kHiddenHead.size() + kClaimedTail.size() || !name.starts_with(kHiddenHead) ||
        !name.ends_with(kClaimedTail))
        return false;
    name = name.substr(kHiddenHead.size(), name.size() - kHiddenHead.size() - kClaimedTail.size());
    const std::size_t ownerDot = name.rfind('.');
    if (ownerDot == std::string_view::npos || ownerDot + 1 == name.size()) return false;
    const std::string_view who = name.substr(ownerDot + 1);
    for (const char c : who)
        if (!OwnerChar(c)) return false;
    name = name.substr(0, ownerDot);
    const std::size_t inodeDot = name.rfind('.');
    if (inodeDot == std::string_view::npos || inodeDot == 0 || inodeDot + 1 == name.size()) return false;
    for (const char c : name.substr(inodeDot + 1))
        if (c < '0' || c > '9') return false;
    file = std::string(name.substr(0, inodeDot));
    owner = std::string(who);
    return true;
}

constexpr std::string_view kInstallationFile = "QZ_Installation.id";
constexpr std::size_t kInstallationIdChars = 16;

bool IsInstallationId(std::string_view id)
{
    return id.size() == kInstallationIdChars &&
           std::all_of(id.begin(), id.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string NewInstallationId()
{
    unsigned char bytes[kInstallationIdChars / 2] = {};
    std::size_t got = 0;
    while (got < sizeof bytes) {
        const ssize_t n = ::getrandom(bytes + got, sizeof bytes - got, 0);
        if (n <= 0 && errno != EINTR) return {};
        if (n > 0) got += static_cast<std::size_t>(n);
    }
    std::string id;
    char hex[3];
    for (const unsigned char b : bytes) {
        std::snprintf(hex, sizeof hex, "%02x", b);
        id += hex;
    }
    return id;
}

} // namespace

fs::path ClaimedName(const fs::path& file, std::uint64_t inode, std::string_view owner)
{
    return file.parent_path() / (std::string(kHiddenHead) + file.filename().string() + "." + std::to_string(inode) +
                                 "." + std::string(owner) + std::string(kClaimedTail));
}

bool IsClaimedName(std::string_view name)
{
    std::string file, owner;
    return SplitClaimedName(name, file, owner);
}

fs::path ClaimedFileOf(const fs::path& hidden)
{
    std::string file, owner;
    return SplitClaimedName(hidden.filename().string(), file, owner) ? hidden.parent_path() / file : fs::path();
}

std::string ClaimOwnerOf(const fs::path& hidden)
{
    std::string file, owner;
    return SplitClaimedName(hidden.filename().string(), file, owner) ? owner : std::string();
}

std::string InstallationId(const fs::path& dataFolder)
{
    if (dataFolder.empty()) return {};
    const fs::path file = dataFolder / kInstallationFile;
    std::string id;
    if (!ReadFileBytes(file, id)) {
        // Made once: of two processes that make it at once, the one whose file lies there first
        // gives the id to both.
        const std::string made = NewInstallationId();
        if (made.empty()) return {};
        WriteFileAtomic(file, made, nullptr, FileSync::Durable, OnExisting::Keep);
        if (!ReadFileBytes(file, id)) return {};
    }
    return IsInstallationId(id) ? id : std::string();
}

std::string ClaimOwnerName(std::string_view reader, const fs::path& dataFolder)
{
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0) host[0] = 0;
    std::string owner = std::string(reader) + "-" + host;
    if (const std::string id = InstallationId(dataFolder); !id.empty()) owner += "-" + id;
    for (char& c : owner)
        if (!OwnerChar(c)) c = '_';
    return owner;
}

void PutBackUnder(const fs::path& hidden, const fs::path& file, const FileLock& lock)
{
    if (file.empty()) return;
    FileClaim claim(lock);
    if (claim.Take(hidden) != FileClaim::Claimed) return; // its holder has it
    RenameNoReplace(hidden, file);                        // a name taken again: tried at a later tick
}

void PutBackClaimed(const fs::path& hidden, const FileLock& lock) { PutBackUnder(hidden, ClaimedFileOf(hidden), lock); }

ClaimState LookAtClaim(const fs::path& hidden, const FileLock& lock)
{
    FileClaim probe(lock);
    switch (probe.Take(hidden)) {
    case FileClaim::Held: return ClaimState::Held;
    case FileClaim::Gone: return ClaimState::Gone;
    case FileClaim::NoOpen: return ClaimState::Unlocked;
    case FileClaim::Claimed: break;
    }
    return probe.LockError() != 0 ? ClaimState::Unlocked : ClaimState::Free;
}

int TakeBackClaim(const fs::path& hidden)
{
    const fs::path file = ClaimedFileOf(hidden);
    return file.empty() ? EINVAL : RenameNoReplace(hidden, file);
}

std::optional<AddedPart> SplitOffAdded(const fs::path& input, const fs::path& onDisk, const FileMark& read,
                                       const FileMark& now, const std::optional<std::uint64_t>& print,
                                       std::string_view owner, std::string& error)
{
    std::string bytes;
    error.clear();
    if (!ReadFileBytes(onDisk, bytes)) return std::nullopt;
    // What came after the read; a file rewritten in place (shorter than it was read, or its bytes
    // as read changed) is another file whole.
    const bool appended =
        now.inode == read.inode && bytes.size() >= read.size && (!print || print == BytesPrint(onDisk, read.size));
    const std::string added = bytes.substr(static_cast<std::size_t>(appended ? read.size : 0));
    AddedPart part;
    if (added.empty()) return part;
    // A free claimed name of this owner's: it stays hidden until it goes back under the input's name.
    for (std::uint64_t n = now.size;; ++n) {
        part.part = ClaimedName(input, n, owner);
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(part.part, ec))) break;
    }
    if (std::string why; !WriteFileAtomic(part.part, added, &why)) {
        error = part.part.string() + ": " + why;
        return std::nullopt;
    }
    part.bytes = added.size();
    return part;
}

std::string AddedPartText(const fs::path& input, std::uintmax_t bytes)
{
    return "読込後に追加された" + std::to_string(bytes) + "バイトを別の入力として取り込みます " + input.string();
}

void HeldFiles::Say(const std::string& text) const
{
    if (rules_.log) rules_.log(text);
}

void HeldFiles::SayOnce(const std::string& text)
{
    if (said_.insert(text).second) Say(text);
}

bool HeldFiles::Hold(const fs::path& file, const FileMark& read, std::int64_t now, std::string tag)
{
    if (!Holds()) return false;
    const fs::path claimed = ClaimedName(file, read.inode, rules_.owner);
    // Only the file that was read: one put under its name meanwhile is another's.
    if (!SameFile(FileMarkOf(file), read) || RenameNoReplace(file, claimed) != 0) return false;
    const std::optional<FileMark> seen = FileMarkOf(claimed);
    held_[claimed] = {file, read, BytesPrint(claimed, read.size), seen ? *seen : read, now, std::move(tag)};
    return true;
}

std::vector<std::string> HeldFiles::Look(const std::vector<fs::path>& folders, std::int64_t now)
{
    std::vector<std::string> ended;
    std::erase_if(parts_, [](const auto& p) { return !SameFile(FileMarkOf(p.first), p.second); });
    std::erase_if(pendingParts_, [](const fs::path& p) { return !FileMarkOf(p); });
    std::erase_if(reopened_, [](const auto& r) {
        const std::optional<FileMark> now = FileMarkOf(r.first);
        return !now || now->inode != r.second;
    });
    std::set<fs::path> mine;
    for (const auto& [claimed, h] : held_) mine.insert(claimed);
    // What lies under this owner's names and is not held is a killed run's file, or a part whose
    // name was taken: back under its name once free. What lies under another owner's is that
    // reader's; one left far longer than any hold lasts is a gone reader's, taken back and said.
    std::set<fs::path> others, walked(folders.begin(), folders.end());
    for (const auto& [claimed, h] : held_) walked.insert(claimed.parent_path());
    for (const fs::path& folder : walked) {
        std::error_code ec;
        for (const fs::directory_entry& e : WalkFolder(folder, ec)) {
            const fs::path& p = e.path();
            if (WalkEntryOf(e) != WalkEntry::File || !IsClaimedName(p.filename().string()) || mine.count(p)) continue;
            if (ClaimOwnerOf(p) != rules_.owner) {
                others.insert(p);
                const std::int64_t since = othersSince_.try_emplace(p, now).first->second;
                if (now - since >= kLeftClaimSeconds && TakeBackClaim(p) == 0) {
                    Say("取込中のまま残されたファイルを戻して取り込みます(" + ClaimOwnerOf(p) + ") " + ClaimedFileOf(p).string());
                    others.erase(p);
                }
                continue;
            }
            const std::optional<FileMark> part = FileMarkOf(p);
            PutBackClaimed(p, rules_.lock);
            if (pendingParts_.count(p) && part && SameFile(FileMarkOf(ClaimedFileOf(p)), part)) {
                parts_[ClaimedFileOf(p)] = *part;
                pendingParts_.erase(p);
            }
        }
    }
    std::erase_if(othersSince_, [&](const auto& o) { return !others.count(o.first) || o.second > now; });
    // Those that stayed as they are for the quiet time, and then one look through the open
    // descriptors for them alone.
    std::map<fs::path, FileMark> quiet;
    for (auto it = held_.begin(); it != held_.end();) {
        Hold_& h = it->second;
        const std::optional<FileMark> mark = FileMarkOf(it->first);
        if (!mark) {
            // Gone from under its name (taken away by hand): nothing is left to hold.
            ended.push_back(h.tag);
            it = held_.erase(it);
            continue;
        }
        if (!SameFile(*mark, h.seen) || h.since > now) h.seen = *mark, h.since = now;
        // A file under its name meanwhile: its writer reopened the name and went on there.
        if (const std::optional<FileMark> there = FileMarkOf(h.file)) reopened_.try_emplace(h.file, there->inode);
        if (now - h.since >= rules_.quietSeconds) quiet.emplace(it->first, *mark);
        ++it;
    }
    std::vector<FileMark> marks;
    for (const auto& [claimed, mark] : quiet) marks.push_back(mark);
    for (const FileMark& m : OpenForWriting(marks))
        std::erase_if(quiet, [&](const auto& q) { return q.second.device == m.device && q.second.inode == m.inode; });
    for (auto it = held_.begin(); it != held_.end();) {
        const fs::path& claimed = it->first;
        Hold_& h = it->second;
        const fs::path& file = h.file;
        const auto q = quiet.find(claimed);
        if (q == quiet.end()) {
            ++it;
            continue;
        }
        const FileMark* mark = &q->second;
        if (SameFile(*mark, h.read)) {
            std::error_code ec;
            if (fs::remove(claimed, ec) || !ec) {
                ended.push_back(h.tag);
                it = held_.erase(it);
            } else {
                SayOnce("取込済みのファイルが削除できません :" + file.string() + ":" + ec.message());
                ++it;
            }
            continue;
        }
        std::string error;
        const std::optional<AddedPart> added = SplitOffAdded(file, claimed, h.read, *mark, h.print, rules_.owner, error);
        if (!added) {
            SayOnce(error.empty() ? "ファイル読込不可(" + file.filename().string() + ")" : "ファイルを書込めません " + error);
            ++it;
            continue;
        }
        if (!added->part.empty()) {
            Say(AddedPartText(file, added->bytes));
            // A name taken meanwhile: put back at a later look.
            const std::optional<FileMark> part = FileMarkOf(added->part);
            if (part && RenameNoReplace(added->part, file) == 0)
                parts_[file] = *part;
            else
                pendingParts_.insert(added->part);
        }
        // Held again as it is now, until it stays so for the quiet time.
        h.read = *mark;
        h.print = BytesPrint(claimed, mark->size);
        h.since = now;
        ++it;
    }
    return ended;
}

bool HeldFiles::IsAddedPart(const fs::path& file) const
{
    const std::optional<FileMark> now = FileMarkOf(file);
    const auto it = parts_.find(file);
    if (it != parts_.end() && SameFile(now, it->second)) return true;
    const auto r = reopened_.find(file);
    return r != reopened_.end() && now && now->inode == r->second;
}

std::vector<fs::path> HeldFiles::Held() const
{
    std::vector<fs::path> files;
    for (const auto& [claimed, h] : held_) files.push_back(h.file);
    return files;
}

} // namespace qz
