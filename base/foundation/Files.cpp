#include "base/foundation/Files.h"

#include "base/foundation/AtomicFile.h"
#include "base/foundation/Text.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <utility>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace qz {
namespace {

// Matches one bracket list starting after "[" at p; returns the index after "]" or npos when the
// bracket is not closed.
size_t MatchList(const std::u32string& p, size_t at, char32_t c, bool& matched)
{
    bool negate = at < p.size() && p[at] == U'!';
    if (negate) ++at;
    bool hit = false;
    size_t i = at;
    while (i < p.size() && p[i] != U']') {
        char32_t lo = p[i];
        if (i + 2 < p.size() && p[i + 1] == U'-' && p[i + 2] != U']') {
            if (c >= lo && c <= p[i + 2]) hit = true;
            i += 3;
        } else {
            if (c == lo) hit = true;
            ++i;
        }
    }
    if (i >= p.size()) return std::u32string::npos;
    matched = hit != negate;
    return i + 1;
}

bool LikeAt(const std::u32string& t, size_t ti, const std::u32string& p, size_t pi)
{
    while (pi < p.size()) {
        char32_t pc = p[pi];
        if (pc == U'*') {
            while (pi < p.size() && p[pi] == U'*') ++pi;
            if (pi == p.size()) return true;
            for (size_t k = ti; k <= t.size(); ++k)
                if (LikeAt(t, k, p, pi)) return true;
            return false;
        }
        if (ti >= t.size()) return false;
        char32_t tc = t[ti];
        if (pc == U'?') {
            ++pi;
        } else if (pc == U'#') {
            if (tc < U'0' || tc > U'9') return false;
            ++pi;
        } else if (pc == U'[') {
            bool matched = false;
            size_t after = MatchList(p, pi + 1, tc, matched);
            if (after == std::u32string::npos) {
                if (tc != U'[') return false;  // an unclosed "[" stands for itself
                ++pi;
            } else {
                if (!matched) return false;
                pi = after;
            }
        } else {
            if (tc != pc) return false;
            ++pi;
        }
        ++ti;
    }
    return ti == t.size();
}

bool IsVisibleFile(const fs::directory_entry& e)
{
    return WalkEntryOf(e) == WalkEntry::File && !e.path().filename().string().starts_with(".");
}

struct LeftEntryLog {
    std::mutex mutex;
    std::function<void(const std::string&)> log;
    std::set<std::string> reported;
};

LeftEntryLog& LeftEntries()
{
    static LeftEntryLog instance;
    return instance;
}

bool Search(const fs::path& folder, const std::string& pattern, std::vector<fs::path>& out)
{
    std::error_code ec;
    auto entries = WalkFolder(folder, ec);
    if (ec) return false;
    for (const auto& e : entries)
        if (IsVisibleFile(e) && Like(AsciiLower(e.path().filename().string()), pattern)) out.push_back(e.path());
    // A subfolder that cannot be read fails the whole search, as the top folder does: a listing
    // that leaves files out must not pass for complete.
    for (const auto& e : entries)
        if (WalkEntryOf(e) == WalkEntry::Folder && !Search(e.path(), pattern, out)) return false;
    return true;
}

} // namespace

WalkEntry WalkEntryOf(const fs::directory_entry& entry)
{
    std::error_code ec;
    const fs::file_status st = entry.symlink_status(ec);
    if (ec) return WalkEntry::Leave;
    if (st.type() == fs::file_type::regular) return WalkEntry::File;
    if (st.type() == fs::file_type::directory) return WalkEntry::Folder;
    return WalkEntry::Leave;
}

bool IsPlainFile(const fs::path& path)
{
    std::error_code ec;
    return fs::symlink_status(path, ec).type() == fs::file_type::regular && !ec;
}

std::vector<fs::directory_entry> WalkFolder(const fs::path& folder, std::error_code& ec)
{
    std::vector<fs::directory_entry> entries;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        if (WalkEntryOf(*it) == WalkEntry::Leave) ReportLeftEntry(it->path());
        else entries.push_back(*it);
    }
    if (ec) entries.clear();
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    return entries;
}

void ReportLeftEntry(const fs::path& path)
{
    LeftEntryLog& l = LeftEntries();
    std::function<void(const std::string&)> log;
    {
        std::lock_guard lock(l.mutex);
        if (!l.reported.insert(path.string()).second) return;
        log = l.log;
    }
    if (log) log("リンクまたは通常のファイルでないため読まずに残す :" + path.string());
}

void SetLeftEntryLog(std::function<void(const std::string&)> log)
{
    LeftEntryLog& l = LeftEntries();
    std::lock_guard lock(l.mutex);
    l.log = std::move(log);
}

bool Like(std::string_view text, std::string_view pattern)
{
    return LikeAt(ToU32(text), 0, ToU32(pattern), 0);
}

int FileCheck(int kind, const fs::path& folder)
{
    std::vector<std::string_view> patterns;
    switch (kind) {
    case 1: case 5: patterns = {"*.csv"}; break;
    case 2: case 9: case 11: patterns = {"*.txt"}; break;
    case 3: patterns = {"*uke.txt"}; break;
    case 6: patterns = {"irai*.dat"}; break;
    case 7: patterns = {"*.ctl"}; break;
    case 8: patterns = {"*.labo"}; break;
    case 10: patterns = {"dynaorder*.txt"}; break;
    default: return 0;
    }
    std::error_code ec;
    auto entries = WalkFolder(folder, ec);
    if (ec) return 0;
    for (std::string_view pattern : patterns)
        for (const auto& e : entries) {
            std::string name = e.path().filename().string();
            if (IsVisibleFile(e) && name.size() >= 2 && Like(AsciiLower(name), pattern)) return 1;
        }
    return 0;
}

std::optional<std::vector<fs::path>> FileSearch(const fs::path& folder, std::string_view pattern)
{
    std::vector<fs::path> out;
    if (!Search(folder, AsciiLower(pattern), out)) return std::nullopt;
    return out;
}

bool FileExistence(const fs::path& pattern)
{
    std::string name = pattern.filename().string();
    if (name.empty()) return false;
    fs::path folder = pattern.parent_path().empty() ? fs::path(".") : pattern.parent_path();
    std::string lowered = name == "*.*" ? std::string("*") : AsciiLower(name);
    bool wild = name.find_first_of("*?") != std::string::npos;
    std::error_code ec;
    if (!wild) {
        fs::directory_entry e(pattern, ec);
        return !ec && IsVisibleFile(e);
    }
    auto entries = WalkFolder(folder, ec);
    if (ec) return false;
    for (const auto& e : entries) {
        std::string n = AsciiLower(e.path().filename().string());
        // Only "*" and "?" are wildcards here; other characters of the name stand for themselves.
        std::string pat;
        for (char c : lowered) {
            if (c == '[' || c == '#') pat += std::string("[") + c + "]";
            else pat += c;
        }
        if (IsVisibleFile(e) && Like(n, pat)) return true;
    }
    return false;
}

int FileLockCheck(const fs::path& path)
{
    struct stat target {};
    if (::stat(path.c_str(), &target) != 0) return 0;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
        bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        ::close(fd);
        if (locked) return 1;
    }
    // No mandatory sharing modes here: look for a descriptor on the same file in the processes
    // this user can see.
    const std::optional<FileMark> mark = FileMarkOf(path);
    return mark && !OpenByProcesses({*mark}, false, true).empty() ? 1 : 0;
}

int FileDeleteExt(const fs::path& folder, std::string_view ext)
{
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return 1;
    auto entries = WalkFolder(folder, ec);
    if (ec) return 2;
    int result = 0;
    for (const auto& e : entries) {
        if (!IsVisibleFile(e)) continue;
        std::string x = e.path().extension().string();
        if (!x.empty() && AsciiLower(x.substr(1)) == ext && (fs::remove(e.path(), ec), ec)) result = 2;
    }
    return result;
}

ArchiveCopier::ArchiveCopier(fs::path dataFolder, Clock clock) : folder_(std::move(dataFolder)), clock_(std::move(clock))
{
    if (!clock_) clock_ = [] { return std::chrono::system_clock::now(); };
}

std::string ArchiveCopier::NextNumber()
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%08ld", ++counter_);
    return buf;
}

fs::path ArchiveCopier::CopyPath(std::string_view area, int number, std::string_view first, std::string_view second,
                                 std::string_view ext) const
{
    std::time_t tt = std::chrono::system_clock::to_time_t(clock_());
    std::tm tm {};
    localtime_r(&tt, &tm);
    char month[32], num[32];
    std::snprintf(month, sizeof month, "%04d%02d", tm.tm_year + 1900, tm.tm_mon + 1);
    std::snprintf(num, sizeof num, "%04d", number);
    return folder_ / std::string(area) / month /
           (std::string(num) + "-" + std::string(first) + "_" + std::string(second) + "." + std::string(ext));
}

int ArchiveCopier::Copy(std::string_view area, const fs::path& source, int number, std::string_view first,
                        std::string_view second, std::string_view ext)
{
    fs::path target = CopyPath(area, number, first, second, ext);
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    std::string bytes;
    if (!ec && ReadFileBytes(source, bytes)) WriteFileAtomic(target, bytes);
    return 0;
}

int ArchiveCopier::SendFileLogCopy(const fs::path& source, int number, std::string_view first,
                                   std::string_view second, std::string_view ext)
{
    return Copy("Sout", source, number, first, second, ext);
}

namespace {

FileMark MarkOfStat(const struct stat& st)
{
    FileMark mark;
    mark.size = static_cast<std::uintmax_t>(st.st_size);
    mark.time = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    mark.change = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    mark.device = static_cast<std::uint64_t>(st.st_dev);
    mark.inode = static_cast<std::uint64_t>(st.st_ino);
    return mark;
}

} // namespace

std::optional<FileMark> FileMarkOf(const fs::path& file)
{
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return MarkOfStat(st);
}

std::optional<FileMark> FileMarkOf(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return MarkOfStat(st);
}

bool SameFile(const FileMark& a, const FileMark& b)
{
    return a.size == b.size && a.time == b.time && a.device == b.device && a.inode == b.inode;
}

bool SameFile(const std::optional<FileMark>& a, const std::optional<FileMark>& b)
{
    return a && b && SameFile(*a, *b);
}

std::vector<FileMark> OpenByProcesses(const std::vector<FileMark>& files, bool writing, bool othersOnly)
{
    std::vector<FileMark> open;
    if (files.empty())
        return open;
    std::set<std::pair<std::uint64_t, std::uint64_t>> wanted, found;
    for (const FileMark& f : files)
        wanted.emplace(f.device, f.inode);
    // The descriptors of the processes this user can see, each with the flags it was opened with.
    const std::string self = std::to_string(::getpid());
    std::error_code ec;
    for (fs::directory_iterator proc("/proc", ec), end; !ec && proc != end; proc.increment(ec)) {
        const std::string pid = proc->path().filename().string();
        if (pid.empty() || !std::all_of(pid.begin(), pid.end(), ::isdigit) || (othersOnly && pid == self))
            continue;
        std::error_code fec;
        for (fs::directory_iterator fd(proc->path() / "fd", fec), fend; !fec && fd != fend; fd.increment(fec)) {
            struct stat st {};
            if (::stat(fd->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode))
                continue;
            const std::pair key{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
            if (!wanted.count(key) || found.count(key))
                continue;
            if (!writing) {
                found.insert(key);
                continue;
            }
            std::string info;
            if (!ReadFileBytes(proc->path() / "fdinfo" / fd->path().filename(), info))
                continue;
            const std::size_t at = info.find("flags:");
            if (at == std::string::npos)
                continue;
            const unsigned long flags = std::strtoul(info.c_str() + at + 6, nullptr, 8);
            if ((flags & O_ACCMODE) != O_RDONLY)
                found.insert(key);
        }
    }
    for (const FileMark& f : files)
        if (found.count({f.device, f.inode}))
            open.push_back(f);
    return open;
}

FileClaim::~FileClaim() { Release(); }

FileClaim::FileClaim(FileClaim&& other) noexcept
    : lock_(std::move(other.lock_)), file_(std::move(other.file_)), claimed_(std::move(other.claimed_)),
      fd_(std::exchange(other.fd_, -1)), lockError_(other.lockError_), pinned_(other.pinned_),
      identity_(other.identity_)
{
}

FileClaim& FileClaim::operator=(FileClaim&& other) noexcept
{
    if (this != &other) {
        Release();
        lock_ = std::move(other.lock_);
        file_ = std::move(other.file_);
        claimed_ = std::move(other.claimed_);
        fd_ = std::exchange(other.fd_, -1);
        lockError_ = other.lockError_;
        pinned_ = other.pinned_;
        identity_ = other.identity_;
    }
    return *this;
}

namespace {

bool SameInode(const std::optional<FileMark>& a, const std::optional<FileMark>& b)
{
    return a && b && a->device == b->device && a->inode == b->inode;
}

} // namespace

void FileClaim::Release()
{
    if (fd_ < 0) return;
    // Not taken: back under its own name, while the claim name still gives this file (one let go
    // is gone from it). A name taken again meanwhile leaves it where it is, for a later put-back.
    if (!claimed_.empty() && !pinned_ && SameInode(FileMarkOf(fd_), FileMarkOf(claimed_)))
        RenameNoReplace(claimed_, file_);
    ::close(fd_); // the lock goes with the descriptor
    fd_ = -1;
    claimed_.clear();
    pinned_ = false;
}

FileLock FileLockForTests()
{
    const char* lock = std::getenv("QZ_TEST_FILE_LOCK");
    if (!lock) return {};
    if (std::string_view(lock) == "ENOLCK") return [](int) { return ENOLCK; };
    if (std::string_view(lock) == "none") return [](int) { return 0; };
    return {};
}

FileClaim::Outcome FileClaim::Take(const fs::path& file)
{
    Release();
    file_ = file;
    lockError_ = 0;
    // Opened for writing where it may be (nothing is written): on a network file system an
    // exclusive lock is granted only on such a descriptor, and only then does it reach the other
    // installations; a file this reader may only read is still locked here.
    int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY))
        fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return errno == ENOENT || errno == ELOOP ? Gone : NoOpen;
    const int locked = lock_ ? lock_(fd) : (::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno);
    if (locked == EWOULDBLOCK) {
        ::close(fd);
        return Held;
    }
    // A share without working locks keeps no one off: the holder is told, and claims by name.
    lockError_ = locked;
    // The lock may be on a file that another holder removed (or renamed away) between our open
    // and our lock: only the file the name still gives is held.
    const std::optional<FileMark> held = FileMarkOf(fd);
    if (!held || !SameInode(held, FileMarkOf(file))) {
        ::close(fd);
        return Gone;
    }
    fd_ = fd;
    identity_ = *held;
    return Claimed;
}

FileClaim::Outcome FileClaim::Take(const fs::path& file, const fs::path& claimName)
{
    const Outcome locked = Take(file);
    if (locked != Claimed) return locked;
    const int err = RenameNoReplace(file, claimName);
    if (err == ENOENT) {
        Release(); // another reader moved it first
        return Gone;
    }
    if (err != 0) {
        // No name of its own can be made here (too long, a folder that cannot be written): the
        // lock alone holds it where there is one.
        if (lockError_ == 0) return Claimed;
        Release();
        return Held;
    }
    claimed_ = claimName;
    // The name may have been given another file between our open and our rename: that one is
    // put back, and this file was not ours.
    if (!SameInode(FileMarkOf(fd_), FileMarkOf(claimName))) {
        RenameNoReplace(claimName, file);
        claimed_.clear();
        Release();
        return Gone;
    }
    return Claimed;
}

bool FileClaim::Read(std::string& bytes)
{
    if (fd_ < 0) return false;
    bytes.clear();
    char buffer[65536];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(fd_, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
    if (const std::optional<FileMark> now = FileMarkOf(fd_)) identity_ = *now;
    return true;
}

bool FileClaim::StillNamed() const
{
    return fd_ >= 0 && SameFile(FileMarkOf(Path()), identity_);
}

bool UnsafeImportFolder(const fs::path& folder, const fs::path& dataFolder)
{
    if (folder.empty()) return true;
    std::error_code ec;
    fs::path f = fs::weakly_canonical(folder, ec);
    if (ec || f == f.root_path()) return true;
    if (const char* home = std::getenv("HOME"); home && *home && fs::weakly_canonical(home, ec) == f) return true;
    if (!dataFolder.empty()) {
        fs::path d = fs::weakly_canonical(dataFolder, ec);
        for (fs::path p = d; !p.empty(); p = p.parent_path()) {
            if (p == f) return true;
            if (p == p.parent_path()) break;
        }
    }
    return false;
}

namespace {

std::error_code MoveFile(const fs::path& from, const fs::path& to, OnExisting existing)
{
    std::error_code ec;
    if (existing == OnExisting::Keep) {
        if (const int err = RenameNoReplace(from, to); err != 0)
            ec = std::error_code(err, std::generic_category());
    } else {
        fs::rename(from, to, ec);
    }
    if (ec != std::errc::cross_device_link) return ec;
    // Across file systems: the copy is complete and on disk before the source goes, and when the
    // source cannot go the copy is taken back, so the file is never in both places or in neither.
    if (fs::exists(to, ec)) return std::make_error_code(std::errc::file_exists);
    std::string bytes;
    if (!ReadFileBytes(from, bytes)) return std::make_error_code(std::errc::io_error);
    if (!WriteFileAtomic(to, bytes, nullptr, FileSync::Durable, existing))
        return std::make_error_code(errno == EEXIST ? std::errc::file_exists : std::errc::io_error);
    ec.clear();
    if (!fs::remove(from, ec)) {
        if (!ec) ec = std::make_error_code(std::errc::no_such_file_or_directory);
        std::error_code ignored;
        fs::remove(to, ignored);
    }
    return ec;
}

} // namespace

std::error_code MoveFileTo(const fs::path& from, const fs::path& to) { return MoveFile(from, to, OnExisting::Replace); }

std::error_code MoveFileToFreeName(const fs::path& from, const fs::path& to)
{
    return MoveFile(from, to, OnExisting::Keep);
}

namespace {

// `name`, or for n > 0 "<stem>_<n><ext>".
fs::path NumberedName(const fs::path& name, int n)
{
    return n == 0 ? name : fs::path(name.stem().string() + "_" + std::to_string(n) + name.extension().string());
}

} // namespace

std::error_code MoveToFreeName(const fs::path& from, const fs::path& folder, fs::path& target, const fs::path& kept)
{
    const fs::path name = kept.empty() ? from.filename() : kept.filename();
    for (int n = 0; n < 10000; ++n) {
        target = folder / NumberedName(name, n);
        const std::error_code ec = MoveFileToFreeName(from, target);
        if (ec != std::errc::file_exists) return ec;   // moved, or a failure of its own
        // taken, perhaps this very moment by another process: the next number
    }
    return std::make_error_code(std::errc::file_exists);
}

bool WriteToFreeName(const fs::path& folder, const fs::path& name, std::string_view bytes, fs::path& target,
                     std::string* error)
{
    for (int n = 0; n < 10000; ++n) {
        target = folder / NumberedName(name, n);
        if (WriteFileAtomic(target, bytes, error, FileSync::Durable, OnExisting::Keep)) return true;
        if (errno != EEXIST) return false;   // a failure of its own
        // taken, perhaps this very moment by another process: the next number
    }
    if (error) *error = "no free name";
    return false;
}

fs::path FreeNameIn(const fs::path& folder, const fs::path& name)
{
    std::error_code ec;
    fs::path target = folder / name;
    for (int n = 1; fs::exists(target, ec) && n < 10000; ++n)
        target = folder / NumberedName(name, n);
    return target;
}

} // namespace qz
