#include "capture/parsers/ImportCycle.h"
#include "base/foundation/Files.h"
#include "capture/parsers/vitals/LinkFolderText.h"

#include "capture/common/CaptureContext.h"
#include "capture/common/CaptureLog.h"
#include "capture/common/ProcessNames.h"
#include "base/foundation/AppendOnce.h"
#include "base/foundation/AtomicFile.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qz::parsers {

namespace fs = std::filesystem;

namespace {

std::string LowerAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

} // namespace

namespace {

constexpr const char* kUnreadable = "読込不可";

// Checked text of one code; nothing, with the reason in `*why`, when a byte does not decode.
std::optional<std::string> Checked(CheckedText text, std::string* why)
{
    if (text.ok())
        return std::move(text.text);
    if (why)
        *why = std::move(text.error);
    return std::nullopt;
}

// `placeOfFirst`: where the first of `bytes` lies in the file (read in blocks), for the reason.
std::optional<std::string> Decoded(std::string_view bytes, TextCode code, std::string* why, std::size_t placeOfFirst = 0)
{
    if (code == TextCode::Xml)
        return Checked(DecodeXml(bytes, XmlUndeclared::Utf8), why);
    return Checked(code == TextCode::Cp932 ? DecodeCp932(bytes, placeOfFirst) : DecodeUtf8(bytes, placeOfFirst), why);
}

} // namespace

std::optional<std::string> ReadText(const fs::path& file, TextCode code, std::string* why)
{
    if (why)
        *why = kUnreadable;
    std::string bytes;
    if (!ReadFileBytes(file, bytes))
        return std::nullopt;
    if (code != TextCode::Utf16)
        return Decoded(bytes, code, why);
    const char* order = "UTF-16LE";
    if (bytes.compare(0, 2, "\xFE\xFF") == 0) {
        order = "UTF-16BE";
        bytes.erase(0, 2);
    } else if (bytes.compare(0, 2, "\xFF\xFE") == 0) {
        bytes.erase(0, 2);
    }
    return ConvertText(bytes, order, "UTF-8");
}

namespace {

// The end of the last whole line of `bytes` (behind its CR LF, CR or LF), looked for from `from` on
// (what lies before holds no line end but a CR at its very end); 0 when there is none. A CR at the
// very end is not taken: its LF may be the next block's first byte.
std::size_t WholeLinesEnd(std::string_view bytes, std::size_t from)
{
    std::string_view seen = bytes.substr(from);
    if (!seen.empty() && seen.back() == '\r')
        seen.remove_suffix(1);
    const std::size_t last = seen.find_last_of("\r\n");
    return last == std::string_view::npos ? 0 : from + last + 1;
}

} // namespace

std::optional<std::vector<std::string>> FileLines(const fs::path& file, TextCode code, std::string* why)
{
    std::vector<std::string> lines;
    if (!EachFileLine(file, code, [&lines](std::string&& l) { lines.push_back(std::move(l)); }, why))
        return std::nullopt;
    return lines;
}

namespace {

// What a reading hands its taker: each line decoded to UTF-8, or each line as the file's own bytes,
// once every byte of its block is checked as the decode checks it (CP932 only).
enum class LineForm { Decoded, CheckedBytes };

// Read block by block and cut into lines as it comes, so that a large input is held once, as its
// lines, never also as its bytes and its whole decoded text. Line ends are single bytes that no
// CP932 character contains, so decoding line-wise gives what decoding the whole text gives, and the
// bytes cut at them are the lines the decoded text has. A block's lines are given only once the
// whole block is checked. Closed also when a line's taker throws (an import stopped by the
// program's end).
template <typename Take>
bool ReadLines(const fs::path& file, TextCode code, LineForm form, Take&& take, std::string* why)
{
    if (why)
        *why = kUnreadable;
    struct Fd {
        int fd;
        ~Fd()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } const opened{::open(file.c_str(), O_RDONLY | O_CLOEXEC)};
    const int fd = opened.fd;
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // The bytes read and not yet cut are the first `had` of `room`, which only grows (a line longer
    // than a block), so that it is made and cleared once, not at every block.
    std::string room;
    std::size_t had = 0;
    // Where the first byte of `room` lies in the file: a byte that does not decode is named by its
    // place in the file, not in its block.
    std::size_t placeOfRoom = 0;
    bool first = true;
    constexpr std::size_t kBlock = 1 << 20;
    while (true) {
        if (room.size() < had + kBlock)
            room.resize(had + kBlock);
        const ssize_t n = ::read(fd, room.data() + had, kBlock);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        std::size_t from = had > 0 ? had - 1 : 0;
        had += static_cast<std::size_t>(n);
        const bool atEnd = n == 0;
        if (first && (had >= 3 || atEnd)) {
            if (code == TextCode::Utf8 && std::string_view(room.data(), had).substr(0, 3) == "\xEF\xBB\xBF") {
                room.erase(0, 3);
                had -= 3;
                placeOfRoom = 3;
            }
            first = false;
            from = 0;
        }
        if (first)
            continue; // fewer than three bytes so far: whether they open with a byte-order mark is not known yet
        const std::string_view pending(room.data(), had);
        const std::size_t whole = atEnd ? pending.size() : WholeLinesEnd(pending, std::min(from, pending.size()));
        if (whole > 0) {
            const std::string_view block = pending.substr(0, whole);
            std::optional<std::string> decoded;
            std::string_view lines = block;
            if (form == LineForm::Decoded) {
                decoded = Decoded(block, code, why, placeOfRoom);
                if (!decoded)
                    return false;
                lines = *decoded;
            } else if (std::string fault = Cp932Fault(block, placeOfRoom); !fault.empty()) {
                if (why)
                    *why = std::move(fault);
                return false;
            }
            ForEachLine(lines, take);
            std::memmove(room.data(), room.data() + whole, had - whole);
            had -= whole;
            placeOfRoom += whole;
        }
        if (atEnd)
            break;
    }
    return true;
}

} // namespace

bool EachFileLine(const fs::path& file, TextCode code, const std::function<void(std::string&&)>& line,
                  std::string* why)
{
    if (code == TextCode::Utf16) {
        const std::optional<std::string> text = ReadText(file, code, why);
        if (!text)
            return false;
        for (std::string& l : TextLines(*text))
            line(std::move(l));
        return true;
    }
    // Each line is handed over in the same room, which a taker that keeps its lines takes along.
    std::string taken;
    return ReadLines(file, code, LineForm::Decoded, [&](std::string_view l) {
        taken.assign(l);
        line(std::move(taken));
    }, why);
}

bool EachCp932Line(const fs::path& file, const std::function<void(std::string_view)>& line, std::string* why)
{
    return ReadLines(file, TextCode::Cp932, LineForm::CheckedBytes, line, why);
}

std::vector<std::string> TagPieces(std::string_view text)
{
    // Cut at the line ends first (CR LF, LF or a lone CR): a CR left on a piece would cling to the
    // value it ends, and a line that ends at a lone CR is a line of its own.
    std::vector<std::string> pieces;
    for (const std::string& line : TextLines(text))
        for (std::string& piece : Split(ReplaceAll(line, "\"", ""), ','))
            pieces.push_back(std::move(piece));
    // What follows the last line end is nothing to read; but a last line that ends without a line
    // end is a line like the others (a "/Patient" or a value there would otherwise be lost).
    if (!pieces.empty() && Trim(pieces.back()).empty())
        pieces.pop_back();
    return pieces;
}

std::optional<fs::path> FileNamed(const fs::path& folder, const std::string& stem, std::string_view extension)
{
    const std::string wanted = stem + "." + std::string(extension);
    std::error_code ec;
    if (IsPlainFile(folder / wanted))
        return folder / wanted;
    const std::string lower = LowerAscii(wanted);
    for (const fs::directory_entry& e : WalkFolder(folder, ec))
        if (WalkEntryOf(e) == WalkEntry::File && LowerAscii(e.path().filename().string()) == lower)
            return e.path();  // the first in name order
    return std::nullopt;
}

std::string Between(std::string_view text, std::string_view open, std::string_view close)
{
    const std::size_t at = text.find(open);
    if (at == std::string_view::npos)
        return {};
    const std::size_t from = at + open.size();
    const std::size_t to = close.empty() ? std::string_view::npos : text.find(close, from);
    return Trim(text.substr(from, to == std::string_view::npos ? std::string_view::npos : to - from));
}

bool CopyAttachment(ParseRun& run, const fs::path& from, const fs::path& to, const std::string& nameError)
{
    // The copy takes its name only when it is free: a file another slot named alike is never
    // replaced (the input stays, to take the next name at a later tick).
    std::error_code ec;
    std::string bytes, why;
    const fs::path onDisk = run.Cycle() ? run.Cycle()->OnDisk(from) : from;
    if (const std::optional<std::string> notPdf = NotItsFormat(onDisk)) {
        // A report that is no PDF goes aside with its reason after its longest wait, never over as
        // a patient's report; the input's results go without it.
        fs::path target;
        if (const std::error_code moved = capture::SetAsideInQuarantine(run.Ctx(), onDisk, target, from.filename())) {
            if (FirstSaying(run, from))
                ImportError(run, "取込できず退避もできません " + from.string() + "(" + *notPdf + "): " + moved.message());
        } else {
            ImportError(run, "取込できないため退避しました " + from.filename().string() + "(" + *notPdf + ") 退避先=" +
                                 target.string());
        }
        return false;
    }
    if (nameError.empty() && !to.empty()) {
        if (!ReadFileBytes(onDisk, bytes))
            ec = std::make_error_code(std::errc::io_error);
        else if (!WriteFileAtomic(to, bytes, &why, FileSync::ReaderSafeOnly, OnExisting::Keep))
            ec = std::make_error_code(errno == EEXIST ? std::errc::file_exists : std::errc::io_error);
    }
    if (nameError.empty() && !to.empty() && !ec) {
        run.SyncWith(to); // on disk with the result files, before the input goes
        // The input read again makes its copy again: this one goes should its results not go over.
        run.UndoIfDropped([to] {
            std::error_code ignored;
            fs::remove(to, ignored);
        });
        KillPointForTests("attachment-placed");
        return true;
    }
    // The file stays and is tried again at every tick: said once while it stays as it is.
    if (FirstSaying(run, from))
        ImportError(run, capture::FileStepFailed(capture::kStepCopy, from,
                                                !nameError.empty() ? nameError : ec ? ec.message() : "コピー先の名前がありません"));
    return false;
}

void RemoveInput(ParseRun& run, const fs::path& input)
{
    std::error_code ec;
    fs::remove(input, ec);
    if (ec)
        ImportError(run, capture::FileStepFailed(capture::kStepRemove, input, ec.message()));
}

namespace {

std::string ShortTail(ParseRun& run) { return run.Code() + ":" + run.Ctx().Now().LogText(); }

} // namespace

void ShortLogLine(ParseRun& run, const std::string& text)
{
    const std::string line = text + ShortTail(run);
    run.LogTexts(line, line);
}

void RegisteredLog(ParseRun& run)
{
    const std::string tail = ShortTail(run);
    run.LogTexts("登録完了(QZ_Base) -- " + tail, "QZ_Comm 登録完了(QZ_Base) -- " + tail);
}

} // namespace qz::parsers
