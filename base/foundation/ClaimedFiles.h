#pragma once
// Taking a file of a shared folder by a name of one's own, and holding it after its read.
//
// A reader that must have a file alone (two slots, two installations on one share, where the
// share's locks may fail or do nothing) moves it to a hidden name beside it that names the reader
// ("ClaimedName"): a rename every file system makes atomic, which only one reader wins
// (FileClaim::Take with that name). A claim names its installation, so two machines of one host
// name never take each other's for their own; a claim whose owner is gone is taken back.
//
// A writer on another machine of the share is invisible here, so a quiet time can end inside its
// copy. A reader that would remove a file right after its read turns the hold on (HeldFiles): the
// file stays under its claimed name until it stayed as it was read for the quiet time, and what
// its writer added after the read is split off and goes back under the file's name, to be read on
// its own with a log line. Nothing written after the read is lost without trace.
#include "base/foundation/Files.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qz {

// The hidden name beside `file` that a reader (`owner`, ClaimOwnerName) moves it to before it reads
// it; a folder walk passes such names over. One for each file, by its inode.
std::filesystem::path ClaimedName(const std::filesystem::path& file, std::uint64_t inode, std::string_view owner);
bool IsClaimedName(std::string_view name);
// The file a claimed name stands for, and whose claim it is; empty when `hidden` is no such name.
std::filesystem::path ClaimedFileOf(const std::filesystem::path& hidden);
std::string ClaimOwnerOf(const std::filesystem::path& hidden);

// The installation's own identity: a random id made once in the data folder ("QZ_Installation.id",
// created without replacing one that another process made first). Two machines may share a host
// name (cloned from one image, or left at an installer's name), never this id. Empty when the file
// can neither be read nor made (or holds no such id).
std::string InstallationId(const std::filesystem::path& dataFolder);
// The owner a reader claims by: "<reader>-<host name>-<installation id>" in safe characters, the
// same at each start so that a run can put back what a killed run of it held, and only it.
// Without an installation id, "<reader>-<host name>".
std::string ClaimOwnerName(std::string_view reader, const std::filesystem::path& dataFolder);

// Puts a hidden file back under `file`, once that name is free and no holder has it locked (by
// `lock`, flock when empty); a name taken meanwhile leaves it for a later try.
void PutBackUnder(const std::filesystem::path& hidden, const std::filesystem::path& file, const FileLock& lock = {});
// The same for a claimed file (one a killed run held).
void PutBackClaimed(const std::filesystem::path& hidden, const FileLock& lock = {});
// How another owner's claim looks from here: held by its owner (its lock taken), free (its lock
// can be had: no live holder), unlocked (no lock can be had, so nothing tells whether its owner
// lives), or gone.
enum class ClaimState { Held, Free, Unlocked, Gone };
ClaimState LookAtClaim(const std::filesystem::path& hidden, const FileLock& lock = {});
// Takes a claim whose owner is gone back under its file's name (not over a file there): 0, or the
// errno of the failure.
int TakeBackClaim(const std::filesystem::path& hidden);

// What a file held after its read gained meanwhile, split off beside it.
struct AddedPart {
    std::filesystem::path part; // under a claimed name of `owner`; empty when nothing was added
    std::uintmax_t bytes = 0;
};
// Splits what lies in `onDisk` (the held file of `input`, now `now`) beyond its read (`read`, with
// `print` the BytesPrint of its first read.size bytes then, when known) into a file of its own
// under a free claimed name of `owner`. A file written over in place (shorter, or its bytes as read
// changed, or another inode) is another whole: all of it is the part. nullopt when it could not be
// read (`error` empty) or the part not written (`error`: the part's name and why).
std::optional<AddedPart> SplitOffAdded(const std::filesystem::path& input, const std::filesystem::path& onDisk,
                                       const FileMark& read, const FileMark& now,
                                       const std::optional<std::uint64_t>& print, std::string_view owner,
                                       std::string& error);
// The log line of a part split off: "読込後に追加されたNバイトを別の入力として取り込みます <input>".
std::string AddedPartText(const std::filesystem::path& input, std::uintmax_t bytes);

// The files one reader holds after their read, in memory: a reader without a hand-over note of its
// own (the main program's hand-over folder, the order and patient folders). A kill while a file is
// held leaves it under the reader's claimed name: the next run puts it back under its name, where
// the reader's own record of what it took (a stored identity, an upsert) knows it.
class HeldFiles {
public:
    struct Rules {
        std::int64_t quietSeconds = 0; // 0: no hold, a file goes at once
        std::string owner;             // whose claimed names these are
        FileLock lock;
        std::function<void(const std::string&)> log;
    };
    HeldFiles() = default;
    explicit HeldFiles(Rules rules) : rules_(std::move(rules)) {}
    void SetRules(Rules rules) { rules_ = std::move(rules); }
    bool Holds() const { return rules_.quietSeconds > 0 && !rules_.owner.empty(); }

    // Instead of removing `file` (read as `read`): moves it under its claimed name and holds it.
    // False when it is not held (no hold, or another file lies under its name by now, or no such
    // name can be made): the caller removes it as before. `tag` comes back when the hold ends.
    bool Hold(const std::filesystem::path& file, const FileMark& read, std::int64_t now, std::string tag = {});
    // One look at the held files of this reader at `now`: each that stayed as it was read for the
    // quiet time (no process of this machine writing it) is removed, and its tag returned; what was
    // added to one is split off, goes back under its name and is said, and the file is held again
    // as it is now. Files under this owner's claimed names in `folders` (and in the folders of the
    // held files) that it does not hold (a
    // killed run's, or a part whose name was taken) are put back under their names once free; one
    // under another reader's, left there for ten minutes (far longer than a hold lasts), is a gone
    // reader's: taken back under its name and said.
    std::vector<std::string> Look(const std::vector<std::filesystem::path>& folders, std::int64_t now);
    // The files held now, by their own names.
    std::vector<std::filesystem::path> Held() const;
    // Whether `file` is a part this object split off and put back under its name, still as it was
    // put there, or a file that appeared under the name of a held one (its writer reopened the name
    // and went on there): its reader reads it on its own, and sets it aside where it cannot stand
    // alone (its header or patient line went with the file it was added to), never taking it for
    // nothing.
    bool IsAddedPart(const std::filesystem::path& file) const;

private:
    struct Hold_ {
        std::filesystem::path file; // its own name
        FileMark read;                       // as it was read (and held again)
        std::optional<std::uint64_t> print; // its bytes as read
        FileMark seen;                       // as last looked at
        std::int64_t since = 0;
        std::string tag;
    };
    void Say(const std::string& text) const;
    // A failure that stays is said once while the program runs.
    void SayOnce(const std::string& text);
    Rules rules_;
    std::map<std::filesystem::path, Hold_> held_; // by the claimed name it lies under
    std::map<std::filesystem::path, FileMark> parts_; // parts split off, by the name they went to
    std::set<std::filesystem::path> pendingParts_;     // parts whose name was taken, as they lie
    std::map<std::filesystem::path, std::uint64_t> reopened_; // files under a held one's name, by inode
    std::set<std::string> said_;
    std::map<std::filesystem::path, std::int64_t> othersSince_; // other readers' claims, since when seen
};

} // namespace qz
