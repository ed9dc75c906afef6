/*
 * Finds the folders under the base folder that still hold an open mark of the same owner, and
 * rebuilds a Reception from each one's mark and block files. The mark is plain "key=value" text:
 * OpenMarkText writes it, and Value reads it back for TakeUp and SettleLeft, so the key names must
 * agree among the three. Each rebuilt reception first offers its complete samples to `keep`, then
 * has its remainder kept raw, and its mark goes last. A kill before that point leaves the folder
 * to be found again.
 */
#include "capture/receive/LeftReception.h"

#include "capture/receive/LastFrameKeep.h"

#include "base/foundation/AtomicFile.h"

#include <algorithm>
#include <map>
#include <system_error>

namespace qz::receive {

namespace fs = std::filesystem;

namespace {

std::string Owner(const capture::CaptureContext& ctx) { return ctx.Code4() + "-" + ctx.slot; }

// The value of `key` in the mark's "key=value" lines; empty when it has none.
std::string Value(std::string_view text, std::string_view key)
{
    // The '=' must follow the key at once, so a longer key with the same beginning does not match.
    // The first match wins, and an absent key gives "", which the flag tests read as false.
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(at, end - at);
        if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == '=')
            return std::string(line.substr(key.size() + 1));
        at = end + 1;
    }
    return {};
}

// The blocks "<prefix>_<n>.txt" of the folder by number, each without the CR LF its file ends with.
std::map<int, std::string> Blocks(const fs::path& folder, const std::string& prefix)
{
    std::map<int, std::string> blocks;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
        const std::string name = e.path().filename().string();
        const int n = BlockFileNumber(name, prefix);
        // BlockFileNumber is tested before the extension: a name it accepts is long enough for the
        // substr. Binary ".dat" blocks are passed over here.
        if (!e.is_regular_file(ec) || e.is_symlink(ec) || n < 0 || name.substr(name.size() - 4) != ".txt") continue;
        std::string bytes;
        if (!qz::ReadFileBytes(e.path(), bytes)) continue;
        // Only the one CR LF that the text write appended is cut: "abc\r\n\r\n" gives back
        // "abc\r\n".
        if (bytes.size() >= 2 && bytes.compare(bytes.size() - 2, 2, "\r\n") == 0) bytes.resize(bytes.size() - 2);
        blocks[n] = std::move(bytes);
    }
    return blocks;
}

void TakeUp(const capture::CaptureContext& ctx, const fs::path& folder, std::string_view mark,
            const std::function<Stored(const Reception&)>& keep)
{
    Reception left;
    left.folder = folder;
    left.acknowledged = Value(mark, "acknowledged") == "1";
    left.framedLineFeeds = Value(mark, "framedLineFeeds") == "1";
    left.framesAreSamples = Value(mark, "framesAreSamples") == "1";
    left.resendMarked = Value(mark, "resendMarked") == "1";
    const std::string first = Value(mark, "firstBlock");
    // At most six digits reach stoi, so it cannot overflow; an empty, signed or longer value
    // counts as 0, which takes every block.
    const int firstBlock = first.size() < 7 && std::all_of(first.begin(), first.end(), ::isdigit) && !first.empty()
                               ? std::stoi(first)
                               : 0;
    // The map yields ascending numbers, the order in which the record gate must see the blocks,
    // since its verdict on one can hang on the one before. A missing number leaves an empty entry.
    for (const auto& [n, bytes] : Blocks(folder, Value(mark, "prefix")))
        if (n >= firstBlock) KeepRecord(left, n, bytes);
    // A record answered in part when the kill came: its sample is not whole, and the part is kept raw.
    qz::ReadFileBytes(folder / kUnfinishedPart, left.unfinished);
    // The highest block number, as entry n is block n: blocks 1 to 3 make four entries and a count
    // of 3.
    left.blockCount = left.records.empty() ? 0 : static_cast<int>(left.records.size()) - 1;
    // Entries that went over are emptied in `left`, so the check below sees only the remainder;
    // after a refusal they are still there and are kept raw.
    if (left.acknowledged && keep &&
        KeepAcknowledgedCut(ctx, left, nullptr, [&](const Reception& cut) { return keep(cut); }) == Stored::Kept)
        LogLine(ctx, "前回の受信で応答済みの検体を出力しました -- ");
    bool holds = !left.undecoded.empty() || CarriesText(left.unfinished);
    for (const std::string& r : left.records) holds = holds || CarriesText(r);
    if (holds) {
        KeepReceived(ctx, left, left.unfinished);
        LogLine(ctx, "前回の受信途中のデータを保存しました -- ");
    }
    // KeepReceived settles the folder too; this call serves a reception with nothing left to keep,
    // and otherwise finds no mark and returns.
    SettleLeft(folder);
}

} // namespace

int BlockFileNumber(std::string_view name, std::string_view prefix)
{
    // The 5 stands for '_' and the four characters of the extension, so at least one character is
    // left for the number: with prefix "P", "P_1.txt" passes and "P_.txt" does not.
    if (name.size() <= prefix.size() + 5 || name.substr(0, prefix.size()) != prefix || name[prefix.size()] != '_')
        return -1;
    const std::string_view extension = name.substr(name.size() - 4);
    if (extension != ".txt" && extension != ".dat") return -1;
    const std::string_view number = name.substr(prefix.size() + 1, name.size() - prefix.size() - 5);
    if (number.empty() || number.size() > 6 || !std::all_of(number.begin(), number.end(), ::isdigit)) return -1;
    return std::stoi(std::string(number));
}

std::string OpenMarkText(const capture::CaptureContext& ctx, std::string_view prefix, const BlockStore::LeftRule& rule)
{
    const auto flag = [](bool b) { return b ? "1" : "0"; };
    return "owner=" + Owner(ctx) + "\nprefix=" + std::string(prefix) + "\nacknowledged=" + flag(rule.acknowledged) +
           "\nframedLineFeeds=" + flag(rule.framedLineFeeds) + "\nframesAreSamples=" + flag(rule.framesAreSamples) +
           "\nownFolder=" + flag(rule.ownFolder) + "\nresendMarked=" + flag(rule.resendMarked) +
           "\nfirstBlock=" + std::to_string(rule.firstBlock) + "\n";
}

void SettleLeft(const fs::path& folder)
{
    // An empty path would make the mark's path relative to the working directory.
    if (folder.empty()) return;
    const fs::path mark = folder / kOpenMark;
    std::string text;
    if (!qz::ReadFileBytes(mark, text)) return;
    std::error_code ec;
    // Without ownFolder only the mark goes and the block files stay; a folder without a readable
    // mark is not touched at all.
    if (Value(text, "ownFolder") == "1")
        fs::remove_all(folder, ec);
    else
        fs::remove(mark, ec);
}

int TakeUpLeftReceptions(const capture::CaptureContext& ctx, const std::function<Stored(const Reception&)>& keep)
{
    if (ctx.baseFolder.empty()) return 0;
    std::vector<std::pair<fs::path, std::string>> left;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(ctx.baseFolder), ec)) {
        std::error_code dec;
        if (e.is_symlink(dec) || !e.is_directory(dec)) continue;
        std::string mark;
        if (fs::is_regular_file(e.path() / kOpenMark, dec) && qz::ReadFileBytes(e.path() / kOpenMark, mark) &&
            Value(mark, "owner") == Owner(ctx))
            left.emplace_back(e.path(), std::move(mark));
    }
    // The folders are gathered before any is taken up, because settling may delete them while the
    // directory is being walked; sorting makes the order independent of the file system.
    std::sort(left.begin(), left.end());
    for (const auto& [folder, mark] : left) TakeUp(ctx, folder, mark, keep);
    return static_cast<int>(left.size());
}

} // namespace qz::receive
