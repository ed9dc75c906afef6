#include "base/foundation/NtIni.h"

#include "base/foundation/AtomicFile.h"
#include "base/foundation/Text.h"
#include "base/foundation/TextCodec.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <deque>
#include <unordered_map>
#include <cctype>
#include <cerrno>
#include <unordered_set>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qz {
namespace ini {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x < 0x80 && y < 0x80) {
            if (std::tolower(x) != std::tolower(y)) return false;
        } else if (x != y) {
            return false;
        }
    }
    return true;
}

enum class Kind { Blank, Comment, Section, Key, Other };

// One line of the file: its original bytes (kept for writing back untouched) and what it says.
struct Line {
    std::string_view raw;       // without the line ending
    std::string_view eol;       // "\r\n", "\n", "\r" or "" for a last line without one
    Kind kind = Kind::Blank;
    std::string name;           // section name or key name (UTF-8, trimmed)
    std::string_view valueRaw;  // key value (the file's bytes, trimmed, quotes kept)
    bool utf8 = false;          // the file is UTF-8 text (it starts with the UTF-8 mark)
};

// A settings file saved by an editor as UTF-8 starts with the mark EF BB BF: it is read as UTF-8
// text, and what is written into it is UTF-8 too (with the mark kept), so a site's file reads as
// it was saved and is never taken for one without its sections.
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
bool HasUtf8Mark(std::string_view bytes) { return bytes.substr(0, kUtf8Mark.size()) == kUtf8Mark; }

// Characters that CP932 cannot hold (an emoji, a kanji outside JIS X 0208 in a folder name) are
// kept in the file as "&#x" hex ";": a CP932 file cannot carry them, and writing "?" instead would
// lose the folder for good. Only such characters are written this way, so what a site wrote into
// its file reads as before; "&" itself is written as "&#x26;" where the text after it would read as
// one of these forms, so whatever is written reads back as it was.
std::optional<char32_t> EscapedAt(std::string_view s, size_t& length)
{
    if (s.substr(0, 3) != "&#x") return std::nullopt;
    char32_t cp = 0;
    size_t i = 3;
    for (; i < s.size() && i < 3 + 6; ++i) {
        const char c = s[i];
        const int d = c >= '0' && c <= '9' ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
        if (d < 0) break;
        cp = cp * 16 + static_cast<char32_t>(d);
    }
    if (i == 3 || i >= s.size() || s[i] != ';') return std::nullopt;
    length = i + 1;
    return cp;
}

// The CP932 bytes of `utf8` when they read back as the same text; a character that CP932 maps
// one way only (to a look-alike) counts as one it cannot hold.
std::optional<std::string> Cp932Exactly(std::string_view utf8)
{
    auto bytes = ToCp932Strict(utf8);
    if (!bytes || FromCp932Strict(*bytes) != std::optional<std::string>(std::string(utf8))) return std::nullopt;
    return bytes;
}

bool InCp932(char32_t cp)
{
    return Cp932Exactly(FromU32(std::u32string_view(&cp, 1))).has_value();
}

std::string Unescaped(std::string text)
{
    if (text.find("&#x") == std::string::npos) return text;
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        size_t length = 0;
        const auto cp = EscapedAt(std::string_view(text).substr(i), length);
        if (cp && (*cp == U'&' || (*cp <= 0x10FFFF && (*cp < 0xD800 || *cp > 0xDFFF) && !InCp932(*cp)))) {
            out += FromU32(std::u32string_view(&*cp, 1));
            i += length;
        } else {
            out += text[i++];
        }
    }
    return out;
}

std::string ToFile(std::string_view utf8)
{
    if (utf8.find("&#x") == std::string_view::npos)
        if (auto bytes = Cp932Exactly(utf8)) return *bytes;
    std::string out;
    for (std::string_view ch : Chars(utf8)) {
        size_t length = 0;
        const size_t at = static_cast<size_t>(ch.data() - utf8.data());
        if (ch == "&" && EscapedAt(utf8.substr(at), length)) {
            out += "&#x26;";
        } else if (auto bytes = Cp932Exactly(ch)) {
            out += *bytes;
        } else {
            const std::u32string cp = ToU32(ch);
            char hex[16];
            std::snprintf(hex, sizeof hex, "&#x%X;", cp.empty() ? 0u : static_cast<unsigned>(cp[0]));
            out += hex;
        }
    }
    return out;
}

// A value is decoded only when it is asked for, so a huge line costs one decoding, not one per
// key read or written.
std::string ValueOf(const Line& l)
{
    return Unescaped(l.utf8 ? std::string(l.valueRaw) : FromCp932(l.valueRaw));
}

// The value for a reader: nullopt when a byte of it does not decode, so that the reader takes its
// default instead of a guess. (The writing side keeps such a value's bytes as they are.)
std::optional<std::string> CheckedValueOf(const Line& l)
{
    if (l.utf8) {
        if (!DecodeUtf8(l.valueRaw).ok()) return std::nullopt;
        return Unescaped(std::string(l.valueRaw));
    }
    std::optional<std::string> text = FromCp932Strict(l.valueRaw);
    if (!text) return std::nullopt;
    return Unescaped(std::move(*text));
}

// A name or a value as the file's text form writes it.
std::string NameToFile(std::string_view utf8, bool utf8File) { return utf8File ? std::string(utf8) : ToCp932(utf8); }
std::string ValueToFile(std::string_view utf8, bool utf8File) { return utf8File ? std::string(utf8) : ToFile(utf8); }

// Calls `fn` with each line of the file, in order.
template <typename Fn>
void ForEachIniLine(std::string_view bytes, Fn&& fn)
{
    const bool utf8 = HasUtf8Mark(bytes);
    size_t pos = utf8 ? kUtf8Mark.size() : 0;
    auto decode = [utf8](std::string_view b) { return utf8 ? std::string(b) : FromCp932(b); };
    while (pos < bytes.size()) {
        size_t end = FindLineEnd(bytes, pos);
        Line line;
        line.utf8 = utf8;
        if (end == std::string_view::npos) {
            line.raw = bytes.substr(pos);
            pos = bytes.size();
        } else {
            line.raw = bytes.substr(pos, end - pos);
            size_t eolLen = (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n') ? 2 : 1;
            line.eol = bytes.substr(end, eolLen);
            pos = end + eolLen;
        }
        // Blanks, ';' and '=' are never the second byte of a CP932 character, so they can be found
        // in the bytes themselves; '[' and ']' can, so a section line is decoded before it is read.
        std::string_view t = Trim(line.raw);
        if (t.empty()) {
            line.kind = Kind::Blank;
        } else if (t.front() == ';') {
            line.kind = Kind::Comment;
        } else if (t.front() == '[') {
            line.kind = Kind::Section;
            std::string text = decode(t.substr(1));
            std::string_view n = text;
            if (size_t close = n.find(']'); close != std::string_view::npos) n = n.substr(0, close);
            line.name = Trim(n);
        } else if (size_t eq = t.find('='); eq != std::string_view::npos) {
            line.kind = Kind::Key;
            line.name = decode(Trim(t.substr(0, eq)));
            line.valueRaw = Trim(t.substr(eq + 1));
        } else {
            line.kind = Kind::Other;
        }
        fn(std::move(line));
    }
}

std::vector<Line> Split(std::string_view bytes)
{
    std::vector<Line> lines;
    // One allocation for a file of many lines, not a copy of every line at each growth.
    lines.reserve(static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
    ForEachIniLine(bytes, [&](Line&& line) { lines.push_back(std::move(line)); });
    return lines;
}

std::string StripQuotes(std::string_view v)
{
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

// A value is one line of the file: text pasted into a settings box may bring its line ends along,
// and what followed them would become keys or sections of its own (a pasted "[MC1]" would take the
// rest of the section's keys). As a one-line box always did, the value ends at its first line end.
std::string_view FirstLine(std::string_view value)
{
    return value.substr(0, value.find_first_of("\r\n"));
}

// Index of the line holding section/key; -1 when none. The first occurrence wins, also over
// repeated sections of one name.
long FindKey(const std::vector<Line>& lines, std::string_view section, std::string_view key)
{
    bool inSection = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        if (l.kind == Kind::Section) inSection = SameName(l.name, section);
        else if (inSection && l.kind == Kind::Key && SameName(l.name, key)) return static_cast<long>(i);
    }
    return -1;
}

} // namespace

bool Unreadable(std::string_view bytes)
{
    if (bytes.empty()) return false;
    if (bytes.find('\0') != std::string_view::npos) return true;
    if (HasUtf8Mark(bytes)) return !ConvertText(bytes.substr(kUtf8Mark.size()), "UTF-8", "UTF-8").has_value();
    return !FromCp932Strict(bytes).has_value();
}

std::string ValueWritten(std::string_view value)
{
    return std::string(TrimView(FirstLine(value)));
}

std::string ValueRead(std::string_view value)
{
    const std::size_t first = value.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string() : std::string(value.substr(first));
}

std::string Lookup(std::string_view bytes, std::string_view section, std::string_view key, bool& found)
{
    auto lines = Split(bytes);
    long at = FindKey(lines, section, key);
    found = at >= 0;
    return found ? StripQuotes(ValueOf(lines[static_cast<size_t>(at)])) : std::string();
}

std::string Update(std::string_view bytes, std::string_view section, std::string_view key,
                   std::string_view value)
{
    return UpdateMany(bytes, {{std::string(section), std::string(key), std::string(value)}});
}

std::string UpdateMany(std::string_view bytes, const std::vector<NtIni::Entry>& changes)
{
    // One pass over the file however many keys change (a start writes back hundreds of keys, and a
    // file may hold a line of many megabytes): the changes are gathered per line, then the file is
    // rebuilt once. The result is the one of applying the changes one after another.
    auto lines = Split(bytes);
    std::string eol = "\r\n";
    for (const Line& l : lines) {
        if (!l.eol.empty()) { eol = std::string(l.eol); break; }
    }
    auto fold = [](std::string_view section, std::string_view key) {
        return AsciiLower(section) + "\n" + AsciiLower(key);
    };
    // First occurrence of every key, and the last entry of the first block of every section.
    std::unordered_map<std::string, size_t> keyLine;
    std::unordered_map<std::string, size_t> sectionEnd;
    {
        std::string current;
        bool inSection = false, firstBlock = false;
        for (size_t i = 0; i < lines.size(); ++i) {
            const Line& l = lines[i];
            if (l.kind == Kind::Section) {
                current = AsciiLower(l.name);
                inSection = true;
                firstBlock = sectionEnd.emplace(current, i).second;
            } else if (inSection && (l.kind == Kind::Key || l.kind == Kind::Other)) {
                if (firstBlock) sectionEnd[current] = i;
                if (l.kind == Kind::Key) keyLine.emplace(current + "\n" + AsciiLower(l.name), i);
            }
        }
    }
    struct Added {
        std::string key, value;
    };
    struct NewSection {
        std::string name;
        std::vector<Added> keys;
    };
    std::unordered_map<size_t, std::string> replaced;               // line -> new value
    std::unordered_map<size_t, std::vector<Added>> insertedAfter;   // line -> keys added after it
    std::deque<NewSection> appended;                                // (stable addresses)
    // Keys added by earlier changes: their list and position in it.
    std::unordered_map<std::string, std::pair<std::vector<Added>*, size_t>> addedKeys;
    bool changed = false;
    for (const NtIni::Entry& c : changes) {
        const std::string k = fold(c.section, c.key);
        const std::string value(FirstLine(c.value));
        if (auto it = keyLine.find(k); it != keyLine.end()) {
            auto r = replaced.find(it->second);
            const std::string now = r != replaced.end() ? r->second : ValueOf(lines[it->second]);
            if (now == value) continue;
            replaced[it->second] = value;
            changed = true;
            continue;
        }
        changed = true;
        if (auto it = addedKeys.find(k); it != addedKeys.end()) {
            (*it->second.first)[it->second.second].value = value;
            continue;
        }
        std::vector<Added>* target = nullptr;
        if (auto it = sectionEnd.find(AsciiLower(c.section)); it != sectionEnd.end()) {
            target = &insertedAfter[it->second];
        } else {
            for (NewSection& n : appended)
                if (AsciiLower(n.name) == AsciiLower(c.section)) target = &n.keys;
            if (!target) {
                appended.push_back({c.section, {}});
                target = &appended.back().keys;
            }
        }
        addedKeys.emplace(k, std::pair{target, target->size()});
        target->push_back({c.key, value});
    }
    if (!changed) return std::string(bytes);

    const bool utf8 = HasUtf8Mark(bytes);
    std::string out(utf8 ? kUtf8Mark : std::string_view());
    out.reserve(bytes.size() + 64 * changes.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        if (auto r = replaced.find(i); r != replaced.end()) {
            out += NameToFile(l.name, utf8) + "=" + ValueToFile(r->second, utf8);
        } else {
            out.append(l.raw);
        }
        out.append(l.eol);
        if (auto ins = insertedAfter.find(i); ins != insertedAfter.end()) {
            if (l.eol.empty()) out += eol;
            for (const Added& a : ins->second) out += NameToFile(a.key, utf8) + "=" + ValueToFile(a.value, utf8) + eol;
        }
    }
    for (const NewSection& n : appended) {
        if (!out.empty() && out.back() != '\n' && out.back() != '\r') out += eol;
        out += "[" + NameToFile(n.name, utf8) + "]" + eol;
        for (const Added& a : n.keys) out += NameToFile(a.key, utf8) + "=" + ValueToFile(a.value, utf8) + eol;
    }
    return out;
}

namespace {
// Every key in file order; `checked`: a key whose value does not decode is left out (its later
// occurrences too: the first occurrence wins).
std::vector<NtIni::Entry> EntriesOf(std::string_view bytes, bool checked)
{
    std::vector<NtIni::Entry> out;
    auto lines = Split(bytes);
    out.reserve(lines.size());
    std::string section;
    bool inSection = false;
    std::unordered_set<std::string> seen;  // folded "section\nkey": the first occurrence wins
    seen.reserve(lines.size());
    for (const Line& l : lines) {
        if (l.kind == Kind::Section) { section = l.name; inSection = true; continue; }
        if (!inSection || l.kind != Kind::Key) continue;
        if (!seen.insert(AsciiLower(section) + "\n" + AsciiLower(l.name)).second) continue;
        if (!checked) {
            out.push_back({section, l.name, StripQuotes(ValueOf(l))});
        } else if (std::optional<std::string> value = CheckedValueOf(l)) {
            out.push_back({section, l.name, StripQuotes(*value)});
        }
    }
    return out;
}
} // namespace

std::vector<NtIni::Entry> Entries(std::string_view bytes)
{
    return EntriesOf(bytes, false);
}

} // namespace ini

// The keys of the file as last loaded, and what the file looked like then.
struct NtIni::Cache {
    struct Stamp {
        bool exists = false;
        dev_t dev = 0;
        ino_t ino = 0;
        off_t size = 0;
        timespec mtime {}, ctime {};
        bool operator==(const Stamp& o) const
        {
            return exists == o.exists && dev == o.dev && ino == o.ino && size == o.size &&
                   mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec &&
                   ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
        }
    };
    static Stamp StampOf(const std::filesystem::path& file)
    {
        Stamp s;
        struct stat st {};
        if (::stat(file.c_str(), &st) != 0) return s;
        s.exists = true;
        s.dev = st.st_dev, s.ino = st.st_ino, s.size = st.st_size, s.mtime = st.st_mtim, s.ctime = st.st_ctim;
        return s;
    }
    static std::string Fold(std::string_view section, std::string_view key)
    {
        return AsciiLower(section) + "\n" + AsciiLower(key);
    }

    // Loads `file` again when it changed since the last call.
    void Refresh(const std::filesystem::path& file)
    {
        const Stamp now = StampOf(file);
        if (loaded && file == this->file && now == stamp) return;
        // File times come from the kernel's coarse clock: a write within the same tick as this
        // load could leave size and times as they are, so a file changed in the tick of its load is
        // loaded again at the next call (as git treats "racily clean" files).
        timespec start {};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &start);
        bytes.clear();
        folded.clear();
        index.clear();
        bool read = !now.exists;
        if (now.exists && ReadFileBytes(file, bytes)) {
            read = true;
            Index();
        }
        this->file = file;
        stamp = now;
        auto before = [&](const timespec& t) {
            return t.tv_sec < start.tv_sec || (t.tv_sec == start.tv_sec && t.tv_nsec < start.tv_nsec);
        };
        // Replaced while it was read: what was read may be either file, so the next call loads again.
        loaded = read && StampOf(file) == now && (!now.exists || (before(now.mtime) && before(now.ctime)));
    }

    // The value of section/key as GetValue hands it back; nullopt when the file has no such key.
    std::optional<std::string> Find(std::string_view section, std::string_view key) const
    {
        const std::string want = Fold(section, key);
        auto it = std::lower_bound(index.begin(), index.end(), std::string_view(want),
                                   [this](const Key& k, std::string_view w) { return Text(k) < w; });
        if (it == index.end() || Text(*it) != want) return std::nullopt;
        ini::Line l;
        l.utf8 = utf8;
        l.valueRaw = std::string_view(bytes).substr(it->valueAt, it->valueLength);
        // A value that does not decode reads as absent: the caller's default.
        std::optional<std::string> value = ini::CheckedValueOf(l);
        if (!value) return std::nullopt;
        return ini::ValueRead(ini::StripQuotes(*value));
    }

    std::mutex mutex;
    std::filesystem::path file;
    Stamp stamp;
    bool loaded = false;

private:
    // Every key of the file, found by its folded "section\nkey" (the first occurrence wins): one
    // sorted list over the file's own bytes, so a file of a million short keys costs a few
    // allocations, not several a key, to load and to let go. A value is decoded when it is asked for.
    struct Key {
        std::size_t at, length;              // of its folded name in `folded`
        std::size_t valueAt, valueLength;    // of its raw value in `bytes`
    };
    std::string_view Text(const Key& k) const { return std::string_view(folded).substr(k.at, k.length); }

    void Index()
    {
        utf8 = ini::HasUtf8Mark(bytes);
        index.reserve(static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
        std::string section;
        bool inSection = false;
        ini::ForEachIniLine(bytes, [&](ini::Line&& l) {
            if (l.kind == ini::Kind::Section) {
                section = AsciiLower(l.name);
                inSection = true;
                return;
            }
            if (!inSection || l.kind != ini::Kind::Key) return;
            const std::size_t at = folded.size();
            folded += section;
            folded += '\n';
            for (char c : l.name) folded += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
            index.push_back({at, folded.size() - at, static_cast<std::size_t>(l.valueRaw.data() - bytes.data()),
                             l.valueRaw.size()});
        });
        // Equal names keep their file order, so the first of them is found.
        std::stable_sort(index.begin(), index.end(), [this](const Key& a, const Key& b) { return Text(a) < Text(b); });
    }

    std::string bytes;   // the file as last loaded
    bool utf8 = false;   // ... saved as UTF-8 with its mark
    std::string folded;  // the folded names of its keys, one after another
    std::vector<Key> index;
};

IniFileLock::IniFileLock(const std::filesystem::path& path)
{
    for (int attempt = 0; attempt < 1000; ++attempt) {
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return;
        int rc;
        do { rc = ::flock(fd, LOCK_EX); } while (rc != 0 && errno == EINTR);
        struct stat held {}, named {};
        if (rc == 0 && ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
            held.st_ino == named.st_ino && held.st_dev == named.st_dev) {
            fd_ = fd;
            return;
        }
        ::close(fd);
    }
}

IniFileLock::~IniFileLock()
{
    if (fd_ >= 0) ::close(fd_);
}

NtIni::NtIni() : cache_(std::make_shared<Cache>()) {}

NtIni::NtIni(std::filesystem::path dataFolder) : file_(std::move(dataFolder) / kFileName), cache_(std::make_shared<Cache>()) {}

NtIni::NtIni(std::function<std::filesystem::path()> dataFolder)
    : folder_(std::move(dataFolder)), cache_(std::make_shared<Cache>())
{
}

NtIni NtIni::ForFile(std::filesystem::path file)
{
    NtIni ini;
    ini.file_ = std::move(file);
    return ini;
}

std::filesystem::path NtIni::path() const
{
    if (folder_) return folder_() / kFileName;
    return file_;
}

std::string NtIni::GetValue(std::string_view section, std::string_view key, std::string_view def) const
{
    const std::filesystem::path file = path();
    {
        std::lock_guard lock(cache_->mutex);
        cache_->Refresh(file);
        if (std::optional<std::string> value = cache_->Find(section, key)) return *value;
    }
    return std::string(TrimView(def));
}

bool NtIni::WriteValue(std::string_view section, std::string_view key, std::string_view value) const
{
    return WriteValues({{std::string(section), std::string(key), std::string(value)}});
}

bool NtIni::WriteValues(const std::vector<Entry>& entries) const
{
    std::vector<Entry> trimmed = entries;
    for (Entry& e : trimmed) e.value = ini::ValueWritten(e.value);
    return Modify([&](std::string& bytes) { bytes = ini::UpdateMany(bytes, trimmed); });
}

bool NtIni::Modify(const std::function<void(std::string& cp932Bytes)>& edit) const
{
    std::filesystem::path file = path();
    if (file.empty()) return false;
    IniFileLock lock(file);
    if (!lock.ok()) return false;
    std::string bytes;
    if (!ReadFileBytes(file, bytes)) return false;
    std::string updated = bytes;
    edit(updated);
    if (updated == bytes) return true;
    return WriteFileAtomic(file, updated);
}

std::vector<NtIni::Entry> NtIni::ReadAll() const
{
    std::string bytes;
    if (!ReadFileBytes(path(), bytes)) return {};
    auto entries = ini::EntriesOf(bytes, true);
    for (auto& e : entries) e.value = ini::ValueRead(e.value);
    return entries;
}

} // namespace qz
