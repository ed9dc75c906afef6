#include "base/foundation/ReadyFiles.h"
#include "base/foundation/AtomicFile.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace qz {

namespace fs = std::filesystem;

namespace {

// Enough of a file's start to know its format and an XML's root, and of its end to find the end.
constexpr std::size_t kHead = 4096;
constexpr std::size_t kTail = 1024;

struct Ends {
    std::string head, tail;
    std::uintmax_t size = 0;
};

std::optional<Ends> ReadEnds(const fs::path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    Ends ends;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        ends.size = static_cast<std::uintmax_t>(st.st_size);
        auto readAt = [&](std::string& into, std::size_t count, off_t at) {
            into.resize(count);
            const ssize_t n = ::pread(fd, into.data(), count, at);
            into.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
            return n >= 0;
        };
        const std::size_t tail = static_cast<std::size_t>(std::min<std::uintmax_t>(kTail, ends.size));
        ok = readAt(ends.head, kHead, 0) && readAt(ends.tail, tail, static_cast<off_t>(ends.size - tail));
    }
    ::close(fd);
    if (!ok)
        return std::nullopt;
    return ends;
}

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// The bytes without what writers leave behind a format's end (padding, a line end).
std::string_view Trimmed(std::string_view s)
{
    while (!s.empty() && (s.back() == '\0' || std::isspace(static_cast<unsigned char>(s.back()))))
        s.remove_suffix(1);
    return s;
}

// An XML text of two-byte characters read for its markup alone: the high bytes dropped.
std::string Narrowed(std::string_view s, bool littleEndian)
{
    std::string out;
    for (std::size_t i = littleEndian ? 0 : 1; i < s.size(); i += 2)
        out += s[i];
    return out;
}

// The name of the root element of an XML text's start, with whether the start already closes it
// ("<root/>"); nothing when the start is no XML.
std::optional<std::pair<std::string, bool>> XmlRoot(std::string_view s)
{
    std::size_t at = 0;
    for (;;) {
        while (at < s.size() && std::isspace(static_cast<unsigned char>(s[at])))
            ++at;
        if (at >= s.size() || s[at] != '<')
            return std::nullopt;
        if (s.compare(at, 4, "<!--") == 0) {
            at = s.find("-->", at);
            if (at == std::string_view::npos)
                return std::nullopt;
            at += 3;
        } else if (s.compare(at, 2, "<?") == 0 || s.compare(at, 2, "<!") == 0) {
            at = s.find('>', at);
            if (at == std::string_view::npos)
                return std::nullopt;
            ++at;
        } else
            break;
    }
    std::size_t end = at + 1;
    while (end < s.size() && !std::isspace(static_cast<unsigned char>(s[end])) && s[end] != '>' && s[end] != '/')
        ++end;
    std::string name(s.substr(at + 1, end - at - 1));
    if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_' ||
                          static_cast<unsigned char>(name[0]) >= 0x80))
        return std::nullopt;
    // A root that closes itself ends its tag with "/>" (values in quotes may hold ">").
    char quote = 0;
    for (std::size_t i = end; i < s.size(); ++i) {
        if (quote) {
            if (s[i] == quote)
                quote = 0;
        } else if (s[i] == '"' || s[i] == '\'')
            quote = s[i];
        else if (s[i] == '>')
            return std::pair{name, i > 0 && s[i - 1] == '/'};
    }
    return std::pair{name, false};
}

// A document's root is closed at its end (comments and instructions may follow it). Only the ends
// are read: instruments write texts in their tags that no XML reader would take (a "<" alone).
FormatEnd XmlEnd(std::string head, std::string tail)
{
    bool wide = false, little = false;
    if (StartsWith(head, "\xFF\xFE") || StartsWith(head, std::string_view("<\0", 2)))
        wide = little = true;
    else if (StartsWith(head, "\xFE\xFF") || StartsWith(head, std::string_view("\0<", 2)))
        wide = true;
    auto narrow = [&](std::string& text) {
        if (!wide)
            return;
        text = Narrowed(text, little);
        if (StartsWith(text, "\xFF") || StartsWith(text, "\xFE"))
            text.erase(0, 1);
    };
    narrow(head);
    if (StartsWith(head, "\xEF\xBB\xBF"))
        head.erase(0, 3);
    // A document proper opens with its declaration; tag texts without one (a tag a line, no root
    // of their own) are read line by line and have no end to wait for.
    std::size_t lead = 0;
    while (lead < head.size() && std::isspace(static_cast<unsigned char>(head[lead])))
        ++lead;
    if (head.compare(lead, 5, "<?xml") != 0)
        return FormatEnd::None;
    const std::optional<std::pair<std::string, bool>> root = XmlRoot(head);
    if (!root)
        return FormatEnd::None;
    if (wide && tail.size() % 2)
        tail.erase(0, 1);
    if (wide)
        tail = Narrowed(tail, little);
    std::string_view end = Trimmed(tail);
    while (end.size() >= 2 && end.back() == '>' && (end[end.size() - 2] == '-' || end[end.size() - 2] == '?')) {
        const std::size_t open = end.rfind('<');
        if (open == std::string_view::npos)
            break;
        end = Trimmed(end.substr(0, open));
    }
    if (root->second)
        return FormatEnd::There;
    if (end.empty())
        return FormatEnd::Missing;
    const std::size_t close = end.rfind("</");
    if (close == std::string_view::npos || end.back() != '>')
        return FormatEnd::Missing;
    std::string_view name = end.substr(close + 2, end.size() - close - 3);
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back())))
        name.remove_suffix(1);
    return name == root->first ? FormatEnd::There : FormatEnd::Missing;
}

std::uint32_t Le32(std::string_view s, std::size_t at)
{
    const auto* b = reinterpret_cast<const unsigned char*>(s.data() + at);
    return b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

// The size a BMP's header states; nothing when the start is no BMP. Two letters are no proof: a
// text that begins "BM" (an order line, a name) is no image. A BMP's reserved words are zero, its
// pixels start behind its headers, and its second header has one of the sizes the format knows.
std::optional<std::uintmax_t> BmpStatedSize(std::string_view head)
{
    if (!StartsWith(head, "BM") || head.size() < 18 || Le32(head, 6) != 0)
        return std::nullopt;
    const std::uint32_t info = Le32(head, 14);
    constexpr std::uint32_t kInfoSizes[] = {12, 16, 40, 52, 56, 64, 108, 124};
    if (std::find(std::begin(kInfoSizes), std::end(kInfoSizes), info) == std::end(kInfoSizes))
        return std::nullopt;
    const std::uint32_t stated = Le32(head, 2), pixels = Le32(head, 10);
    if (pixels < 14 + info || (stated != 0 && pixels > stated))
        return std::nullopt;
    return stated;
}

std::string AsciiLowerExtension(const fs::path& file)
{
    std::string ext = file.extension().string();
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}


} // namespace

std::optional<std::uint64_t> BytesPrint(const fs::path& file, std::optional<std::uintmax_t> upTo)
{
    constexpr std::uintmax_t kEdge = 4096;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const std::uintmax_t size = upTo ? *upTo : static_cast<std::uintmax_t>(st.st_size);
    std::string head(static_cast<std::size_t>(std::min(kEdge, size)), '\0'), tail = head;
    ok = ok && ::pread(fd, head.data(), head.size(), 0) == static_cast<ssize_t>(head.size()) &&
         ::pread(fd, tail.data(), tail.size(), static_cast<off_t>(size - tail.size())) == static_cast<ssize_t>(tail.size());
    ::close(fd);
    if (!ok)
        return std::nullopt;
    // FNV-1a over the size and both ends.
    std::uint64_t h = 1469598103934665603ull;
    for (const std::string& part : {std::to_string(size), head, tail})
        for (unsigned char c : part)
            h = (h ^ c) * 1099511628211ull;
    return h;
}

FormatEnd FormatEndOf(const fs::path& file)
{
    const std::optional<Ends> ends = ReadEnds(file);
    if (!ends || ends->size == 0)
        return FormatEnd::None;
    const std::string& head = ends->head;
    const std::string_view tail = Trimmed(ends->tail);
    auto endsWith = [&](std::string_view mark) { return tail.size() >= mark.size() && tail.substr(tail.size() - mark.size()) == mark; };
    if (StartsWith(head, "\xFF\xD8\xFF"))
        return endsWith("\xFF\xD9") ? FormatEnd::There : FormatEnd::Missing;
    if (StartsWith(head, "\x89PNG\r\n\x1A\n")) {
        // The IEND chunk is the last: its type and its four bytes of checksum.
        const std::size_t iend = ends->tail.rfind("IEND");
        return iend != std::string::npos && iend + 8 <= ends->tail.size() ? FormatEnd::There : FormatEnd::Missing;
    }
    // A file named ".pdf" without the mark is no PDF, or the start of one is still to come: it has no end
    // it could show, and waits the longest wait before its reader sees what it is.
    const bool pdf = StartsWith(head, "%PDF-");
    if (pdf || AsciiLowerExtension(file) == ".pdf")
        return pdf && endsWith("%%EOF") ? FormatEnd::There : FormatEnd::Missing;
    if (const std::optional<std::uintmax_t> stated = BmpStatedSize(head)) {
        // A header that states no size (some writers leave 0) says nothing of the end.
        if (*stated < 14)
            return FormatEnd::None;
        return ends->size >= *stated ? FormatEnd::There : FormatEnd::Missing;
    }
    return XmlEnd(head, ends->tail);
}

FormatEnd LineEndOf(const fs::path& file)
{
    const std::optional<Ends> ends = ReadEnds(file);
    if (!ends || ends->tail.empty())
        return FormatEnd::None;
    return ends->tail.back() == '\n' ? FormatEnd::There : FormatEnd::Missing;
}

std::vector<FileMark> OpenForWriting(const std::vector<FileMark>& files) { return OpenByProcesses(files, true, false); }

ReadyFiles::Rules ReadyFiles::Sound()
{
    Rules rules;
    rules.quietSeconds = kQuietSeconds;
    rules.emptySeconds = kEmptySeconds;
    return rules;
}

std::vector<fs::path> ReadyFiles::Ready(const std::vector<fs::path>& files, std::int64_t now, bool atOnce)
{
    std::map<std::string, Look> looks;
    std::vector<std::string> order;
    std::vector<FileMark> quiet;
    for (const fs::path& file : files) {
        const std::optional<Mark> mark = FileMarkOf(file);
        if (!mark)
            continue;
        const std::string key = file.string();
        Look look;
        look.mark = *mark;
        look.since = now;
        look.bytesSince = now;
        const auto before = seen_.find(key);
        // A change of its status alone (a chmod) leaves a file as still as it was.
        if (before != seen_.end() && SameFile(before->second.mark, *mark) && before->second.since <= now) {
            look.since = before->second.since;
            look.looked = true;
            look.end = before->second.end;
            look.bytesSince = before->second.bytesSince;
            look.print = before->second.print;
        } else if (before != seen_.end() && before->second.since <= now && before->second.mark.size == mark->size &&
                   before->second.mark.device == mark->device && before->second.mark.inode == mark->inode) {
            // Its time moved but not its size: its bytes tell whether it changed. A file whose time
            // is touched again and again without a change still reaches the end of its longest wait.
            look.print = BytesPrint(file);
            if (look.print && look.print == before->second.print) {
                look.bytesSince = before->second.bytesSince;
                look.looked = true;
            }
        }
        look.mark = *mark;
        const std::int64_t still = now - look.since;
        const bool waitedLongest =
            look.looked && now - look.bytesSince >= std::max(rules_.unendedSeconds, rules_.quietSeconds);
        const auto taken = taken_.find(key);
        if (taken != taken_.end() && taken->second == *mark)
            look.state = State::Changing; // dealt with already: not handed out while it stays so
        else if (!atOnce && (!look.looked || still < rules_.quietSeconds) && !waitedLongest)
            look.state = State::Changing;
        else if (mark->size == 0 && !atOnce && still < rules_.emptySeconds)
            look.state = State::Empty;
        else {
            look.state = State::Whole;
            quiet.push_back(*mark);
        }
        order.push_back(key);
        looks[key] = std::move(look);
    }
    // One look through the open descriptors for all the files that are still.
    std::set<std::pair<std::uint64_t, std::uint64_t>> written;
    for (const FileMark& f : OpenForWriting(quiet))
        written.emplace(f.device, f.inode);
    std::vector<fs::path> ready;
    for (const std::string& key : order) {
        Look& look = looks[key];
        if (look.state != State::Whole)
            continue;
        if (written.count({look.mark.device, look.mark.inode})) {
            look.state = State::Written;
            continue;
        }
        if (look.mark.size > 0) {
            if (!look.end)
                look.end = rules_.end ? rules_.end(key) : FormatEndOf(key);
            if (*look.end == FormatEnd::Missing && (atOnce || now - look.bytesSince < rules_.unendedSeconds)) {
                look.state = State::Unended;
                look.end.reset(); // asked again at the next look: the file may be another by then
                continue;
            }
        }
        ready.emplace_back(key);
    }
    for (auto it = taken_.begin(); it != taken_.end();)
        it = looks.count(it->first) ? std::next(it) : taken_.erase(it);
    seen_ = std::move(looks);
    return ready;
}

ReadyFiles::State ReadyFiles::StateOf(const fs::path& file) const
{
    const auto it = seen_.find(file.string());
    return it == seen_.end() ? State::Changing : it->second.state;
}

std::optional<ReadyFiles::Mark> ReadyFiles::Seen(const fs::path& file) const
{
    const auto it = seen_.find(file.string());
    if (it == seen_.end())
        return std::nullopt;
    return it->second.mark;
}

void ReadyFiles::Taken(const fs::path& file, const std::optional<FileMark>& now)
{
    const auto it = seen_.find(file.string());
    if (it != seen_.end())
        taken_[it->first] = now && SameFile(*now, it->second.mark) ? *now : it->second.mark;
}

void ReadyFiles::Forget(const fs::path& file)
{
    seen_.erase(file.string());
    taken_.erase(file.string());
}

} // namespace qz
