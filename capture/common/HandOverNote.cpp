#include "capture/common/HandOverNote.h"

#include "base/foundation/SyncTogether.h"
#include "base/foundation/AppendOnce.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/ClaimedFiles.h"
#include "base/foundation/Files.h"
#include "capture/common/LineEscape.h"
#include "capture/common/ProcessNames.h"
#include "capture/common/ResultFile.h"

#include <algorithm>
#include <set>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace qz::capture {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kExtension = ".handover";

std::string NotePrefix(const CaptureContext& ctx) { return ProcessName(ctx, Kept::HandOverNote, ""); }

} // namespace

std::optional<HandOverNote> HandOverNote::For(const fs::path& input)
{
    const std::optional<qz::FileMark> mark = qz::FileMarkOf(input);
    if (!mark) return std::nullopt;
    return Of(input, *mark);
}

HandOverNote HandOverNote::Of(const fs::path& input, const qz::FileMark& read)
{
    HandOverNote note;
    note.input = input;
    note.read = read;
    return note;
}

fs::path HandOverNotePath(const CaptureContext& ctx, const fs::path& input)
{
    if (ctx.jyusinWKPath.empty()) return {};
    // FNV-1a of the input's path: one note per input, whatever characters its name holds.
    std::uint64_t h = 14695981039346656037ull;
    for (unsigned char c : input.string()) h = (h ^ c) * 1099511628211ull;
    char number[24];
    std::snprintf(number, sizeof number, "%016llx", static_cast<unsigned long long>(h));
    return fs::path(ctx.jyusinWKPath) / ProcessName(ctx, Kept::HandOverNote, number + std::string(kExtension));
}

std::vector<fs::path> HandOverNotes(const CaptureContext& ctx)
{
    std::vector<fs::path> notes;
    if (ctx.jyusinWKPath.empty()) return notes;
    const std::string prefix = NotePrefix(ctx);
    auto isNote = [&](const std::string& name) {
        return name.rfind(prefix, 0) == 0 && fs::path(name).extension() == kExtension;
    };
    std::error_code ec;
    std::vector<fs::path> leftTemporaries;
    for (auto it = fs::directory_iterator(ctx.jyusinWKPath, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::string target;
        if (isNote(name)) notes.push_back(it->path());
        // A note whose write a kill cut before its rename: only this slot's program writes these
        // names, and not while it looks for its notes, so the temporary is nobody's any more.
        else if (IsWriteTemporary(name, &target) && isNote(target) && WalkEntryOf(*it) == WalkEntry::File)
            leftTemporaries.push_back(it->path());
    }
    for (const fs::path& t : leftTemporaries) fs::remove(t, ec);
    return notes;
}

fs::path StagedName(const fs::path& workName) { return StagedName(workName.native()); }

std::string StagedName(const std::string& workName)
{
    // As text: a large input stages many thousands. A work name is the folder and a file name.
    const std::size_t slash = workName.rfind('/');
    const std::size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    // Made to its size: a large input holds every staged name until its hand-over.
    std::string staged;
    staged.reserve(workName.size() + 1);
    staged.append(workName, 0, nameAt).append(1, '~').append(workName, nameAt);
    return staged;
}

void SweepStaging(const CaptureContext& ctx)
{
    if (ctx.jyusinWKPath.empty()) return;
    // The names of this slot's notes and staged files begin alike; a note's own temporary begins
    // with ".".
    const std::string prefix = NotePrefix(ctx);
    std::set<fs::path> noted;
    for (const fs::path& path : HandOverNotes(ctx))
        if (const std::optional<HandOverNote> note = ReadHandOverNote(path))
            noted.insert(note->work.begin(), note->work.end());
    std::error_code ec;
    for (const fs::directory_entry& e : qz::WalkFolder(ctx.jyusinWKPath, ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(prefix, 0) == 0 && e.path().extension() != kExtension &&
            qz::WalkEntryOf(e) == qz::WalkEntry::File && !noted.count(e.path()))
            fs::remove(e.path(), ec);
    }
}

bool WriteHandOverNote(const fs::path& path, const HandOverNote& note, std::string* error)
{
    if (path.empty()) {
        if (error) *error = "作業フォルダが指定されていません";
        return false;
    }
    std::string text = "input\t" + EscapedLine(note.input.string()) + "\n";
    text += "size\t" + std::to_string(note.read.size) + "\n";
    text += "time\t" + std::to_string(note.read.time) + "\n";
    text += "device\t" + std::to_string(note.read.device) + "\n";
    text += "inode\t" + std::to_string(note.read.inode) + "\n";
    if (!note.claimed.empty()) text += "claimed\t" + EscapedLine(note.claimed.string()) + "\n";
    text += "done\t" + EscapedLine(note.done.string()) + "\n";
    text += std::string("keepOld\t") + (note.keepOld ? "1" : "0") + "\n";
    text += std::string("state\t") + (note.written ? "written" : "writing") + "\n";
    text += std::string("empty\t") +
            (note.empty == EmptyRule::HandOver ? "handover" : note.empty == EmptyRule::Keep ? "keep" : "skip") + "\n";
    // A large input names thousands of work files: room for them at once, each line put in place.
    std::size_t workBytes = 0;
    for (const std::string& w : note.work) workBytes += w.size() + 6;
    text.reserve(text.size() + workBytes + 256);
    for (const std::string& w : note.work) {
        text.append("work\t");
        AppendEscapedLine(text, w);
        text += '\n';
    }
    if (note.keepInput) text += "keepInput\t1\n";
    if (note.hold) text += "hold\t1\n";
    for (const HandOverNote::Companion& w : note.with) {
        text += "with\t" + EscapedLine(w.file.string()) + "\n";
        if (!w.done.empty()) text += "withDone\t" + EscapedLine(w.done.string()) + "\n";
        if (!w.claimed.empty()) text += "withClaimed\t" + EscapedLine(w.claimed.string()) + "\n";
        text += "withRead\t" + std::to_string(w.read.size) + " " + std::to_string(w.read.time) + " " +
                std::to_string(w.read.device) + " " + std::to_string(w.read.inode) + "\n";
    }
    if (note.append) {
        text += "append\t" + EscapedLine(note.append->file.string()) + "\n";
        text += "appendAt\t" + std::to_string(note.append->at) + "\n";
        text += "appendBytes\t" + EscapedLine(note.append->bytes) + "\n";
    }
    return qz::WriteFileAtomic(path, text, error);
}

std::optional<HandOverNote> ReadHandOverNote(const fs::path& path)
{
    std::string text;
    if (!qz::ReadFileBytes(path, text)) return std::nullopt;
    HandOverNote note;
    bool input = false, state = false;
    for (std::size_t from = 0; from < text.size();) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos) return std::nullopt;  // written whole or not at all
        const std::string_view line(text.data() + from, end - from);
        from = end + 1;
        const std::size_t tab = line.find('\t');
        if (tab == std::string_view::npos) return std::nullopt;
        const std::string_view key = line.substr(0, tab);
        const std::string value = UnescapedLine(line.substr(tab + 1));
        try {
            if (key == "input") note.input = value, input = true;
            else if (key == "size") note.read.size = std::stoull(value);
            else if (key == "time") note.read.time = std::stoll(value);
            else if (key == "device") note.read.device = std::stoull(value);
            else if (key == "inode") note.read.inode = std::stoull(value);
            else if (key == "claimed") note.claimed = value;
            else if (key == "done") note.done = value;
            else if (key == "keepOld") note.keepOld = value == "1";
            else if (key == "state") note.written = value == "written", state = true;
            else if (key == "empty")
                note.empty = value == "handover" ? EmptyRule::HandOver : value == "keep" ? EmptyRule::Keep : EmptyRule::Skip;
            else if (key == "work") note.work.emplace_back(value);
            else if (key == "keepInput") note.keepInput = value == "1";
            else if (key == "hold") note.hold = value == "1";
            else if (key == "with") note.with.push_back({value, {}, {}, {}});
            else if (key == "withDone" && !note.with.empty()) note.with.back().done = value;
            else if (key == "withClaimed" && !note.with.empty()) note.with.back().claimed = value;
            else if (key == "withRead" && !note.with.empty()) {
                qz::FileMark m;
                unsigned long long size = 0, dev = 0, ino = 0;
                long long time = 0;
                if (std::sscanf(value.c_str(), "%llu %lld %llu %llu", &size, &time, &dev, &ino) != 4) return std::nullopt;
                m.size = size, m.time = time, m.device = dev, m.inode = ino;
                note.with.back().read = m;
            }
            else if (key == "append") note.append = HandOverNote::Append{value, {}, 0};
            else if (key == "appendAt" && note.append) note.append->at = std::stoull(value);
            else if (key == "appendBytes" && note.append) note.append->bytes = value;
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    if (!input || !state || note.input.empty()) return std::nullopt;
    return note;
}

namespace {

constexpr std::string_view kLettingGoHead = ".";
constexpr std::string_view kLettingGoTail = ".lettinggo";

std::error_code Errno(int err) { return std::error_code(err, std::generic_category()); }

// Another file than the one read, back under its name: a name taken again meanwhile leaves it
// where it is, for a later put-back.
std::error_code BackUnderItsName(const fs::path& hidden, const fs::path& file)
{
    const int err = qz::RenameNoReplace(hidden, file);
    return err == 0 || err == EEXIST || err == ENOENT ? std::error_code() : Errno(err);
}

// Lets `file` go by `go` (handed the name the file lies under) only while it is the file `read`.
// Its name is first moved in one step to a hidden one beside it: from then on nothing put under
// `file` can be taken for it. The hidden file is looked at and let go, or, when it is another file
// (put under the name after the read), put back under its name. Put back only when that name is
// free again: while it is taken, the hidden file waits for PutBackLettingGo. A hidden file that a
// kill left is settled the same way by the next attempt.
std::error_code LetGoIfRead(const fs::path& file, const qz::FileMark& read,
                            const std::function<std::error_code(const fs::path&)>& go, bool& other)
{
    other = false;
    const fs::path hidden = LettingGoName(file, read.inode);
    if (IsPlainFile(hidden)) {
        // Left by an attempt a kill cut short, unless another reader of the folder is letting it go.
        qz::FileClaim claim;
        if (claim.Take(hidden) == qz::FileClaim::Held) return Errno(EBUSY);
    } else {
        if (!IsPlainFile(file)) return {}; // gone already
        const int err = qz::RenameNoReplace(file, hidden);
        if (err == ENOENT) return {};
        if (err == ENAMETOOLONG) {
            // No room for a hidden name: looked at, then let go by its own name.
            const std::optional<qz::FileMark> now = qz::FileMarkOf(file);
            if (!now) return {};
            if (!SameFile(*now, read)) return other = true, std::error_code();
            return go(file);
        }
        if (err) return Errno(err);
        qz::KillPointForTests("letting-go");
    }
    const std::optional<qz::FileMark> now = qz::FileMarkOf(hidden);
    if (now && SameFile(*now, read)) return go(hidden);
    other = true;
    return BackUnderItsName(hidden, file);
}

// The same for a file the reader holds under its claimed name `claimed`: no other reader takes it
// from there, so it is let go from that name. One gone from it went already; one changed since it
// was read (its writer still wrote) is put back under its name, to be read again.
std::error_code LetClaimedGoIfRead(const fs::path& file, const fs::path& claimed, const qz::FileMark& read,
                                   const std::function<std::error_code(const fs::path&)>& go, bool& other)
{
    other = false;
    const std::optional<qz::FileMark> now = qz::FileMarkOf(claimed);
    if (!now) return {};
    if (SameFile(*now, read)) return go(claimed);
    other = true;
    return BackUnderItsName(claimed, file);
}

} // namespace

fs::path LettingGoName(const fs::path& file, std::uint64_t inode)
{
    return file.parent_path() / (std::string(kLettingGoHead) + file.filename().string() + "." + std::to_string(inode) +
                                 std::string(kLettingGoTail));
}

namespace {

// The name of the file a hidden name stands for; empty when it is no such name.
std::string LetGoNameOf(std::string_view name)
{
    if (name.size() <= kLettingGoHead.size() + kLettingGoTail.size() || !name.starts_with(kLettingGoHead) ||
        !name.ends_with(kLettingGoTail))
        return {};
    name = name.substr(kLettingGoHead.size(), name.size() - kLettingGoHead.size() - kLettingGoTail.size());
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return {};
    for (const char c : name.substr(dot + 1))
        if (c < '0' || c > '9') return {};
    return std::string(name.substr(0, dot));
}

} // namespace

bool IsLettingGoName(std::string_view name) { return !LetGoNameOf(name).empty(); }

fs::path LetGoFileOf(const fs::path& hidden)
{
    const std::string name = LetGoNameOf(hidden.filename().string());
    return name.empty() ? fs::path() : hidden.parent_path() / name;
}

void PutBackLettingGo(const fs::path& hidden) { qz::PutBackUnder(hidden, LetGoFileOf(hidden)); }

std::string ClaimOwner(const CaptureContext& ctx) { return qz::ClaimOwnerName(ctx.mcd + "-" + ctx.slot, ctx.baseFolder); }

std::error_code LetInputGo(const HandOverNote& note, std::string& what, bool* replaced)
{
    if (replaced) *replaced = false;
    if (note.keepInput) return {};
    const qz::FileMark& read = note.read;
    const auto go = [&](const fs::path& file) {
        std::error_code ec;
        if (note.done.empty()) {
            what = kStepRemove;
            fs::remove(file, ec);
            return ec;
        }
        what = kStepMove;
        fs::create_directories(note.done, ec);
        const fs::path target = note.done / note.input.filename();
        if (!ec && fs::exists(target, ec)) {
            if (note.keepOld) {
                what = kStepRemove;
                fs::remove(file, ec);
                return ec;
            }
            what = kStepReplace;
            fs::remove(target, ec);
        }
        if (!ec) {
            what = kStepMove;
            ec = qz::MoveFileTo(file, target);
        }
        return ec;
    };
    bool other = false;
    what = note.done.empty() ? kStepRemove : kStepMove;
    const std::error_code ec = note.claimed.empty() ? LetGoIfRead(note.input, read, go, other)
                                                    : LetClaimedGoIfRead(note.input, note.claimed, read, go, other);
    if (replaced) *replaced = other;
    return ec;
}

std::vector<std::string> LetCompanionsGo(const HandOverNote& note)
{
    std::vector<std::string> failed;
    for (const HandOverNote::Companion& w : note.with) {
        const fs::path target = w.done.empty() ? fs::path() : w.done / w.file.filename();
        const auto go = [&](const fs::path& file) {
            std::error_code ec;
            if (target.empty()) {
                fs::remove(file, ec);
                if (ec) failed.push_back(FileStepFailed(kStepRemove, w.file, ec.message()));
                return ec;
            }
            fs::create_directories(w.done, ec);
            if (!ec) fs::remove(target, ec);
            if (!ec) ec = qz::MoveFileTo(file, target);
            if (ec) failed.push_back(FileStepFailed(kStepMove, w.file, ec.message(), w.done));
            return ec;
        };
        bool other = false;
        const std::size_t before = failed.size();
        const std::error_code ec = w.claimed.empty() ? LetGoIfRead(w.file, w.read, go, other)
                                                     : LetClaimedGoIfRead(w.file, w.claimed, w.read, go, other);
        if (ec && failed.size() == before)
            failed.push_back(FileStepFailed(target.empty() ? kStepRemove : kStepMove, w.file, ec.message(), w.done));
    }
    return failed;
}

std::optional<std::string> MakeAppend(const HandOverNote& note)
{
    if (!note.append) return std::nullopt;
    const HandOverNote::Append& a = *note.append;
    const std::string rest = qz::StillToAppend(a.file, a.bytes, a.at);
    if (rest.empty()) return std::nullopt;
    std::string error;
    if (!qz::AppendToFile(a.file, rest, &error)) return error;
    return std::nullopt;
}

LetGoSteps SettleNote(const HandOverNote& note, const std::function<void()>& inputGone)
{
    LetGoSteps steps;
    steps.input = LetInputGo(note, steps.what, &steps.replaced);
    if (steps.input) return steps;
    if (inputGone) inputGone();
    // The companions go once the input went (its name may hold another file by now, which stays),
    // also when a kill came between the two, and with an input that stays by design.
    steps.failures = LetCompanionsGo(note);
    if (const std::optional<std::string> failure = MakeAppend(note)) steps.failures.push_back(*failure);
    return steps;
}

bool FinishHandOver(const CaptureContext& ctx, const fs::path& notePath, std::string& error,
                    std::vector<fs::path>* handedOver)
{
    std::error_code ec;
    const std::optional<HandOverNote> note = ReadHandOverNote(notePath);
    if (!note) {
        error = "引渡しメモを読めません " + notePath.string();
        return false;
    }
    if (!note->written) {
        // Nothing went over: the input gives its files again.
        for (const fs::path w : note->work) fs::remove(w, ec);
        fs::remove(notePath, ec);
        return true;
    }
    // The names in the hand-over folder are made durable once, before the input goes.
    qz::SyncTogether together(&ctx.Process().synced);
    // A work file without a line is no result, whatever rule the note carries: deleted, said
    // "Size=0のため出力なし", never handed over empty.
    const EmptyRule empty = note->empty == EmptyRule::HandOver ? EmptyRule::Skip : note->empty;
    for (const fs::path w : note->work) {
        if (!fs::exists(w, ec)) continue;  // over already
        const HandOverResult moved = MoveToHandOver(ctx, w, empty, true, true, &together);
        if (!moved.ok) {
            error = moved.error;
            return false;
        }
        if (handedOver && !moved.empty) handedOver->push_back(moved.target);
    }
    if (!together.Sync(&error)) return false;
    if (note->hold) return false;  // its reader lets the input go once it stayed as it was read
    // Only while it is still the file that was read (LetInputGo looks).
    // The same step as the live hand-over's, for an input held after its read and let go here.
    const LetGoSteps steps = SettleNote(*note, [] { KillPointForTests("input-gone"); });
    if (steps.input) {
        error = FileStepFailed(steps.what, note->input, steps.input.message());
        return false;
    }
    if (!steps.failures.empty()) {
        error = steps.failures.front();
        return false;
    }
    fs::remove(notePath, ec);
    return true;
}

} // namespace qz::capture
