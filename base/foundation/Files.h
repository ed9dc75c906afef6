#pragma once
// Folder and file helpers of the exchange folders, and the monthly archive copies of sent files
// ("Sout") and processed order files ("OLog") in the data folder.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <system_error>
#include <string>
#include <string_view>
#include <vector>

namespace qz {

// The VB `Like` operator: "?" one character, "*" any run, "#" one digit, "[list]" one character
// of the list (ranges "a-z"), "[!list]" one character not in it; everything else stands for itself.
// Case-sensitive; callers lower-case both sides where case must not matter.
bool Like(std::string_view text, std::string_view pattern);

// What a folder walk does with one entry, decided without following a link: it takes a regular
// file and may descend into a folder; a symbolic link (wherever it points), a FIFO, a device or a
// socket it leaves where it is, never reading, moving or deleting through it.
enum class WalkEntry { File, Folder, Leave };
WalkEntry WalkEntryOf(const std::filesystem::directory_entry& entry);
// True when `path` itself is a regular file (a link to one is not).
bool IsPlainFile(const std::filesystem::path& path);
// The entries a walk of `folder` may take, in name order, hidden ones (".name") included; the
// entries it leaves are reported by ReportLeftEntry. Empty when the folder cannot be listed (`ec`
// says why).
std::vector<std::filesystem::directory_entry> WalkFolder(const std::filesystem::path& folder, std::error_code& ec);
// Logs that a walk left `path` where it is, once per path while the program runs.
void ReportLeftEntry(const std::filesystem::path& path);
// Where ReportLeftEntry writes (each program sets its log at start; none: nothing is written).
void SetLeftEntryLog(std::function<void(const std::string&)> log);

// 1 when `folder` holds an ordinary, visible file of that kind (1 "*.csv", 2 "*.txt", 3 "*uke.txt",
// 5 "*.csv", 6 "IRAI*.dat", 7 "*.ctl", 8 "*.labo", 9/11 "*.txt", 10 "dynaOrder*.txt"; names
// compared without regard to case); kind 4 and unknown kinds, or a missing folder, give 0.
int FileCheck(int kind, const std::filesystem::path& folder);

// Full paths of the files below `folder` (at any depth) whose lower-cased names are `Like` the
// lower-cased pattern: the folder's own files first, then each subfolder's, in name order.
// nullopt when the folder, or any folder below it, does not exist or cannot be read.
std::optional<std::vector<std::filesystem::path>> FileSearch(const std::filesystem::path& folder,
                                                             std::string_view pattern);

// True when an ordinary, visible file matches `pattern`: a path whose file name may hold "*" and
// "?" (compared without regard to case; "*.*" matches every name). Folders, hidden files and any
// error give false.
bool FileExistence(const std::filesystem::path& pattern);

// 1 when another process holds the file open (an advisory lock on it, or an open descriptor of a
// process of this user), else 0 (also for a missing file).
int FileLockCheck(const std::filesystem::path& path);

// Deletes the files of `folder` whose lower-cased extension equals `ext`. 1 when the folder does
// not exist, 2 when it cannot be listed or a file could not be deleted (the others are still
// deleted), else 0.
int FileDeleteExt(const std::filesystem::path& folder, std::string_view ext);

// A file's size, modification time and identity (device and inode); `change` is its status time,
// which a chmod moves too, so that a file set aside as taken and put right is looked at afresh.
struct FileMark {
    std::uintmax_t size = 0;
    std::int64_t time = 0;   // nanoseconds since 1970
    std::int64_t change = 0; // nanoseconds since 1970
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileMark&) const = default;
};
// The mark of the regular file `file` now; nullopt when it cannot be looked at or is no regular file.
std::optional<FileMark> FileMarkOf(const std::filesystem::path& file);
// The same of an open file.
std::optional<FileMark> FileMarkOf(int fd);
// Whether two looks saw the same file with the same bytes: the same device and inode, size and
// modification time. A change of its status alone (a chmod) leaves it the same file.
bool SameFile(const FileMark& a, const FileMark& b);
bool SameFile(const std::optional<FileMark>& a, const std::optional<FileMark>& b);

// Of `files`, those a process this user can see holds open (for writing only, with `writing`),
// by device and inode; this process's own descriptors are left out with `othersOnly`.
std::vector<FileMark> OpenByProcesses(const std::vector<FileMark>& files, bool writing, bool othersOnly);

// How a claim locks an open file without waiting: 0 when it is locked, else the errno (EWOULDBLOCK:
// another holds it). Empty: flock. A test stands in a share whose locks fail or do nothing.
using FileLock = std::function<int(int fd)>;
// The lock a test of the built programs asks for by QZ_TEST_FILE_LOCK: "ENOLCK" a share whose
// locks fail, "none" one whose locks do nothing; empty (flock) when it is not set.
FileLock FileLockForTests();

// One reader's hold of a file of a shared folder (two slots, or two installations on one share,
// reading one link folder): an exclusive advisory lock (flock) on the file, taken without waiting,
// held while the file is read and until it is removed, and released when the holder closes it or
// ends (a crash included), so that no holder blocks a file for ever. A writer that locks its file
// keeps every reader off in the same way.
//
// A share's locks may fail (ENOLCK) or do nothing, so a reader that must have the file alone also
// moves it to a name of its own beside it (Take with a claim name): a rename every file system
// makes atomic, which only one reader can win. Until it is let go the file lies under that name
// (Path()); Release puts it back under its own name unless it was pinned (a hand-over note names
// it). Usage:
//   FileClaim claim;
//   if (claim.Take(file, mine) == FileClaim::Claimed) { claim.Read(bytes); ...; remove(claim.Path()); }
class FileClaim {
public:
    enum Outcome {
        Claimed, // held by this object; `Identity()` is the file that was locked
        Held,    // another reader or a writer holds it
        Gone,    // no file of that name, or another one lies there now, or another reader took it
        NoOpen,  // it cannot be opened (no read permission, say): not held by anyone here
    };
    explicit FileClaim(FileLock lock = {}) : lock_(std::move(lock)) {}
    ~FileClaim();
    FileClaim(FileClaim&& other) noexcept;
    FileClaim& operator=(FileClaim&& other) noexcept;
    FileClaim(const FileClaim&) = delete;
    FileClaim& operator=(const FileClaim&) = delete;

    // Locks the file under its own name. A lock the file system cannot give (ENOLCK, EOPNOTSUPP)
    // keeps no one off: the file is Claimed all the same, LockError() says why it is not locked.
    Outcome Take(const std::filesystem::path& file);
    // Locks the file where the file system can and moves it to `claimName` (not replacing a file
    // there): a reader whose rename finds no file was beaten to it (Gone). Where no such name can be
    // made, the lock alone holds it, or, with no lock either, it is Held for a later try.
    Outcome Take(const std::filesystem::path& file, const std::filesystem::path& claimName);
    void Release();
    bool Holds() const { return fd_ >= 0; }
    // 0 when the file is locked, else why the lock could not be had.
    int LockError() const { return lockError_; }
    // The name the held file lies under: its claim name once moved there.
    const std::filesystem::path& Path() const { return claimed_.empty() ? file_ : claimed_; }
    bool Renamed() const { return !claimed_.empty(); }
    // The file stays under its claim name when released: a hand-over note names it there.
    void Pin() { pinned_ = true; }
    const FileMark& Identity() const { return identity_; }
    // Reads the held file whole from its start; its identity is then the file as read.
    bool Read(std::string& bytes);
    // Whether the file's name (its claim name once moved) still gives the file that was locked and
    // read, unchanged: a file put under that name meanwhile is another one, and is not to be
    // removed for this one.
    bool StillNamed() const;

private:
    FileLock lock_;
    std::filesystem::path file_;
    std::filesystem::path claimed_;
    int fd_ = -1;
    int lockError_ = 0;
    bool pinned_ = false;
    FileMark identity_;
};

// A folder an importer must never empty: none, the file system's root, the home folder, or the
// data folder or one that holds it.
bool UnsafeImportFolder(const std::filesystem::path& folder, const std::filesystem::path& dataFolder);

// Moves a file (one rename, or, when the folders lie on different file systems, an atomic durable
// copy and then the removal of the source, the copy taken back when the source cannot be removed);
// the target must not exist. Returns the error, empty when the file was moved.
std::error_code MoveFileTo(const std::filesystem::path& from, const std::filesystem::path& to);
// The same for a name that another program may take meanwhile (a numbered name two processes pick
// alike): a file of that name is never replaced, the error is then file_exists.
std::error_code MoveFileToFreeName(const std::filesystem::path& from, const std::filesystem::path& to);

// Moves `from` into `folder` under its own name, or, when that is taken, the first free
// "<stem>_<n><ext>", each name taken only where it is free (a no-replace rename, or an exclusive
// copy across file systems), so that two processes setting aside files of one name at once never
// replace each other's. `target` gets the name taken. Returns the error, empty when moved.
// `name`, when given, is the name to keep instead of the one `from` lies under.
std::error_code MoveToFreeName(const std::filesystem::path& from, const std::filesystem::path& folder,
                               std::filesystem::path& target, const std::filesystem::path& name = {});

// Writes `bytes` durably as a new file in `folder` under `name`, or, when that is taken, the first
// free "<stem>_<n><ext>", each name taken only where it is free (an exclusive create), so that a
// second copy of one name never replaces the first. `target` gets the name written; false (with
// `error`, when given) when no copy could be written.
bool WriteToFreeName(const std::filesystem::path& folder, const std::filesystem::path& name, std::string_view bytes,
                     std::filesystem::path& target, std::string* error = nullptr);

// `name` in `folder`, or, when a file of that name is there, the first free "<stem>_<n><ext>".
std::filesystem::path FreeNameIn(const std::filesystem::path& folder, const std::filesystem::path& name);

// Monthly archive copies: <data folder>/Sout/<YYYYMM>/<number 0000>-<first>_<second>.<ext>
// (OLog for order files). The running number that callers put into the names lives here too.
class ArchiveCopier {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    explicit ArchiveCopier(std::filesystem::path dataFolder, Clock clock = {});
    void setDataFolder(std::filesystem::path folder) { folder_ = std::move(folder); }

    // The next running number as eight digits ("00000001" first).
    std::string NextNumber();

    // Return 0 always: a copy that fails is left out (the sent file itself is not affected).
    int SendFileLogCopy(const std::filesystem::path& source, int number, std::string_view first,
                        std::string_view second, std::string_view ext);
    // Where the copy goes (for callers and tests); an order file's copy, written by its import
    // with the file's other writes, goes to area "OLog".
    std::filesystem::path CopyPath(std::string_view area, int number, std::string_view first,
                                   std::string_view second, std::string_view ext) const;

private:
    int Copy(std::string_view area, const std::filesystem::path& source, int number, std::string_view first,
             std::string_view second, std::string_view ext);

    std::filesystem::path folder_;
    Clock clock_;
    std::atomic<long> counter_{0};
};

} // namespace qz
