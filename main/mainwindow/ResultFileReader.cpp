#include "main/mainwindow/ResultFileReader.h"

#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace qz::mainwindow {

namespace {

// The next line of `text` from `pos`: lines end at LF (a CR before it belongs to the ending); a
// CR anywhere else stays in its line, where the line check refuses it. False at the end.
bool NextLine(std::string_view text, size_t& pos, std::string_view& line)
{
    if (pos >= text.size()) return false;
    const size_t end = text.find('\n', pos);
    const size_t stop = end == std::string_view::npos ? text.size() : end;
    size_t len = stop - pos;
    if (end != std::string_view::npos && len > 0 && text[stop - 1] == '\r') --len;
    line = text.substr(pos, len);
    pos = end == std::string_view::npos ? text.size() : end + 1;
    return true;
}

bool Digits(std::string_view s, size_t n)
{
    return s.size() == n && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The date a capture program writes when the instrument sent none.
constexpr std::string_view kNoDate = "00000000";

bool RealDate(std::string_view ymd)
{
    if (!Digits(ymd, 8)) return false;
    auto number = [&](size_t from, size_t n) {
        int v = 0;
        for (size_t i = from; i < from + n; ++i) v = v * 10 + (ymd[i] - '0');
        return v;
    };
    const int y = number(0, 4), m = number(4, 2), d = number(6, 2);
    if (y < 1900 || m < 1 || m > 12 || d < 1) return false;
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= days[m - 1] + (m == 2 && leap ? 1 : 0);
}

// The examination date in the form every reader of the database takes ("YYYYMMDD"), from the
// forms the capture programs write: eight digits, six digits with a two-digit year ("20" is put in
// front, as the capture programs do), or a year, month and day joined by "/", "-" or "." (a few
// instruments' dates go over unchanged). Any other text is returned as it came.
std::string DateForm(std::string_view field)
{
    const std::string_view d = qz::TrimView(field);
    if (Digits(d, 8)) return std::string(d);
    if (Digits(d, 6)) return "20" + std::string(d);
    const size_t first = d.find_first_of("/-.");
    if (first != 4 || !Digits(d.substr(0, 4), 4)) return std::string(field);
    const char sep = d[first];
    const size_t second = d.find(sep, first + 1);
    if (second == std::string_view::npos) return std::string(field);
    const std::string_view m = d.substr(first + 1, second - first - 1), day = d.substr(second + 1);
    auto part = [](std::string_view v) {
        return (Digits(v, 1) || Digits(v, 2)) ? std::string(2 - v.size(), '0') + std::string(v) : std::string();
    };
    const std::string mm = part(m), dd = part(day);
    if (mm.empty() || dd.empty()) return std::string(field);
    return std::string(d.substr(0, 4)) + mm + dd;
}

// Why a result line is no result ("" when it is one): a real date, a four-digit instrument code
// and no control characters. "00000000" counts as a date: several capture programs write it for
// an instrument that sent none, and such a result is kept like any other. The time is the
// instrument's and is stored as it came.
std::string LineFault(std::string_view line, const std::vector<std::string>& f)
{
    if (std::any_of(line.begin(), line.end(), [](char c) { return (c >= 0 && c < 0x20 && c != '\t') || c == 0x7f; }))
        return "制御文字";
    if (f[0] != kNoDate && !RealDate(f[0])) return "日付不正";
    if (f.size() < 5 || !Digits(f[4], 4)) return "機器コード不正";
    return {};
}

} // namespace

ReadResult ReadResultFile(const fs::path& path, std::string& bytes)
{
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT || errno == ELOOP ? ReadResult::Gone : ReadResult::Failed;
    struct Closer { int fd; ~Closer() { ::close(fd); } } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) return ReadResult::Failed;
    if (!S_ISREG(st.st_mode)) return ReadResult::Gone;
    const struct stat before = st;
    // Read straight into the text, one byte more than the size so that the end shows at once.
    bytes.resize(static_cast<size_t>(st.st_size) + 1);
    size_t have = 0;
    while (true) {
        if (have == bytes.size()) bytes.resize(bytes.size() * 2);
        const ssize_t n = ::read(fd, bytes.data() + have, bytes.size() - have);
        if (n < 0) {
            if (errno == EINTR) continue;
            bytes.clear();
            return ReadResult::Failed;
        }
        if (n == 0) break;
        have += static_cast<size_t>(n);
    }
    bytes.resize(have);
    // Written to while it was read: read again once it is still.
    if (::fstat(fd, &st) != 0 || st.st_size != before.st_size || st.st_mtim.tv_sec != before.st_mtim.tv_sec ||
        st.st_mtim.tv_nsec != before.st_mtim.tv_nsec || have != static_cast<size_t>(st.st_size)) {
        bytes.clear();
        return ReadResult::Failed;
    }
    return ReadResult::Read;
}

bool DecodedLines::next(std::string_view& line)
{
    while (!NextLine(block_, pos_, line)) {
        if (rest_.empty() || bad_) return false;
        constexpr size_t kBlock = 256 << 10;
        size_t cut = rest_.size();
        if (cut > kBlock) {
            const size_t lf = rest_.find('\n', kBlock - 1);
            cut = lf == std::string_view::npos ? rest_.size() : lf + 1;
        }
        std::optional<std::string> text = qz::FromCp932Strict(rest_.substr(0, cut));
        rest_.remove_prefix(cut);
        block_.clear();
        pos_ = 0;
        if (!text) {
            bad_ = true;
            return false;
        }
        block_ = std::move(*text);
    }
    return true;
}

int ResultLineReader::take(std::string_view line, ParsedResultFile& p, std::vector<std::string>& fields)
{
    if (done_) return -1;
    if (!line.starts_with("ERROR") && qz::TrimView(line).empty()) {
        ++blanks_;
        return -1;
    }
    p.lineCount += std::exchange(blanks_, 0);
    p.ymd.clear(); p.hms.clear(); p.kanjyaId.clear(); p.kikiCd.clear();
    if (line.starts_with("ERROR")) {
        auto f = qz::Split(line, ',');
        p.errText = f.size() > 0 ? f[0] : "";
        p.errCode = f.size() > 1 ? f[1] : "";
        p.errName = f.size() > 2 ? f[2] : "";
        p.error = done_ = true;
        return -1;
    }
    auto f = qz::Split(line, ',');
    f[0] = DateForm(f[0]);
    if (std::string fault = LineFault(line, f); !fault.empty()) {
        p.fault = std::to_string(p.lineCount + 1) + "行目 " + fault;
        done_ = true;
        return -1;
    }
    // A sound line has five fields at least (the instrument code is the fifth).
    f.resize(std::min(f.size(), slotCode_ == "2360" ? size_t{28} : size_t{26}));
    p.ymd = f[0], p.hms = f[1], p.entryKey = f[2], p.kanjyaId = f[3], p.kikiCd = f[4];
    if (f.size() > 26) p.extra27 = f[26].empty() ? "0" : f[26];
    if (f.size() > 27) p.extra28 = f[27].empty() ? "0" : f[27];
    fields = std::move(f);
    return p.lineCount++;
}

ParsedResultFile ParseResultFile(const std::string& utf8Text, std::string_view slotCode)
{
    ParsedResultFile p;
    ResultLineReader reader(slotCode);
    std::vector<std::string> fields;
    size_t pos = 0;
    for (std::string_view line; !reader.done() && NextLine(utf8Text, pos, line);)
        if (const int i = reader.take(line, p, fields); i >= 0) p.data.setFields(i, std::move(fields));
    return p;
}

bool ReadResultBytes(std::string_view bytes, std::string_view slotCode, ParsedResultFile& p)
{
    DecodedLines lines(bytes);
    ResultLineReader reader(slotCode);
    std::vector<std::string> fields;
    for (std::string_view line; lines.next(line);)
        if (reader.take(line, p, fields) == 0) p.data.setFields(0, std::move(fields));
    return !lines.bad();
}

} // namespace qz::mainwindow
